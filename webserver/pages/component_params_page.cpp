// The component parameters page "/cp.html": the settings of the chosen
// products and components as a form, sent back as set_component_params.

#include <tinyxml.h>

#include "core/error.h"
#include "core/split.h"
#include "messages/messages.h"
#include "webserver/pages/escape.h"
#include "webserver/pages/exchange.h"
#include "webserver/pages/form_value.h"
#include "webserver/pages/login.h"
#include "webserver/pages/page_forms.h"
#include "webserver/pages/page_frame.h"
#include "webserver/pages/pages.h"
#include "webserver/pages/parameter_fields.h"
#include "webserver/pages/reply.h"

namespace {

// Handed to sendToBackend by address, so the callee works on this pointer itself and not on a
// copy.
WebUiTransport* componentParamsTransport = nullptr;

// The page's own head elements (after the title and the style sheets) and
// content inside the shared frame.
const char kComponentParamsHead[] = R"page(  <script type="text/javascript" src="/js/gui.js"></script>
  <script type="text/javascript" src="/js/prototype.js"></script>
  <script type="text/javascript">
  //<![CDATA[
{@checking_code}
function initial_control_recheck()
{
{@initial_recheck_code}}

function _resize_blocks_init()
{
	try {
		_resize_blocks();
		_resize_blocks();
		Event.observe(window, 'resize', _resize_blocks);
	} catch (e) {
	}
}

function _resize_blocks()
{
	try {
		var container = $('container');
		var contentHeight = Position.cumulativeOffset($('bottomAnchor'))[1] + 46;
		var bodyHeight;
		if (Prototype.Browser.IE) {
			bodyHeight = document.documentElement.clientHeight;
		} else if (Prototype.Browser.WebKit) {
			bodyHeight = document.all ? document.clientHeight : window.innerHeight;
		} else {
			bodyHeight = document.body.clientHeight;
		}
		var top = Position.cumulativeOffset(container)[1];
		var below = contentHeight - top - Element.getHeight(container);
		var height = bodyHeight - top - below;
		if (height < 200)
			height = 200;
		container.style.height = height + 'px';
	} catch (e) {
		alert(e.message);
	}
}

Event.observe(window, 'load', _resize_blocks_init);
  //]]>
  </script>
)page";
// The ids container and bottomAnchor are looked up by the resize script in the head. The field
// product_list is read back by submitComponentParams, and the empty action posts the form to the
// page's own address.
const char kComponentParamsContent[] = R"page(    <form class="components_parameters_list" name="form-selection" method="post" action="">
{@csrf_token}
      <p>{@web_params_caption}</p>
      <div id="container">
{@components_settings}
      </div>
      <div id="bottom_block" class="button-container simple" style="height: 30px">
        <input type="hidden" name="product_list" value="{@product_list}" />
{@parameter_lists}
        <button type="button" onclick="history.go(-1)">&lt; Back</button>
        <button type="submit" {@allow_submit}>{web_continue}</button>
        <a href="clear.html" onclick="return confirm('{web_install_cancel_confirm}')">{web_cancel_installation}</a>
        <span class="all-required">{@web_params_note}</span>
      </div>
    </form>
    <div id="bottomAnchor"></div>
)page";

// The onload attribute calls initial_control_recheck, which the head script defines, so the two
// have to be renamed together.
const std::string kComponentParamsTemplate =
    framedDocument(kDebugAttribute, kHeadIndent,
                   pageTitle(kHeadIndent) + pageStyleSheets(kHeadIndent) + kComponentParamsHead,
                   " onload=\"initial_control_recheck()\"",
                   installationPageBody(kComponentParamsContent));

}  // namespace

// The form handler of "/cp.html": the set_component_params request. Every
// listed setting is sent; one the browser did not send (a clear box, a
// disabled field, an empty secret) goes with an empty value.
static void submitComponentParams(url_callback_arg* arg, std::string& answer) {
  // Rebuilds the tree from flat form fields. With product_list "a b" and a_parameters "port host",
  // it reads a_port and a_host and writes them as two settings under product a, then does the same
  // for b.
  TiXmlDocument doc;
  TiXmlElement* request = startRequest(doc, "set_component_params");
  TiXmlElement* products = new TiXmlElement("products");
  // LinkEndChild hands the element to its parent, so the document frees the whole tree and nothing
  // here is deleted by hand.
  request->LinkEndChild(products);
  for (const std::string& productId : split_space_separated(postValue(arg, "product_list"))) {
    TiXmlElement* product = new TiXmlElement("product");
    product->SetAttribute("id", productId);
    TiXmlElement* settings = new TiXmlElement("settings");
    // The list of ids comes from the form and not from the fields that arrived; this is how a
    // setting whose field is absent still gets an element. A product with no listed ids is sent
    // with an empty settings element.
    for (const std::string& id : split_space_separated(postValue(arg, (productId + "_parameters").c_str()))) {
      TiXmlElement* setting = new TiXmlElement("setting");
      setting->SetAttribute("id", id);
      // The product id is part of the field name, so two products can have a setting with the same
      // id without clashing.
      setting->SetAttribute("value", postValue(arg, (productId + "_" + id).c_str()));
      settings->LinkEndChild(setting);
    }
    product->LinkEndChild(settings);
    products->LinkEndChild(product);
  }
  // The request is turned into text here, before doc and its elements go away on return. The back
  // end's answer goes to the caller through the reference.
  answer = sendToBackend(&componentParamsTransport, printRequest(doc) + "\n");
}

void componentParamsPage(url_callback_arg* arg) {
  // Comes first, so that without a login neither the query nor the submitted settings reach the
  // back end.
  if (!requireLogin(arg)) return;
  TiXmlDocument doc;
  // Takes both ways into the page: the command that asks for the settings, and the handler that
  // sends a submitted form.
  PageAnswer answer = askBackend(arg, doc, commandRequest("get_components_settings"), submitComponentParams);
  // A reply has already been written in this case, and a second one must not follow.
  if (answer.replied()) return;
  const std::string& status = answer.status;
  // A reference that is not const, because the bad_values case below replaces the text inside
  // answer, which messageBox then shows.
  std::string& fieldError = answer.fieldError;
  const std::string& errorText = answer.errorText;
  const TiXmlElement* first = answer.first;
  const bool submit = answer.answered;
  if (status == "bad_values") fieldError = Messages::getMessage("web_bad_param_values");

  PageVars vars;
  // Looks for the first products element among the siblings and stops after it. With no elements
  // at all the loop is skipped, and the page is still sent, without settings.
  for (const TiXmlElement* e = first; e != nullptr; e = e->NextSiblingElement()) {
    if (e->ValueStr() != "products") continue;
    for (const TiXmlElement* p = e->FirstChildElement("product"); p != nullptr; p = p->NextSiblingElement("product")) {
      if (p->Attribute("name") == nullptr) {
        // Still possible at this point because the loop only collects text in vars; the page
        // itself is written by replyPage at the very end. Products rendered before the faulty one
        // are dropped with vars.
        replyInternalError(arg, Messages::getMessage("web_err_pl_responce_no_prodname"));
        return;
      }
      // Called once per product with the same vars, in the order of the answer, so the results for
      // all products gather in one set.
      renderProductSettings(p, vars);
    }
    break;
  }
  if (submit) {
    vars["web_params_caption"] = Messages::getMessage("web_components_params");
    vars["web_params_note"] = Messages::getMessage("web_params_note");
  } else {
    // Lands inside the submit button's tag, so a page without an answer from the back end shows a
    // form that cannot be sent with that button.
    vars["allow_submit"] = "disabled=\"disabled\"";
  }
  // Set on both paths, so an error text appears whether or not the settings could be shown.
  vars["error_message"] = messageBox(errorText, fieldError);
  replyPage(arg, kComponentParamsTemplate, vars);
}
