/*
 * Fits the agent client into the general installer interface. resolveAll lets the client append
 * placeholder packages to the resolved list and takes them over; install later passes that same
 * list on to the client. Both reach the one process-wide client through getInstance, so they share
 * its connection and template lists.
 */
#include "package_tools/container_agent/install_zbagent.h"

#include "core/checked_pointer"
#include "package_tools/container_agent/zbagent_client.h"
#include "core/products_progress.h"
#include "core/progress.h"

InstallZBAgent::InstallZBAgent(Repository* repository, ComponentManager* componentManager,
                               SystemSpecificConfigurator* configurator,
                               const RunSettings& settings)
    : Installer(repository, componentManager, configurator, settings) {}

InstallZBAgent::~InstallZBAgent() = default;

const cpkgs_t& InstallZBAgent::resolveAll() {
  const checked_pointer<Repository> checkedRepository(repository);
  const checked_pointer<ComponentManager> checkedComponents(componentManager);
  ZBAgentClient* client = ZBAgentClient::getInstance();
  // Entries below this index are not adopted. With 2 entries before the call and 3 appended, the
  // indexes 2 to 4 are taken over.
  const std::size_t before = resolvedList.size();
  // The placeholders belong to this installer from the moment they join the
  // list, also when the list is left half filled.
  struct Adopt {
    InstallZBAgent& installer;
    std::size_t from;
    // A destructor runs on a normal return and on an exception alike, which is why the adoption
    // sits here and not after the call.
    ~Adopt() {
      for (std::size_t i = from; i < installer.resolvedList.size(); ++i) {
        // The resolved list holds pointers to const, the owning vector does not, hence the cast.
        // The list keeps the raw pointers, valid while placeholders_ holds the packages.
        installer.placeholders_.emplace_back(const_cast<Package*>(installer.resolvedList[i]));
      }
    }
  } adopt{*this, before};
  client->makeDummyPackages(resolvedList, &*checkedRepository, &*checkedComponents);
  return resolvedList;
}

void InstallZBAgent::install(bool /*systemOnly*/) {
  const checked_pointer<Repository> checkedRepository(repository);
  const checked_pointer<ComponentManager> checkedComponents(componentManager);
  Progress::stage(Progress::kInst, 2);
  ZBAgentClient* client = ZBAgentClient::getInstance();
  productsProgress->setInstallRunning();
  client->install(resolvedList, &*checkedRepository, &*checkedComponents);
}
