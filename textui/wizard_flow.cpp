/*
 * Drives the installation as a loop over numbered steps, 1 to 11. A step shows a page or does
 * silent work, then moves `step_` through forward() or dispatch(). `watermark_` remembers how far
 * the choices are confirmed: a changed choice lowers it, so later steps redo their work, and an
 * unchanged one lets finished work stand. The loop is left or redirected by exceptions: WizardEnd
 * ends it, GoToStep jumps, and an error goes to handle(). The service objects in `run_` are built
 * with pointers to one another, so the order in which they are made and released matters.
 */
#include "textui/wizard_flow.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
#include "core/host_checks.h"
#include "core/progress.h"
#include "error_reports/error_report.h"
#include "installers/installer.h"
#include "loader/build_loader.h"
#include "loader/lazy_addon.h"
#include "loader/source_manager.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "log/url_mask.h"
#include "messages/messages.h"
#include "micro_updates/micro_update_manager.h"
#include "packages/repository.h"
#include "packages/system_specific_configurator.h"
#include "self_upgrade/self_upgrade.h"
#include "services/factories.h"
#include "services/host_services.h"
#include "services/options.h"
#include "services/run_services.h"
#include "sources/file_fetcher.h"
#include "sources/source_sys.h"
#include "textui/text_dialog.h"
#include "textui/text_dialogs.h"

namespace textui {

namespace {

// Empty until setRestarter() fills it; restartUpgraded() then uses SelfUpgrade::restart(). Being a
// local static, it is built at its first use, whichever function comes first.
Restarter& restarter() {
  static Restarter current;
  return current;
}

ReleaseObserver& releaseObserver() {
  static ReleaseObserver current;
  return current;
}

// Called right after an object is let go, so an observer sees the names in the order of release.
void released(const char* what) {
  if (releaseObserver()) releaseObserver()(what);
}

// The installed packages' cache of the RPM systems once stood at this name
// in /tmp; it now lives in a directory of each run's own (SourceSysRPM), so
// what stands here is an older installer's cache or someone else's. Only a
// regular file of the user's own (root's) is such a cache and goes: the
// name is looked at with lstat (a link is not followed), and in the sticky
// /tmp nobody else can swap root's file. Anything else stays, with a
// warning line in the log; nothing here fails the finished installation.
void removeOldPackageCache() {
  const std::string path = SourceSysRPM::kCacheFile;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return;
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    LogStream(1) << "Warning: " << path
                 << " is not a package cache of this installer; it is left as it is." << std::endl;
    return;
  }
  // ENOENT is no failure here: the file may have gone since lstat() saw it.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    // Kept at once, since writing the log line could change errno.
    const int code = errno;
    LogStream(1) << "Warning: the old package cache " << path
                 << " could not be removed: " << system_error_text(code) << std::endl;
  }
}

// The end of the wizard without an error (quit, a declined question,
// nothing to install, the installation done).
struct WizardEnd {};

// Continue the loop at another step (after "install_again" or a catalogue
// error).
struct GoToStep {
  int step;
};

// Adds a line end unless the text brings its own. The test for an empty text must come first,
// because back() on an empty string is undefined.
void logText(int level, const char* key) {
  const std::string text = Messages::getMessage(key);
  LogStream line(level);
  line << text;
  if (text.empty() || text.back() != '\n') line << std::endl;
}

// Gives access to the model behind a page, whichever maker built it. A page that is missing or of
// another model raises an internal error instead of giving a null pointer. The result is borrowed
// and lasts as long as the page.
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
        target_(options.target),
        run_(!options.skipCleanup) {}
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
  // The confirmed source and target: they start from the options and change when Next leaves the
  // source page with new values.
  std::string source_;
  std::string target_;
  int step_ = 1;
  // The last page's result. It stays set while steps without a page pass, so they move on in the
  // same direction; 0 means stay on the step.
  int result_ = 0;
  // The highest point confirmed so far: 1 greeting, 2 source, 3 proxy, 4 releases, 5 load, 6
  // installation types, 7 components resolved, 8 disk space, 11 installation begun. A step
  // compares it with its own number to choose between passing and working. Example: a new release
  // selection at 8 lowers it to 3 and then sets 4, so the load, the types and the resolving are
  // done again.
  int watermark_ = 0;
  // The state just before a page is shown, compared afterwards to see whether Next confirmed a
  // change.
  std::vector<std::string> savedReleases_;
  std::vector<std::pair<std::string, std::string> > savedTypes_;
  std::vector<std::string> savedSelection_;
  // Ids of the products whose components the user may pick; when it is empty, the components page
  // is not shown.
  std::set<std::string> customize_;

  // The service objects; the destructor and releaseLoad let them go step by
  // step, each step logged.
  RunServices run_;

  // Kept between visits, so that a page reached again with Back can still hold its earlier input.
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

// Users go before what they use: the releases page was made with the catalogue and the repository,
// and the objects of the load with the fetcher and the repository.
Wizard::~Wizard() {
  hello_.reset();
  sourcePage_.reset();
  proxyPage_.reset();
  releasesPage_.reset();
  releaseLoad();
  run_.catalogue.reset(nullptr);
  released("catalogue");
  run_.fetcher.reset(nullptr);
  released("file fetcher");
  run_.repository.reset(nullptr);
  released("repository");
}

// handle() either returns, and the loop goes on at the step it set, or rethrows and so leaves the
// loop. start() runs outside the try, so its errors go straight to the caller.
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
    // No releases were given, so the wizard opens on the releases page. A watermark of 3 is below
    // 4, which makes releasesStep() read the catalogue first.
    step_ = 4;
    watermark_ = 3;
    result_ = kNext;
    return;
  }
  reloadCatalogue();
  // With the watermark at 4, releasesStep() shows this page without building one, so it must exist
  // in case the user comes back from a later step.
  releasesPage_ = maker_.makeReleases(run_.catalogue.get(), run_.repository.get());
  selectReleasesFromOptions(run_.catalogue.get());
  step_ = 5;
  watermark_ = 4;
  result_ = kNext;
}

// A number outside 1 to 11 ends the wizard.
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

// Steps that pass without a page call this with the result of the page before them. After Back on
// step 4 with a local source, step 3 still finds kBack and goes on to step 2, so skipped steps
// work in both directions. A result of 0 leaves the step as it is.
void Wizard::dispatch() {
  if (result_ == kNext) {
    ++step_;
  } else if (result_ == kBack) {
    --step_;
  } else if (result_ == kQuit) {
    throw WizardEnd();
  }
}

// Reports the error unless the run was cancelled or the error carries tag 1, then checks whether a
// build description changed meanwhile. Without a change the error goes on to the caller; with one,
// the user may start again from the source page. It must be called from a catch block, because the
// bare `throw` passes on the error being handled.
void Wizard::handle(error& e) {
  const bool cancelled = Progress::isCancelled();
  if (!cancelled && !e.hasTag(1)) {
    ErrorReportStream(-1) << "ERROR: " << std::endl << e.getReport() << std::endl;
    sendErrorReport(e.getText());
  }
  bool changed = false;
  if (!cancelled) {
    // The loop has no early exit, so the remaining guards are checked too after a change is found.
    for (const auto& guard : run_.buildDescriptions) {
      if (guard->recheck()) changed = true;
    }
  }
  if (!changed) {
    Progress::fail(e.getReport());
    throw;
  }
  // The screen may be shared or recorded: URL passwords are masked as in the log.
  TextDialog::out() << maskUrlPasswords(e.getReport()) << "\n";
  if (ask(maker_.makeYesNo(Messages::getMessage("install_again"))) != kYes) throw;
  LogStream(2) << "The product configuration was changed. This could happen because there is a "
                  "new version available."
               << std::endl;
  // The cap of 3 keeps the confirmed source and proxy but forces a fresh catalogue. After a
  // failure at 11, the watermark becomes 3: unchanged source and proxy pages pass with Next, and
  // releasesStep() reloads because 3 is below 4.
  step_ = 2;
  result_ = 0;
  if (watermark_ > 3) watermark_ = 3;
}

void Wizard::helloStep() {
  if (!hello_) hello_ = maker_.makeHello();
  result_ = hello_->show();
  // The host name is checked at the first Next; the watermark of 1 set below keeps a later visit
  // from checking again.
  if (result_ == kNext && watermark_ == 0) {
    try {
      check_hostname();
    } catch (const error& e) {
      LogStream(1) << "Hostname check failed: " << e.getText() << std::endl;
      if (ask(maker_.makeStrongYesNo(Messages::getMessage("hostname_check_failed"))) != kYes) {
        throw WizardEnd();
      }
      // Set in the environment, so processes started from here inherit the user's decision.
      setenv("TARVO_DISABLE_HOSTNAME_CHECKING", "1", 1);
    }
    watermark_ = 1;
  }
  // There is no step before this one: without this, dispatch() would go to step 0, which ends the
  // wizard.
  if (result_ == kBack) result_ = 0;
  dispatch();
}

void Wizard::sourceStep() {
  if (!sourcePage_) sourcePage_ = maker_.makeSource(source_, target_);
  result_ = sourcePage_->show();
  if (result_ != kNext) return dispatch();
  DlgSource* page = model<DlgSource>(sourcePage_);
  // An unchanged page keeps the watermark, so finished later steps stay valid. Otherwise it ends
  // at 2, which makes the catalogue and the load be done again.
  if (page->source.str() == source_ && page->target == target_ && watermark_ > 1) return forward();
  watermark_ = 1;
  source_ = SourceUrl(page->source.str()).str();
  target_ = page->target;
  LogStream(2) << "Sources page: source=" << source_ << ", target_dir=" << target_ << std::endl;
  watermark_ = 2;
  forward();
}

void Wizard::proxyStep() {
  // A local source needs no proxy, so the step passes in the direction of the last result.
  if (SourceUrl(source_).isLocal()) return dispatch();
  if (!proxyPage_) proxyPage_ = maker_.makeProxy(options_.proxy);
  DlgProxy* page = model<DlgProxy>(proxyPage_);
  // Copied before show(), because the page edits these same fields and the old values would be
  // lost.
  const std::string savedHost = page->host;
  const int savedPort = page->port;
  const std::string savedUser = page->user;
  const std::string savedPassword = page->password;
  result_ = proxyPage_->show();
  if (result_ != kNext) return dispatch();
  const bool same = page->host == savedHost && page->port == savedPort &&
                    page->user == savedUser && page->password == savedPassword;
  if (same && watermark_ > 2) return forward();
  // A changed proxy lowers the watermark from, say, 8 to 2; it ends at 3 below, so the catalogue
  // is read again through the new proxy.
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

// Works from the confirmed `source_` and `target_`. Its errors are left to the callers:
// releasesStep() handles them, start() lets them through.
void Wizard::reloadCatalogue() {
  reloadProductCatalogue(SourceUrl(source_), target_, run_);
  run_.catalogue->checkReleasesActuality(run_.repository.get());
  run_.catalogue->removeNotActualReleases();
}

void Wizard::releasesStep() {
  if (watermark_ < 4) {
    // The load and the page go before the catalogue they were made from.
    releaseLoad();
    releasesPage_.reset();
    // The catalogue of the previous source goes first: a restart from here
    // must not carry its selection.
    run_.catalogue.reset(nullptr);
    try {
      reloadCatalogue();
    } catch (const SelfUpgrade::NeedSelfUpgrade&) {
      restartUpgraded();
    } catch (const error& e) {
      if (Progress::isCancelled()) throw;
      // A catalogue that cannot be read does not end the wizard: the user sees the reason and
      // returns to the source page. The watermark is still below 4, so the next visit here tries
      // again.
      ask(maker_.makeMessage(maskUrlPasswords(e.getReport())));
      throw GoToStep{2};
    }
    releasesPage_ = maker_.makeReleases(run_.catalogue.get(), run_.repository.get());
  }
  // The page changes the selection in the catalogue itself, so the old ids must be taken before
  // show().
  savedReleases_ = run_.catalogue->getSelectedReleaseIds();
  result_ = releasesPage_->show();
  if (result_ != kNext) return dispatch();
  const std::vector<std::string> selected = run_.catalogue->getSelectedReleaseIds();
  if (selected == savedReleases_ && watermark_ > 3) return forward();
  // Lowered first and raised to 4 below: a load made for the old selection no longer counts, as
  // loadStep() wants at least 5.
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
  // The pages hold pointers to the parameters, the installer's data or the components, so they go
  // first. It also runs before the first load and from the destructor, when some of these objects
  // may not exist.
  instTypesPage_.reset();
  componentsPage_.reset();
  diskSpacePage_.reset();
  optionsPage_.reset();
  packagesPage_.reset();
  released("pages");
  run_.microUpdates.reset(nullptr);
  released("micro-update manager");
  run_.installer.reset(nullptr);
  released("installer");
  run_.buildDescriptions.clear();
  released("guards");
  run_.configurator.restoreAndDrop();
  released("configurator");
  // Saving can fail with an error. It is caught so that the remaining objects are still released,
  // and because an exception leaving the destructor would end the program.
  try {
    run_.params.reset(nullptr);
  } catch (const error& e) {
    LogStream(1) << "Warning: the parameter values could not be saved: " << e.getText()
                 << std::endl;
  }
  released("parameters");
  run_.sources.reset(nullptr);
  released("source manager");
  run_.components.reset(nullptr);
  released("component manager");
}

// The new version is fetched and its arguments are built while the catalogue still holds the
// selection. The load is released before the hand-over, not left to the destructor, so the package
// tool's configuration is back in place by then. A set restarter may return, and WizardEnd then
// closes this run; SelfUpgrade::restart() must not return, as this method promises not to.
void Wizard::restartUpgraded() {
  SelfUpgrade::getNewVersion(SourceUrl(source_));
  char** argv = SelfUpgrade::get_arguments_with_state("textUI", SourceUrl(source_), target_,
                                                      Downloader::proxy, run_.catalogue);
  releaseLoad();
  if (restarter()) {
    restarter()(argv);
    throw WizardEnd();
  }
  SelfUpgrade::restart(argv);
}

void Wizard::loadStep() {
  // This step has no page: with a valid load it passes, so Back from the installation types
  // reaches the releases page.
  if (watermark_ >= 5) return dispatch();
  releaseLoad();
  // The components and sources come first, because the objects made after them receive their
  // pointers.
  run_.components.reset(new ComponentManager);
  run_.sources.reset(new SourceManager(run_.repository.get(), options_.useProductUpdates));
  run_.params.reset(new ParamManager);
  run_.microUpdates.reset(new MicroUpdateManager(run_.fetcher.get(), run_.components.get(), settings_));
  {
    BuildLoader loader(run_.repository.get(), run_.components.get(), run_.fetcher.get(), run_.sources.get(),
                       run_.params.get(), &run_.buildDescriptions);
    loader.pagecrafterSelected = run_.catalogue->isProductSelected("pagecrafter");
    loader.selfUpgradeEnabled = options_.selfUpgrade;
    try {
      run_.catalogue->accept(loader);
      loader.commit();
    } catch (const SelfUpgrade::NeedSelfUpgrade&) {
      restartUpgraded();
    }
    // Needs the builds gathered by the loader, so it stays inside the loader's block and after
    // commit().
    run_.microUpdates->parseBuildUrls(loader.releaseBuilds);
  }
  RkComponent* main = run_.components->getMainComponent("");
  if (main != nullptr && main->isStdBased()) {
    LogStream(3) << "mainComponent is std based, create SysStdSource\n";
    run_.sources->addSystemStdSource(run_.components.get());
  }
  run_.sources->addAdditionalSources(options_.additionalSources, target_);
  run_.configurator.reset(createSystemSpecificConfigurator(
      run_.repository.get(), *run_.fetcher, source_, run_.components.get(), PortsConfiguration(),
      run_.sources.get(), settings_));
  // The configurator must be set up before the next step, which uses it to check what is
  // installed.
  run_.configurator.get()->configure();
  // Raised only after everything above succeeded, so an error on the way leaves the load to be
  // made again.
  watermark_ = 5;
  dispatch();
}

void Wizard::instTypesStep() {
  // Below the watermark the page is prepared anew with the default types,
  // also over the same load: a choice left with Back was never confirmed.
  // A confirmed page (watermark 6 or above) is kept with its choices.
  if (watermark_ < 6) {
    run_.repository->getBriefInfo();
    {
      ComponentManager::CheckInstalled check(run_.repository.get(), run_.configurator.get());
      run_.components->accept(check);
    }
    {
      ComponentManager::ShriveledRadioGroupsRemover remover(run_.components.get());
      run_.components->accept(remover);
      // Runs after accept() has finished its walk over the components; keep the two calls in this
      // order.
      remover.apply();
    }
    run_.microUpdates->markComponentsWithMicroUpdates();
    RkComponent* main = run_.components->getMainComponent("");
    if (main != nullptr && main->getStatus() == 2) run_.components->requireMainComponent();
    if (freeBsdPanelBefore81) run_.components->markAllAsRequired("tarvo");
    instTypesPage_ = maker_.makeInstTypes(0, run_.components.get());
  }
  // The products of the selected releases start out as customizable. When the choices are applied
  // below, "Full" and the other named types take theirs out again, and "Custom" keeps it in.
  for (const auto& release : run_.catalogue->releases) {
    if (release->selected) customize_.insert(release->prod()->id);
  }
  DlgInstTypes* page = model<DlgInstTypes>(instTypesPage_);
  if (page->choices.empty()) return dispatch();
  savedTypes_ = page->choices;
  result_ = instTypesPage_->show();
  if (result_ != kNext) return dispatch();
  if (page->choices == savedTypes_ && watermark_ > 5) return forward();
  // The choices below change the marks product by product, so the step does not count as confirmed
  // until they are done.
  watermark_ = 5;
  for (const auto& choice : page->choices) {
    const std::string& productId = choice.first;
    const std::string& type = choice.second;
    LogStream(2) << "Installation types page: product: " << productId
                 << ", installation type: " << type << std::endl;
    const ComponentManager::nodes_t& nodes = run_.components->getTopNodes();
    // Clears the product first, or marks from a type chosen earlier would stay beside the new
    // ones.
    run_.components->selectAll(nodes.begin(), nodes.end(), false, productId);
    if (type == "Full") {
      run_.components->selectAll(nodes.begin(), nodes.end(), true, productId);
      customize_.erase(productId);
    } else if (type == "Custom") {
      const std::vector<std::string>& preset =
          run_.components->instTypes.getProduct(productId).getType("Custom").components;
      // "Custom" without a preset starts with everything selected; with one, just the preset's
      // components are marked. Either way the user can change them on the next page.
      if (preset.empty()) {
        run_.components->selectAll(nodes.begin(), nodes.end(), true, productId);
      } else {
        ComponentManager::MarkSpecifiedNamesComponents mark(run_.components.get(), productId, preset,
                                                            0);
        run_.components->accept(mark);
      }
      customize_.insert(productId);
    } else {
      const std::vector<std::string> names =
          run_.components->instTypes.getProduct(productId).getType(type).components;
      ComponentManager::MarkSpecifiedNamesComponents mark(run_.components.get(), productId, names, 0);
      run_.components->accept(mark);
      customize_.erase(productId);
    }
    // Comes after the branches so that it wins over their erase(): "Full" with `customize` set
    // selects everything and still offers the components page.
    if (page->customize) customize_.insert(productId);
  }
  watermark_ = 6;
  forward();
}

void Wizard::componentsStep() {
  if (watermark_ < 7) componentsPage_ = maker_.makeComponents(run_.components.get(), run_.catalogue.get());
  // With nothing to customize there is no page, but the selection still has to be resolved once.
  // resolve() moves the step itself, so it is not followed by dispatch().
  if (customize_.empty()) {
    if (watermark_ > 6) return dispatch();
    resolve();
    return;
  }
  savedSelection_ = run_.components->getSelection();
  // Set before each showing, since a kept page may have been made when other products were
  // offered.
  model<DlgComponents>(componentsPage_)->offeredProducts = customize_;
  result_ = componentsPage_->show();
  if (result_ != kNext) return dispatch();
  if (run_.components->getSelection() == savedSelection_ && watermark_ > 6) return forward();
  // Back to 6 for a changed selection; resolve() raises it to 7, so the disk space is worked out
  // again.
  watermark_ = 6;
  resolve();
}

// Turns the selected components into the list of packages to install. Lazy add-ons are applied
// first, then the parameters are worked out, and a new installer resolves the result. With nothing
// to install, it still tries the micro-update patches and then ends the wizard.
void Wizard::resolve() {
  {
    LogStream line(2);
    line << "The following components were selected: ";
    for (const auto& component : run_.components->components) {
      if (component->selected) line << " '" << component->getProductId() << "/" << component->name << "'";
    }
    line << std::endl;
  }
  {
    LazyAddonProcessor lazy(run_.repository.get(), run_.fetcher.get(), run_.sources.get(),
                            run_.configurator.get());
    run_.components->accept(lazy);
    lazy.apply();
  }
  run_.params->investigateComponentsStatus(*run_.components);
  run_.params->loadFromOptions();
  // Dropped first on purpose: createInstaller() is evaluated before reset() lets the old object
  // go, so both installers would otherwise exist together.
  run_.installer.reset(nullptr);
  run_.installer.reset(createInstaller(run_.repository.get(), run_.components.get(),
                                           run_.configurator.get(), settings_));
  const cpkgs_t& resolved = run_.installer->resolveAll();
  if (resolved.empty()) {
    if (run_.microUpdates->installPatches(run_.installer.get(), run_.repository.get())) {
      logText(0, "install_ok");
    } else {
      logText(0, "components_allready_installed");
    }
    throw WizardEnd();
  }
  run_.microUpdates->setForceReinstall();
  run_.installer->checkPackageSet(options_.holdPackages);
  const std::vector<std::string> also = run_.components->needAlso(resolved);
  if (!also.empty()) {
    std::string names;
    // Puts a comma before each name but the first: two names give "a, b".
    for (const std::string& name : also) names += (names.empty() ? "" : ", ") + name;
    ask(maker_.makeMessage(Messages::getMessage("need_also_message") + names));
  }
  watermark_ = 7;
  // Set here because this method can run without a page having been shown.
  result_ = kNext;
  dispatch();
}

void Wizard::diskSpaceStep() {
  // forward() is enough, because Back from steps 9 and 10 jumps to step 7 and this step is entered
  // only on the way forward.
  if (watermark_ >= 8) return forward();
  std::map<std::string, int> required;
  // Packages from a remote source are downloaded, so the target directory needs room for them; a
  // local source adds no such entry.
  if (!SourceUrl(source_).isLocal() && run_.installer->getRequiredSpace() != 0) {
    required[target_] = run_.installer->getRequiredSpace();
  }
  if (options_.checkDiskSpace) run_.components->getDiskSpaceRequirements(required);
  diskSpacePage_ = maker_.makeDiskSpace(required);
  // An empty map leaves nothing to check, so the page is skipped as if Next had been chosen.
  result_ = required.empty() ? kNext : diskSpacePage_->show();
  if (result_ == kNext) watermark_ = 8;
  dispatch();
}

void Wizard::optionsStep() {
  if (run_.params->countComponentsToConfigure() == 0) {
    LogStream(3) << "DEBUG: Skipping the component options page because no components need to "
                    "be set up\n";
    return dispatch();
  }
  LogStream(2) << "Custom configuration page: create" << std::endl;
  optionsPage_ = maker_.makeOptions(run_.params.get(), run_.repository.get());
  result_ = optionsPage_->show();
  LogStream(2) << "Custom configuration page: close" << std::endl;
  // Goes past the disk space step to the components. If step 7 has no page, it finds `result_`
  // still kBack and moves on to step 6.
  if (result_ == kBack) {
    step_ = 7;
    return;
  }
  dispatch();
}

void Wizard::packagesStep() {
  packagesPage_ = maker_.makePackages(run_.installer->getResolvedList(), run_.repository.get(),
                                      run_.installer->resolvedListHasKernel());
  result_ = packagesPage_->show();
  // Jumps over the options and disk space steps in the same way as Back on the options page.
  if (result_ == kBack) {
    step_ = 7;
    return;
  }
  dispatch();
}

// The parameter files are written before the installer runs and stay until releaseLoad() drops the
// parameters. An error in a call skips the rest, so the success text and the removal of the old
// cache happen only after a complete installation. Success itself leaves through WizardEnd.
void Wizard::installStep() {
  watermark_ = 11;
  run_.params->exportToFiles();
  installErrorReportTool();
  run_.installer->install(options_.installSystemOnly);
  run_.microUpdates->cleanInstalledMUDB(run_.catalogue.get());
  run_.microUpdates->installPatches(run_.installer.get(), run_.repository.get());
  logText(0, "install_ok");
  removeOldPackageCache();
  throw WizardEnd();
}

}  // namespace

// Returns the former one, so that a caller can put it back later; an empty replacement brings back
// the built-in restart.
Restarter setRestarter(Restarter replacement) {
  Restarter previous = restarter();
  restarter() = std::move(replacement);
  return previous;
}

// Also hands back the former observer; an empty replacement stops the reports.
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
  // A local object, so its destructor releases the services both on a normal end and when an error
  // leaves run(). It keeps references to the maker and the options, which must outlive it.
  Wizard wizard(maker, Options::instance());
  wizard.run();
}

}  // namespace textui
