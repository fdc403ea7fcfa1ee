#ifndef ZIRADIZI_PACKAGE_TOOLS_CONTAINER_AGENT_ZBAGENT_CONFIGURATOR_H
#define ZIRADIZI_PACKAGE_TOOLS_CONTAINER_AGENT_ZBAGENT_CONFIGURATOR_H

// `ZBAgentConfigurator`: the configurator inside a container of the
// Zentrabox container product, where the container agent installs package
// templates and packages. It decides whether the agent can serve the
// installation (isUsable), marks the components whose templates the node
// lacks, answers package look-ups by asking the agent and creates
// `InstallZBAgent`. It changes no file, so restoring does nothing.
//
// Every operation that talks to the agent uses the process-wide client
// (`ZBAgentClient::getInstance`), which outlives the configurator; the
// constructor does not contact the agent.

#include <string>

#include "core/checked_pointer"
#include "installers/run_settings.h"
#include "packages/system_specific_configurator.h"

class Repository;
class SourceManager;

class ZBAgentConfigurator : public SystemSpecificConfigurator {
 public:
  // None of the three is owned.
  ZBAgentConfigurator(Repository* repository, ComponentManager* componentManager,
                      SourceManager* sourceManager, const RunSettings& settings);

  // A new InstallZBAgent, owned by the caller.
  InstallerPtr createInstaller(ComponentManager* componentManager) override;
  // True when the container agent can serve the installation; the absent
  // components are then marked. An absent or unreachable agent gives
  // false; an agent that answers wrongly is an `error`.
  bool isUsable();

 protected:
  // Does nothing.
  void doReconfigure() override;
  // The agent's package of that name for the container's OS template.
  Package* findPackage(const std::string& name) override;
  // Marks the absent components again.
  void doConfigureSystem() override;
  // Does nothing.
  void doRestoreSystem() override;

 private:
  checked_pointer<Repository> repository;
  checked_pointer<ComponentManager> componentManager;
  checked_pointer<SourceManager> sourceManager;
  const RunSettings settings_;
};

#endif
