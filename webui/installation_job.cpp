#include "webui/installation_job.h"

#include <utility>

#include "catalogue/build_manager.h"
#include "core/error.h"
#include "components/component_manager.h"
#include "components/param_manager.h"
#include "core/progress.h"
#include "error_reports/error_report.h"
#include "installers/installer.h"
#include "messages/messages.h"
#include "micro_updates/micro_update_manager.h"
#include "packages/pkg_manager.h"
#include "packages/repository.h"
#include "services/host_services.h"
#include "sources/downloader.h"

namespace {

// The failure of an installation job as the user and the report see it.
void reportFailure(const error& failure) {
  if (!Progress::isCancelled() && !failure.hasTag(1)) {
    ErrorReportStream(-1) << "ERROR: \n" << failure.getReport() + "\n";
    sendErrorReport(failure.getText());
  }
  runGetenforce();
  if (!failure.hasTag(0)) LogStream(0) << "Error: " << failure.getReport() << std::endl;
}

std::function<void()> g_end_hook;

}  // namespace

namespace installation_job_seam {
void setEndHook(std::function<void()> hook) { g_end_hook = std::move(hook); }
}  // namespace installation_job_seam

InstallationThread::InstallationThread(Installer* installer, ComponentManager* components,
                                       MicroUpdateManager* microUpdates, BuildManager* catalogue,
                                       Repository* repository, ParamManager* params,
                                       std::vector<std::string> holdPatterns)
    : installer_(installer),
      components_(components),
      microUpdates_(microUpdates),
      catalogue_(catalogue),
      repository_(repository),
      params_(params),
      holdPatterns_(std::move(holdPatterns)) {}

InstallationThread::~InstallationThread() {
  if (thread_.joinable()) thread_.join();
  LogStream(3) << "DEBUG: ~InstallationThread(), after join" << std::endl;
}

void InstallationThread::start() {
  thread_ = std::thread([this]() { do_job(); });
}

void InstallationThread::do_job() {
  bool succeeded = false;
  // The shared status records the job's end as a command-line run's end:
  // finished, or failed with the error's report.
  std::string failureReport = "An unknown internal error has occurred.";
  const auto fail = [&failureReport](const error& failure) {
    reportFailure(failure);
    failureReport = failure.getReport();
  };
  try {
    LogStream(3) << "DEBUG: InstallationThread: do_job() entry." << std::endl;
    const cpkgs_t& resolved = installer_->resolveAll();
    if (resolved.empty()) {
      // Only micro-updates may be left to apply.
      if (!microUpdates_->installPatches(installer_, repository_)) {
        error nothing(2, 1, 1, 1);
        nothing.addTag(1) << Messages::getMessage("components_allready_installed");
        throw nothing;
      }
      LogStream(3) << "DEBUG:  InstallationThread: do_job() exit after install patches."
                   << std::endl;
      succeeded = true;
    } else {
      installSelection();
      succeeded = true;
    }
  } catch (const http_error& failure) {
    if (isDefaultServer404(failure)) {
      fail(with_codes(failure, failure.getClass(), failure.getRetry(), failure.getSystemState(), 3));
    } else {
      fail(failure);
    }
  } catch (const error& failure) {
    fail(failure);
  } catch (const PkgManager::unhappy&) {
    LogStream(1) << "Unexpected 'unhappy' exception caught" << std::endl;
  } catch (...) {
    LogStream(1) << "Unexpected exception caught" << std::endl;
  }
  // The shared status and the loop learn the end in one step: a monitor
  // told finished finds the job ended, and the other way round.
  const auto publish = [this, succeeded] { publishEnd(succeeded); };
  if (succeeded) {
    Progress::finish(publish);
  } else {
    Progress::fail(failureReport, publish);
  }
}

void InstallationThread::installSelection() {
  microUpdates_->setForceReinstall();
  installer_->checkPackageSet(holdPatterns_);
  const std::vector<std::string> alsoNeeded = components_->needAlso(installer_->getResolvedList());
  if (!alsoNeeded.empty()) {
    LogStream(0) << Messages::getMessage("added_comps_by_deps") << alsoNeeded << std::endl;
  }
  // The products' scripts read the values the user has just entered.
  params_->exportToFiles();
  installErrorReportTool();
  // A cancel request that the tool's commands took ends the job here: the
  // tool's installation swallows its own failures, the user_canceled error
  // among them.
  if (Progress::isCancelled()) {
    throw error(2, 2, 2, 1) << Messages::getMessage("user_canceled");
  }
  installer_->install(false);
  microUpdates_->cleanInstalledMUDB(catalogue_);
  microUpdates_->installPatches(installer_, repository_);
}

void InstallationThread::publishEnd(bool succeeded) {
  if (g_end_hook) g_end_hook();
  succeeded_.store(succeeded, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> lock(endMutex_);
    finished_.store(true, std::memory_order_release);
  }
  ended_.notify_all();
}

bool InstallationThread::waitFinished(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(endMutex_);
  ended_.wait_for(lock, limit, [this]() { return finished(); });
  return finished();
}
