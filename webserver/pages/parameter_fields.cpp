/*
 * Turns a product's XML settings tree into form markup and scripts, built up as strings in the
 * shared PageVars. renderProductSettings starts the walk, renderSettingsList finds the settings
 * and renderSetting picks a renderer by type; boolean and enum renderers call renderSettingsList
 * again for the settings nested in them. Markup goes to components_settings, field names to
 * parameter_lists, handler functions to checking_code and their first calls to
 * initial_recheck_code. Everything is appended in walking order, so a piece opened in one of these
 * strings must allow for what nested settings add before it is closed.
 */
#include "webserver/pages/parameter_fields.h"

#include <cstring>

#include "webserver/pages/exchange.h"

namespace {

bool named(const TiXmlElement* element, const char* name) { return element->ValueStr() == name; }

// Takes the first direct text node, passing over comments and child elements. The pointer refers
// to the node's own storage, so it is good only while the document lives unchanged.
const char* firstText(const TiXmlElement* element) {
  for (const TiXmlNode* node = element->FirstChild(); node != nullptr; node = node->NextSibling()) {
    if (node->ToText() != nullptr) return node->Value();
  }
  return nullptr;
}

// The text of the last child element `name` that holds text.
bool lastChildText(const TiXmlElement* element, const char* name, std::string& out) {
  // An empty child does not undo an earlier hit: children A, empty, B give B, and A, empty give A.
  // When nothing is found, out keeps its old content.
  bool found = false;
  for (const TiXmlElement* child = element->FirstChildElement(name); child != nullptr;
       child = child->NextSiblingElement(name)) {
    if (const char* t = firstText(child)) {
      out = t;
      found = true;
    }
  }
  return found;
}

bool isTextType(const std::string& type) {
  static const char* const kTypes[] = {"integer", "string", "float", "email", "domain-name", "host-name", "path", "url"};
  for (const char* t : kTypes) {
    if (type == t) return true;
  }
  return false;
}

// Has to stay in step with the branches of renderSetting: a type accepted here without a branch
// there would fall into the last one and come out as static text.
bool isRenderedType(const std::string& type) {
  return isTextType(type) || type == "password" || type == "boolean" || type == "enum" || type == "hidden" ||
         type == "static-text";
}

const char* kPlaceholder = " placeholder=\"********\"";

// The start of the label block, up to and including the field's name.
std::string labelStart(const SettingFields& fields) {
  // Leaves the div and the span open, so that a caller can finish the name and add its own value
  // column before closing both.
  std::string out = "        <div class=\"label";
  if (fields.hasError) out += " form-error";
  out += "\">\n          <span class=\"field-name\">" + htmlEscape(fields.name);
  return out;
}

std::string labelEnd(const SettingFields& fields) {
  // The callers have closed the label block by now, so the message becomes a block under the
  // field. Without error text, the form-error class from labelStart is the only mark.
  if (!fields.hasError || fields.error.empty()) return std::string();
  return "        <div class=\"form-error-description\">" + htmlEscape(fields.error) + "</div>\n";
}

// A text or password input. A secret (a password, or a setting that carries
// the "value is set" flag) shows no value; the placeholder says one is stored.
void renderInputSetting(const TiXmlElement* setting, PageVars& vars, const std::string& productId,
                        const char* inputType) {
  const SettingFields fields = readSetting(setting);
  const std::string fieldId = htmlEscape(productId + "_" + fields.id);
  const char* valueSet = setting->Attribute("value_set");
  const bool password = std::strcmp(inputType, "password") == 0;
  std::string out = labelStart(fields);
  out += "</span>\n          <span class=\"field-value\"><input class=\"input-text\" type=\"";
  out += inputType;
  out += "\" name=\"" + fieldId + "\" id=\"" + fieldId + "\"";
  // The presence of value_set alone blanks the value, even when it says false; a password input
  // gets no value attribute at all.
  if (!password) out += " value=\"" + (valueSet != nullptr ? std::string() : htmlEscape(fields.value)) + "\"";
  if (valueSet != nullptr && std::strcmp(valueSet, "true") == 0) out += kPlaceholder;
  out += " /></span>\n        </div>\n";
  out += labelEnd(fields);
  vars["components_settings"] += out;
}

void renderBooleanSetting(const TiXmlElement* setting, PageVars& vars, const std::string& productId) {
  const SettingFields fields = readSetting(setting);
  const std::string rawId = productId + "_" + fields.id;
  const std::string fieldId = htmlEscape(rawId);
  // The raw id is needed in three forms: HTML-escaped for attributes, script-escaped inside string
  // literals, and mangled for a function name. Each form must start from the raw id, not from
  // another form.
  const std::string fn = "handleClick_" + mangleIdentifier(rawId);
  const TiXmlElement* sub = setting->FirstChildElement("settings");
  std::string out = labelStart(fields);
  out += "</span>\n          <span class=\"field-value\"><input class=\"chbox\" type=\"checkbox\" name=\"" + fieldId +
         "\" id=\"" + fieldId + "\"  value=\"true\"";
  if (fields.hasValue && fields.value == "true") out += " checked=\"\"";
  if (sub != nullptr) out += " onclick=\"" + fn + "(this)\"";
  out += " /></span>\n        </div>\n";
  out += labelEnd(fields);
  vars["components_settings"] += out;
  if (sub == nullptr) return;
  std::string& checking = vars["checking_code"];
  // dstatus is a script variable that the lines from appendDisableLines copy into the sub-fields:
  // checked gives false, so they are enabled, and clear gives true.
  checking += "function " + fn + "(ctl)\n{\n\tif(ctl.checked) { dstatus = false; } else { dstatus = true }\n\n";
  appendDisableLines(sub, checking, productId);
  // The function must be closed before the recursion below, because nested boolean and enum
  // settings append functions of their own to this same string.
  checking += "}\n";
  vars["initial_recheck_code"] += "\t" + fn + "(document.getElementById('" + jsEscape(rawId) + "'));\n";
  renderSettingsList(sub, vars, productId);
}

void renderEnumSetting(const TiXmlElement* setting, PageVars& vars, const std::string& productId) {
  for (const TiXmlElement* choice = setting->FirstChildElement("choice"); choice != nullptr;
       choice = choice->NextSiblingElement("choice")) {
    // Tested before any markup is added, as the loops below build a string from the id, which is
    // undefined for a null pointer. One choice without an id drops the entire select.
    if (choice->Attribute("id") == nullptr) return;
  }
  const SettingFields fields = readSetting(setting);
  const std::string rawId = productId + "_" + fields.id;
  const std::string fieldId = htmlEscape(rawId);
  const std::string fn = "handleClick_" + mangleIdentifier(rawId);
  const std::string js = jsEscape(rawId);
  std::string out = labelStart(fields);
  out += "</span>\n          <span class=\"field-value\">\n            <select  name=\"" + fieldId + "\" id=\"" +
         fieldId + "\" onclick=\"" + fn + "()\">\n";
  for (const TiXmlElement* choice = setting->FirstChildElement("choice"); choice != nullptr;
       choice = choice->NextSiblingElement("choice")) {
    const std::string choiceId = choice->Attribute("id");
    out += "              <option value=\"" + htmlEscape(choiceId) + "\"";
    if (fields.hasValue && fields.value == choiceId) out += " selected=\"true\"";
    out += ">";
    for (const TiXmlElement* name = choice->FirstChildElement("name"); name != nullptr;
         name = name->NextSiblingElement("name")) {
      if (const char* t = firstText(name)) out += htmlEscape(t);
    }
    out += "</option>\n";
  }
  out += "            </select>\n          </span>\n        </div>\n";
  out += labelEnd(fields);
  vars["components_settings"] += out;
  vars["initial_recheck_code"] += "\t" + fn + "();\n";

  // Built in a local string and added to checking_code at the very end: the nested settings
  // rendered below write their own functions there, which would otherwise land in the middle of
  // this one.
  std::string handler = "function " + fn + "()\n{\n";
  bool any = false;
  for (const TiXmlElement* choice = setting->FirstChildElement("choice"); choice != nullptr;
       choice = choice->NextSiblingElement("choice")) {
    for (const TiXmlElement* s = choice->FirstChildElement("settings"); s != nullptr;
         s = s->NextSiblingElement("settings")) {
      if (!any) handler += "\tvar ctlval = document.getElementById('" + js + "').value;\n";
      any = true;
      // Hides the blocks first, so the script need not know which one was showing. For p1_mode
      // with choices a and b, picking b hides p1_mode_a and p1_mode_b, then shows p1_mode_b.
      handler += "\tdocument.getElementById('" + js + "_" + jsEscape(choice->Attribute("id")) +
                 "').style.display='none';\n";
    }
  }
  if (any) {
    handler += "\tvar shown = document.getElementById('" + js + "_' + ctlval);\n";
    handler += "\tif (shown) shown.style.display='block';\n";
    for (const TiXmlElement* choice = setting->FirstChildElement("choice"); choice != nullptr;
         choice = choice->NextSiblingElement("choice")) {
      const TiXmlElement* s = choice->FirstChildElement("settings");
      if (s == nullptr) continue;
      // The id must match the one the handler composes from raw id, underscore and choice id. The
      // block starts hidden, and the initial recheck call reveals the selected one.
      vars["components_settings"] += "        <div style=\"display: none\" id=\"" +
                                     htmlEscape(rawId + "_" + choice->Attribute("id")) + "\">\n";
      renderSettingsList(s, vars, productId);
      vars["components_settings"] += "        </div>\n";
    }
  }
  handler += "}\n";
  vars["checking_code"] += handler;
}

void renderHiddenSetting(const TiXmlElement* setting, PageVars& vars, const std::string& productId) {
  const SettingFields fields = readSetting(setting);
  const std::string value = setting->Attribute("value_set") != nullptr ? std::string() : fields.value;
  vars["components_settings"] += "        <input type=\"hidden\" name=\"" + htmlEscape(productId + "_" + fields.id) +
                                 "\" value=\"" + htmlEscape(value) + "\" />\n";
}

void renderStaticTextSetting(const TiXmlElement* setting, PageVars& vars) {
  const SettingFields fields = readSetting(setting);
  vars["components_settings"] += "        <div class=\"label\">\n          <span class=\"field-name\">" +
                                 htmlEscape(fields.name) +
                                 "</span>\n          <span class=\"field-value\"><span class=\"param\">" +
                                 htmlEscape(fields.value) + "</span></span>\n        </div>\n";
}

}  // namespace

SettingFields readSetting(const TiXmlElement* setting) {
  SettingFields fields;
  if (const char* id = setting->Attribute("id")) {
    fields.hasId = true;
    fields.id = id;
  }
  if (const char* value = setting->Attribute("value")) {
    fields.hasValue = true;
    fields.value = value;
  }
  if (!lastChildText(setting, "name", fields.name)) fields.name = fields.id;
  // A rejected value is marked even when its "error" holds no text.
  lastChildText(setting, "error", fields.error);
  fields.hasError = setting->FirstChildElement("error") != nullptr;
  return fields;
}

void renderProductSettings(const TiXmlElement* product, PageVars& vars) {
  const char* id = product->Attribute("id");
  const char* name = product->Attribute("name");
  if (id == nullptr || name == nullptr) return;
  const std::string productId = id;
  vars["components_settings"] += "      <h3>" + htmlEscape(name) + "</h3>\n";
  vars["product_list"] += htmlEscape(hiddenListId(productId)) + " ";
  // The value attribute stays open while the settings are walked: renderSetting adds each field's
  // entry to it, and the last line of this function closes it. Leaving the function in between
  // would break the page's markup.
  vars["parameter_lists"] += "        <input type=\"hidden\" name=\"" + htmlEscape(productId) + "_parameters\" value=\"";
  if (const TiXmlElement* settings = product->FirstChildElement("settings")) {
    vars["components_settings"] += "      <fieldset class=\"no-legend\">\n";
    renderSettingsList(settings, vars, productId);
    vars["components_settings"] += "      </fieldset>\n";
  }
  if (const TiXmlElement* components = product->FirstChildElement("components")) {
    for (const TiXmlElement* c = components->FirstChildElement("component"); c != nullptr;
         c = c->NextSiblingElement("component")) {
      // Component settings get the product's id as prefix, not the component's, so setting ids
      // must be unique across the components of one product.
      renderComponentSettings(c, vars, productId);
    }
  }
  vars["parameter_lists"] += "\" />\n";
}

void renderComponentSettings(const TiXmlElement* component, PageVars& vars, const std::string& productId) {
  const char* id = component->Attribute("id");
  const TiXmlElement* settings = component->FirstChildElement("settings");
  if (id == nullptr || settings == nullptr) return;
  std::string legend = descriptionText(component);
  if (legend.empty()) legend = id;
  vars["components_settings"] += "      <fieldset>\n        <legend>" + htmlEscape(legend) + "</legend>\n";
  renderSettingsList(settings, vars, productId);
  vars["components_settings"] += "      </fieldset>\n";
}

// Groups are flattened: their settings are rendered in place, with no markup for the group, at
// whatever depth they nest. Other elements are skipped.
void renderSettingsList(const TiXmlElement* container, PageVars& vars, const std::string& productId) {
  for (const TiXmlElement* child = container->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    if (named(child, "setting")) {
      renderSetting(child, vars, productId);
    } else if (named(child, "group")) {
      renderSettingsList(child, vars, productId);
    }
  }
}

void renderSetting(const TiXmlElement* setting, PageVars& vars, const std::string& productId) {
  const char* typeAttr = setting->Attribute("type");
  const char* id = setting->Attribute("id");
  if (typeAttr == nullptr || id == nullptr) return;
  const std::string type = typeAttr;
  if (!isRenderedType(type)) return;
  // Nested settings pass through here too, so the list also names fields that are hidden or
  // disabled at the moment. Browsers do not submit a clear checkbox, so its entry here still names
  // it in the posted form.
  if (type != "static-text") vars["parameter_lists"] += htmlEscape(hiddenListId(id)) + " ";
  if (isTextType(type)) {
    renderInputSetting(setting, vars, productId, "text");
  } else if (type == "password") {
    renderInputSetting(setting, vars, productId, "password");
  } else if (type == "boolean") {
    renderBooleanSetting(setting, vars, productId);
  } else if (type == "enum") {
    renderEnumSetting(setting, vars, productId);
  } else if (type == "hidden") {
    renderHiddenSetting(setting, vars, productId);
  } else {
    renderStaticTextSetting(setting, vars);
  }
}

// Follows groups as renderSettingsList does, but for a nested boolean or enum it disables the
// control alone, not the settings inside it. Product p1 and setting port give a line for the
// element p1_port.
void appendDisableLines(const TiXmlElement* settings, std::string& script, const std::string& productId) {
  for (const TiXmlElement* child = settings->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    if (named(child, "group")) {
      appendDisableLines(child, script, productId);
    } else if (named(child, "setting")) {
      if (const char* id = child->Attribute("id")) {
        script += "\tdocument.getElementById('" + jsEscape(productId + "_" + id) + "').disabled = dstatus;\n";
      }
    }
  }
}
