/*
 * Renders the component manager's per-product installation types as plain text or as an XML
 * payload for putXml, reading them when the report prints, not when it is constructed.
 */
#include "cli/installation_types_reporter.h"

#include <tinyxml.h>

#include "catalogue/inst_types.h"
#include "core/error.h"
#include "components/component_manager.h"

InstallationTypesReporter::InstallationTypesReporter(ComponentManager* components)
    : Reporter(STATUS_OK, "", nullptr), components_(components) {}

InstallationTypesReporter::~InstallationTypesReporter() = default;

std::ostream& InstallationTypesReporter::put(std::ostream& out) const {
  const std::vector<InstTypesData::product_t>& products = components_->instTypes.products;
  // Tested ahead of the format choice, so neither form can produce an empty list.
  if (products.empty()) {
    throw error(2, 1, 1, 1) << "Installation types may be showed only for no yet installed products.\n";
  }

  if (xml_output) {
    TiXmlElement list("products");
    for (const InstTypesData::product_t& product : products) {
      TiXmlElement entry("product");
      entry.SetAttribute("id", product.id);
      entry.SetAttribute("name", product.name);
      TiXmlElement types("installation_types");
      for (const InstTypesData::type_t& type : product.types) {
        TiXmlElement element("type");
        element.SetAttribute("name", type.name);
        element.SetAttribute("description", type.description);
        types.InsertEndChild(element);
      }
      // TinyXML's InsertEndChild stores a copy of the element, so each level must be complete
      // before it is inserted; a type added to `types` after this would be lost.
      entry.InsertEndChild(types);
      list.InsertEndChild(entry);
    }
    return putXml(out, &list);
  }

  // A product without types still gets its heading line, just as the XML form gives it an empty
  // "installation_types".
  for (const InstTypesData::product_t& product : products) {
    out << "Installation types for " << product.name << ":\n";
    for (const InstTypesData::type_t& type : product.types)
      out << "    " << type.name << " - " << type.description << "\n";
  }
  return out;
}
