/*
 * Turns a product's XML component tree into the rows, hidden id lists and JavaScript of a
 * component page. renderProduct opens the product's box, script functions and hidden inputs, lets
 * renderComponentList walk the tree, then closes them, so what the walk appends in between lands
 * inside the right function or value. Open groups sit on a shared stack: an entry that counts adds
 * its counting and toggling lines to each group on it, and a group writes out its own functions
 * when its walk ends. The state and offer tests decide, by page mode, what is shown, ticked and
 * disabled.
 */
#include "webserver/pages/component_tree.h"

#include <cstring>

#include "messages/messages.h"

namespace {

// Gives null when the attribute is absent, so callers must test the pointer before they build a
// string from it.
const char* attr(const TiXmlElement* element, const char* name) { return element->Attribute(name); }

// A missing attribute does not match, which lets callers test optional attributes such as selected
// or required without a null check of their own.
bool attrIs(const TiXmlElement* element, const char* name, const char* value) {
  const char* found = element->Attribute(name);
  return found != nullptr && std::strcmp(found, value) == 0;
}

bool named(const TiXmlElement* element, const char* name) { return element->ValueStr() == name; }

const std::string& text(const char* key) { return Messages::getMessage(key); }

// The text of the first text node of an element, or null.
const char* firstText(const TiXmlElement* element) {
  // Skips child elements and XML comments in front of the text. The returned pointer belongs to
  // the node, so it must not outlive the document.
  for (const TiXmlNode* node = element->FirstChild(); node != nullptr; node = node->NextSibling()) {
    if (node->ToText() != nullptr) return node->Value();
  }
  return nullptr;
}

// A component's title: the text of its "description" children, the last one
// that holds text winning. False when there is none.
bool componentTitle(const TiXmlElement* component, std::string& title) {
  bool found = false;
  // A description without text leaves the title found so far in place: "A" followed by an empty
  // description still gives "A".
  for (const TiXmlElement* d = component->FirstChildElement("description"); d != nullptr;
       d = d->NextSiblingElement("description")) {
    if (const char* t = firstText(d)) {
      title = t;
      found = true;
    }
  }
  return found;
}

// One entry of a hidden list, ready for the list input's value attribute.
std::string listEntry(const std::string& id) { return htmlEscape(hiddenListId(id)) + " "; }

// Only components the page can act on enter the group counters: states 0 and 1 on the select page,
// 1 on the update page, 0 on the add page. An installed component on the select page thus raises
// neither the selected nor the total number.
bool counted(ComponentDisplayState state, int mode) {
  switch (mode) {
    case kSelectMode: return state == 0 || state == 1;
    case kUpdateMode: return state == 1;
    default: return state == 0;
  }
}

// The comment that tells why a component or member takes no part in the
// Continue button's state; empty when it does.
std::string ignoredLine(const std::string& key, ComponentDisplayState state, int mode) {
  // In add mode componentState reports a component with a pending update as 2 as well, so the text
  // there says installed and not up to date.
  if (state == 2) {
    return "\t// ignore " + jsEscape(key) +
           (mode == kAddMode ? " since it is installed\n\n" : " since it has up-to-date status\n\n");
  }
  if (state == 4) return "\t// ignore " + jsEscape(key) + " since it is unavailable\n\n";
  return std::string();
}

// Adds one radio button to item, one line to the body of the group's checkAltGroup_ function in
// checking, and the member's test to the Continue script. The radios share the group's key as
// their name and carry the member id as value, so the form posts the chosen id under the group's
// key. A member without an id or a title is left out of all three.
void renderAlternativeMember(const TiXmlElement* member, const std::string& productId, PageVars& vars,
                             std::string& item, const std::string& key, bool checkerChecked,
                             bool& radioChecked, std::string& checking, int mode) {
  const char* id = attr(member, "id");
  std::string title;
  if (id == nullptr || !componentTitle(member, title)) return;
  const std::string memberKey = productId + "_" + id;
  const ComponentDisplayState state = componentState(member, mode);
  checking += "\tdocument.getElementById('" + jsEscape(memberKey) + "').disabled = newState;\n";
  item += "          <li><label><input class=\"radio\" type=\"radio\" name=\"" + htmlEscape(key) +
          "\" value=\"" + htmlEscape(id) + "\" id=\"" + htmlEscape(memberKey) + "\"";
  // Only one radio of a group may start checked, so the first member that is selected or has a
  // state other than 0 wins. With states 0, 2, 1 and nothing selected, the second member is
  // checked and the third is not.
  if (!radioChecked && (attrIs(member, "selected", "true") || state != 0)) {
    item += " checked=\"\"";
    radioChecked = true;
  }
  std::string& recheck = vars["recheck_continue"];
  std::string ignored = ignoredLine(memberKey, state, mode);
  if (!ignored.empty()) {
    recheck += ignored;
  } else {
    const std::string js = jsEscape(memberKey);
    // A checked radio counts for the Continue button only while it is enabled, because unticking
    // the group's checker disables the radios but leaves their choice in place.
    recheck += "\n\tif (document.getElementById('" + js + "').checked == true) {\n";
    recheck += "\t\tif (document.getElementById('" + js + "').disabled == false)\n";
    recheck += "\t\t\tcontDisabledState = false;\n\t}\n\n";
  }
  // The initial state has to agree with the checker, since checkAltGroup_ runs only on a later
  // click or mass change.
  if (!checkerChecked || state == 4) item += " disabled=\"\"";
  item += " onclick=\"recheckContinue();\" /><span>" + htmlEscape(title);
  if (state == 1 || state == 2) item += " " + text("web_component_asterisk");
  item += "</span></label></li>\n";
}

}  // namespace

// The text starts with a space because callers append it straight after "<span". State 4 takes the
// default branch.
const char* stateClass(ComponentDisplayState state) {
  switch (state) {
    case 0: return " class=\"not-installed\"";
    case 1: return " class=\"updates_available\"";
    case 2: return " class=\"installed\"";
    case 3: return " class=\"partly-installed\"";
    default: return " class=\"disabled\"";
  }
}

// Maps the action attribute to a display state. An update or upgrade counts as installed on the
// add page, so state 1 does not occur there. A missing or unlisted action, such as "install",
// gives 0.
ComponentDisplayState componentState(const TiXmlElement* component, int mode) {
  const char* action = attr(component, "action");
  if (action == nullptr) return 0;
  if (std::strcmp(action, "update") == 0 || std::strcmp(action, "upgrade") == 0)
    return mode == kAddMode ? 2 : 1;
  if (std::strcmp(action, "up2date") == 0) return 2;
  if (std::strcmp(action, "error") == 0) return 4;
  return 0;
}

// Folds the states of the direct components and, by recursion, the nested groups into one. Any
// pending update makes the whole group 1; otherwise equal states are kept and differing ones give
// 3. So 2 and 2 give 2, 2 and 0 give 3, and 2, 0 and 1 give 1. Alternative groups take no part.
ComponentDisplayState groupState(const TiXmlElement* group, int mode) {
  bool any = false;
  bool mixed = false;
  bool updates = false;
  ComponentDisplayState first = 0;
  for (const TiXmlElement* child = group->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    ComponentDisplayState state;
    if (named(child, "component")) {
      state = componentState(child, mode);
    } else if (named(child, "group")) {
      state = groupState(child, mode);
    } else {
      continue;
    }
    if (state == 1) updates = true;
    if (!any) {
      first = state;
      any = true;
    } else if (state != first) {
      mixed = true;
    }
  }
  // Without this a group holding nothing but alternative groups would have no defined result from
  // its children; it is treated as not installed.
  if (!any) return 0;
  if (updates) return 1;
  return mixed ? 3 : first;
}

// The first member in document order that is updatable or installed decides; states 0 and 4 are
// passed over. Members with states 4, 2, 1 give 2.
ComponentDisplayState alternativeGroupState(const TiXmlElement* group, int mode) {
  for (const TiXmlElement* member = group->FirstChildElement("component"); member != nullptr;
       member = member->NextSiblingElement("component")) {
    ComponentDisplayState state = componentState(member, mode);
    if (state == 1 || state == 2) return state;
  }
  return 0;
}

// True when no component below the group has state 0, so unavailable ones do not stand in the way
// and an empty group passes. One alternative group anywhere below makes it false, whatever its
// members' states.
bool hasOnlyPresentComponents(const TiXmlElement* group, int mode) {
  for (const TiXmlElement* child = group->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    if (named(child, "alternative_components")) return false;
    if (named(child, "component") && componentState(child, mode) == 0) return false;
    if (named(child, "group") && !hasOnlyPresentComponents(child, mode)) return false;
  }
  return true;
}

// The update page lists nothing but components with a pending update; the other pages list all and
// express the difference through state and disabled boxes.
bool isOfferedComponent(const TiXmlElement* component, int mode) {
  if (mode != kUpdateMode) return true;
  return attrIs(component, "action", "update") || attrIs(component, "action", "upgrade");
}

// One offered member is enough, and a group without members is not offered in any mode.
bool isOfferedAlternativeGroup(const TiXmlElement* group, int mode) {
  for (const TiXmlElement* member = group->FirstChildElement("component"); member != nullptr;
       member = member->NextSiblingElement("component")) {
    if (isOfferedComponent(member, mode)) return true;
  }
  return false;
}

// Searches depth first and stops at the first hit. A group counts only through what it contains,
// so a chain of empty groups is not offered.
bool hasOfferedNodes(const TiXmlElement* container, int mode) {
  for (const TiXmlElement* child = container->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    if (named(child, "group") && hasOfferedNodes(child, mode)) return true;
    if (named(child, "alternative_components") && isOfferedAlternativeGroup(child, mode)) return true;
    if (named(child, "component") && isOfferedComponent(child, mode)) return true;
  }
  return false;
}

bool isOfferedProduct(const TiXmlElement* product, int mode) {
  const TiXmlElement* components = product->FirstChildElement("components");
  return components != nullptr && hasOfferedNodes(components, mode);
}

// Writes one product box. The early return stands before the first append, because each function
// and hidden input opened here must also be closed below.
void renderProduct(const TiXmlElement* product, PageVars& vars, int mode) {
  const char* id = attr(product, "id");
  const char* name = attr(product, "name");
  const TiXmlElement* components = product->FirstChildElement("components");
  if (id == nullptr || name == nullptr || components == nullptr) return;
  const std::string productId = id;
  // State classes are pointless when the whole product is newly installed or when each listed
  // component is an update, so they are left out in both cases.
  const bool markStates = !attrIs(product, "action", "install") && mode != kUpdateMode;
  const std::string fn = mangleIdentifier(productId);

  std::string head = "      <div class=\"sh-box show\">\n        <div class=\"heading clear\">\n";
  head += "          <h3 onclick=\"switchBox(this)\">" + htmlEscape(name) + "</h3>\n";
  if (mode == kAddMode) {
    head += "          <label><input class=\"chbox\" type=\"checkbox\" onclick=\"" + fn +
            "_toggleICV(this)\" />" + text("web_show_only_installed") + "</label>\n";
  } else {
    head += "          <span><a href=\"#\" onclick=\"massCheck_" + fn + "(true); recheckContinue();\">" +
            text("web_components_all_select") + "</a> | <a href=\"#\" onclick=\"massCheck_" + fn +
            "(false); recheckContinue();\">" + text("web_components_all_deselect") + "</a></span>\n";
  }
  head += "        </div>\n";

  // Opens the function whose body the walk fills with one line per row to hide or show. It stays
  // open until after renderComponentList.
  vars["icv_toggling"] += "function " + fn +
                          "_toggleICV(ctl)\n{\n\tvar vsb;\n\tif (ctl.checked) {\n\t\tvsb='none';\n\t} else "
                          "{\n\t\tvsb='block';\n\t}\n\n";
  // The body gets one assignment per box that may be changed, and action is the true or false
  // passed by the select and deselect links.
  vars["mass_checking"] += "function massCheck_" + fn + "(action)\n{\n";
  vars["products_section"] += head;
  vars["components_lists"] +=
      "        <input type=\"hidden\" name=\"" + htmlEscape(productId) + "_components\" value=\"";
  vars["alternative_components"] +=
      "        <input type=\"hidden\" name=\"" + htmlEscape(productId) + "_altcomponents\" value=\"";

  OpenGroupStack groups;
  // Runs while both functions and both value attributes are open; the entries it appends to the
  // hidden lists become parts of those values.
  renderComponentList(components, productId, vars, groups, markStates, mode);

  vars["components_lists"] += "\" />\n";
  vars["alternative_components"] += "\" />\n";
  vars["products_section"] += "      </div> <!-- product -->\n";
  // Boxes changed by script fire no click handler, so the counters and group boxes have to be
  // refreshed explicitly once all assignments are done.
  vars["mass_checking"] += "\trenumberGroups(false)\n}\n\n";
  vars["icv_toggling"] += "}\n";
}

// Handles both the product's components element, which becomes a plain list, and a group, which
// also gets a box, a counter and two script functions. It recurses for nested groups and must
// leave the stack as it found it.
void renderComponentList(const TiXmlElement* list, const std::string& productId, PageVars& vars,
                         OpenGroupStack& groups, bool markStates, int mode) {
  const bool isGroup = named(list, "group");
  std::string opening;
  std::string groupKey;
  if (!isGroup) {
    opening = "        <ul>\n";
  } else {
    const char* name = attr(list, "name");
    const char* description = attr(list, "description");
    // Returns before the push, so the stack stays balanced; the group's whole subtree is dropped
    // with it.
    if (name == nullptr || description == nullptr) return;
    const ComponentDisplayState state = groupState(list, mode);
    groupKey = productId + "_" + name;
    // The group must be on the stack before its children are rendered, since they write their
    // lines into every entry they find there.
    groups.push_back(OpenGroup{groupKey, std::string(), std::string()});
    const std::string key = htmlEscape(groupKey);
    const std::string fn = mangleIdentifier(groupKey);
    opening = "      <li class=\"collapsed\" id=\"" + key + "_marker\"><span class=\"plus-minus\"" +
              " onclick=\"collapseGroup('" + jsAttributeEscape(groupKey) + "_marker', '" + jsAttributeEscape(groupKey) +
              "_block')\">&nbsp;</span><label><input class=\"chbox\" type=\"checkbox\" name=\"" + key +
              "\" id=\"" + key + "\" value=\"true\" onclick=\"selectGroup_" + fn + "(this)\"";
    if (mode == kAddMode) {
      // Registers the group's row with the toggle only if nothing in it would remain visible as
      // not installed.
      if (hasOnlyPresentComponents(list, mode)) {
        vars["icv_toggling"] +=
            "\tdocument.getElementById('" + jsEscape(groupKey) + "_marker').style.display = vsb;\n";
      }
      if (state == 2) opening += " disabled=\"\" checked=\"\"";
      if (state == 4) opening += " disabled=\"\"";
    } else if (mode == kSelectMode) {
      if (state == 2 || state == 4) opening += " disabled=\"\"";
    }
    opening += " /><span";
    if (markStates) opening += stateClass(state);
    opening += ">" + htmlEscape(description) + " <span id=\"numbering_" + key +
               "\"></span></span></label>\n        <ul id=\"" + key + "_block\" style=\"display: none\">\n";
  }
  vars["products_section"] += opening;

  for (const TiXmlElement* child = list->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    if (named(child, "group")) {
      // Testing first avoids a group box with an empty list under it.
      if (hasOfferedNodes(child, mode)) renderComponentList(child, productId, vars, groups, markStates, mode);
    } else if (named(child, "alternative_components")) {
      if (isOfferedAlternativeGroup(child, mode))
        renderAlternativeGroup(child, productId, vars, groups, markStates, mode);
    } else if (named(child, "component")) {
      if (isOfferedComponent(child, mode)) renderComponent(child, productId, vars, groups, markStates, mode);
    }
  }

  std::string closing = "        </ul>\n";
  if (isGroup) {
    closing += "        </li>\n";
    // Each nested call has popped its own entry by now, so the last one belongs to this group. The
    // reference is valid until the pop below.
    const OpenGroup& group = groups.back();
    const std::string fn = mangleIdentifier(group.key);
    const std::string js = jsEscape(group.key);
    // Nested groups end first, so renumberGroups calls the inner counters before the outer ones.
    vars["mass_counting"] += "\trenumberGroup_" + fn + "(excCtl);\n";
    std::string& counting = vars["components_counting"];
    counting += "function renumberGroup_" + fn + "(excCtl)\n{\n";
    counting += "\tvar selectedVal = 0;\n\tvar totalVal = 0;\n\tvar possibleVal = 0;\n\tvar message;\n\n";
    counting += group.counting;
    counting += "\tmessage = \"(\";\n";
    counting += "\tmessage += \"" + text("web_compcount1") + "\";\n";
    counting += "\tmessage += selectedVal;\n";
    counting += "\tmessage += \"" + text("web_compcount2") + "\";\n";
    counting += "\tmessage += totalVal;\n";
    counting += "\tmessage += \"" + text("web_compcount3") + "\";\n";
    counting += "\tmessage += \")\";\n";
    counting += "\tdocument.getElementById('numbering_" + js + "').innerHTML = message;\n\n";
    // excCtl is the box the user just clicked, which keeps the value given to it. Callers that
    // pass true, false or nothing match no element, so the box is refreshed.
    counting += "\tif (document.getElementById('" + js + "') != excCtl) {\n";
    // The box is checked when every counted member is selected. Required
    // members count as selected but cannot be changed by the box, so the
    // comparison is with the total, not with the possible members: a group
    // holding a required member would otherwise never show its box checked.
    counting += "\t\tif (0 != possibleVal)\t\t\tif (selectedVal == totalVal)\n";
    counting += "\t\t\t\tdocument.getElementById('" + js + "').checked = true;\n";
    // In JavaScript this else pairs with the inner test, so a group with no changeable member
    // leaves its box as rendered.
    counting += "\t\t\telse\n";
    counting += "\t\t\t\tdocument.getElementById('" + js + "').checked = false;\n";
    counting += "\t}\n}\n\n";
    counting += "function selectGroup_" + fn + "(ctl)\n{\n\tvar newState = ctl.checked;\n";
    // These lines copy the box's new value to the members; the call after them then updates all
    // counters and the boxes of enclosing groups.
    counting += group.toggle;
    counting += "\trenumberGroups(ctl);\n}\n\n";
    groups.pop_back();
  }
  vars["products_section"] += closing;
}

// Renders one check box and feeds it to the Continue script, the mass check, the hidden id list
// and the open groups. A component without an id or a title leaves no trace in any of them.
void renderComponent(const TiXmlElement* component, const std::string& productId, PageVars& vars,
                     OpenGroupStack& groups, bool markStates, int mode) {
  const char* id = attr(component, "id");
  std::string title;
  if (id == nullptr || !componentTitle(component, title)) return;
  const std::string key = productId + "_" + id;
  const std::string htmlKey = htmlEscape(key);
  const std::string js = jsEscape(key);
  const ComponentDisplayState state = componentState(component, mode);
  const bool required = attrIs(component, "required", "true");

  std::string item = "          <li id=\"" + htmlKey + "_marker\"><label><input class=\"chbox\" type=\"checkbox\" name=\"" +
                     htmlKey + "\" value=\"true\" id=\"" + htmlKey + "\"";

  std::string& recheck = vars["recheck_continue"];
  std::string ignored = ignoredLine(key, state, mode);
  // The ignored case comes before the required one: an installed required component must not
  // enable Continue by itself.
  if (!ignored.empty()) {
    recheck += ignored;
  } else if (required) {
    recheck += "\t// " + js + " will be always checked\n\tcontDisabledState = false;\n\n";
  } else {
    recheck += "\tif (document.getElementById('" + js + "').checked == true)\n\t\tcontDisabledState = false;\n\n";
  }

  bool checked;
  if (required) {
    // Order matters here: required beats the selected attribute, which beats the default of the
    // mode. A component with selected="false" starts unticked even if its state alone would tick
    // it.
    checked = true;
  } else if (const char* selected = attr(component, "selected")) {
    checked = std::strcmp(selected, "true") == 0;
  } else if (mode == kSelectMode) {
    // With state classes shown, just updatable components start ticked; without them, installed
    // and unavailable ones do.
    checked = markStates ? state == 1 : (state == 2 || state == 4);
  } else if (mode == kUpdateMode) {
    checked = false;
  } else {
    checked = state != 0;
  }
  if (checked) item += " checked=\"\"";

  // Browsers do not submit disabled inputs, so such a component is kept out of the posted id list,
  // and also out of the mass check so that its tick stays as rendered.
  if (required || state == 2 || state == 4) {
    item += " disabled=\"\"";
    vars["icv_toggling"] += "\tdocument.getElementById('" + js + "_marker').style.display = vsb;\n";
  } else {
    vars["mass_checking"] += "\tdocument.getElementById('" + js + "').checked = action;\n";
    vars["components_lists"] += listEntry(id);
  }

  item += " onclick=\"";
  const bool isCounted = counted(state, mode);
  // Every enclosing group counts the component itself, so an outer group's numbers include those
  // of its nested groups. For a component in group B inside group A, both counters get the lines.
  for (OpenGroup& group : groups) {
    item += "renumberGroup_" + mangleIdentifier(group.key) + "(true); ";
    if (!isCounted) continue;
    group.counting += "\tif (document.getElementById('" + js + "').checked)\n\t\tselectedVal++;\n\ttotalVal++;\n\n";
    // A required member raises the selected and total numbers but is not changeable. One required
    // and two optional members with one optional ticked give selected 2, total 3, possible 2.
    if (!required) {
      group.toggle += "\tdocument.getElementById('" + js + "').checked = newState;\n";
      group.counting += "\tpossibleVal++;\n\n";
    }
  }
  item += " recheckContinue();\" /><span";
  if (markStates) item += stateClass(state);
  item += ">" + htmlEscape(title) + "</span></label></li>\n";
  vars["products_section"] += item;
}

// Renders a checker with one radio per member, or on the update page a single named check box that
// stands for the member to update. The checker state, the radios and the scripts must agree, as
// the radios are enabled only while the checker is ticked.
void renderAlternativeGroup(const TiXmlElement* group, const std::string& productId, PageVars& vars,
                            OpenGroupStack& groups, bool markStates, int mode) {
  const char* name = attr(group, "name");
  const char* description = attr(group, "description");
  if (name == nullptr || description == nullptr) return;
  const ComponentDisplayState state = alternativeGroupState(group, mode);

  std::string key;
  std::string chosenTitle;
  // On the update page the first updatable member with an id replaces the group: its key names the
  // box and its id joins the ordinary component list, so the form handler treats it like any
  // component.
  if (mode == kUpdateMode) {
    const TiXmlElement* chosen = nullptr;
    for (const TiXmlElement* member = group->FirstChildElement("component"); member != nullptr;
         member = member->NextSiblingElement("component")) {
      if (componentState(member, mode) == 1 && attr(member, "id") != nullptr) {
        chosen = member;
        break;
      }
    }
    // Nothing has been appended yet, so leaving here keeps the page variables consistent.
    if (chosen == nullptr) return;
    const std::string memberId = attr(chosen, "id");
    if (!componentTitle(chosen, chosenTitle)) chosenTitle = memberId;
    key = productId + "_" + memberId;
    vars["components_lists"] += listEntry(memberId);
  } else {
    // On the other pages the group's name goes to the alternative list, and the posted value under
    // this key is the id of the chosen member.
    key = productId + "_" + name;
    vars["alternative_components"] += listEntry(name);
  }
  const std::string htmlKey = htmlEscape(key);
  const std::string js = jsEscape(key);
  const std::string fn = mangleIdentifier(key);

  std::string item = "          <li><label><input class=\"chbox\" type=\"checkbox\" value=\"true\" id=\"" +
                     htmlKey + "_checker\"";
  // Elsewhere the checker has no name and is not posted; the radios carry the choice.
  if (mode == kUpdateMode) item += " name=\"" + htmlKey + "\"";

  bool checkerChecked = false;
  bool scripted = true;
  // On the add page a group with any member in a state other than 0 is shown ticked and locked,
  // and takes no part in clicks, mass checks or counters.
  if (mode == kAddMode) {
    bool present = false;
    for (const TiXmlElement* member = group->FirstChildElement("component"); member != nullptr;
         member = member->NextSiblingElement("component")) {
      if (componentState(member, mode) != 0) present = true;
    }
    if (present) {
      item += " checked=\"\" disabled=\"\"";
      checkerChecked = true;
      scripted = false;
    }
  } else if (attrIs(group, "selected", "true") || attrIs(group, "required", "true") ||
             (mode == kSelectMode && state == 1)) {
    item += " checked=\"\"";
    checkerChecked = true;
  }

  if (scripted) {
    std::string& mass = vars["mass_checking"];
    // Assigning checked by script does not run onclick, so the radios must be enabled or disabled
    // by an explicit call right after it.
    mass += "\tdocument.getElementById('" + js + "_checker').checked = action;\n";
    if (mode != kUpdateMode)
      mass += "\tcheckAltGroup_" + fn + "(document.getElementById('" + js + "_checker'));\n";
    item += " onclick=\"";
    // checkAltGroup_ has to run first, because recheckContinue looks at whether the radios are
    // disabled.
    item += mode == kUpdateMode ? "recheckContinue();" : "checkAltGroup_" + fn + "(this); recheckContinue();";
    for (OpenGroup& open : groups) {
      item += "renumberGroup_" + mangleIdentifier(open.key) + "(); ";
      // The group counts as one entry however many members it has, and it counts through its
      // checker.
      open.counting += "\tif (document.getElementById('" + js +
                       "_checker').checked)\n\t\tselectedVal++;\n\ttotalVal++;\n\n\tpossibleVal++;\n\n";
      open.toggle += "\tdocument.getElementById('" + js + "_checker').checked = newState;\n";
      if (mode != kUpdateMode)
        open.toggle += "\tcheckAltGroup_" + fn + "(document.getElementById('" + js + "_checker'));\n";
    }
    item += "\"";
  }

  item += " /><span";
  if (markStates) item += stateClass(state);
  item += ">" + htmlEscape(description);

  if (mode == kUpdateMode) {
    item += ": " + htmlEscape(chosenTitle) + "</span></label></li>\n";
    // There are no radios in this mode, so the checker itself decides about Continue; otherwise
    // each member adds its own test.
    vars["recheck_continue"] +=
        "\tif (document.getElementById('" + js + "_checker').checked == true)\n\t\tcontDisabledState = false;\n\n";
  } else {
    item += "</span></label>\n            <ul class=\"altcomp\">\n";
    // newState is the value for the radios' disabled property, hence false when the checker is
    // ticked. The members append the body lines, and the brace is closed after the loop.
    std::string checking = "function checkAltGroup_" + fn +
                           "(ctl)\n{\n\tvar newState;\n\tif (ctl.checked) \n\t\tnewState = false;\n\telse\n"
                           "\t\tnewState = true;\n\n";
    bool radioChecked = false;
    for (const TiXmlElement* member = group->FirstChildElement("component"); member != nullptr;
         member = member->NextSiblingElement("component")) {
      renderAlternativeMember(member, productId, vars, item, key, checkerChecked, radioChecked, checking, mode);
    }
    checking += "}\n\n";
    item += "            </ul>\n          </li>\n";
    vars["alternative_components_checking"] += checking;
  }
  vars["products_section"] += item;
}
