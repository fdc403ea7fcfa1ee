// The product selection page "/iup.html" and its form handler, which sends
// the chosen products, releases, installation types and preview wishes as
// the product_selection command.

#include <tinyxml.h>

#include "core/error.h"
#include "core/split.h"
#include "core/tinybind.h"
#include "messages/messages.h"
#include "webserver/pages/escape.h"
#include "webserver/pages/exchange.h"
#include "webserver/pages/form_value.h"
#include "webserver/pages/login.h"
#include "webserver/pages/page_forms.h"
#include "webserver/pages/page_frame.h"
#include "webserver/pages/pages.h"
#include "webserver/pages/product_selection.h"
#include "webserver/pages/reply.h"

namespace {

WebUiTransport* productSelectionTransport = nullptr;

// The page's own head elements and content inside the shared frame.
const char kProductSelectionHead[] = R"page(  <script type="text/javascript">
  //<![CDATA[
    var submitDisabled = true;
    var selectedProducts = '';
    function recheckSubmit() {
      submitDisabled = true;
      selectedProducts = '';
{@recheck_submit_code}
      document.getElementById('submitProds').disabled = submitDisabled;
      document.getElementById('selected_products').value = selectedProducts;
    }
    function prodSelect(prodId) {
      var box = document.getElementById('checker_' + prodId);
      if (!box) return;
      var state = !box.checked;
      document.getElementById('row_' + prodId).className = box.checked ? 'selected' : '';
      document.getElementById('rels_' + prodId).disabled = state;
      document.getElementById('preview_' + prodId).disabled = state;
      var types = document.getElementById('itypes_' + prodId);
      if (types) types.disabled = state;
      recheckSubmit();
    }
    function setITypeDesc(prodId) {
      var types = document.getElementById('itypes_' + prodId);
      switch (document.getElementById('rels_' + prodId).value + '_' + (types ? types.value : '')) {
{@install_type_desc_set}
      }
    }
    function setInstallationTypes(prodId) {
      var instTypes = document.getElementById('itypes_' + prodId);
      if (!instTypes) return;
      instTypes.options.length = 0;
      switch (document.getElementById('rels_' + prodId).value) {
{@install_type_choose}
      }
      setITypeDesc(prodId);
    }
    function recheckProducts() {
{@recheck_calls}
    }
  //]]>
  </script>
)page";
// The empty action posts the form back to the page's own address. The product rows have to stand
// inside the form, because their release, type and preview fields are sent with it;
// "selected_products" is empty until recheckSubmit fills it, and the submit button stays disabled
// until a product is ticked.
const char kProductSelectionContent[] = R"page(    <form name="form-selection" method="post" action="">
{@csrf_token}
      <table cellspacing="0" class="select-product">
        <caption>{@select_products_caption}</caption>
        <tbody>
{@products_list}
        </tbody>
      </table>
{@bestwith_notice}
{@customer_feedback_block}
      <div class="button-container simple">
        <input type="hidden" name="selected_products" id="selected_products" value="" />
        <button type="submit" id="submitProds" disabled="disabled">{web_continue}</button>
        <a href="summary.html" onclick="return confirm('{web_iup_cancel_confirm}')">{web_cancel_installation}</a>
      </div>
    </form>
)page";

// Put together once at program start, with the placeholders still in the text; replyPage gets it
// with each request's values. The onload call is needed because pre-checked rows arrive with
// disabled lists and empty type lists.
const std::string kProductSelectionTemplate =
    framedDocument(kPlainDocument, kHeadIndent,
                   pageStyleSheets(kHeadIndent) + pageTitle(kHeadIndent) + kProductSelectionHead,
                   " onload=\"recheckProducts()\"",
                   installationPageBody(kProductSelectionContent));

// Reads the answer's hint box and warning text (status "warning").
void addWarningParts(const TiXmlElement* first, PageVars& vars, std::string& message) {
  // Only the first "bestwith_info" gives a box. A null `first` skips the loop, and the warning
  // text is added behind whatever `message` already holds.
  for (const TiXmlElement* e = first; e != nullptr; e = e->NextSiblingElement()) {
    if (e->ValueStr() == "bestwith_info") {
      addBestWithNotice(e, vars);
      break;
    }
  }
  message += answerWarningText(first);
}

}  // namespace

// The form handler of "/iup.html": the product_selection request.
static void sendProductSelection(url_callback_arg* arg, std::string& answer) {
  // Builds one "product" element per chosen id from the fields that addProductRow named after it:
  // "rel_", "itypes_" and "preview_" plus the id. Elements made with new pass to the document's
  // ownership through LinkEndChild, so they must not be deleted here.
  TiXmlDocument doc;
  TiXmlElement* request = startRequest(doc, "product_selection");
  TiXmlElement* products = new TiXmlElement("products");
  // Browsers do not post an unticked checkbox, so the hidden "customer_feedback_required" field
  // tells a refusal from a question never shown: the first sends "false", the second leaves the
  // attribute out.
  if (postValue(arg, "customer_feedback_required") == "1") {
    products->SetAttribute("customer_feedback_enabled",
                           postValue(arg, "customer_feedback_enabled") == "1" ? "true" : "false");
  }
  for (const std::string& id : split_space_separated(postValue(arg, "selected_products"))) {
    const std::string release = postValue(arg, ("rel_" + id).c_str());
    // An id without a posted release is passed over: for the list "a b" with only "rel_b" filled,
    // the request holds product b alone.
    if (release.empty()) continue;
    const std::string type = postValue(arg, ("itypes_" + id).c_str());
    TiXmlElement* product = new TiXmlElement("product");
    product->SetAttribute("id", id);
    product->SetAttribute("release_id", release);
    // Rows of installed products have no type list, so an upgrade is sent without this attribute.
    if (!type.empty()) product->SetAttribute("installation_type", type);
    product->SetAttribute("customize", postValue(arg, ("preview_" + id).c_str()) == "true" ? "true" : "false");
    products->LinkEndChild(product);
  }
  request->LinkEndChild(products);
  // printRequest ends without a line break, so it is added here.
  answer = sendToBackend(&productSelectionTransport, printRequest(doc) + "\n");
}

void productSelectionPage(url_callback_arg* arg) {
  // The login check comes first, so that without a login neither the releases list is asked for
  // nor a posted selection sent.
  if (!requireLogin(arg)) return;
  TiXmlDocument doc;
  // Hands over both the request for the releases list and the form handler, so showing the page
  // and taking its form share this one path.
  PageAnswer answer = askBackend(arg, doc, commandRequest("get_releases_list"), sendProductSelection);
  // The reply is already written in this case, so nothing more may be added to it.
  if (answer.replied()) return;
  const std::string& status = answer.status;
  // These are references: the warning text and later messages are written straight into `answer`.
  std::string& message = answer.fieldError;
  std::string& errorText = answer.errorText;
  const TiXmlElement* first = answer.first;

  PageVars vars;
  bool noProduct = true;
  bool consent = false;
  try {
    if (status == "warning") addWarningParts(first, vars, message);
    for (const TiXmlElement* e = first; e != nullptr; e = e->NextSiblingElement()) {
      // Other elements are passed over, and the break below ends the search after the first
      // "products" element.
      if (e->ValueStr() != "products") continue;
      const char* required = e->Attribute("customer_feedback_required");
      consent = required != nullptr && std::string(required) == "true";
      for (const TiXmlElement* p = e->FirstChildElement("product"); p != nullptr; p = p->NextSiblingElement("product")) {
        // Cleared for each product element, even if addProductRow writes no row for it; this is
        // what later tells an empty list from one with nothing left to offer.
        noProduct = false;
        addProductRow(p, vars);
      }
      break;
    }
  } catch (const tinybind::err& e) {
    // The page is still shown after such an error, with this text and whatever rows were added
    // before it.
    errorText = e.text;
  }

  // Looking up a missing key creates it with an empty value, so this also works when no row was
  // added.
  if (!vars["products_list"].empty()) {
    vars["select_products_caption"] = Messages::getMessage("web_select_products");
  } else {
    // Replaces the earlier message. If the back end lists two products and both already have their
    // newest release, no row exists but `noProduct` is false, so the visitor reads that the
    // products are installed; with no product element at all, the list is reported as empty.
    message = Messages::getMessage(noProduct ? "releases_reporter_list_empty" : "web_products_allready_installed");
  }
  // Has to follow the choice above, which may still change `message`.
  vars["error_message"] = messageBox(errorText, message);
  // The question is asked only when the back end requires it and listed at least one product; the
  // box starts ticked, so the visitor has to untick it to refuse.
  if (!noProduct && consent) {
    vars["customer_feedback_block"] =
        "      <label for=\"customer_feedback_enabled\"><div class=\"customer_feedback_block\">"
        "<input type=\"hidden\" name=\"customer_feedback_required\" value=\"1\" />"
        "<input type=\"checkbox\" id=\"customer_feedback_enabled\" name=\"customer_feedback_enabled\" value=\"1\" "
        "checked=\"checked\" />" +
        Messages::getMessage("web_customer_feedback") + "</div></label><br />\n";
  }
  replyPage(arg, kProductSelectionTemplate, vars);
}
