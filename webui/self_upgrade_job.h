#ifndef ZIRADIZI_WEBUI_SELF_UPGRADE_JOB_H
#define ZIRADIZI_WEBUI_SELF_UPGRADE_JOB_H

// `SelfUpgradeJob`: the download of a newer installer that the catalogue
// demands, in a thread of its own, while the command loop answers every
// command from the job's state: 0 running, 1 done (the new executable waits
// verified in the self-upgrade cache), 2 failed (final for the run).
//
// The record is shared by the loop and the thread. The thread writes the
// message and the error class before it publishes state 2 (release order);
// the loop reads the state with acquire order and the texts only after it
// has seen 2. Destroying the record while the download still runs requests
// the process-wide cancellation (which the download's checkpoints obey)
// and joins the thread.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "sources/source_url.h"

class SelfUpgradeJob {
 public:
  // Fetches the newer installer from the update source (the product's
  // SelfUpgrade::getNewVersion).
  using Download = std::function<void(const SourceUrl&)>;

  enum { kRunning = 0, kDone = 1, kFailed = 2 };

  // Starts the thread that runs the download from `source`. A thread that
  // cannot be started is std::system_error.
  static std::shared_ptr<SelfUpgradeJob> start(const SourceUrl& source, Download download);
  ~SelfUpgradeJob();
  SelfUpgradeJob(const SelfUpgradeJob&) = delete;
  SelfUpgradeJob& operator=(const SelfUpgradeJob&) = delete;

  int state() const { return state_.load(std::memory_order_acquire); }
  // The failure's text and class name; meaningful once state() is kFailed.
  const std::string& message() const { return message_; }
  const std::string& errorClass() const { return errorClass_; }

  // Requests the download's end when it still runs and waits for the
  // thread (the destructor does the same). Returns at once after the first
  // call.
  void join();

 private:
  SelfUpgradeJob(const SourceUrl& source, Download download);
  // The thread's work: the download, its outcome published. Catches
  // everything: an `error` gives its text and class, another
  // std::exception its what() and "system", anything else "Unexpected
  // exception caught" and "internal".
  static void run(const std::shared_ptr<SelfUpgradeJob>& job);
  void fail(const std::string& message, const std::string& errorClass);

  SourceUrl source_;
  Download download_;
  std::string message_;
  std::string errorClass_;
  std::atomic<int> state_{kRunning};
  std::thread thread_;
};

#endif
