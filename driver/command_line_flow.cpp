#include "driver/command_line_flow.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/format.hpp>

#include "catalogue/build_manager.h"
#include "catalogue/loader/build_loader.h"
#include "catalogue/releases_compat.h"
#include "common/error.h"
#include "components/component.h"
#include "components/component_manager.h"
#include "components/param_manager.h"
#include "configurators/base/system_specific_configurator.h"
#include "core/host_checks.h"
#include "core/log/log.h"
#include "core/progress.h"
#include "driver/components_reporter.h"
#include "driver/factories.h"
#include "driver/installation_types_reporter.h"
#include "driver/options.h"
#include "driver/packages_reporter.h"
#include "driver/releases_reporter.h"
#include "driver/reporter.h"
#include "driver/startup.h"
#include "driver/status_server.h"
#include "installers/installer.h"
#include "messages/messages.h"
#include "packages/repository.h"
#include "sources/file_fetcher.h"
#include "sources/product/lazy_addon.h"
#include "sources/product/source_manager.h"
#include "sources/source_url.h"
#include "updates/error_report.h"
#include "updates/micro_updates/micro_update_manager.h"

namespace driver {

namespace {

// Step 4: a host whose name does not resolve to itself may still be served;
// the products' own scripts are told not to check it again.
void checkHostName() {
  try {
    check_hostname();
  } catch (const error& e) {
    LogStream(0) << (boost::format(Messages::getMessage("ignored_hostname_chk")) % e.getText()).str();
    setenv("TARVO_DISABLE_HOSTNAME_CHECKING", "1", 1);
  }
}

// A catalogue text as one line of the log at `level` (texts that already end
// with a line feed get no second one).
void logText(int level, const char* key) {
  const std::string text = Messages::getMessage(key);
  LogStream line(level);
  line << text;
  if (text.empty() || text.back() != '\n') line << std::endl;
}

// Step 28 for one product's entry of the options' component selections.
void selectComponents(const std::string& productId, const Options::ComponentSelection& selection,
                      const BuildManager& catalogue, ComponentManager& components) {
  const std::string head = "Component selection from command line: product '" + productId + "' ";
  switch (selection.mode) {
    case Options::ComponentSelection::EVERYTHING: {
      LogStream(3) << head << "all components selected" << std::endl;
      // Every loaded product, whatever product the entry names.
      const ComponentManager::nodes_t& nodes = components.getTopNodes();
      components.selectAll(nodes.begin(), nodes.end(), true, "");
      break;
    }
    case Options::ComponentSelection::UPGRADE: {
      LogStream(3) << head << "select upgradable components" << std::endl;
      ComponentManager::MarkComponentsForUpgrade upgrade;
      components.accept(upgrade);
      break;
    }
    case Options::ComponentSelection::INSTALLATION_TYPE:
      if (!catalogue.getInstalledVersion(productId).empty()) {
        throw error(2, 1, 1, 1) << Messages::getMessage("err_no_inst_types");
      }
      LogStream(3) << head << "mark component by preset '" << selection.installationType << "'"
                   << std::endl;
      selectComponentsByInstallationType(&components, selection.installationType, productId);
      break;
    case Options::ComponentSelection::LISTED: {
      {
        LogStream line(3);
        line << head << "specified list: ";
        for (const std::string& name : selection.componentNames) line << " '" << name << "'";
        line << std::endl;
      }
      // A listed component that cannot be installed ends the run before the
      // selection changes, rather than being skipped into "nothing to do".
      components.checkListedComponentsAvailable(productId, selection.componentNames);
      // The walk object logs the names that matched nothing when it ends.
      ComponentManager::MarkSpecifiedNamesComponents mark(&components, productId,
                                                          selection.componentNames, 0);
      components.accept(mark);
      break;
    }
    default:
      LogStream(3) << head << std::endl;
      throw error(2, 1, 1, 2) << Messages::getMessage("err_no_command");
  }
}

// The end of a show command after step 19: the run ends without releasing
// anything, so the package tool's configuration is restored now (unless
// "--skip-cleanup"; a failure is swallowed as at the end of a run).
bool endShowCommand(CommandLineServices& services) {
  services.configurator->restoreNow();
  return true;
}

}  // namespace

bool runCatalogueSteps(const Options& options, CommandLineServices& services,
                       const InstalledPackagesReader& readInstalled, std::ostream& out) {
  // 6, 7: the catalogue file is the file-name part of the source, its
  // directory the base of every other file.
  services.fetcher.reset(
      new FileFetcher(SourceUrl(options.source.getDirectory()), options.target));
  services.catalogue.reset(
      new BuildManager(*services.fetcher, options.source.getFileName(), options.selfUpgrade));

  // 8: the catalogue as read, before anything is known of the machine.
  if (options.command == Options::CMD_SHOW_ALL_RELEASES) {
    ReleasesReporter(services.catalogue.get(), ReleasesReporter::MODE_LISTING).put(out);
    return true;
  }

  // 9: the OS list shows builds whatever is installed.
  if (options.command != Options::CMD_SHOW_OS_LIST) {
    const SystemPackageLookup* installed = readInstalled();
    services.catalogue->checkReleasesActuality(installed);
    services.catalogue->removeNotActualReleases();
  }

  // 10, 11
  if (options.releaseSelections.empty()) {
    throw error(2, 1, 1, 2) << Messages::getMessage("releases_no_selected");
  }
  try {
    selectReleasesFromOptions(services.catalogue.get());
  } catch (const error&) {
    if (options.command != Options::CMD_SHOW_RELEASES) throw;
    // The listing answers "--show-releases" even when the wanted release
    // (for example the installed one of a product that is not installed)
    // does not exist.
    ReleasesReporter(services.catalogue.get(), ReleasesReporter::MODE_LISTING).put(out);
    return true;
  }

  // 12
  if (options.command == Options::CMD_SHOW_OS_LIST) {
    OSListReporter(services.catalogue.get()).put(out);
    return true;
  }
  return false;
}

bool runCommandLineSteps(const Options& options, CommandLineServices& services,
                         const InstalledPackagesReader& readInstalled, std::ostream& out) {
  services.sourceText = options.source.str();
  services.target = options.target;
  if (runCatalogueSteps(options, services, readInstalled, out)) return true;

  // 13: the selected releases must go together.
  services.compatibility.reset(
      new ReleasesCompatibilityChecker(services.catalogue.get(), services.repository.get()));
  services.catalogue->accept(*services.compatibility);
  if (!services.compatibility->warningText().empty()) {
    LogStream(0) << "Warning: " << services.compatibility->warningText() << std::endl;
  }
  if (!services.compatibility->errorText().empty()) {
    throw error(2, 1, 1, 1) << services.compatibility->errorText();
  }

  // 14
  Repository* repository = services.repository.get();
  services.components.reset(new ComponentManager);
  ComponentManager* components = services.components.get();
  services.sources.reset(new SourceManager(repository, options.useProductUpdates));
  services.params.reset(services.settingsHome.empty() ? new ParamManager
                                                      : new ParamManager(services.settingsHome));
  services.microUpdates.reset(new MicroUpdateManager(services.fetcher.get(), components));

  // 15: a build description that needs a newer installer throws
  // SelfUpgrade::NeedSelfUpgrade, which leaves the flow as at step 7.
  {
    BuildLoader loader(repository, components, services.fetcher.get(), services.sources.get(),
                       services.params.get(), services.microUpdates.get(),
                       &services.buildDescriptions);
    loader.pagecrafterSelected = services.catalogue->isProductSelected("pagecrafter");
    loader.selfUpgradeEnabled = options.selfUpgrade;
    services.catalogue->accept(loader);
    loader.commit();
  }

  // 16
  if (options.command == Options::CMD_SHOW_INSTALLATION_TYPES) {
    InstallationTypesReporter(components).put(out);
    return true;
  }

  // 17, 18
  if (components->getMainComponent("")->isStdBased()) {
    services.sources->addSystemStdSource(components);
  }
  services.sources->addAdditionalSources(options.additionalSources, services.target);

  // 19: the guard exists before the tool is configured, so that a failure
  // of any later step puts the configuration back.
  {
    std::unique_ptr<SystemSpecificConfigurator> chosen(createSystemSpecificConfigurator(
        repository, *services.fetcher, services.sourceText, components, services.ports,
        services.sources.get()));
    services.configurator.reset(new auto_configurator(!options.skipCleanup));
    services.configurator->reset(chosen.release());
  }
  SystemSpecificConfigurator* configurator = services.configurator->get();
  configurator->configure();

  // 20
  repository->getBriefInfo();

  // 21: the check reports its progress step and logs its title itself.
  {
    ComponentManager::CheckInstalled check(repository, configurator);
    components->accept(check);
  }

  // 22
  {
    ComponentManager::ShriveledRadioGroupsRemover remover(components);
    components->accept(remover);
    remover.apply();
  }

  // 23, 24
  services.microUpdates->markComponentsWithMicroUpdates();
  if (freeBsdPanelBefore81) components->markAllAsRequired("tarvo");

  // 25
  if (options.command == Options::CMD_SHOW_COMPONENTS) {
    if (options.showOptions) services.params->loadFromOptions();
    ComponentsReporter(services.catalogue.get(), components, services.params.get()).put(out);
    return endShowCommand(services);
  }
  // 26, 27
  if (options.command == Options::CMD_SHOW_RELEASES) {
    ReleasesReporter(services.catalogue.get(), ReleasesReporter::MODE_LISTING).put(out);
    return endShowCommand(services);
  }
  if (options.command == Options::CMD_CHECK_UPDATES) {
    ReleasesReporter(services.catalogue.get(), ReleasesReporter::MODE_UPDATES).put(out);
    return endShowCommand(services);
  }

  // 28, 29
  for (const auto& entry : options.componentSelections) {
    selectComponents(entry.first, entry.second, *services.catalogue, *components);
  }
  if (!components->isAnySelected()) {
    logText(0, "components_allready_installed");
    return false;
  }

  // 30
  {
    ComponentManager::MarkNeedForChecked closure(components);
    components->accept(closure);
  }
  {
    LazyAddonProcessor lazy(repository, services.fetcher.get(), services.sources.get(),
                            configurator);
    components->accept(lazy);
    lazy.apply();
  }

  // 31, 32
  services.params->investigateComponentsStatus(*components);
  services.params->loadFromOptions();
  Progress::stage(2, 3);

  // 33, 34
  services.installer.reset(createInstaller(repository, components, configurator));
  const cpkgs_t& resolved = services.installer->resolveAll();
  if (!resolved.empty()) services.microUpdates->setForceReinstall();

  // 35
  if (options.command == Options::CMD_SHOW_PACKAGES) {
    PackagesReporter(resolved, repository).put(out);
    return endShowCommand(services);
  }

  // 36, 37
  if (resolved.empty()) {
    if (!services.microUpdates->installPatches(services.installer.get(), repository)) {
      logText(0, "components_allready_installed");
    }
    return false;
  }
  if (options.disableMajorUpdates) {
    logText(0, "major_updates_skipped");
    return false;
  }

  // 38
  services.installer->checkPackageSet(options.holdPackages);

  // 39: the unselected components whose packages the resolved set holds.
  const std::vector<std::string> alsoNeeded = components->needAlso(resolved);
  if (!alsoNeeded.empty()) {
    LogStream(0) << Messages::getMessage("added_comps_by_deps") << alsoNeeded << std::endl;
  }

  // 40
  if (services.installer->resolvedListHasKernel() && !options.allowKernelInstall) {
    throw error(5, 1, 1, 2) << Messages::getMessage("err_kern_inst");
  }

  // 41: the download goes to the target directory only from a remote
  // source; the builds' own entries do not replace it.
  if (options.checkDiskSpace) {
    std::map<std::string, int> required;
    const int downloadSize = services.installer->getRequiredSpace();
    if (!options.source.isLocal() && downloadSize != 0) required[options.target] = downloadSize;
    components->getDiskSpaceRequirements(required);
    if (!required.empty()) {
      // Standard output carries nothing but the status document in XML
      // mode: the table then goes to the log.
      std::ostringstream table;
      const bool enough = check_disk_space(required, Reporter::xml_output ? table : out);
      if (Reporter::xml_output) LogStream(1) << table.str();
      if (!enough) {
        throw error(4, 1, 1, 2) << boost::format(Messages::getMessage("err_no_space")) % options.target;
      }
    }
  }

  // 42 to 46
  services.params->exportToFiles();
  installErrorReportTool();
  services.installer->install(options.installSystemOnly);
  services.microUpdates->cleanInstalledMUDB(services.catalogue.get());
  services.microUpdates->installPatches(services.installer.get(), repository);

  // 47
  logText(0, "install_ok");
  return false;
}

void command_line() {
  const Options& options = Options::instance();

  // 1: the status server is started first, so that a monitoring client sees
  // every later stage of the run (and its failure).
  startStatusServer();

  // 2, 3
  if (options.command == Options::CMD_ENABLE_FEEDBACK ||
      options.command == Options::CMD_DISABLE_FEEDBACK) {
    setFeedbackEnabled(options.command == Options::CMD_ENABLE_FEEDBACK);
    exitWithSuccess();
  }
  setFeedbackAgreed();

  checkHostName();

  // 5
  CommandLineServices services;
  services.repository.reset(new Repository);
  createSystemSource(services.repository.get(), true);

  Repository* repository = services.repository.get();
  const InstalledPackagesReader readInstalled = [repository]() -> const SystemPackageLookup* {
    repository->getBriefInfo();
    return repository;
  };
  // A show command's end releases nothing (the objects stay alive until the
  // process ends); a normal end or a failure releases the services in the
  // holder's order.
  if (runCommandLineSteps(options, services, readInstalled, std::cout)) exitWithSuccess();
}

}  // namespace driver
