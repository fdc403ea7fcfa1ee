/*
 * Prints the components of the loaded releases with their status, as plain text or as XML. put()
 * picks the format and sends a visitor through the component tree: the text visitor writes
 * straight to the stream, while the XML visitor adds elements to a tree that is written at the
 * end. In text mode with settings requested, each component also gets its own OptionsPrinter,
 * which walks the parameters and keeps its place in two fields, the current indent and whether the
 * last visited parameter belongs to its component.
 */
#include "cli/components_reporter.h"

#include <tinyxml.h>

#include <iomanip>
#include <string>

#include <boost/shared_ptr.hpp>

#include "catalogue/build.h"
#include "catalogue/build_manager.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "components/component.h"
#include "components/component_manager.h"
#include "components/param.h"
#include "components/param_types.h"
#include "services/options.h"

namespace {

// Id of a parameter that serves as a heading: visit() prints no option line for it, and
// beginBranch() prints its description between "===" marks.
const char kGroupId[] = "__SUBGROUP";

// One text line per component: name, status word and description, then,
// with "--show-options", the component's settings.
class TextComponentsReporter : public ComponentManager::Visitor {
 public:
  TextComponentsReporter(std::ostream& out, ParamManager* params, bool showOptions)
      : out_(out), params_(params), showOptions_(showOptions) {}

  void visit(RkComponent* component) override {
    // setw pads the name alone, so a 5-character name gets 13 spaces before the bracket; a name of
    // 18 or more characters is printed in full and shifts the rest of its line.
    out_ << "  " << std::left << std::setw(18) << component->name << "["
         << component->getStatusWord() << "]"
         << " - " << component->description << "\n";
    if (!showOptions_) return;
    // A new printer for each component starts with a fresh indent and picks out that component's
    // parameters by owner.
    ComponentsReporter::OptionsPrinter printer(component, out_);
    params_->accept(printer, nullptr, false);
  }

 private:
  std::ostream& out_;
  ParamManager* params_;
  bool showOptions_;
};

// Appends the components of one release to its "components" element.
class CompNodeInserter : public ComponentManager::Visitor {
 public:
  // Keeps references to the list and the release, so both must outlive the walk.
  CompNodeInserter(TiXmlElement& list, const Release& release, bool showOptions)
      : list_(list), release_(release), showOptions_(showOptions) {}

  void visit(RkComponent* component) override {
    // The link to the release is weak: a component whose release is gone is skipped. Releases are
    // matched by id, not by object.
    const boost::shared_ptr<Release> owner = component->build->release.lock();
    if (!owner || owner->id != release_.id) return;

    TiXmlElement element(component->isComponent1 ? "component_1" : "component");
    // "legacy" and "required" are written only when true, so a reader must take a missing
    // attribute as false.
    if (component->legacy) element.SetAttribute("legacy", "true");
    element.SetAttribute("id", component->name);
    element.SetAttribute("action", component->getStatusWord());
    element.SetAttribute("serverbuildtime", component->getServerBuildTime());
    element.SetAttribute("localbuildtime", component->getLocalBuildTime());
    element.SetAttribute("serverversion", component->getServerVersion());
    element.SetAttribute("localversion", component->getLocalVersion());
    element.SetAttribute("kernelupdate", "false");
    if (component->required) element.SetAttribute("required", "true");

    TiXmlElement description("description");
    description.InsertEndChild(TiXmlText(component->description));
    element.InsertEndChild(description);

    // The element is inserted even when both name lists are empty. A name found in both lists
    // appears twice, once per type.
    TiXmlElement dependencies("dependencies");
    addDependencies(dependencies, component->hardwiredWith, "hardwired");
    addDependencies(dependencies, component->requiredNames, "required");
    element.InsertEndChild(dependencies);
    // TinyXML's InsertEndChild stores a copy, so attributes and children must be complete before
    // this call; later changes to the local element would not reach the list.
    list_.InsertEndChild(element);

    if (showOptions_) {
      throw error(3, 1, 1, 3)
          << "ComponentsReporter: --show-options with --enable-xml-output is not implemented.";
    }
  }

 private:
  static void addDependencies(TiXmlElement& dependencies, const std::vector<std::string>& names,
                              const char* type) {
    for (const std::string& name : names) {
      TiXmlElement dependency("dependency");
      dependency.SetAttribute("id", name);
      dependency.SetAttribute("type", type);
      dependencies.InsertEndChild(dependency);
    }
  }

  TiXmlElement& list_;
  const Release& release_;
  bool showOptions_;
};

}  // namespace

// ---------------------------------------------------------------------------
// OptionsPrinter

ComponentsReporter::OptionsPrinter::OptionsPrinter(const RkComponent* component, std::ostream& out,
                                                   int indent)
    : component_(component), out_(out), indent_(indent) {}

// A parameter with several owners is printed under its first owner alone: one owned by A and then
// B shows up for A and is passed over for B. The owner list must not be empty, because front() is
// taken unchecked.
void ComponentsReporter::OptionsPrinter::visit(const ParamPtr& param) {
  if (param->getOwners().front().get() != component_) {
    inside_ = false;
    return;
  }
  // Set before the early return below, so the branches of a heading or hidden parameter are still
  // printed.
  inside_ = true;
  if (param->id == kGroupId || dynamic_cast<const ParamHidden*>(param.get()) != nullptr) return;

  // With an indent of 4, the option line starts at column 4 and its choices and value at 6.
  const std::string indent(indent_, ' ');
  out_ << indent << "Option: " << param->id << " - " << param->description << "\n";
  if (const ParamEnum* choices = dynamic_cast<const ParamEnum*>(param.get())) {
    for (const auto& choice : choices->choices)
      out_ << indent << "  " << choice.first << " - " << choice.second << "\n";
  }
  printValue(*param);
}

// A set value wins over the default; with neither, no value line is printed.
void ComponentsReporter::OptionsPrinter::printValue(const Param& param) {
  std::string text;
  const char* label;
  // The parameter's own value only: the state of its sub-options does not
  // count here.
  if (param.Param::isSet()) {
    text = param.value;
    label = "Current: ";
  } else if (param.hasDefault) {
    text = param.getDefault();
    label = "Default: ";
  } else {
    return;
  }

  // A boolean's text must be exactly "true" or "false"; anything else, an empty text included, is
  // an internal error.
  if (dynamic_cast<const ParamBool*>(&param) != nullptr) {
    if (text == "true") {
      text = "yes";
    } else if (text == "false") {
      text = "no";
    } else {
      throw internal_error("ComponentsReporter", 77, 3, 1, 1, 3);
    }
  } else if (param.isSecret()) {
    // Masks a default as well as a current value, one asterisk per character.
    text.assign(text.size(), '*');
  }
  out_ << std::string(indent_ + 2, ' ') << label << text << "\n";
}

// Relies on visit() having set inside_ for this parameter beforehand. The sub-options that follow
// are printed two columns deeper, until endBranch().
void ComponentsReporter::OptionsPrinter::beginBranch(const ParamPtr& param,
                                                     const std::string& value) {
  if (!inside_) return;
  const std::string indent(indent_, ' ');
  if (param->id == kGroupId) {
    out_ << indent << "=== " << param->description << " ===\n";
  } else {
    const bool boolean = dynamic_cast<const ParamBool*>(param.get()) != nullptr;
    out_ << indent << "For variant '" << (boolean ? std::string("yes") : value)
         << "' following sub-options available:\n";
  }
  indent_ += 2;
}

// Takes back the two columns added by beginBranch(); the indent balances only if inside_ is the
// same at both calls.
void ComponentsReporter::OptionsPrinter::endBranch(const ParamPtr& /*param*/,
                                                   const std::string& /*value*/) {
  if (inside_) indent_ -= 2;
}

// ---------------------------------------------------------------------------
// ComponentsReporter

ComponentsReporter::ComponentsReporter(BuildManager* catalogue, ComponentManager* components,
                                       ParamManager* params)
    : Reporter(STATUS_OK, "", nullptr), catalogue_(catalogue), components_(components),
      params_(params) {}

ComponentsReporter::~ComponentsReporter() = default;

// Text mode lists every component the walk delivers, without filtering by release. XML mode groups
// them under the selected releases, so a component of an unselected release is left out.
std::ostream& ComponentsReporter::put(std::ostream& out) const {
  const bool showOptions = Options::instance().showOptions;

  if (!xml_output) {
    ParamManager* params = &*params_;
    TextComponentsReporter lines(out, params, showOptions);
    components_->accept(lines);
    return out;
  }

  // The whole payload is built before anything is written, so a refusal
  // prints nothing.
  TiXmlElement list("releases");
  for (const boost::shared_ptr<Release>& release : catalogue_->releases) {
    if (!release->selected) continue;
    TiXmlElement entry("release");
    entry.SetAttribute("id", release->id);
    TiXmlElement description("description");
    description.InsertEndChild(TiXmlText(release->name));
    entry.InsertEndChild(description);

    TiXmlElement components("components");
    CompNodeInserter inserter(components, *release, showOptions);
    // Walks the whole component tree once per selected release, with the inserter keeping the
    // matching components; a release with none still gets an empty "components" element.
    components_->accept(inserter);
    entry.InsertEndChild(components);
    list.InsertEndChild(entry);
  }
  return putXml(out, &list);
}
