/*
 * Passes the installer's questions about a container on to the process-wide agent client, giving
 * it plain pointers to the repository, components and sources held here. Absent components are
 * marked in two places: at the end of a successful isUsable and again in doConfigureSystem.
 */
#include "package_tools/container_agent/zbagent_configurator.h"

#include "package_tools/container_agent/install_zbagent.h"
#include "package_tools/container_agent/zbagent_client.h"
#include "loader/source_manager.h"

ZBAgentConfigurator::ZBAgentConfigurator(Repository* repository, ComponentManager* componentManager,
                                         SourceManager* sourceManager, const RunSettings& settings)
    : repository(repository),
      componentManager(componentManager),
      sourceManager(sourceManager),
      settings_(settings) {}

void ZBAgentConfigurator::doReconfigure() {}

InstallerPtr ZBAgentConfigurator::createInstaller(ComponentManager* components) {
  return makeInstaller<InstallZBAgent>(&*repository, components, this, settings_);
}

// A failed template check returns before the marking step, so after a false result this call has
// marked no component as absent.
bool ZBAgentConfigurator::isUsable() {
  Repository* const repo = &*repository;
  ComponentManager* const components = &*componentManager;
  SourceManager* const sources = &*sourceManager;
  ZBAgentClient* client = ZBAgentClient::getInstance();
  if (!client->checkTemplates(repo, components, sources)) return false;
  client->markAbsentComponents(components, repo);
  return true;
}

Package* ZBAgentConfigurator::findPackage(const std::string& name) {
  SourceManager* const sources = &*sourceManager;
  ZBAgentClient* client = ZBAgentClient::getInstance();
  // The template name is read from the sources at each look-up, not kept from construction.
  const std::string osTemplate =
      checked_pointer<SystemBuildData>(sources->systemData)->getOsTemplateName();
  return client->queryPackage(name, osTemplate);
}

void ZBAgentConfigurator::doConfigureSystem() {
  Repository* const repo = &*repository;
  ComponentManager* const components = &*componentManager;
  ZBAgentClient::getInstance()->markAbsentComponents(components, repo);
}

void ZBAgentConfigurator::doRestoreSystem() {}
