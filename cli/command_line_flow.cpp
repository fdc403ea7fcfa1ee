#include "cli/command_line_flow.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <boost/format.hpp>

#include "catalogue/build_manager.h"
#include "catalogue/releases_compat.h"
#include "core/error.h"
#include "components/component.h"
#include "components/component_manager.h"
#include "components/param_manager.h"
#include "core/host_checks.h"
#include "core/progress.h"
#include "core/utils.h"
#include "cli/components_reporter.h"
#include "cli/installation_types_reporter.h"
#include "cli/releases_reporter.h"
#include "cli/status_server/server_process.h"
#include "error_reports/error_report.h"
#include "installers/installer.h"
#include "loader/build_loader.h"
#include "loader/lazy_addon.h"
#include "loader/source_manager.h"
#include "log/log.h"
#include "messages/messages.h"
#include "micro_updates/micro_update_manager.h"
#include "packages/repository.h"
#include "packages/system_specific_configurator.h"
#include "self_upgrade/self_upgrade.h"
#include "services/factories.h"
#include "services/host_services.h"
#include "services/options.h"
#include "services/packages_reporter.h"
#include "services/reporter.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"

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

// An installation type given on the command line is the user's word: a
// name the product does not offer is the user's mistake, reported with the
// names it does offer (the lookup's own error would send the user to
// support).
void checkInstallationTypeName(InstTypesData& types, const std::string& productId, const std::string& name) {
  const InstTypesData::product_t& product = types.getProduct(productId);
  if (product.findType(name) != nullptr) return;
  error e(2, 1, 1, 1);
  e << (boost::format(Messages::getMessage("err_no_such_inst_type")) % productId % name).str();
  const char* separator = " ";
  for (const InstTypesData::type_t& type : product.types) {
    e << separator << type.name;
    separator = ", ";
  }
  e << ".";
  throw e;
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
      checkInstallationTypeName(components.instTypes, productId, selection.installationType);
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
      // Names that are all typos select nothing; the run must not then
      // report that everything is installed.
      const std::set<std::string> named(selection.componentNames.begin(), selection.componentNames.end());
      if (mark.unmatchedNames().size() == named.size()) {
        std::string names;
        for (const std::string& name : named) {
          if (!names.empty()) names += Messages::getMessage("err_no_component_named_or");
          names += "'" + name + "'";
        }
        throw error(2, 1, 1, 1)
            << (boost::format(Messages::getMessage("err_no_component_named")) % productId % names).str();
      }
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
  services.configurator.restoreNow();
  return true;
}

// Step 13: the selected releases must go together; an incompatible pair is
// a user error, a best-with advice a warning.
void checkReleasesCompatibility(CommandLineServices& services) {
  services.compatibility.reset(
      new ReleasesCompatibilityChecker(services.catalogue.get(), services.repository.get()));
  services.catalogue->accept(*services.compatibility);
  if (!services.compatibility->warningText().empty()) {
    LogStream(0) << "Warning: " << services.compatibility->warningText() << std::endl;
  }
  if (!services.compatibility->errorText().empty()) {
    throw error(2, 1, 1, 1) << services.compatibility->errorText();
  }
}

// Step 14: the component tree, the source manager, the parameters and the
// micro-update manager.
void createReleaseServices(const Options& options, CommandLineServices& services) {
  services.components.reset(new ComponentManager);
  services.sources.reset(new SourceManager(services.repository.get(), options.useProductUpdates));
  services.params.reset(services.settingsHome.empty() ? new ParamManager
                                                      : new ParamManager(services.settingsHome));
  services.microUpdates.reset(
      new MicroUpdateManager(services.fetcher.get(), services.components.get(), services.settings));
}

// Steps 7 and 15: a catalogue file or build description that needs a newer
// installer: the new executable is fetched into the self-upgrade cache and
// replaces this program, which starts again with the same arguments.
[[noreturn]] void upgradeAndRestart(const Options& options) {
  SelfUpgrade::getNewVersion(options.source);
  // A proxy password that came from the environment is not among the
  // start-up arguments, and this run took it out of the environment: it is
  // handed on the same way, which the new program reads with the same
  // precedence and takes out again.
  handOverProxyPassword(options.proxy.password);
  SelfUpgrade::restart(SelfUpgrade::startupArgumentVector());
}

// Step 15: the selected releases loaded into the component tree.
void loadSelectedReleases(const Options& options, CommandLineServices& services) {
  BuildLoader loader(services.repository.get(), services.components.get(), services.fetcher.get(),
                     services.sources.get(), services.params.get(), &services.buildDescriptions);
  loader.pagecrafterSelected = services.catalogue->isProductSelected("pagecrafter");
  loader.selfUpgradeEnabled = options.selfUpgrade;
  try {
    services.catalogue->accept(loader);
    loader.commit();
  } catch (const SelfUpgrade::NeedSelfUpgrade&) {
    upgradeAndRestart(options);
  }
  services.microUpdates->parseBuildUrls(loader.releaseBuilds);
}

// Steps 17, 18: the source of installed standard products for a main
// component of shell-script packages, then the options' additional sources.
void addPackageSources(const Options& options, CommandLineServices& services) {
  ComponentManager* components = services.components.get();
  if (components->getMainComponent("")->isStdBased()) {
    services.sources->addSystemStdSource(components);
  }
  services.sources->addAdditionalSources(options.additionalSources, services.target);
}

// Step 19: the guard exists before the tool is configured, so that a failure
// of any later step puts the configuration back.
void configurePackageTool(const Options& options, CommandLineServices& services) {
  {
    std::unique_ptr<SystemSpecificConfigurator> chosen(createSystemSpecificConfigurator(
        services.repository.get(), *services.fetcher, services.sourceText,
        services.components.get(), services.ports, services.sources.get(), services.settings));
    // A configurator held before is restored (unless "--skip-cleanup") and
    // dropped first.
    services.configurator.restoreAndDrop();
    services.configurator.restoreOnExit = !options.skipCleanup;
    services.configurator.reset(chosen.release());
  }
  services.configurator.get()->configure();
}

// Steps 20 to 24: the installed packages read again (with the sources added
// since), every component's installation status, radio groups reduced to the
// members that may be switched to, components with micro-updates marked, and
// all of "tarvo" required under a FreeBSD control panel older than 8.1.
void checkComponentsStatus(CommandLineServices& services) {
  Repository* repository = services.repository.get();
  ComponentManager* components = services.components.get();
  repository->getBriefInfo();

  // The check reports its progress step and logs its title itself.
  {
    ComponentManager::CheckInstalled check(repository, services.configurator.get());
    components->accept(check);
  }
  {
    ComponentManager::ShriveledRadioGroupsRemover remover(components);
    components->accept(remover);
    remover.apply();
  }

  services.microUpdates->markComponentsWithMicroUpdates();
  if (freeBsdPanelBefore81) components->markAllAsRequired("tarvo");
}

// Steps 25 and 31: the options' settings loaded into the parameters. What
// "--set-option" gave is the user's word for this run: a name that no
// loaded component of its product declares is warned about, and a value
// that its parameter refuses ends the run as the user's mistake, before
// anything is installed, naming each setting and why (the text every front
// end shows for a refused value). A value that an earlier run stored in the
// settings file only gets the loader's warning.
void loadOptionSettings(const Options& options, ParamManager& params) {
  for (const auto& product : options.commandLineSettings) {
    for (const auto& setting : product.second) {
      if (params.declares(product.first, setting.first)) continue;
      LogStream(0) << (boost::format(Messages::getMessage("warn_set_option_undeclared")) %
                       product.first % setting.first)
                          .str()
                   << std::endl;
    }
  }
  const std::vector<ParamManager::Rejection> refused =
      params.loadFromOptions(options.commandLineSettings);
  if (refused.empty()) return;
  error e(2, 1, 1, 1);
  const char* separator = "";
  for (const ParamManager::Rejection& rejection : refused) {
    e << separator
      << (boost::format(Messages::getMessage("err_set_option_refused")) % rejection.id %
          rejection.productId % rejection.reason)
             .str();
    separator = "\n";
  }
  throw e;
}

// Steps 25 to 27: "--show-components", "--show-releases" and
// "--check-updates" print their report to `out`. Returns whether one did.
bool printComponentStateReport(const Options& options, CommandLineServices& services,
                               std::ostream& out) {
  if (options.command == Options::CMD_SHOW_COMPONENTS) {
    if (options.showOptions) loadOptionSettings(options, *services.params);
    ComponentsReporter(services.catalogue.get(), services.components.get(), services.params.get())
        .put(out);
    return true;
  }
  if (options.command == Options::CMD_SHOW_RELEASES) {
    ReleasesReporter(services.catalogue.get(), ReleasesReporter::MODE_LISTING).put(out);
    return true;
  }
  if (options.command == Options::CMD_CHECK_UPDATES) {
    ReleasesReporter(services.catalogue.get(), ReleasesReporter::MODE_UPDATES).put(out);
    return true;
  }
  return false;
}

// Step 28: the options' component selections, product by product.
void applyComponentSelections(const Options& options, CommandLineServices& services) {
  for (const auto& entry : options.componentSelections) {
    selectComponents(entry.first, entry.second, *services.catalogue, *services.components);
  }
}

// Steps 30 to 32: the selection closed over the requirements, the package
// sources of lazily loaded addons switched on or off to match it, the
// parameters told the components' status and loaded from the options, and
// the resolving stage begun.
void completeSelection(const Options& options, CommandLineServices& services) {
  ComponentManager* components = services.components.get();
  {
    ComponentManager::MarkNeedForChecked closure(components);
    components->accept(closure);
  }
  {
    LazyAddonProcessor lazy(services.repository.get(), services.fetcher.get(),
                            services.sources.get(), services.configurator.get());
    components->accept(lazy);
    lazy.apply();
  }
  services.params->investigateComponentsStatus(*components);
  loadOptionSettings(options, *services.params);
  Progress::stage(2, 3);
}

// Steps 33, 34: the installer, and the package set it resolves (a non-empty
// set makes the patches of the updated components reinstall).
const cpkgs_t& resolvePackageSet(CommandLineServices& services) {
  services.installer.reset(createInstaller(services.repository.get(), services.components.get(),
                                           services.configurator.get(), services.settings));
  const cpkgs_t& resolved = services.installer->resolveAll();
  if (!resolved.empty()) services.microUpdates->setForceReinstall();
  return resolved;
}

// Step 36: no package to install; the patches may still be.
void installPatchesOnly(CommandLineServices& services) {
  if (!services.microUpdates->installPatches(services.installer.get(),
                                             services.repository.get())) {
    logText(0, "components_allready_installed");
  }
}

// Steps 38 to 40: the hold rule (the installer checks the resolved set
// against the options' hold patterns and for downgrades), the unselected
// components whose packages the set holds logged, and a kernel package only
// with "--allow-kernel-install".
void checkPackageSetRules(const Options& options, CommandLineServices& services,
                          const cpkgs_t& resolved) {
  services.installer->checkPackageSet(options.holdPackages);

  const std::vector<std::string> alsoNeeded = services.components->needAlso(resolved);
  if (!alsoNeeded.empty()) {
    LogStream(0) << Messages::getMessage("added_comps_by_deps") << alsoNeeded << std::endl;
  }

  if (services.installer->resolvedListHasKernel() && !options.allowKernelInstall) {
    throw error(5, 1, 1, 2) << Messages::getMessage("err_kern_inst");
  }
}

// Step 41 (unless "--no-space-check"): the download goes to the target
// directory only from a remote source; the builds' own entries do not
// replace it.
void checkFreeDiskSpace(const Options& options, CommandLineServices& services, std::ostream& out) {
  if (!options.checkDiskSpace) return;
  std::map<std::string, int> required;
  const int downloadSize = services.installer->getRequiredSpace();
  if (!options.source.isLocal() && downloadSize != 0) required[options.target] = downloadSize;
  services.components->getDiskSpaceRequirements(required);
  if (required.empty()) return;
  // Standard output carries nothing but the status document in XML mode:
  // the table then goes to the log.
  std::ostringstream table;
  const bool enough = check_disk_space(required, Reporter::xml_output ? table : out);
  if (Reporter::xml_output) LogStream(1) << table.str();
  if (!enough) {
    throw error(4, 1, 1, 2) << boost::format(Messages::getMessage("err_no_space")) % options.target;
  }
}

// Steps 42 to 47: the parameters exported, the error-report tool, the
// installation, the micro-update bookkeeping and the patches, "install_ok".
void installSelection(const Options& options, CommandLineServices& services) {
  services.params->exportToFiles();
  installErrorReportTool();
  services.installer->install(options.installSystemOnly);
  services.microUpdates->cleanInstalledMUDB(services.catalogue.get());
  services.microUpdates->installPatches(services.installer.get(), services.repository.get());
  logText(0, "install_ok");
}

// The end of a run that answered with a report (a show command, the
// feedback switches): it ends the process itself, so it marks the status
// finished as main does after a run that returns, and a monitor's next
// answer tells the run is over (and ends the status server).
[[noreturn]] void endWithReport() {
  Progress::finish();
  exitWithSuccess();
}

}  // namespace

bool runCatalogueSteps(const Options& options, CommandLineServices& services,
                       const InstalledPackagesReader& readInstalled, std::ostream& out) {
  // 6, 7: the catalogue file is the file-name part of the source, its
  // directory the base of every other file.
  services.fetcher.reset(
      new FileFetcher(SourceUrl(options.source.getDirectory()), options.target));
  try {
    services.catalogue.reset(
        new BuildManager(*services.fetcher, options.source.getFileName(), options.selfUpgrade));
  } catch (const SelfUpgrade::NeedSelfUpgrade&) {
    upgradeAndRestart(options);
  }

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
  services.settings = runSettingsOf(options);
  if (runCatalogueSteps(options, services, readInstalled, out)) return true;

  checkReleasesCompatibility(services);
  createReleaseServices(options, services);
  loadSelectedReleases(options, services);
  if (options.command == Options::CMD_SHOW_INSTALLATION_TYPES) {
    InstallationTypesReporter(services.components.get()).put(out);
    return true;
  }

  addPackageSources(options, services);
  configurePackageTool(options, services);
  checkComponentsStatus(services);
  if (printComponentStateReport(options, services, out)) return endShowCommand(services);

  applyComponentSelections(options, services);
  if (!services.components->isAnySelected()) {
    logText(0, "components_allready_installed");
    return false;
  }
  completeSelection(options, services);

  const cpkgs_t& resolved = resolvePackageSet(services);
  if (options.command == Options::CMD_SHOW_PACKAGES) {
    PackagesReporter(resolved, services.repository.get()).put(out);
    return endShowCommand(services);
  }
  if (resolved.empty()) {
    installPatchesOnly(services);
    return false;
  }
  if (options.disableMajorUpdates) {
    logText(0, "major_updates_skipped");
    return false;
  }

  checkPackageSetRules(options, services, resolved);
  checkFreeDiskSpace(options, services, out);
  installSelection(options, services);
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
    endWithReport();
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
  if (runCommandLineSteps(options, services, readInstalled, std::cout)) endWithReport();
}

}  // namespace driver
