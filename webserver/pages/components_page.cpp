// The three component pages "/select_components.html",
// "/update_components.html" and "/add_components.html": one body, one
// template and one form handler, told apart by the page mode.

#include <tinyxml.h>

#include "core/error.h"
#include "core/split.h"
#include "core/tinybind.h"
#include "messages/messages.h"
#include "webserver/pages/component_tree.h"
#include "webserver/pages/escape.h"
#include "webserver/pages/exchange.h"
#include "webserver/pages/form_value.h"
#include "webserver/pages/login.h"
#include "webserver/pages/page_forms.h"
#include "webserver/pages/page_frame.h"
#include "webserver/pages/pages.h"
#include "webserver/pages/reply.h"

namespace {

// Shared by the form posts of all three pages; sendToBackend gets its address and so can replace
// the pointer.
WebUiTransport* componentsTransport = nullptr;

// The page's own head elements and content inside the shared frame.
const char kComponentsScriptLink[] = "  <script type=\"text/javascript\" src=\"js/common.js\"></script>\n";
// The first brace after {@mass_counting} and {@recheck_continue} closes the placeholder's
// surrounding function, not the placeholder. Those two variables must therefore hold statements,
// while the other script variables hold whole functions. collapseGroup opens a block on the first
// click because groups are rendered with display none.
const char kComponentsHead[] = R"page(  <script type="text/javascript">
  //<![CDATA[
function collapseGroup(marker, slave)
{
	if (document.getElementById(slave).style.display == 'none') {
		document.getElementById(marker).className = 'expanded';
		document.getElementById(slave).style.display = 'block';
	} else {
		document.getElementById(marker).className = 'collapsed';
		document.getElementById(slave).style.display = 'none';
	}
}

{@alternative_components_checking}
{@mass_checking}
{@components_counting}
function renumberGroups(excCtl)
{
{@mass_counting}}

{@icv_toggling}
function recheckContinue()
{
	var contDisabledState = true;
{@recheck_continue}}
  //]]>
  </script>
)page";
// product_list names the products, and each product's two hidden lists name the ids and
// alternative groups to look up; sendComponentSelection needs all of them to read the form. The
// products section sits inside the form so that its inputs are posted too.
const char kComponentsContent[] = R"page(    <form class="components_list" name="form-selection" method="post" action="">
{@csrf_token}
      <p>{@web_components_caption}</p>
{@legend}
{@products_section}
{@dependencies_notice}
      <div class="button-container simple">
        <input type="hidden" name="product_list" value="{@product_list}" />
{@components_lists}{@alternative_components}
        <button type="button" onclick="history.go(-1)" style="display: {@back_button_visibility}">&lt; Back</button>
        <button type="submit" id="continue_button" {@allow_submit}>{web_continue}</button>
        <a href="clear.html" onclick="return confirm('{@cancel_confirm}')">{@web_cancel_something}</a>
      </div>
    </form>
)page";

// The onload call passes the window, which matches no group box, so all counters and boxes are set
// on load. When products were rendered it also ends in recheckContinue, which gives the Continue
// button its first state.
const std::string kComponentsTemplate =
    framedDocument(kDebugAttribute, kHeadIndent,
                   kComponentsScriptLink + pageStyleSheets(kHeadIndent) + pageTitle(kHeadIndent) +
                       kComponentsHead,
                   " onload=\"renumberGroups(this)\"",
                   framedPageBody("{@header_class}", "{@select_components_intro}", "", kComponentsContent,
                                  false));

const std::string& text(const char* key) { return Messages::getMessage(key); }

// The mode is used directly as an index, so it must be 0 to 2 and each table must keep the order
// of ComponentPageMode.
void setModeVariables(PageVars& vars, int mode) {
  static const char* const kHeaderClass[] = {"install_upgrade_product", "update_components", "add_remove_components"};
  static const char* const kIntro[] = {"web_short_or_intro", "web_update_components_intro", "web_add_components_intro"};
  static const char* const kCancel[] = {"web_cancel_installation", "web_cancel_updating", "web_cancel_modifying"};
  static const char* const kConfirm[] = {"web_iup_cancel_confirm", "web_uc_cancel_confirm", "web_ac_cancel_confirm"};
  vars["header_class"] = kHeaderClass[mode];
  vars["select_components_intro"] = text(kIntro[mode]);
  vars["web_cancel_something"] = text(kCancel[mode]);
  vars["cancel_confirm"] = text(kConfirm[mode]);
  vars["back_button_visibility"] = mode == kSelectMode ? "inline" : "none";
  if (mode == kSelectMode) {
    vars["legend"] = "      <p>" + text("web_install_product_legend1") + "<span class=\"installed\">" +
                     text("web_install_product_legend2") + "</span>, <span class=\"updates_available\">" +
                     text("web_install_product_legend3") + "</span>, <span class=\"not-installed\">" +
                     text("web_install_product_legend4") + "</span></p>\n";
  } else if (mode == kAddMode) {
    // The add page has no entry for updates in its legend, since componentState does not yield
    // state 1 there. The update page sets no legend, as it shows no state classes.
    vars["legend"] = "              <p>" + text("web_install_product_legend1") + "<span class=\"installed\">" +
                     text("web_install_product_legend2") + "</span>, <span class=\"not-installed\">" +
                     text("web_install_product_legend4") + "</span></p>\n";
  }
}

// Lists each component with what it requires, as in "A: B, C". Entries without a description are
// skipped, and the box is added to the page even if no entry remains.
void renderDependenciesNotice(const TiXmlElement* info, PageVars& vars) {
  std::string box = "              <div class=\"msg-warning\">\n                <p>\n" + text("web_components_deps_intro1") +
                    "<br />" + text("web_components_deps_intro2") + "</p>\n              <ul>\n";
  for (const TiXmlElement* c = info->FirstChildElement("component"); c != nullptr;
       c = c->NextSiblingElement("component")) {
    const char* description = c->Attribute("description");
    if (description == nullptr) continue;
    box += "                  <li>" + text("web_compdep_for") + htmlEscape(description) + ": ";
    bool first = true;
    for (const TiXmlElement* r = c->FirstChildElement("requires"); r != nullptr; r = r->NextSiblingElement("requires")) {
      const char* needed = r->Attribute("description");
      if (needed == nullptr) continue;
      // The flag changes only after a name has been written, so a skipped first requirement does
      // not leave a leading comma.
      if (!first) box += ", ";
      box += htmlEscape(needed);
      first = false;
    }
    box += "</li>\n";
  }
  box += "                </ul>\n                " + text("web_components_deps_outtro") + "\n              </div>\n";
  vars["dependencies_notice"] += box;
}

// The form handler of the component pages: the component_selection request.
void sendComponentSelection(url_callback_arg* arg, std::string& answer) {
  // Rebuilds the selection from the hidden lists: with product_list "p" and p_components "a b",
  // the fields p_a and p_b are read, and only those equal to "true" become component elements.
  // LinkEndChild passes ownership to the parent, so the new elements are not deleted here.
  TiXmlDocument doc;
  TiXmlElement* request = startRequest(doc, "component_selection");
  TiXmlElement* products = new TiXmlElement("products");
  request->LinkEndChild(products);
  for (const std::string& productId : split_space_separated(postValue(arg, "product_list"))) {
    TiXmlElement* product = new TiXmlElement("product");
    product->SetAttribute("id", productId);
    TiXmlElement* components = new TiXmlElement("components");
    for (const std::string& id : split_space_separated(postValue(arg, (productId + "_components").c_str()))) {
      // An unticked check box is not submitted by the browser, so its id is in the list but its
      // field does not hold "true".
      if (postValue(arg, (productId + "_" + id).c_str()) != "true") continue;
      TiXmlElement* component = new TiXmlElement("component");
      component->SetAttribute("id", id);
      component->SetAttribute("selected", "true");
      components->LinkEndChild(component);
    }
    for (const std::string& name : split_space_separated(postValue(arg, (productId + "_altcomponents").c_str()))) {
      // The field holds the id of the chosen member, which is sent in place of the group's name.
      // Disabled radios are not submitted, so a group whose checker is off yields nothing here.
      const std::string chosen = postValue(arg, (productId + "_" + name).c_str());
      if (chosen.empty()) continue;
      TiXmlElement* component = new TiXmlElement("component");
      component->SetAttribute("id", chosen);
      component->SetAttribute("selected", "true");
      components->LinkEndChild(component);
    }
    // A product with nothing chosen is still sent, with an empty components element.
    product->LinkEndChild(components);
    products->LinkEndChild(product);
  }
  answer = sendToBackend(&componentsTransport, printRequest(doc) + "\n");
}

// Common body of the three pages: checks the login, asks the back end, turns the answer into page
// variables and replies once at the end. The mode picks the request, the texts and what the tree
// rendering offers.
void componentsPage(url_callback_arg* arg, int mode) {
  if (!requireLogin(arg)) return;
  // The update and add pages use the same request; their difference comes from the offer and state
  // tests of the component tree.
  const std::string request =
      commandRequest(mode == kSelectMode ? "get_components_list" : "get_components_for_update");
  TiXmlDocument doc;
  PageAnswer answer = askBackend(arg, doc, request, sendComponentSelection);
  // The reply has already been made in this case, so nothing more may be sent.
  if (answer.replied()) return;
  const std::string& status = answer.status;
  // These are references into answer, so the texts added below end up in the message box at the
  // end.
  std::string& warning = answer.fieldError;
  std::string& errorText = answer.errorText;
  const TiXmlElement* first = answer.first;
  const bool answered = answer.answered;

  PageVars vars;
  if (status == "warning") {
    for (const TiXmlElement* e = first; e != nullptr; e = e->NextSiblingElement()) {
      if (e->ValueStr() == "dependencies_info") {
        renderDependenciesNotice(e, vars);
        break;
      }
    }
    // A choice the back end refused comes back with the tree as chosen and
    // the reason.
    try {
      warning += answerWarningText(first);
    } catch (const tinybind::err& e) {
      // A failure to read the warning becomes the error text, and the page is still rendered with
      // the tree.
      errorText = e.text;
    }
  }
  setModeVariables(vars, mode);
  for (const TiXmlElement* e = first; e != nullptr; e = e->NextSiblingElement()) {
    if (e->ValueStr() != "products") continue;
    // Must be set before the products are rendered, because they append to it. Continue starts as
    // disabled, and each component's test can only turn that to false.
    vars["recheck_continue"] = "\tcontDisabledState = true;\n\n";
    vars["mass_counting"] = "";
    // The reference is held while renderProduct adds other variables, so PageVars must keep
    // references valid across insertions.
    std::string& list = vars["product_list"];
    for (const TiXmlElement* p = e->FirstChildElement("product"); p != nullptr; p = p->NextSiblingElement("product")) {
      const char* id = p->Attribute("id");
      if (id == nullptr || p->Attribute("name") == nullptr) continue;
      if (p != e->FirstChildElement()) list += " ";
      list += htmlEscape(hiddenListId(id));
      // The id is already in product_list at this point, so a product with nothing to offer gets
      // no box but is still part of the posted request.
      if (isOfferedProduct(p, mode)) renderProduct(p, vars, mode);
    }
    // Comes after the calls of all groups, so each renumbering ends by bringing the Continue
    // button up to date.
    vars["mass_counting"] += "\trecheckContinue();\n";
    // Closes the script after all component tests have run, and touches the button only when its
    // state really changes.
    vars["recheck_continue"] +=
        "\t\n\tif (contDisabledState == document.getElementById('continue_button').disabled)\n\t\treturn;\n\n"
        "\tdocument.getElementById('continue_button').disabled = contDisabledState;\n";
    // Only the first products element is rendered; a second pass would reset the script begun
    // above.
    break;
  }
  if (answered) {
    static const char* const kCaption[] = {"web_components_intro", "web_components_update", "web_components_add"};
    vars["web_components_caption"] = text(kCaption[mode]);
  } else {
    // Without an answer there is no tree to choose from, so the button is disabled in the markup
    // itself.
    vars["allow_submit"] = "disabled=\"disabled\"";
  }
  vars["error_message"] = messageBox(errorText, warning);
  replyPage(arg, kComponentsTemplate, vars);
}

}  // namespace

void selectComponentsPage(url_callback_arg* arg) { componentsPage(arg, kSelectMode); }
void updateComponentsPage(url_callback_arg* arg) { componentsPage(arg, kUpdateMode); }
void addComponentsPage(url_callback_arg* arg) { componentsPage(arg, kAddMode); }
