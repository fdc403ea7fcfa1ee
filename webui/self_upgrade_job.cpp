/*
 * Runs a download in its own thread and publishes the outcome through one atomic state. The thread
 * shares ownership of the record, so the record outlives the download and an early stop needs an
 * explicit join().
 */
#include "webui/self_upgrade_job.h"

#include <exception>
#include <utility>

#include "core/error.h"
#include "core/progress.h"
#include "log/log.h"

std::shared_ptr<SelfUpgradeJob> SelfUpgradeJob::start(const SourceUrl& source, Download download) {
  std::shared_ptr<SelfUpgradeJob> job(new SelfUpgradeJob(source, std::move(download)));
  job->thread_ = std::thread(&SelfUpgradeJob::run, job);
  return job;
}

SelfUpgradeJob::SelfUpgradeJob(const SourceUrl& source, Download download)
    : source_(source), download_(std::move(download)) {}

SelfUpgradeJob::~SelfUpgradeJob() {
  // The last owner may be the thread itself, which cannot join itself; it
  // has finished its work by then.
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      join();
    }
  }
}

void SelfUpgradeJob::join() {
  if (!thread_.joinable()) return;
  // The cancellation is process-wide, so it is requested only if none is pending, and only a
  // request made here is reset. The reset waits for the thread's end, because an earlier one could
  // hide the request from the download.
  const bool stopRequested =
      state() == kRunning && Progress::cancelState() == Progress::kCancelNone;
  if (stopRequested) Progress::requestCancel(0);
  thread_.join();
  if (stopRequested) Progress::resetCancel();
}

void SelfUpgradeJob::run(const std::shared_ptr<SelfUpgradeJob>& job) {
  // An exception leaving the thread function would end the process, hence the final catch-all.
  try {
    job->download_(job->source_);
    job->state_.store(kDone, std::memory_order_release);
  } catch (const error& failure) {
    LogStream(2) << "Error: " << failure.getText() << std::endl;
    job->fail(failure.getText(), failure.getClassName());
  } catch (const std::exception& failure) {
    LogStream(2) << "Error: " << failure.what() << std::endl;
    job->fail(failure.what(), "system");
  } catch (...) {
    LogStream(2) << "Error: Unexpected exception caught" << std::endl;
    job->fail("Unexpected exception caught", "internal");
  }
}

void SelfUpgradeJob::fail(const std::string& message, const std::string& errorClass) {
  message_ = message;
  errorClass_ = errorClass;
  state_.store(kFailed, std::memory_order_release);
}
