#ifndef ZIRADIZI_CLI_COMPONENTS_REPORTER_H
#define ZIRADIZI_CLI_COMPONENTS_REPORTER_H

// ComponentsReporter: the answer to "--show-components".
//
// Text form: one line per component of the tree, in tree order, no header:
//   two blanks, the name left-aligned in 18 columns, "[" status word "]",
//   " - ", the description.
// With "--show-options" each component line is followed by the component's
// settings (OptionsPrinter): "Option: <id> - <description>" at an indent of
// four, the choices of an enumeration, then "Current: <value>" or
// "Default: <default>" two blanks deeper; the sub-options of a branch two
// blanks deeper again under a "For variant '<value>' ..." or "=== <group>
// ===" heading. A secret setting (a password, or one whose behaviour is
// "secure") shows one "*" per byte instead of its value.
//
// XML form: the status document with "releases", one "release" per
// selected release of the catalogue, each with its "description" and a
// "components" element holding its components (attributes, description and
// dependencies). Settings have no XML form: "--show-options" with
// "--enable-xml-output" fails with an internal error at the first component
// of a selected release, before anything is printed.
//
// Nothing is owned: the flow keeps the catalogue, the component tree and the
// parameters alive while the report prints. The installation status of every
// component must have been computed before.

#include <ostream>
#include <string>

#include "core/checked_pointer"
#include "components/param_manager.h"
#include "services/reporter.h"

class BuildManager;
class ComponentManager;
class RkComponent;

class ComponentsReporter : public Reporter {
 public:
  // Prints the settings of one component while the parameter tree is
  // walked; the parameters of other components are passed over.
  class OptionsPrinter : public ParamManager::Visitor {
   public:
    OptionsPrinter(const RkComponent* component, std::ostream& out, int indent = 4);
    void visit(const ParamPtr& param) override;
    void beginBranch(const ParamPtr& param, const std::string& value) override;
    void endBranch(const ParamPtr& param, const std::string& value) override;

   private:
    void printValue(const Param& param);

    const RkComponent* component_;
    std::ostream& out_;
    int indent_;
    // The walk is at a parameter of this component.
    bool inside_ = false;
  };

  ComponentsReporter(BuildManager* catalogue, ComponentManager* components, ParamManager* params);
  ~ComponentsReporter() override;

  std::ostream& put(std::ostream& out) const override;

 private:
  checked_pointer<BuildManager> catalogue_;
  checked_pointer<ComponentManager> components_;
  checked_pointer<ParamManager> params_;
};

#endif
