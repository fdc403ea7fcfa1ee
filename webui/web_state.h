#ifndef ZIRADIZI_WEBUI_WEB_STATE_H
#define ZIRADIZI_WEBUI_WEB_STATE_H

// The web back end's state for one run of the web interface: the service
// objects of the installation, the preferences, the page history, the
// failure record, what one command leaves for the preparation pass of the
// next loop pass, and the two background jobs.
//
// The service objects appear lazily (the preparation steps create them)
// and disappear in groups, dependants first:
//   component state  micro-update manager, installer, configurator (restored
//                    first, auto_configurator::restoreAndDrop), loaded build
//                    descriptions, parameters (which save options.ini and
//                    remove the exported files), sources, component tree;
//   catalogue        the component state, then the catalogue, the fetcher,
//                    the failures of its product icons;
//   everything       the installation job, the catalogue group, the
//                    repository; the page history reset and the preset
//                    products emptied.
// Only the command loop's thread uses the state; the installation job uses
// the objects it was given, which nothing replaces while the job exists.

#include <memory>
#include <string>
#include <vector>

#include "package_tools/freebsd_ports/bsd_ports_configurator.h"
#include "installers/run_settings.h"
#include "services/factories.h"
#include "services/run_services.h"
#include "sources/source_url.h"
#include "webui/installation_job.h"
#include "webui/page_history.h"
#include "webui/page_requests.h"
#include "webui/product_icon.h"
#include "webui/self_upgrade_job.h"

struct WebBackendState : RunServices {
  // The configurator is restored at the end of the run (and before each
  // drop) when `restoreConfiguration` is set: unless "--skip-cleanup".
  explicit WebBackendState(bool restoreConfiguration);
  ~WebBackendState();
  WebBackendState(const WebBackendState&) = delete;
  WebBackendState& operator=(const WebBackendState&) = delete;

  // ---- The service objects are those of RunServices (services/run_services.h);
  // the configurator holds a DummyConfigurator until a build load makes the
  // real one. release() lets them go in the order of the groups above.

  // ---- The background jobs; null when there is none.
  std::unique_ptr<InstallationThread> installationJob;
  std::shared_ptr<SelfUpgradeJob> selfUpgradeJob;

  // ---- Preferences (the options' values at the start).
  SourceUrl source;
  std::string target;
  // The FreeBSD ports settings of set_preferences, for the next build load.
  PortsConfiguration ports;
  // The home directory whose ".ziradizi/options.ini" the parameters use;
  // empty for the user's own.
  std::string settingsHome;
  // The run's settings, built from the options at the start, which the
  // configurator, the installer and the micro-update manager are made with.
  RunSettings settings;

  // ---- The web session.
  WebUiFailure failure;
  PageHistory pages;
  // The options' start page, applied once, at the first catalogue.
  std::string startPage;
  // The session id of the last get_releases_list (RK_WEB_UI_SESSION_ID).
  std::string sessionId;
  // Products whose components come entirely from an installation type; the
  // component answers leave their components out.
  std::vector<std::string> presetProducts;
  // The parameter values typed on the parameters page in this run that
  // their parameters took (product id -> setting id -> value). They outlive
  // the component state, so that after a refused or failed installation,
  // or any new selection, the parameters page offers them again. Secret
  // values among them are kept in memory only, never logged or answered.
  BackendProtocol::ComponentParams typedParameters;
  // The product icons downloaded, for the whole run (any visitor of the web
  // pages may ask for them); each download runs in a thread of its own. The
  // failures are forgotten with the catalogue, whose URLs they are.
  ProductIconCache productIcons;

  // ---- What a command leaves for the preparation pass.
  PageRequests requests;
  bool exitRequested = false;
  bool releaseListDue = false;
  bool componentsForUpdateDue = false;
  bool componentsChosen = false;
  bool startInstallation = false;

  // Whether a failure is recorded.
  bool failed() const { return !failure.getText().empty(); }
  // Records the error's text with the page history as it stands.
  void recordFailure(const std::string& text);
  // Empties the failure record; its pages become ["releases"] (logged as
  // a page-history reset).
  void clearFailure();

  // Whether an installation job exists and has not finished.
  bool installationUnfinished() const;

  // The three drop groups (see above).
  void dropComponentState();
  void dropCatalogue();
  void dropEverything();

  // The end of the run: joins the installation job (an unfinished
  // installation runs to its end), then releases every service object in
  // the order of their declaration, backwards; the configurator is restored
  // first unless "--skip-cleanup". The session texts stay.
  void release();
};

#endif
