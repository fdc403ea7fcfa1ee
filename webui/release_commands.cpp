/*
 * Handles the commands of the releases page and the preparation steps that carry them out. The
 * handlers for the product selection and the release list only leave a request in the shared
 * state; the steps act on it later and return at once when their condition does not hold.
 * productSelection fills requests.releases, selectRequestedReleases turns it into the catalogue's
 * selection, and applyInstallationTypePreset uses and clears it once the components exist. In the
 * same way getReleasesList sets releaseListDue and sendReleaseList clears it.
 */
#include "webui/release_commands.h"

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "catalogue/build_manager.h"
#include "catalogue/releases_compat.h"
#include "core/error.h"
#include "package_tools/freebsd_ports/bsd_ports_configurator.h"
#include "log/log.h"
#include "messages/messages.h"
#include "self_upgrade/self_upgrade.h"
#include "services/host_services.h"
#include "sources/downloader.h"
#include "webui/page_command_support.h"
#include "webui/product_icon.h"

namespace release_commands {

namespace {

using page_commands::finishComponentSelection;
using page_commands::recordAndAnswer;
using page_commands::refuseDuringJob;

void logIds(LogStream& line, const std::vector<std::string>& ids) {
  for (const std::string& id : ids) line << " '" << id << "'";
}

}  // namespace

void getReleasesList(WebBackend& backend, const tinybind::ConstElement&) {
  WebBackendState& state = backend.state();
  LogStream(3) << "DEBUG: web_ui: get_releases_list command arrives.\n";
  // A recorded failure is answered here. With none the command goes on, since the step that
  // creates a missing catalogue comes before the one that sends the list.
  if (!state.fetcher.holds() || !state.catalogue.holds()) state.failure.rethrow();
  if (state.installationJob) {
    InstallationThread& job = *state.installationJob;
    if (!job.finished()) throw WebBackend::bad_page();
    if (!job.final_status_asked) {
      // The first request after the job's end is still refused and just sets this flag; the next
      // one drops the job with all objects and gets a new list.
      job.final_status_asked = true;
      throw WebBackend::bad_page();
    }
    LogStream(3) << "DEBUG: web_ui: clean-up bg_installation_job and all objects.\n";
    state.dropEverything();
  }
  state.releaseListDue = true;
}

void setLocale(WebBackend& backend, const tinybind::ConstElement& request) {
  refuseDuringJob(backend.state());
  const std::string name = BackendProtocol::parseLocale(request);
  LogStream(3) << "DEBUG: web_ui: set locale command. Try to set new locale: " << name << std::endl;
  Messages::setLocale(name);
}

void getPreferences(WebBackend& backend, const tinybind::ConstElement&) {
  const WebBackendState& state = backend.state();
  backend.answer().sendPreferences(state.source.str(), state.target, Downloader::proxy, nullptr);
}

void setPreferences(WebBackend& backend, const tinybind::ConstElement& request) {
  WebBackendState& state = backend.state();
  refuseDuringJob(state);
  const tinybind::ConstElement element = tinybind::requiredChild(request, "preferences");

  BackendProtocol::Preferences record;
  // The record starts from the values in use, so a source or target that parsing leaves alone
  // compares equal below and keeps the catalogue.
  record.source = state.source.str();
  record.target = state.target;
  record.proxy = Downloader::proxy;
  // Without a configurator, or with one of another kind, the cast gives null and the ports fields
  // keep their defaults.
  if (const auto* ports = dynamic_cast<const BSDPortsConfigurator*>(state.configurator.get())) {
    record.portsTarball = ports->ports_tarball();
    record.distfiles = ports->distfiles();
    record.cvsupHost = ports->cvsup_host();
  }
  // A false result ends the command before any setting is changed, with no OK and no page reset.
  if (!backend.answer().parsePreferences(record, element)) return;

  bool changed = false;
  if (!record.source.empty() && record.source != state.source.str()) {
    state.source = SourceUrl(record.source);
    changed = true;
  }
  if (!record.target.empty() && record.target != state.target) {
    state.target = record.target;
    changed = true;
  }
  // createCatalogue reads the source and target only while no fetcher is held, so a change takes
  // effect only after the old catalogue is dropped.
  if (changed) state.dropCatalogue();

  // The page's choice replaces the proxy in use; "use" false removes it.
  replaceProxyEnvironment(record.proxy);

  if (record.portsMode == "custom") {
    state.ports.setPortsTarball(1, record.portsTarball);
  } else if (record.portsMode == "system") {
    state.ports.setPortsTarball(2, "");
  } else {
    // Any mode other than "custom" and "system" ends here, and a tarball path sent with it is
    // ignored.
    state.ports.setPortsTarball(0, "");
  }
  state.ports.setDistfiles(record.distfiles);
  state.ports.setCvsupHost(record.cvsupHost);
  state.ports.setPortsDir(record.portsDir);

  backend.answer().sendOk();
  state.pages.reset();
}

void productSelection(WebBackend& backend, const tinybind::ConstElement& request) {
  WebBackendState& state = backend.state();
  refuseDuringJob(state);
  state.failure.rethrow();
  // Replaces a selection not yet used. If parsing throws, the earlier request and the page history
  // stay as they were.
  state.requests.releases = BackendProtocol::parseProductSelection(request);
  state.pages.reset();
}

void getProductIcon(WebBackend& backend, const tinybind::ConstElement& request) {
  sendProductIcon(backend.answer(), backend.state().catalogue.get(), request,
                  backend.state().productIcons);
}

WebBackend::StepOutcome selectRequestedReleases(WebBackend& backend) {
  WebBackendState& state = backend.state();
  if (state.failed() || !state.catalogue.holds() || state.requests.releases.empty()) {
    return WebBackend::StepOutcome::kGoOn;
  }
  // A selection made after a new product selection is warned about again.
  state.requests.warnedComponents.clear();
  LogStream(3) << "DEBUG: web_ui: select requested releases\n";
  BuildManager& catalogue = *state.catalogue;
  try {
    // Taken before unselectAll, because the comparison with the new ids decides whether the
    // component state can be kept.
    const std::vector<std::string> before = catalogue.getSelectedReleaseIds();
    catalogue.unselectAll();
    for (const BackendProtocol::ProductSelection& entry : state.requests.releases) {
      catalogue.selectRelease(entry.productId, entry.releaseId);
    }
    const std::vector<std::string> after = catalogue.getSelectedReleaseIds();
    if (after == before) {
      LogStream(3) << "DEBUG: web_ui:  builds selection not changed\n";
      // The request is kept on purpose: the components of this selection may still be loaded, and
      // applyInstallationTypePreset then applies the installation types to them.
      return WebBackend::StepOutcome::kGoOn;
    }
    {
      LogStream line(3);
      line << "DEBUG: web_ui: builds selection changed: new selection is ";
      logIds(line, after);
      line << ", re-create objects\n";
    }
    // The component state belongs to the former selection and must go before the builds of the new
    // one are loaded.
    state.dropComponentState();

    ReleasesCompatibilityChecker checker(&catalogue, state.repository.get());
    catalogue.accept(checker);
    if (!checker.bestWithRecords().empty()) {
      // The new selection stays: its builds are loaded, no preset applied.
      backend.answer().sendReleases(catalogue, *state.fetcher);
      backend.answer().sendCompatibilityWarnings(checker.bestWithRecords());
      state.requests.releases.clear();
      return WebBackend::StepOutcome::kStartOver;
    }
    if (checker.isError()) {
      state.requests.releases.clear();
      // Unselected before the list is sent, so the answer is built from the emptied selection.
      catalogue.unselectAll();
      backend.answer().sendReleases(catalogue, *state.fetcher);
      backend.answer().setWarningStatus(checker.errorText());
      return WebBackend::StepOutcome::kStartOver;
    }
  } catch (const SelfUpgrade::NeedSelfUpgrade&) {
    // Caught apart from other exceptions, as a needed self-upgrade starts a job and is not
    // answered as an error. The selection is given up.
    state.requests.releases.clear();
    backend.startSelfUpgradeJob();
  } catch (...) {
    const error failure = WebBackend::currentStepFailure();
    // Answered but not recorded, so the failure does not block later steps and the user can send
    // another selection.
    backend.answer().sendError(failure.getText(), failure.getClassName());
    state.requests.releases.clear();
  }
  return WebBackend::StepOutcome::kGoOn;
}

WebBackend::StepOutcome applyInstallationTypePreset(WebBackend& backend) {
  WebBackendState& state = backend.state();
  // While the builds are not loaded the request stays, and a later pass applies it.
  if (state.failed() || !state.components.holds() || state.requests.releases.empty()) {
    return WebBackend::StepOutcome::kGoOn;
  }
  LogStream(3) << "DEBUG: web_ui: select components by product install types preset\n";
  state.presetProducts.clear();
  bool customized = false;
  try {
    for (const BackendProtocol::ProductSelection& entry : state.requests.releases) {
      if (!entry.installationType.empty()) {
        selectComponentsByInstallationType(state.components.get(), entry.installationType,
                                           entry.productId);
      }
      // One customized entry keeps the whole selection open: of two products, one customized and
      // one not, the second goes to presetProducts, yet finishComponentSelection is not called.
      if (entry.customize || entry.installationType == "Custom") {
        customized = true;
      } else {
        state.presetProducts.push_back(entry.productId);
      }
    }
    state.pages.setCurrent("components");
    // Taken as it is, the selection is final here.
    if (!customized) finishComponentSelection(state);
    backend.answer().sendOk();
  } catch (...) {
    recordAndAnswer(backend, WebBackend::currentStepFailure());
  }
  // Cleared after a failure too, or the next pass would apply the same preset again.
  state.requests.releases.clear();
  return WebBackend::StepOutcome::kGoOn;
}

WebBackend::StepOutcome sendReleaseList(WebBackend& backend) {
  WebBackendState& state = backend.state();
  if (!state.releaseListDue || state.failed()) return WebBackend::StepOutcome::kGoOn;
  LogStream(3) << "DEBUG: web_ui: cmd_get_releases, send release list.\n";
  try {
    if (!state.fetcher.holds() || !state.catalogue.holds()) throw INTERNAL_ERROR();
    backend.answer().sendReleases(*state.catalogue, *state.fetcher);
  } catch (const SelfUpgrade::NeedSelfUpgrade&) {
    backend.startSelfUpgradeJob();
  } catch (...) {
    recordAndAnswer(backend, WebBackend::currentStepFailure());
  }
  // Also cleared when sending failed, so one command does not lead to repeated answers.
  state.releaseListDue = false;
  return WebBackend::StepOutcome::kGoOn;
}

}  // namespace release_commands
