#ifndef ZIRADIZI_PACKAGE_TOOLS_CONTAINER_AGENT_INSTALL_ZBAGENT_H
#define ZIRADIZI_PACKAGE_TOOLS_CONTAINER_AGENT_INSTALL_ZBAGENT_H

// `InstallZBAgent`: the installer inside a container of the Zentrabox
// container product, created by `ZBAgentConfigurator::createInstaller`. The
// container agent installs everything: resolveAll lists one placeholder
// package per template of the selected components ("<template>-1.0", type
// 'b'), which the package-set checks see under the template names, and
// install hands the whole installation to the process-wide agent client
// (`ZBAgentClient::install`). Nothing is downloaded and no bootstrap action
// (prep, post, package failure) runs; the agent's errors pass unchanged.
//
// It lives beside its configurator, the container-agent one, which makes it.

#include <memory>
#include <vector>

#include "installers/installer.h"

class InstallZBAgent : public Installer {
 public:
  InstallZBAgent(Repository* repository, ComponentManager* componentManager,
                 SystemSpecificConfigurator* configurator, const RunSettings& settings);
  // Frees the placeholders resolveAll made.
  ~InstallZBAgent() override;

  const cpkgs_t& resolveAll() override;
  // `systemOnly` changes nothing: the agent installs what the selection
  // names.
  void install(bool systemOnly) override;
  bool isContainerAgent() const override { return true; }

 private:
  // The placeholders that resolveAll appended to the resolved list.
  std::vector<std::unique_ptr<Package>> placeholders_;
};

#endif
