#include "textui/wizard_flow.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/build_manager.h"
#include "catalogue/inf3_guard.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/checked_pointer"
#include "core/error.h"
#include "components/component_manager.h"
#include "components/param_manager.h"
#include "package_tools/freebsd_ports/freebsd_settings.h"
#include "core/fileops.h"
#include "core/host_checks.h"
#include "core/progress.h"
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
#include "sources/file_fetcher.h"
#include "textui/text_dialog.h"
#include "textui/text_dialogs.h"

namespace textui {

namespace {

Restarter& restarter() {
  static Restarter current;
  return current;
}

ReleaseObserver& releaseObserver() {
  static ReleaseObserver current;
  return current;
}

void released(const char* what) {
  if (releaseObserver()) releaseObserver()(what);
}

// The end of the wizard without an error (quit, a declined question,
// nothing to install, the installation done).
struct WizardEnd {};

// Continue the loop at another step (after "install_again" or a catalogue
// error).
struct GoToStep {
  int step;
};

void logText(int level, const char* key) {
  const std::string text = Messages::getMessage(key);
  LogStream line(level);
  line << text;
  if (text.empty() || text.back() != '\n') line << std::endl;
}

template <typename Model>
Model* model(const std::unique_ptr<Dialog>& page) {
  Model* found = dynamic_cast<Model*>(page.get());
  if (found == nullptr) throw INTERNAL_ERROR();
  return found;
}

class Wizard {
 public:
  Wizard(DlgMaker& maker, const Options& options)
      : maker_(maker),
        options_(options),
        settings_(runSettingsOf(options)),
        source_(options.source.str()),
        target_(options.target) {
    configurator_.reset(new auto_configurator(!options.skipCleanup));
  }
  // The end of the wizard, also when an error leaves it: every page, the
  // objects of the load in their order (see releaseLoad), then the
  // catalogue, the file fetcher and the repository. Nothing here throws: a
  // failing restore or save is logged on the way.
  ~Wizard();

  void run();

 private:
  DlgMaker& maker_;
  const Options& options_;
  // What the configurator, the installer and the micro-update manager are
  // made with.
  const RunSettings settings_;
  std::string source_;
  std::string target_;
  int step_ = 1;
  int result_ = 0;
  int watermark_ = 0;
  std::vector<std::string> savedReleases_;
  std::vector<std::pair<std::string, std::string> > savedTypes_;
  std::vector<std::string> savedSelection_;
  std::set<std::string> customize_;

  checked_autoclean_pointer<Repository> repository_;
  checked_autoclean_pointer<FileFetcher> fetcher_;
  checked_autoclean_pointer<BuildManager> catalogue_;
  checked_autoclean_pointer<ComponentManager> components_;
  checked_autoclean_pointer<SourceManager> sources_;
  checked_autoclean_pointer<ParamManager> params_;
  checked_autoclean_pointer<auto_configurator> configurator_;
  BuildLoader::guards_t guards_;
  checked_autoclean_pointer<Installer> installer_;
  checked_autoclean_pointer<MicroUpdateManager> microUpdates_;

  std::unique_ptr<Dialog> hello_, sourcePage_, proxyPage_, releasesPage_;
  std::unique_ptr<Dialog> instTypesPage_, componentsPage_, diskSpacePage_, optionsPage_,
      packagesPage_;

  void start();
  void runStep();
  void handle(error& e);
  void forward() {
    result_ = kNext;
    ++step_;
  }
  // Dispatches on the result of a page or of a passing step.
  void dispatch();

  void helloStep();
  void sourceStep();
  void proxyStep();
  void releasesStep();
  void loadStep();
  void instTypesStep();
  void componentsStep();
  void resolve();
  void diskSpaceStep();
  void optionsStep();
  void packagesStep();
  void installStep();

  void reloadCatalogue();
  void releaseLoad();
  [[noreturn]] void restartUpgraded();
};

Wizard::~Wizard() {
  hello_.reset();
  sourcePage_.reset();
  proxyPage_.reset();
  releasesPage_.reset();
  releaseLoad();
  catalogue_.reset(nullptr);
  released("catalogue");
  fetcher_.reset(nullptr);
  released("file fetcher");
  repository_.reset(nullptr);
  released("repository");
}

void Wizard::run() {
  start();
  for (;;) {
    try {
      runStep();
    } catch (const WizardEnd&) {
      return;
    } catch (const GoToStep& go) {
      step_ = go.step;
      result_ = 0;
    } catch (error& e) {
      handle(e);
    }
  }
}

void Wizard::start() {
  Progress::stage(Progress::kPrep, 10);
  Progress::step("check_system_packages", Messages::getMessage("check_system_packages"));
  if (!options_.interactionModeGiven) return;
  // Started again after a self-upgrade.
  if (options_.releaseSelections.empty()) {
    step_ = 4;
    watermark_ = 3;
    result_ = kNext;
    return;
  }
  reloadCatalogue();
  releasesPage_ = maker_.makeReleases(catalogue_.get(), repository_.get());
  selectReleasesFromOptions(catalogue_.get());
  step_ = 5;
  watermark_ = 4;
  result_ = kNext;
}

void Wizard::runStep() {
  switch (step_) {
    case 1: return helloStep();
    case 2: return sourceStep();
    case 3: return proxyStep();
    case 4: return releasesStep();
    case 5: return loadStep();
    case 6: return instTypesStep();
    case 7: return componentsStep();
    case 8: return diskSpaceStep();
    case 9: return optionsStep();
    case 10: return packagesStep();
    case 11: return installStep();
    default: throw WizardEnd();
  }
}

void Wizard::dispatch() {
  if (result_ == kNext) {
    ++step_;
  } else if (result_ == kBack) {
    --step_;
  } else if (result_ == kQuit) {
    throw WizardEnd();
  }
}

void Wizard::handle(error& e) {
  const bool cancelled = Progress::isCancelled();
  if (!cancelled && !e.hasTag(1)) {
    ErrorReportStream(-1) << "ERROR: " << std::endl << e.getReport() << std::endl;
    sendErrorReport(e.getText());
  }
  bool changed = false;
  if (!cancelled) {
    for (const auto& guard : guards_) {
      if (guard->recheck()) changed = true;
    }
  }
  if (!changed) {
    Progress::fail(e.getReport());
    throw;
  }
  TextDialog::out() << e.getReport() << "\n";
  if (ask(maker_.makeYesNo(Messages::getMessage("install_again"))) != kYes) throw;
  LogStream(2) << "The product configuration was changed. This could happen because there is a "
                  "new version available."
               << std::endl;
  step_ = 2;
  result_ = 0;
  if (watermark_ > 3) watermark_ = 3;
}

void Wizard::helloStep() {
  if (!hello_) hello_ = maker_.makeHello();
  result_ = hello_->show();
  if (result_ == kNext && watermark_ == 0) {
    try {
      check_hostname();
    } catch (const error& e) {
      LogStream(1) << "Hostname check failed: " << e.getText() << std::endl;
      if (ask(maker_.makeStrongYesNo(Messages::getMessage("hostname_check_failed"))) != kYes) {
        throw WizardEnd();
      }
      setenv("TARVO_DISABLE_HOSTNAME_CHECKING", "1", 1);
    }
    watermark_ = 1;
  }
  if (result_ == kBack) result_ = 0;
  dispatch();
}

void Wizard::sourceStep() {
  if (!sourcePage_) sourcePage_ = maker_.makeSource(source_, target_);
  result_ = sourcePage_->show();
  if (result_ != kNext) return dispatch();
  DlgSource* page = model<DlgSource>(sourcePage_);
  if (page->source.str() == source_ && page->target == target_ && watermark_ > 1) return forward();
  watermark_ = 1;
  source_ = SourceUrl(page->source.str()).str();
  target_ = page->target;
  LogStream(2) << "Sources page: source=" << source_ << ", target_dir=" << target_ << std::endl;
  watermark_ = 2;
  forward();
}

void Wizard::proxyStep() {
  if (SourceUrl(source_).isLocal()) return dispatch();
  if (!proxyPage_) proxyPage_ = maker_.makeProxy(options_.proxy);
  DlgProxy* page = model<DlgProxy>(proxyPage_);
  const std::string savedHost = page->host;
  const int savedPort = page->port;
  const std::string savedUser = page->user;
  const std::string savedPassword = page->password;
  result_ = proxyPage_->show();
  if (result_ != kNext) return dispatch();
  const bool same = page->host == savedHost && page->port == savedPort &&
                    page->user == savedUser && page->password == savedPassword;
  if (same && watermark_ > 2) return forward();
  if (!same && watermark_ > 2) watermark_ = 2;
  // An empty host removes a proxy set before, also for the package tools.
  Downloader::Proxy proxy;
  proxy.host = page->host;
  proxy.port = page->port;
  proxy.user = page->user;
  proxy.password = page->password;
  replaceProxyEnvironment(proxy);
  // One text: the log would show an empty host as a marker word.
  LogStream(2) << "Proxy page: proxy host is '" + Downloader::proxy.host + "', proxy port is " +
                      std::to_string(Downloader::proxy.port)
               << std::endl;
  watermark_ = 3;
  forward();
}

void Wizard::reloadCatalogue() {
  reloadProductCatalogue(SourceUrl(source_), target_, repository_, fetcher_, catalogue_);
  catalogue_->checkReleasesActuality(repository_.get());
  catalogue_->removeNotActualReleases();
}

void Wizard::releasesStep() {
  if (watermark_ < 4) {
    releaseLoad();
    releasesPage_.reset();
    // The catalogue of the previous source goes first: a restart from here
    // must not carry its selection.
    catalogue_.reset(nullptr);
    try {
      reloadCatalogue();
    } catch (const SelfUpgrade::NeedSelfUpgrade&) {
      restartUpgraded();
    } catch (const error& e) {
      if (Progress::isCancelled()) throw;
      ask(maker_.makeMessage(e.getReport()));
      throw GoToStep{2};
    }
    releasesPage_ = maker_.makeReleases(catalogue_.get(), repository_.get());
  }
  savedReleases_ = catalogue_->getSelectedReleaseIds();
  result_ = releasesPage_->show();
  if (result_ != kNext) return dispatch();
  const std::vector<std::string> selected = catalogue_->getSelectedReleaseIds();
  if (selected == savedReleases_ && watermark_ > 3) return forward();
  if (selected != savedReleases_) watermark_ = 3;
  {
    LogStream line(2);
    line << "Product page: selected releases: ";
    for (const std::string& id : selected) line << " '" << id << "'";
    line << std::endl;
  }
  watermark_ = 4;
  forward();
}

// The objects of the load go in this order, before a new load and at the
// end: the pages after the releases page, the micro-update manager, the
// installer, the build description guards, the package tool's
// configuration put back (a dummy held), the parameters saved and their
// exported files removed, the source manager, the component manager.
void Wizard::releaseLoad() {
  instTypesPage_.reset();
  componentsPage_.reset();
  diskSpacePage_.reset();
  optionsPage_.reset();
  packagesPage_.reset();
  released("pages");
  microUpdates_.reset(nullptr);
  released("micro-update manager");
  installer_.reset(nullptr);
  released("installer");
  guards_.clear();
  released("guards");
  configurator_->restoreAndDrop();
  released("configurator");
  try {
    params_.reset(nullptr);
  } catch (const error& e) {
    LogStream(1) << "Warning: the parameter values could not be saved: " << e.getText()
                 << std::endl;
  }
  released("parameters");
  sources_.reset(nullptr);
  released("source manager");
  components_.reset(nullptr);
  released("component manager");
}

void Wizard::restartUpgraded() {
  SelfUpgrade::getNewVersion(SourceUrl(source_));
  char** argv = SelfUpgrade::get_arguments_with_state("textUI", SourceUrl(source_), target_,
                                                      Downloader::proxy, catalogue_);
  releaseLoad();
  if (restarter()) {
    restarter()(argv);
    throw WizardEnd();
  }
  SelfUpgrade::restart(argv);
}

void Wizard::loadStep() {
  if (watermark_ >= 5) return dispatch();
  releaseLoad();
  components_.reset(new ComponentManager);
  sources_.reset(new SourceManager(repository_.get(), options_.useProductUpdates));
  params_.reset(new ParamManager);
  microUpdates_.reset(new MicroUpdateManager(fetcher_.get(), components_.get(), settings_));
  {
    BuildLoader loader(repository_.get(), components_.get(), fetcher_.get(), sources_.get(),
                       params_.get(), &guards_);
    loader.pagecrafterSelected = catalogue_->isProductSelected("pagecrafter");
    loader.selfUpgradeEnabled = options_.selfUpgrade;
    try {
      catalogue_->accept(loader);
      loader.commit();
    } catch (const SelfUpgrade::NeedSelfUpgrade&) {
      restartUpgraded();
    }
    microUpdates_->parseBuildUrls(loader.releaseBuilds);
  }
  RkComponent* main = components_->getMainComponent("");
  if (main != nullptr && main->isStdBased()) {
    LogStream(3) << "mainComponent is std based, create SysStdSource\n";
    sources_->addSystemStdSource(components_.get());
  }
  sources_->addAdditionalSources(options_.additionalSources, target_);
  configurator_->reset(createSystemSpecificConfigurator(repository_.get(), *fetcher_, source_,
                                                        components_.get(), PortsConfiguration(),
                                                        sources_.get(), settings_));
  configurator_->get()->configure();
  watermark_ = 5;
  dispatch();
}

void Wizard::instTypesStep() {
  // Below the watermark the page is prepared anew with the default types,
  // also over the same load: a choice left with Back was never confirmed.
  // A confirmed page (watermark 6 or above) is kept with its choices.
  if (watermark_ < 6) {
    repository_->getBriefInfo();
    {
      ComponentManager::CheckInstalled check(repository_.get(), configurator_->get());
      components_->accept(check);
    }
    {
      ComponentManager::ShriveledRadioGroupsRemover remover(components_.get());
      components_->accept(remover);
      remover.apply();
    }
    microUpdates_->markComponentsWithMicroUpdates();
    RkComponent* main = components_->getMainComponent("");
    if (main != nullptr && main->getStatus() == 2) components_->requireMainComponent();
    if (freeBsdPanelBefore81) components_->markAllAsRequired("tarvo");
    instTypesPage_ = maker_.makeInstTypes(0, components_.get());
  }
  for (const auto& release : catalogue_->releases) {
    if (release->selected) customize_.insert(release->prod()->id);
  }
  DlgInstTypes* page = model<DlgInstTypes>(instTypesPage_);
  if (page->choices.empty()) return dispatch();
  savedTypes_ = page->choices;
  result_ = instTypesPage_->show();
  if (result_ != kNext) return dispatch();
  if (page->choices == savedTypes_ && watermark_ > 5) return forward();
  watermark_ = 5;
  for (const auto& choice : page->choices) {
    const std::string& productId = choice.first;
    const std::string& type = choice.second;
    LogStream(2) << "Installation types page: product: " << productId
                 << ", installation type: " << type << std::endl;
    const ComponentManager::nodes_t& nodes = components_->getTopNodes();
    components_->selectAll(nodes.begin(), nodes.end(), false, productId);
    if (type == "Full") {
      components_->selectAll(nodes.begin(), nodes.end(), true, productId);
      customize_.erase(productId);
    } else if (type == "Custom") {
      const std::vector<std::string>& preset =
          components_->instTypes.getProduct(productId).getType("Custom").components;
      if (preset.empty()) {
        components_->selectAll(nodes.begin(), nodes.end(), true, productId);
      } else {
        ComponentManager::MarkSpecifiedNamesComponents mark(components_.get(), productId, preset,
                                                            0);
        components_->accept(mark);
      }
      customize_.insert(productId);
    } else {
      const std::vector<std::string> names =
          components_->instTypes.getProduct(productId).getType(type).components;
      ComponentManager::MarkSpecifiedNamesComponents mark(components_.get(), productId, names, 0);
      components_->accept(mark);
      customize_.erase(productId);
    }
    if (page->customize) customize_.insert(productId);
  }
  watermark_ = 6;
  forward();
}

void Wizard::componentsStep() {
  if (watermark_ < 7) componentsPage_ = maker_.makeComponents(components_.get(), catalogue_.get());
  if (customize_.empty()) {
    if (watermark_ > 6) return dispatch();
    resolve();
    return;
  }
  savedSelection_ = components_->getSelection();
  model<DlgComponents>(componentsPage_)->offeredProducts = customize_;
  result_ = componentsPage_->show();
  if (result_ != kNext) return dispatch();
  if (components_->getSelection() == savedSelection_ && watermark_ > 6) return forward();
  watermark_ = 6;
  resolve();
}

void Wizard::resolve() {
  {
    LogStream line(2);
    line << "The following components were selected: ";
    for (const auto& component : components_->components) {
      if (component->selected) line << " '" << component->getProductId() << "/" << component->name << "'";
    }
    line << std::endl;
  }
  {
    LazyAddonProcessor lazy(repository_.get(), fetcher_.get(), sources_.get(),
                            configurator_->get());
    components_->accept(lazy);
    lazy.apply();
  }
  params_->investigateComponentsStatus(*components_);
  params_->loadFromOptions();
  installer_.reset(nullptr);
  installer_.reset(
      createInstaller(repository_.get(), components_.get(), configurator_->get(), settings_));
  const cpkgs_t& resolved = installer_->resolveAll();
  if (resolved.empty()) {
    if (microUpdates_->installPatches(installer_.get(), repository_.get())) {
      logText(0, "install_ok");
    } else {
      logText(0, "components_allready_installed");
    }
    throw WizardEnd();
  }
  microUpdates_->setForceReinstall();
  installer_->checkPackageSet(options_.holdPackages);
  const std::vector<std::string> also = components_->needAlso(resolved);
  if (!also.empty()) {
    std::string names;
    for (const std::string& name : also) names += (names.empty() ? "" : ", ") + name;
    ask(maker_.makeMessage(Messages::getMessage("need_also_message") + names));
  }
  watermark_ = 7;
  result_ = kNext;
  dispatch();
}

void Wizard::diskSpaceStep() {
  if (watermark_ >= 8) return forward();
  std::map<std::string, int> required;
  if (!SourceUrl(source_).isLocal() && installer_->getRequiredSpace() != 0) {
    required[target_] = installer_->getRequiredSpace();
  }
  if (options_.checkDiskSpace) components_->getDiskSpaceRequirements(required);
  diskSpacePage_ = maker_.makeDiskSpace(required);
  result_ = required.empty() ? kNext : diskSpacePage_->show();
  if (result_ == kNext) watermark_ = 8;
  dispatch();
}

void Wizard::optionsStep() {
  if (params_->countComponentsToConfigure() == 0) {
    LogStream(3) << "DEBUG: Skipping the component options page because no components need to "
                    "be set up\n";
    return dispatch();
  }
  LogStream(2) << "Custom configuration page: create" << std::endl;
  optionsPage_ = maker_.makeOptions(params_.get(), repository_.get());
  result_ = optionsPage_->show();
  LogStream(2) << "Custom configuration page: close" << std::endl;
  if (result_ == kBack) {
    step_ = 7;
    return;
  }
  dispatch();
}

void Wizard::packagesStep() {
  packagesPage_ = maker_.makePackages(installer_->getResolvedList(), repository_.get(),
                                      installer_->resolvedListHasKernel());
  result_ = packagesPage_->show();
  if (result_ == kBack) {
    step_ = 7;
    return;
  }
  dispatch();
}

void Wizard::installStep() {
  watermark_ = 11;
  params_->exportToFiles();
  installErrorReportTool();
  installer_->install(options_.installSystemOnly);
  microUpdates_->cleanInstalledMUDB(catalogue_.get());
  microUpdates_->installPatches(installer_.get(), repository_.get());
  logText(0, "install_ok");
  fileops::remove("/tmp/ziradizi_system_packages.cache");
  throw WizardEnd();
}

}  // namespace

Restarter setRestarter(Restarter replacement) {
  Restarter previous = restarter();
  restarter() = std::move(replacement);
  return previous;
}

ReleaseObserver setReleaseObserver(ReleaseObserver replacement) {
  ReleaseObserver previous = releaseObserver();
  releaseObserver() = std::move(replacement);
  return previous;
}

void runWizard(DlgMaker& maker) {
  // The FreeBSD ports configurator asks its confirmation through the
  // console's strong yes/no question.
  setConfirmationHook([](const std::string& question) {
    TextDlgMaker console;
    return ask(console.makeStrongYesNo(question));
  });
  Wizard wizard(maker, Options::instance());
  wizard.run();
}

}  // namespace textui
