// Reading the components, component groups and installation types of a
// build description, and the reading functions that every section uses.

#include <ostream>
#include <string>
#include <vector>

#include <boost/format.hpp>
#include <tinyxml.h>

#include "catalogue/build_inf_file.h"
#include "core/error.h"
#include "core/tinybind.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/package.h"

namespace {

// An absent attribute counts as no match. Wrapping the text in std::string makes the comparison
// one of characters rather than of pointers, and it is exact: "True" does not match "true".
bool hasAttributeValue(const TiXmlElement* element, const char* name, const char* value) {
  const char* actual = element->Attribute(name);
  return actual != nullptr && std::string(actual) == value;
}

// TinyXML returns null for a missing attribute, and a std::string must not be built from null.
// Callers therefore cannot tell a missing attribute from an empty one; those that need the
// difference use requiredAttribute.
std::string attributeOrEmpty(const TiXmlElement* element, const char* name) {
  const char* value = element->Attribute(name);
  return value == nullptr ? std::string() : std::string(value);
}

// A package of a component: made from the element and typed as a build package.
Package* buildPackage(const TiXmlElement& element) {
  return Package::createFromXml(element)->setType('b');
}

}  // namespace

// ---- Reading functions.

void BuildInfFile::requiredAttribute(std::string& target, const TiXmlElement* element,
                                     const char* name) {
  // Only absence is an error. An attribute written as name="" passes and stores an empty string,
  // so a caller that cannot work with empty text has to test for it, as readComponent does for the
  // description. On a throw the target keeps its old value.
  const char* value = element->Attribute(name);
  if (value == nullptr) {
    throw error(1, 1, 1, 3) << (boost::format(Messages::getMessage("err_missing_attr")) % name).str();
  }
  target = value;
}

// Leaves the target untouched when the attribute is absent, so a default set beforehand survives.
// An attribute that is present but empty does overwrite it with "".
void BuildInfFile::optionalAttribute(std::string& target, const TiXmlElement* element,
                                     const char* name) {
  const char* value = element->Attribute(name);
  if (value != nullptr) target = value;
}

// Returns the single text node directly under the element and throws when there is none or more
// than one. Child elements and comments are passed over, but they can split the text: "a<!-- x
// -->b" holds two text nodes and is refused.
std::string BuildInfFile::elementText(const TiXmlElement* element) {
  const TiXmlText* found = nullptr;
  for (const TiXmlNode* node = element->FirstChild(); node != nullptr; node = node->NextSibling()) {
    const TiXmlText* text = node->ToText();
    if (text == nullptr) continue;
    if (found != nullptr) {
      throw tinybind::err(1, "There is not only text node in element '" + element->ValueStr() +
                                 "' (row:" + std::to_string(element->Row()) +
                                 " col:" + std::to_string(element->Column()) + ")");
    }
    // Remembered rather than returned at once, because the rest of the children must still be
    // searched for a second text node.
    found = text;
  }
  if (found == nullptr) {
    throw tinybind::err(1, "Text node not found in element '" + element->ValueStr() +
                               "' (row:" + std::to_string(element->Row()) +
                               " col:" + std::to_string(element->Column()) + ")");
  }
  return found->ValueStr();
}

// The lenient counterpart of elementText: it takes the first text node, ignores later ones and
// reports a missing one as null. The pointer belongs to the document and is valid only as long as
// that is.
const TiXmlText* BuildInfFile::firstText(const TiXmlElement* element) {
  for (const TiXmlNode* node = element->FirstChild(); node != nullptr; node = node->NextSibling()) {
    if (const TiXmlText* text = node->ToText()) return text;
  }
  return nullptr;
}

// ---- Component records.

BuildInfFile::component_t::~component_t() {
  // The record owns its packages and the two cloned XML elements. Deleting a null bootstrapper or
  // settings is harmless, so a component without them needs no test here.
  for (Package* package : bootstrapper_packages) delete package;
  for (Package* package : packages) delete package;
  delete bootstrapper;
  delete settings;
}

// Gives up ownership without deleting anything, so that the destructor finds nothing left to free.
// Whoever calls this must already hold the pointers and delete them later, otherwise they leak.
void BuildInfFile::component_t::release() {
  bootstrapper_packages.clear();
  packages.clear();
  bootstrapper = nullptr;
  settings = nullptr;
}

// ---- Components.

void BuildInfFile::readComponents(const TiXmlElement* root) {
  // Walks the root's children in document order, so components and includes keep their relative
  // order in the list. Elements with other names are skipped here, since the sections they open
  // have their own readers.
  for (const TiXmlElement* element = root->FirstChildElement(); element != nullptr;
       element = element->NextSiblingElement()) {
    const std::string& name = element->ValueStr();
    if (name == "component" || name == "component_1") {
      readComponent(element);
    } else if (name == "include") {
      readInclude(element);
    }
  }
  // Counts what was kept, not what was written: a file whose components were all dropped by
  // readComponent as having no content fails here, while one with nothing but an include passes.
  if (components.empty()) {
    throw error(1, 1, 1, 3)
        << (boost::format(Messages::getMessage("err_binf3_comps")) % config).str();
  }
}

// An include is stored as an ordinary record under a fixed placeholder name, with the path from
// its "config" attribute in the description. Code that walks the components has to recognise that
// name before treating the description as text to show.
void BuildInfFile::readInclude(const TiXmlElement* element) {
  const component_ptr component(new component_t);
  component->name = "dummy_component_name_for_include";
  requiredAttribute(component->description, element, "config");
  components.push_back(component);
}

// Fills a new record section by section and adds it to the list only at the end. If a section
// throws, the half-read record never reaches the list, and its destructor frees what it had
// collected.
void BuildInfFile::readComponent(const TiXmlElement* element) {
  const component_ptr component(new component_t);
  component->component_1 = element->ValueStr() == "component_1";
  component->legacy = hasAttributeValue(element, "legacy", "true");
  requiredAttribute(component->name, element, "name");
  requiredAttribute(component->description, element, "description");
  // The attribute must exist but may be empty. A component named "core" with an empty description
  // gets "core (description empty)".
  if (component->description.empty()) {
    component->description = component->name + " (description empty)";
  }
  optionalAttribute(component->environment, element, "environment");

  readBootstrapper(component, element);
  readKeyPackages(component, element);
  readExPackages(component, element);
  readRmPackages(component, element);
  readKxTemplates(component, element);
  readDependencies(component, element);
  readPackages(component, element);
  if (const TiXmlElement* options = element->FirstChildElement("comp_ports_options")) {
    readPortOptions(component, options);
  }

  // At least one package, keypackage set, template or port option is needed to keep the component.
  // A bootstrapper, dependencies or the expackages and rmpackages lists alone are not enough; such
  // a record is logged and dropped, which is not an error.
  if (component->packages.empty() && component->keypackage_sets.empty() &&
      component->kx_templates.empty() && component->port_options.empty()) {
    LogStream(0) << "Warning: component " << component->name
                 << " have no build or keypackages, ignore." << std::endl;
    return;
  }
  components.push_back(component);
}

void BuildInfFile::readBootstrapper(const component_ptr& component, const TiXmlElement* element) {
  const TiXmlElement* bootstrapper = element->FirstChildElement("bootstrapper");
  if (bootstrapper == nullptr) return;
  LogStream(3) << "parse bootstrapper for component " << component->name << std::endl;
  // A deep copy is kept because the element belongs to the document, which the path-taking
  // constructor destroys as soon as it has finished reading. The clone belongs to the record and
  // is deleted with it.
  component->bootstrapper = static_cast<TiXmlElement*>(bootstrapper->Clone());
  for (const TiXmlElement* package = bootstrapper->FirstChildElement("package"); package != nullptr;
       package = package->NextSiblingElement("package")) {
    component->bootstrapper_packages.push_back(buildPackage(*package));
    LogStream(3) << " add package " << component->bootstrapper_packages.back()->getFilename()
                 << std::endl;
  }
  LogStream(3) << component->bootstrapper_packages.size() << " build packages added" << std::endl;
}

// Each "keypackages" block becomes a set of its own instead of being merged with the others, and
// within a set the names from "keypackage" and "nokeypackage" are kept apart.
void BuildInfFile::readKeyPackages(const component_ptr& component, const TiXmlElement* element) {
  for (const TiXmlElement* keypackages = element->FirstChildElement("keypackages");
       keypackages != nullptr; keypackages = keypackages->NextSiblingElement("keypackages")) {
    KeyPackageSet set;
    for (const TiXmlElement* key = keypackages->FirstChildElement("keypackage"); key != nullptr;
         key = key->NextSiblingElement("keypackage")) {
      std::string name;
      requiredAttribute(name, key, "name");
      set.present.push_back(name);
    }
    for (const TiXmlElement* key = keypackages->FirstChildElement("nokeypackage"); key != nullptr;
         key = key->NextSiblingElement("nokeypackage")) {
      std::string name;
      requiredAttribute(name, key, "name");
      set.absent.push_back(name);
    }
    // A block that names nothing in either list is refused, so every stored set has at least one
    // entry.
    if (set.present.empty() && set.absent.empty()) {
      throw error(1, 1, 1, 3)
          << (boost::format(Messages::getMessage("err_binf3_compkey")) % component->name).str();
    }
    component->keypackage_sets.push_back(set);
  }
}

// Reads only the first "expackages" element, unlike readKeyPackages, which goes through all of its
// blocks. An item without a name is stored as an empty string and does not stop the reading.
void BuildInfFile::readExPackages(const component_ptr& component, const TiXmlElement* element) {
  const TiXmlElement* list = element->FirstChildElement("expackages");
  if (list == nullptr) return;
  for (const TiXmlElement* item = list->FirstChildElement("expackage"); item != nullptr;
       item = item->NextSiblingElement("expackage")) {
    component->expackages.push_back(attributeOrEmpty(item, "name"));
  }
}

void BuildInfFile::readRmPackages(const component_ptr& component, const TiXmlElement* element) {
  const TiXmlElement* list = element->FirstChildElement("rmpackages");
  if (list == nullptr) return;
  for (const TiXmlElement* item = list->FirstChildElement("rmpackage"); item != nullptr;
       item = item->NextSiblingElement("rmpackage")) {
    component->rmpackages.push_back(attributeOrEmpty(item, "name"));
  }
}

void BuildInfFile::readKxTemplates(const component_ptr& component, const TiXmlElement* element) {
  for (const TiXmlElement* item = element->FirstChildElement("kxtemplate"); item != nullptr;
       item = item->NextSiblingElement("kxtemplate")) {
    std::string name;
    requiredAttribute(name, item, "name");
    component->kx_templates.push_back(name);
  }
}

// Both kinds of dependency may be repeated, one name in the text of each element. An element
// without text is skipped silently, since firstText returns null where elementText would throw.
void BuildInfFile::readDependencies(const component_ptr& component, const TiXmlElement* element) {
  for (const TiXmlElement* item = element->FirstChildElement("hardwired_with"); item != nullptr;
       item = item->NextSiblingElement("hardwired_with")) {
    if (const TiXmlText* text = firstText(item)) component->hardwired_with.push_back(text->ValueStr());
  }
  for (const TiXmlElement* item = element->FirstChildElement("requires"); item != nullptr;
       item = item->NextSiblingElement("requires")) {
    if (const TiXmlText* text = firstText(item)) component->requires.push_back(text->ValueStr());
  }
}

void BuildInfFile::readPackages(const component_ptr& component, const TiXmlElement* element) {
  for (const TiXmlElement* package = element->FirstChildElement("package"); package != nullptr;
       package = package->NextSiblingElement("package")) {
    component->packages.push_back(buildPackage(*package));
    if (const TiXmlElement* settings = package->FirstChildElement("settings")) {
      // Settings sit inside a package but are kept once per component, so the last package that
      // has them wins. The copy is made before the old one is deleted: if cloning throws, the
      // record still holds a valid pointer.
      TiXmlElement* copy = static_cast<TiXmlElement*>(settings->Clone());
      delete component->settings;
      component->settings = copy;
    }
  }
}

void BuildInfFile::readPortOptions(const component_ptr& component, const TiXmlElement* element) {
  for (const TiXmlElement* port = element->FirstChildElement("port"); port != nullptr;
       port = port->NextSiblingElement("port")) {
    std::map<std::string, std::string> options;
    for (const TiXmlElement* option = port->FirstChildElement("option"); option != nullptr;
         option = option->NextSiblingElement("option")) {
      // A repeated option name keeps its last value. The same holds one level up: a second "port"
      // element with the same name replaces the whole map of the first, it does not add to it.
      options[attributeOrEmpty(option, "name")] = attributeOrEmpty(option, "value");
    }
    component->port_options[attributeOrEmpty(port, "name")] = options;
  }
}

// ---- Installation types and groups.

void BuildInfFile::readInstallationTypes(const TiXmlElement* root) {
  // The section is optional, but its content is strict: a type needs at least one component, and
  // each component needs exactly one non-empty text, or the whole reading fails.
  const TiXmlElement* types = root->FirstChildElement("installation_types");
  if (types == nullptr) return;
  for (const TiXmlElement* type = types->FirstChildElement("type"); type != nullptr;
       type = type->NextSiblingElement("type")) {
    installation_type_t record;
    optionalAttribute(record.description, type, "description");
    optionalAttribute(record.name, type, "name");
    for (const TiXmlElement* component = type->FirstChildElement("component");
         component != nullptr; component = component->NextSiblingElement("component")) {
      record.components.push_back(elementText(component));
      // The line numbers are those the error reports have always named.
      if (record.components.back().empty()) throw internal_error("BuildInfFile", 291);
    }
    if (record.components.empty()) throw internal_error("BuildInfFile", 296);
    installation_types.push_back(record);
  }
}

void BuildInfFile::readComponentGroups(const TiXmlElement* root) {
  if (const TiXmlElement* groups = root->FirstChildElement("component_groups")) {
    component_groups = readGroups(groups);
  }
}

// Returns the groups directly below the element, in document order, and calls itself for the
// groups nested in each. The nesting in the file thus becomes the tree of subgroups, and the
// recursion ends at a group that has no "group" child.
std::vector<BuildInfFile::group_t> BuildInfFile::readGroups(const TiXmlElement* element) {
  std::vector<group_t> result;
  for (const TiXmlElement* groupElement = element->FirstChildElement("group");
       groupElement != nullptr; groupElement = groupElement->NextSiblingElement("group")) {
    group_t group;
    group.radio = hasAttributeValue(groupElement, "type", "radio");
    optionalAttribute(group.description, groupElement, "description");
    optionalAttribute(group.name, groupElement, "name");
    for (const TiXmlElement* member = groupElement->FirstChildElement("component");
         member != nullptr; member = member->NextSiblingElement("component")) {
      const std::string name = tinybind::requireAttribute(member, "name");
      group.components.push_back(name);
      // If several members are marked default="true", the last one is kept. If none is,
      // default_component stays as the record was created.
      if (hasAttributeValue(member, "default", "true")) group.default_component = name;
    }
    if (const TiXmlElement* rules = groupElement->FirstChildElement("switch_rules")) {
      // Set even when the rules element holds no "allow" entry, which keeps an empty rule list
      // distinct from having no rules element at all.
      group.has_switch_rules = true;
      for (const TiXmlElement* allow = rules->FirstChildElement("allow"); allow != nullptr;
           allow = allow->NextSiblingElement("allow")) {
        group.switch_rules.emplace_back(attributeOrEmpty(allow, "from"),
                                        attributeOrEmpty(allow, "to"));
      }
    }
    group.subgroups = readGroups(groupElement);
    result.push_back(group);
  }
  return result;
}
