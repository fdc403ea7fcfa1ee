/*
 * Builds a printed copy of a request or answer that can go into the log with its secrets replaced.
 * A visitor first collects the parameters known to be plain; a recursive walk over a cloned tree
 * then masks passwords, URL passwords and the settings outside that set. Because the set names
 * what may be shown, a parameter that was not found stays masked. The caller's tree is not
 * changed.
 */
#include "webui/secret_mask.h"

#include <tinyxml.h>

#include <memory>
#include <set>
#include <utility>

#include "components/component.h"
#include "components/param.h"
#include "components/param_manager.h"
#include "log/url_mask.h"
#include "sources/source_url.h"

namespace {

using ParamKey = std::pair<std::string, std::string>;  // product id, parameter id

// The parameters whose values may be shown: known and not secret.
class PlainParams : public ParamManager::Visitor {
 public:
  void visit(const ParamPtr& param) override {
    // The key uses the product of the first owner; a parameter without owners has none and is left
    // out, which masks it.
    if (param->isSecret() || param->getOwners().empty()) return;
    plain.emplace(param->getOwners().front()->getProductId(), param->id);
  }

  std::set<ParamKey> plain;
};

void maskAttribute(TiXmlElement& element, const char* name) {
  if (element.Attribute(name) != nullptr) element.SetAttribute(name, kMaskedSecret);
}

// Every value is masked as one given whole, blanks and all: a form's URL
// field ("src") as the location it names, even without its scheme.
void maskUrlPasswordsOf(TiXmlElement& element) {
  for (TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
       attribute = attribute->Next()) {
    const std::string value = attribute->ValueStr();
    const std::string masked = attribute->NameTStr() == "src" ? maskLocationPassword(value)
                                                              : maskUrlPasswordsInValue(value);
    if (masked != value) attribute->SetValue(masked);
  }
}

void maskTree(TiXmlElement& element, const std::string& product, const std::set<ParamKey>& plain) {
  maskUrlPasswordsOf(element);
  maskAttribute(element, "password");
  // The nearest enclosing `product` with an id counts: setting `s1` inside product `p1` shows its
  // value only if the pair (`p1`, `s1`) was collected.
  std::string inProduct = product;
  if (element.ValueStr() == "product" && element.Attribute("id") != nullptr) {
    inProduct = element.Attribute("id");
  }
  if (element.ValueStr() == "setting") {
    const char* id = element.Attribute("id");
    if (id == nullptr || plain.count(ParamKey(inProduct, id)) == 0) {
      maskAttribute(element, "value");
      maskAttribute(element, "default");
    }
  }
  for (TiXmlElement* child = element.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    maskTree(*child, inProduct, plain);
  }
}

}  // namespace

// The qualified call asks Param's own isSet, whatever a derived type overrides.
bool holdsSecret(const Param& param) { return param.Param::isSet() && !param.value.empty(); }

std::string maskedForLog(const TiXmlElement& root, ParamManager* params) {
  PlainParams known;
  if (params != nullptr) params->accept(known);
  std::unique_ptr<TiXmlNode> copy(root.Clone());
  maskTree(*copy->ToElement(), "", known.plain);
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  copy->Accept(&printer);
  return printer.Str();
}
