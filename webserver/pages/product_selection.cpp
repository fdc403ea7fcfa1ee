/*
 * Turns the back end's releases XML into HTML rows and script fragments, gathered in the page
 * variables. For one product element, addProductRow collects the releases to offer, has one of
 * them pre-selected, and appends the table row together with the script lines that act on it.
 * Fragments are appended, so calls for several products build one table and one set of script
 * cases in call order. Element ids and field names are formed from the product id and must match
 * those used by the page's scripts and form handler. Text is escaped for the place where it lands.
 */
#include "webserver/pages/product_selection.h"

#include <cstring>
#include <memory>

#include "core/error.h"
#include "core/utils.h"
#include "core/version.h"
#include "log/log.h"
#include "messages/messages.h"

namespace {

const std::string& text(const char* key) { return Messages::getMessage(key); }

bool attrIs(const TiXmlElement* element, const char* name, const char* value) {
  const char* found = element->Attribute(name);
  return found != nullptr && std::strcmp(found, value) == 0;
}

// a > b by the version order; a text that `Version` cannot read is newer
// than nothing and older than nothing (logged).
bool versionGreater(const std::string& a, const std::string& b) {
  // An unreadable version gives false whichever side it is on, so collectReleases does not offer
  // such a release as an upgrade, and preselectedRelease does not move to it from an earlier one.
  try {
    return Version(a).compare(Version(b)) > 0;
  } catch (const error& e) {
    LogStream(1) << "Warning: cannot compare the versions \"" << a << "\" and \"" << b << "\": " << e.getText();
    return false;
  }
}

}  // namespace

// Adds to `list` without clearing it, so addProductRow can call this for several "releases"
// elements of one product and get a joint list in document order.
void collectReleases(const TiXmlElement* releases, const char* installedVersion, std::vector<ReleaseOption>& list) {
  for (const TiXmlElement* release = releases->FirstChildElement("release"); release != nullptr;
       release = release->NextSiblingElement("release")) {
    const char* id = release->Attribute("id");
    const char* version = release->Attribute("version");
    // Both values become std::string below, which must not be built from a null pointer, so an
    // incomplete release is dropped first.
    if (id == nullptr || version == nullptr) continue;
    // The comparison is strict: with 2.1 installed, an offered 2.1 is skipped too, so a product
    // already at its newest release contributes no options.
    if (installedVersion != nullptr && !versionGreater(version, installedVersion)) continue;
    ReleaseOption option;
    option.id = id;
    option.version = version;
    // A missing name stays empty, and writeReleaseOptions then shows the version instead.
    if (const char* name = release->Attribute("name")) option.name = name;
    option.selected = attrIs(release, "selected", "true");
    // The row of an installed product has no type list to fill, so its types are not read.
    if (installedVersion == nullptr) {
      if (const TiXmlElement* types = release->FirstChildElement("installation_types")) {
        for (const TiXmlElement* type = types->FirstChildElement("type"); type != nullptr;
             type = type->NextSiblingElement("type")) {
          const char* name = type->Attribute("name");
          const char* description = type->Attribute("description");
          if (name != nullptr && description != nullptr) option.installationTypes.emplace_back(name, description);
        }
      }
    }
    list.push_back(std::move(option));
  }
}

// Walks the list once, keeping the newest release seen so far; of equal versions the earlier one
// stays. An empty list also gives 0, which is no valid index, so a caller must check the size
// before using it.
std::size_t preselectedRelease(const std::vector<ReleaseOption>& list) {
  std::size_t candidate = 0;
  if (list.empty() || list[0].selected) return 0;
  for (std::size_t i = 1; i < list.size(); ++i) {
    if (versionGreater(list[i].version, list[candidate].version)) candidate = i;
    // A release marked as selected ends the walk once it is the candidate, that is, when it is
    // newer than those before it. With 1.0, 2.0 (selected) and 3.0 the candidate moves to index 1
    // and the loop stops there, so 3.0 is not considered.
    if (list[candidate].selected) break;
  }
  return candidate;
}

// Marks one option as selected in a non-empty list; for an empty list the loop does not run and
// the index 0 is never used.
void writeReleaseOptions(const std::vector<ReleaseOption>& list, std::string& markup) {
  const std::size_t chosen = preselectedRelease(list);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const ReleaseOption& r = list[i];
    markup += "<option value=\"" + htmlEscape(r.id) + "\"";
    if (i == chosen) markup += " selected=\"\"";
    markup += ">" + htmlEscape(r.name.empty() ? r.version : r.name) + "</option>";
  }
}

// Fills the two switch statements of the page's script: one maps a release id to the entries of
// the type list, the other maps release id and type name to a description. Release "r7" with type
// "full" gives case 'r7' in the first and case 'r7_full' in the second, the key that setITypeDesc
// joins from the two lists.
void addInstallTypeScripts(const std::vector<ReleaseOption>& list, PageVars& vars) {
  std::string& choose = vars["install_type_choose"];
  std::string& desc = vars["install_type_desc_set"];
  for (const ReleaseOption& r : list) {
    // Without a case for its id, choosing this release leaves the type list empty, since
    // setInstallationTypes clears it before the switch.
    if (r.installationTypes.empty()) continue;
    choose += "\t\tcase '" + jsEscape(r.id) + "':\n";
    for (const auto& type : r.installationTypes) {
      const std::string name = jsEscape(type.first);
      choose += "\t\t\tinstTypes.options[instTypes.options.length] = new Option('" + name + "', '" + name + "');\n";
      desc += "\t\tcase '" + jsEscape(r.id + "_" + type.first) + "':\n";
      // The order of escaping matters: the description ends up in innerHTML, so it is made HTML
      // text first, and the result is then escaped again for the quoted script string around it.
      desc += "\t\t\tdocument.getElementById(prodId + '_itypes_desc').innerHTML = '" +
              jsEscape(htmlEscape(type.second)) + "';\n\t\t\tbreak;\n";
    }
    choose += "\t\t\tbreak;\n";
  }
}

// Returns before touching `vars` when the product lacks an id or name or has no release to offer.
// The page relies on this: an empty "products_list" tells it that no row was written.
void addProductRow(const TiXmlElement* product, PageVars& vars) {
  const char* idAttr = product->Attribute("id");
  const char* name = product->Attribute("name");
  if (idAttr == nullptr || name == nullptr) return;
  const std::string id = idAttr;
  const char* installed = product->Attribute("current_version");
  const bool preChecked = attrIs(product, "selected", "true");

  std::vector<ReleaseOption> list;
  for (const TiXmlElement* releases = product->FirstChildElement("releases"); releases != nullptr;
       releases = releases->NextSiblingElement("releases")) {
    collectReleases(releases, installed, list);
  }
  if (list.empty()) return;

  const std::string js = jsEscape(id);
  const std::string h = htmlEscape(id);
  // The row is written with its lists disabled, even when its box is pre-checked; this call on
  // page load brings them in line with the box.
  vars["recheck_calls"] += "\tprodSelect('" + js + "');\n";
  // Adds this product's part of recheckSubmit: a ticked box enables the submit button and appends
  // the id to the space-separated list that the form handler splits again.
  vars["recheck_submit_code"] += "\tif (document.getElementById('checker_" + js +
                                 "').checked) {\n\t\tsubmitDisabled = false;\n\t\tif (0 != selectedProducts.length)\n"
                                 "\t\t\tselectedProducts += ' ';\n\t\tselectedProducts += '" +
                                 jsEscape(hiddenListId(id)) + "';\n\t}\n\n";

  std::string options;
  writeReleaseOptions(list, options);
  // The id is percent-encoded as a query value here; the whole address is HTML-escaped later,
  // where it enters the style attribute.
  const std::string icon = std::string(installed != nullptr ? "/get_enabled_product_icon" : "/get_disabled_product_icon") +
                           "?prod_id=" + percent_encode(id);
  std::string row = "        <tr id=\"row_" + h + "\">\n          <td class=\"select\"><input class=\"chbox\" type=\"checkbox\"";
  if (preChecked) row += " checked=\"\"";
  row += " value=\"" + h + "\" id=\"checker_" + h + "\" onclick=\"prodSelect('" + jsAttributeEscape(id) + "')\" /></td>\n";
  row += "          <td class=\"product\" style=\"background-image: url('" + htmlEscape(icon) + "');\">\n";
  row += "            <h3>" + htmlEscape(name) + "</h3>\n            <table cellspacing=\"0\">\n";
  // Shared by both kinds of row. A disabled box is not posted by the browser, so the wish arrives
  // as "true" only when the product is chosen and the box ticked.
  const std::string preview = "              <td class=\"preview\"><label><input class=\"chbox\" type=\"checkbox\" "
                              "value=\"true\" name=\"preview_" + h + "\" disabled=\"disabled\" id=\"preview_" + h +
                              "\" />" + text("web_preview_components") + "</label></td>\n";
  if (installed != nullptr) {
    row += "              <tr>\n                <th>" + text("web_installed_version") +
           "</th>\n                <td colspan=\"2\">" + htmlEscape(installed) + "</td>\n              </tr>\n";
    row += "              <tr>\n                <th>" + text("web_upgrade_to") +
           "</th>\n                <td><select disabled=\"disabled\" name=\"rel_" + h + "\" id=\"rels_" + h + "\">" +
           options + "</select></td>\n" + preview + "              </tr>\n";
  } else {
    row += "              <tr>\n                <th>Install version:</th>\n                <td colspan=\"2\"><select "
           "disabled=\"disabled\" name=\"rel_" + h + "\" id=\"rels_" + h + "\" onclick=\"setInstallationTypes('" +
           jsAttributeEscape(id) + "')\">" + options + "</select></td>\n              </tr>\n";
    // The type list starts empty; setInstallationTypes fills it from the cases of the chosen
    // release.
    row += "              <tr>\n                <th>" + text("web_installation_type") +
           "</th>\n                <td><select disabled=\"disabled\" name=\"itypes_" + h + "\" id=\"itypes_" + h +
           "\" onclick=\"setITypeDesc('" + jsAttributeEscape(id) + "')\"></select></td>\n" + preview + "              </tr>\n";
    // The cell's id must stay the product id plus "_itypes_desc", since the script looks it up by
    // that name; the text here shows until a description case matches.
    row += "              <tr class=\"type-description\">\n                <th>&nbsp;</th>\n                <td "
           "colspan=\"2\" id=\"" + h + "_itypes_desc\">Install the most used components</td>\n              </tr>\n";
    addInstallTypeScripts(list, vars);
    vars["recheck_calls"] += "\tsetInstallationTypes('" + js + "');\n";
  }
  row += "            </table>\n          </td>\n        </tr>\n";
  vars["products_list"] += row;
}

// Expects the "bestwith_info" element. Attribute values are HTML-escaped, while the message texts
// go in as they are and may carry markup.
void addBestWithNotice(const TiXmlElement* bestwithInfo, PageVars& vars) {
  std::string box = "<div class=\"msg-warning\"><p>" + text("web_bestwith_intro") + "</p><ul>";
  for (const TiXmlElement* product = bestwithInfo->FirstChildElement("product"); product != nullptr;
       product = product->NextSiblingElement("product")) {
    const char* description = product->Attribute("description");
    const char* version = product->Attribute("version");
    if (description == nullptr || version == nullptr) continue;
    const TiXmlElement* best = product->FirstChildElement("bestwith");
    if (best == nullptr) continue;
    const char* bestDescription = best->Attribute("description");
    const char* bestVersion = best->Attribute("version");
    const char* insteadOf = best->Attribute("instead_of");
    // A sentence needs all five values, so an entry lacking one is left out whole.
    if (bestDescription == nullptr || bestVersion == nullptr || insteadOf == nullptr) continue;
    box += "<li>" + htmlEscape(description) + " v." + htmlEscape(version) + text("web_works_better") +
           htmlEscape(bestDescription) + " v." + htmlEscape(bestVersion) + ".<br />" + text("web_instead_of") +
           htmlEscape(bestDescription) + " v." + htmlEscape(insteadOf) + "</li>";
  }
  box += "</ul>" + text("web_bestwith_outtro") + "</div>\n";
  vars["bestwith_notice"] += box;
}
