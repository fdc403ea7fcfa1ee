#ifndef ZIRADIZI_WEBUI_INSTALLATION_JOB_H
#define ZIRADIZI_WEBUI_INSTALLATION_JOB_H

// `InstallationThread`: the web interface's installation job. The command
// loop starts it once every component parameter has its value and goes on
// answering the browser while the job installs in a thread of its own; the
// loop reads the job's flags and its console capture.
//
// The record points to the loop's service objects without owning them; the
// loop neither replaces nor deletes them while the record exists (the
// commands that would refuse), and deletes the record, which joins the
// thread, before them.
//
// Threads: the job thread writes `succeeded`, then `finished` (release
// order, after its last level-0 log line), and signals the end; the loop's
// thread reads `finished` with acquire order before `succeeded`, so a
// reader that sees the job finished sees its outcome and its whole console
// text. `final_status_asked` and the capture's read position belong to the
// loop's thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "log/log.h"

class BuildManager;
class ComponentManager;
class Installer;
class MicroUpdateManager;
class ParamManager;
class Repository;

// Test seam: a function the job runs as it begins to publish its end (its
// outcome known), before `finished` is set; none unless set. Set it while
// no job runs.
namespace installation_job_seam {
void setEndHook(std::function<void()> hook);
}  // namespace installation_job_seam

class InstallationThread {
 public:
  // The loop's objects the job works on; each must exist (the caller
  // checks). `holdPatterns` are the options' (HOLD_PACKAGES). Starts the
  // console capture.
  InstallationThread(Installer* installer, ComponentManager* components,
                     MicroUpdateManager* microUpdates, BuildManager* catalogue,
                     Repository* repository, ParamManager* params,
                     std::vector<std::string> holdPatterns);
  // Joins the job thread when there is one (an unfinished installation is
  // waited for), logs "DEBUG: ~InstallationThread(), after join" (level 3)
  // and ends the console capture.
  ~InstallationThread();
  InstallationThread(const InstallationThread&) = delete;
  InstallationThread& operator=(const InstallationThread&) = delete;

  // Starts the thread that runs do_job. A thread that cannot be started is
  // std::system_error.
  void start();

  // The job, in the job thread: resolves the package set; with nothing to
  // install applies the micro-updates alone ("components_allready_installed",
  // tag 1, when none applies either); otherwise checks the set against the
  // hold patterns, logs the components added for their packages
  // ("added_comps_by_deps"), exports the parameters, installs the
  // error-report tool, installs with the components' actions, and does the
  // micro-update bookkeeping and patches. A new kernel in the set is
  // installed like any other package ("--allow-kernel-install" is the
  // command line's rule). Lets no exception escape: an `error` sends an
  // error report (unless the run was cancelled or the error has tag 1),
  // runs getenforce and logs "Error: " and its report at level 0 (unless it
  // has tag 0); anything else is logged at level 1. The shared status is
  // then marked finished, or failed with the error's report, as at the end
  // of a command-line run, and `finished` is set within the same status
  // access, so that whoever reads one of them after the other finds both.
  // Always ends with `finished` set.
  void do_job();

  bool finished() const { return finished_.load(std::memory_order_acquire); }
  // Meaningful once finished() is true.
  bool succeeded() const { return succeeded_.load(std::memory_order_relaxed); }
  // Waits until the job has finished, at most `limit`; returns finished().
  bool waitFinished(std::chrono::milliseconds limit);

  // The level-0 text captured since the job was created.
  Log::ConsoleMessages& console() { return console_; }

  // Set by the loop's thread once the browser has seen the job's end.
  bool final_status_asked = false;

 private:
  void installSelection();
  void publishEnd(bool succeeded);

  Installer* installer_;
  ComponentManager* components_;
  MicroUpdateManager* microUpdates_;
  BuildManager* catalogue_;
  Repository* repository_;
  ParamManager* params_;
  std::vector<std::string> holdPatterns_;
  Log::ConsoleMessages console_;
  std::atomic<bool> finished_{false};
  std::atomic<bool> succeeded_{false};
  std::mutex endMutex_;
  std::condition_variable ended_;
  std::thread thread_;
};

#endif
