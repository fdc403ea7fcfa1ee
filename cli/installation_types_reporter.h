#ifndef ZIRADIZI_CLI_INSTALLATION_TYPES_REPORTER_H
#define ZIRADIZI_CLI_INSTALLATION_TYPES_REPORTER_H

// InstallationTypesReporter: the answer to "--show-installation-types", the
// installation types (named presets of components) of every product the run
// is about to install, as the component manager collected them while the
// build descriptions were loaded.
//
// Text form, per product:
//   Installation types for <product name>:
//       <type name> - <type description>
// XML form: the status document with the payload
//   <products><product id=".." name=".."><installation_types>
//     <type name=".." description=".." />...</installation_types></product>
//   </products>
// No product at all (every selected product is installed already) is a user
// error in both forms, raised before anything is printed.
//
// The component manager is not owned.

#include <ostream>

#include "core/checked_pointer"
#include "services/reporter.h"

class ComponentManager;

class InstallationTypesReporter : public Reporter {
 public:
  explicit InstallationTypesReporter(ComponentManager* components);
  ~InstallationTypesReporter() override;

  std::ostream& put(std::ostream& out) const override;

 private:
  checked_pointer<ComponentManager> components_;
};

#endif
