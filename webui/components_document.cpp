// The component tree and parameters parts of the answer documents and their
// request readers.

#include <tinyxml.h>

#include <algorithm>
#include <boost/shared_ptr.hpp>
#include <memory>

#include "catalogue/build.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "components/component.h"
#include "components/component_manager.h"
#include "components/param.h"
#include "components/param_manager.h"
#include "components/param_types.h"
#include "components/rk_group.h"
#include "log/log.h"
#include "webui/backend_protocol.h"
#include "webui/secret_mask.h"

namespace {

TiXmlElement* appendElement(TiXmlElement& parent, const char* name) {
  return parent.LinkEndChild(new TiXmlElement(name))->ToElement();
}

TiXmlElement* appendText(TiXmlElement& parent, const char* name, const std::string& text) {
  TiXmlElement* element = appendElement(parent, name);
  element->LinkEndChild(new TiXmlText(text));
  return element;
}

// The child `name` of `parent` whose `attribute` equals `value` (any such
// child without an attribute), created with that attribute when missing.
TiXmlElement* childOrNew(TiXmlElement& parent, const char* name, const char* attribute = nullptr,
                         const std::string& value = std::string()) {
  tinybind::Element child(&parent);
  if (attribute == nullptr) {
    tinybind::findChild(child, name);
  } else {
    tinybind::findChild(child, name, attribute, value);
  }
  if (!child.empty()) return child.get();
  TiXmlElement* created = appendElement(parent, name);
  if (attribute != nullptr) created->SetAttribute(attribute, value);
  return created;
}

// The `product` of `products` with the product's id, appended with its id
// and name (and `action` when given, and an empty `components`) when there
// is none yet.
TiXmlElement& productElement(TiXmlElement& products, const Product& product,
                             const std::string* action) {
  tinybind::Element found(&products);
  tinybind::findChild(found, "product", "id", product.id);
  if (!found.empty()) return *found.get();
  TiXmlElement* created = appendElement(products, "product");
  created->SetAttribute("id", product.id);
  created->SetAttribute("name", product.name);
  if (action != nullptr) {
    created->SetAttribute("action", *action);
    appendElement(*created, "components");
  }
  return *created;
}

boost::shared_ptr<Release> releaseOf(const RkComponent& component) {
  boost::shared_ptr<Release> release = component.build->release.lock();
  if (!release) throw INTERNAL_ERROR();
  return release;
}

// Writes the component tree. Each group on the stack is the element written
// for it, so that two groups of one name in one container each keep their
// own members.
class ComponentSender : public ComponentManager::Visitor {
 public:
  ComponentSender(TiXmlElement& products, const std::vector<std::string>& leftOut)
      : products_(products), leftOut_(leftOut) {}

  void visit(RkComponent* component) override {
    const boost::shared_ptr<Release> release = releaseOf(*component);
    if (std::find(leftOut_.begin(), leftOut_.end(), release->prod()->id) != leftOut_.end()) return;
    auto element = std::make_unique<TiXmlElement>("component");
    element->SetAttribute("id", component->name);
    element->SetAttribute("action", component->getStatusWord());
    element->SetAttribute("serverbuildtime", std::to_string(component->getServerBuildTime()));
    element->SetAttribute("localbuildtime", std::to_string(component->getLocalBuildTime()));
    element->SetAttribute("serverversion", component->getServerVersion());
    element->SetAttribute("localversion", component->getLocalVersion());
    element->SetAttribute("kernelupdate", "false");
    element->SetAttribute("selected", component->selected ? "true" : "false");
    if (component->selected && component->required) element->SetAttribute("required", "true");
    appendText(*element, "description", component->description);
    findParent(*release).LinkEndChild(element.release());
  }

  void beginSubGroup(RkSubGroup* group) override {
    TiXmlElement* element = appendElement(findParent(*group->release), "group");
    element->SetAttribute("name", group->name);
    // The group's own title: the console's display title adds an English
    // count of the selected members, which the page shows itself, in the
    // page's language, beside the title.
    element->SetAttribute("description", group->title);
    groups_.push_back(element);
  }

  void beginRadioGroup(RkRadioGroup* group) override {
    TiXmlElement* element = appendElement(findParent(*group->release), "alternative_components");
    element->SetAttribute("name", group->name);
    element->SetAttribute("description", group->getTitle());
    element->SetAttribute("selected", group->isSelected() ? "true" : "false");
    groups_.push_back(element);
  }

  void endSubGroup(RkSubGroup* /*group*/) override { closeGroup(); }
  void endRadioGroup(RkRadioGroup* /*group*/) override { closeGroup(); }

 private:
  void closeGroup() {
    if (groups_.empty()) throw INTERNAL_ERROR();
    groups_.pop_back();
  }

  // The element a node of `release` goes into: the innermost open group,
  // else the `components` of the release's product, created on first use.
  TiXmlElement& findParent(const Release& release) {
    if (!groups_.empty()) return *groups_.back();
    const std::string action = release.getUpdateModeWebName();
    tinybind::Element found(&productElement(products_, *release.prod(), &action));
    tinybind::findChild(found, "components");
    if (found.empty()) throw INTERNAL_ERROR();
    return *found.get();
  }

  TiXmlElement& products_;
  const std::vector<std::string>& leftOut_;
  std::vector<TiXmlElement*> groups_;
};

// One step of the parameters' tag stack: with an attribute, the child of
// that name whose attribute has that value; without, the last child of that
// name (the one appended when the step was pushed).
struct TagStep {
  std::string element;
  std::string attribute;
  std::string value;
};

// Writes the parameters of the selected components. A boolean's settings
// are all written, also those of a branch that its stored value leaves
// closed (a box stored as clear): the page shows them, disabled while the
// box is clear, so that ticking the box asks them before the values are
// sent. Settings of such a closed branch are written with what they would
// offer and without a refusal, which does not count while the branch is
// closed.
class ParamSender : public ParamManager::Visitor {
 public:
  ParamSender(TiXmlElement& root, TiXmlElement& products, ParamManager& params)
      : root_(root), products_(products), params_(params) {}

  void visit(const ParamPtr& param) override {
    if (dynamic_cast<const ParamGroup*>(param.get()) != nullptr) return;
    TiXmlElement& parent = findParamParent(*param);
    const bool secret = param->isSecret();
    const bool refused = !param->valid && closedDepth_ == 0;
    const std::string value = secret ? std::string() : param->getValue();

    auto setting = std::make_unique<TiXmlElement>("setting");
    setting->SetAttribute("id", param->id);
    setting->SetAttribute("type", param->getType());
    setting->SetAttribute("value", value);
    // A refused value always says why (Param::rejectionText); an accepted
    // one has no validation text, so its message is the declared one.
    const std::string message = refused ? param->rejectionText() : param->errorMessage;
    appendText(*setting, "name", param->name);
    appendText(*setting, "description", param->description);
    appendText(*setting, "error-message", message);
    if (refused) {
      root_.SetAttribute("status", "bad_values");
      appendText(*setting, "error", message);
      setting->SetAttribute("value", secret ? std::string() : param->text);
    }
    if (const auto* choices = dynamic_cast<const ParamEnum*>(param.get())) {
      for (const auto& choice : choices->choices) {
        setting->SetAttribute("default", value);
        TiXmlElement* element = appendElement(*setting, "choice");
        element->SetAttribute("id", choice.first);
        appendText(*element, "name", choice.second);
      }
    }
    if (secret) setting->SetAttribute("value_set", holdsSecret(*param) ? "true" : "false");
    parent.LinkEndChild(setting.release());
  }

  void beginSubParams(const ParamPtr& param) override {
    if (const auto* group = dynamic_cast<const ParamGroup*>(param.get())) {
      TiXmlElement* element = appendElement(findParamParent(*param), "group");
      appendText(*element, "description", group->description);
      stack_.push_back({"group", "", ""});
    } else if (dynamic_cast<const ParamEnum*>(param.get()) != nullptr) {
      stack_.push_back({"setting", "id", param->id});
    } else if (dynamic_cast<const ParamBool*>(param.get()) != nullptr) {
      stack_.push_back({"setting", "id", param->id});
      appendElement(findParamParent(*param), "settings");
      stack_.push_back({"settings", "", ""});
      openBranches_.emplace_back();
    }
  }

  void beginBranch(const ParamPtr& param, const std::string& value) override {
    if (dynamic_cast<const ParamBool*>(param.get()) != nullptr) {
      openBranches_.back().push_back(value);
    }
    if (dynamic_cast<const ParamEnum*>(param.get()) == nullptr) return;
    stack_.push_back({"choice", "id", value});
    appendElement(findParamParent(*param), "settings");
    stack_.push_back({"settings", "", ""});
  }

  void endBranch(const ParamPtr& param, const std::string& /*value*/) override {
    if (dynamic_cast<const ParamEnum*>(param.get()) != nullptr) pop(2);
  }

  void endSubParams(const ParamPtr& param) override {
    if (dynamic_cast<const ParamGroup*>(param.get()) != nullptr ||
        dynamic_cast<const ParamEnum*>(param.get()) != nullptr) {
      pop(1);
    } else if (const auto* box = dynamic_cast<const ParamBool*>(param.get())) {
      writeClosedBranches(*box);
      pop(2);
    }
  }

 private:
  // The settings of the boolean's branches that the walk did not open, into
  // its one `settings` element (still the innermost of the tag stack).
  void writeClosedBranches(const ParamBool& box) {
    const std::vector<std::string> open = openBranches_.back();
    openBranches_.pop_back();
    for (const std::string& value : box.getBranchValues()) {
      if (std::find(open.begin(), open.end(), value) != open.end()) continue;
      ++closedDepth_;
      params_.walkBranch(*this, box, value);
      --closedDepth_;
    }
  }

  void pop(std::size_t count) {
    if (stack_.size() < count) throw INTERNAL_ERROR();
    stack_.resize(stack_.size() - count);
  }

  // The element the parameter's element goes into: under its product, the
  // `settings` of its one owner component (of the product for several
  // owners), then down the tag stack.
  TiXmlElement& findParamParent(const Param& param) {
    const auto& owners = param.getOwners();
    const RkComponent& first = *owners.front();
    const boost::shared_ptr<Release> release = releaseOf(first);
    TiXmlElement* current = &productElement(products_, *release->prod(), nullptr);
    if (owners.size() == 1) {
      current = childOrNew(*current, "components");
      tinybind::Element component(current);
      tinybind::findChild(component, "component", "id", first.name);
      if (component.empty()) {
        TiXmlElement* created = appendElement(*current, "component");
        created->SetAttribute("id", first.name);
        appendText(*created, "description", first.getTitle());
        component = tinybind::Element(created);
      }
      current = component.get();
    }
    current = childOrNew(*current, "settings");

    for (const TagStep& step : stack_) {
      TiXmlElement* next = nullptr;
      if (!step.attribute.empty()) {
        tinybind::Element child(current);
        tinybind::findChild(child, step.element, step.attribute, step.value);
        next = child.get();
      } else {
        for (TiXmlElement* child = current->FirstChildElement(step.element.c_str());
             child != nullptr; child = child->NextSiblingElement(step.element.c_str())) {
          next = child;
        }
      }
      if (next == nullptr) {
        error failure(3, 1, 1, 3);
        failure << "in iterate tag stack: can't find node <" << step.element;
        if (!step.attribute.empty()) {
          failure << "[" << step.attribute << "]='" << step.value << "'";
        }
        failure << ">";
        throw failure;
      }
      current = next;
    }
    return *current;
  }

  TiXmlElement& root_;
  TiXmlElement& products_;
  ParamManager& params_;
  std::vector<TagStep> stack_;
  // Per boolean being written, innermost last: the branch values the walk
  // opened.
  std::vector<std::vector<std::string> > openBranches_;
  // Above 0 while the settings of a closed branch are written.
  int closedDepth_ = 0;
};

}  // namespace

void BackendProtocol::sendComponents(const ComponentManager* components,
                                     const std::vector<std::string>& leftOut) {
  {
    LogStream line(3);
    line << "DEBUG: BackendProtocol::sendComponents: show_prod_ids: ";
    for (const std::string& id : leftOut) line << " '" << id << "'";
    line << std::endl;
  }
  if (components == nullptr) throw INTERNAL_ERROR();
  TiXmlElement& root = rootElement().require();
  TiXmlElement* products = appendElement(root, "products");
  ComponentSender sender(*products, leftOut);
  components->accept(sender);
}

std::vector<BackendProtocol::ComponentSelection> BackendProtocol::parseComponentSelection(
    const tinybind::ConstElement& request) {
  const tinybind::ConstElement products = tinybind::requiredChild(request, "products");
  std::vector<ComponentSelection> selection;
  for (tinybind::ConstElement product : tinybind::children(products, "product")) {
    ComponentSelection entry;
    entry.productId = tinybind::attribute(product, "id");
    const tinybind::ConstElement components = tinybind::requiredChild(product, "components");
    for (tinybind::ConstElement component : tinybind::children(components, "component")) {
      entry.components.push_back(tinybind::attribute(component, "id"));
    }
    selection.push_back(entry);
  }
  return selection;
}

void BackendProtocol::sendComponentParams(ParamManager* params) {
  LogStream(3) << "DEBUG: BackendProtocol::sendComponentParams entry\n";
  if (params == nullptr) throw INTERNAL_ERROR();
  TiXmlElement& root = rootElement().require();
  TiXmlElement* products = appendElement(root, "products");
  ParamSender sender(root, *products, *params);
  params->accept(sender, nullptr, true);
}

BackendProtocol::ComponentParams BackendProtocol::parseComponentParams(
    const tinybind::ConstElement& request) {
  tinybind::ConstElement products = request;
  tinybind::findChild(products, "products");
  if (products.empty()) throw INTERNAL_ERROR();
  ComponentParams values;
  for (tinybind::ConstElement product : tinybind::children(products, "product")) {
    const std::string productId = tinybind::attribute(product, "id");
    tinybind::ConstElement settings = product;
    tinybind::findChild(settings, "settings");
    if (settings.empty()) throw INTERNAL_ERROR();
    for (tinybind::ConstElement setting : tinybind::children(settings, "setting")) {
      values[productId][tinybind::attribute(setting, "id")] = tinybind::attribute(setting, "value");
    }
  }
  return values;
}
