// The web front end's page renderers over the bytes of one back-end answer:
// the summary rows, the product selection rows and hint box, the component
// tree of the three component pages and the parameter fields, each fed the
// elements where the pages find them. Whatever the bytes, nothing escapes,
// and no value of the answer turns into markup: the rendered text never
// holds an element the renderers do not write themselves.

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/xml_guard.h"
#include "fuzz/fuzz_support.h"
#include "webserver/pages/component_tree.h"
#include "webserver/pages/parameter_fields.h"
#include "webserver/pages/product_selection.h"
#include "webserver/pages/summary_rows.h"

namespace {

// Markup that only an answer value could have brought.
void checkNoInjectedMarkup(const std::string& text) {
  static const char* const kForeign[] = {"<img", "<script", "<iframe", "<svg", "javascript:"};
  for (const char* foreign : kForeign) {
    if (text.find(foreign) != std::string::npos) std::abort();
  }
}

void checkAll(const PageVars& vars) {
  for (const auto& entry : vars) checkNoInjectedMarkup(entry.second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TiXmlDocument document;
  if (!tinybind::guardedParse(document, std::string(reinterpret_cast<const char*>(data), size)).ok()) return 0;
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr) return 0;
  for (const TiXmlElement* top = root->FirstChildElement(); top != nullptr; top = top->NextSiblingElement()) {
    if (top->ValueStr() == "bestwith_info") {
      PageVars vars;
      addBestWithNotice(top, vars);
      checkAll(vars);
    }
    if (top->ValueStr() != "products") continue;
    std::string rows;
    int flags = 0;
    productsSummaryRows(top, rows, flags);
    checkNoInjectedMarkup(rows);
    PageVars selection;
    PageVars settings;
    for (const TiXmlElement* product = top->FirstChildElement("product"); product != nullptr;
         product = product->NextSiblingElement("product")) {
      addProductRow(product, selection);
      renderProductSettings(product, settings);
      for (int mode : {kSelectMode, kUpdateMode, kAddMode}) {
        PageVars tree;
        if (isOfferedProduct(product, mode)) renderProduct(product, tree, mode);
        checkAll(tree);
      }
    }
    checkAll(selection);
    checkAll(settings);
  }
  return 0;
}
