#include "driver/startup.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tinyxml.h>

#include <boost/format.hpp>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <typeinfo>
#include <vector>

#include "core/build_identity.h"
#include "core/descriptor.h"
#include "core/error.h"
#include "core/exec_cmd.h"
#include "core/fileops.h"
#include "core/handed_arguments.h"
#include "core/host_checks.h"
#include "core/lock.h"
#include "core/process_handle.h"
#include "core/progress.h"
#include "core/shell_quote.h"
#include "core/sigpipe_block.h"
#include "core/start_report.h"
#include "core/system_cmd.h"
#include "core/tinybind.h"
#include "core/utils.h"
#include "cli/source_reports.h"
#include "cli/status_reporter.h"
#include "error_reports/error_report.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "messages/messages.h"
#include "packages/pkg_manager.h"
#include "self_upgrade/self_upgrade.h"
#include "services/command_line.h"
#include "services/host_services.h"
#include "services/options.h"
#include "services/reporter.h"
#include "services/settings_file.h"
#include "sources/downloader.h"
#include "sources/source_url.h"
#include "webserver/certificate/web_secret.h"
#include "webserver/pages/one_time_secret.h"
#include "webserver/transport/transport.h"
#include "webui/web_server.h"

namespace {

// The secrets for a program that this one starts, in the environment for as
// long as the object lives (handOverProxyPassword, setHandedArguments): they
// leave it again however the start ends, a failed one included, so that no
// later command of this run inherits them.
class HandedSecrets {
 public:
  HandedSecrets(const std::string& proxyPassword, const std::vector<std::string>& words,
                const std::vector<std::string>& shown) {
    handOverProxyPassword(proxyPassword);
    setHandedArguments(words, shown);
  }
  ~HandedSecrets() {
    withdrawHandedArguments();
    handOverProxyPassword("");
  }
  HandedSecrets(const HandedSecrets&) = delete;
  HandedSecrets& operator=(const HandedSecrets&) = delete;
};

// The launcher's report variable (start_report.h), naming the descriptor
// that runInBackground hands the web interface, for as long as the object
// lives.
class LauncherReportVariable {
 public:
  LauncherReportVariable() {
    set_env(start_report::kLauncherReportVariable, std::to_string(kHandedDescriptor));
  }
  ~LauncherReportVariable() { unset_env(start_report::kLauncherReportVariable); }
  LauncherReportVariable(const LauncherReportVariable&) = delete;
  LauncherReportVariable& operator=(const LauncherReportVariable&) = delete;
};

// How long the launcher waits for the web interface it started to report
// that its web server listens: the web interface's start (with the
// certificate that its first start makes) and its web server's own start
// limit, with room for a loaded machine.
constexpr std::chrono::seconds kLaunchReportLimit{30};
// How long the web interface that the launcher stops has to end and free
// its port after SIGTERM (its own stop of its web server takes up to
// kWebServerStopLimit), and again after SIGKILL; and how often it is looked
// at meanwhile.
constexpr std::chrono::seconds kLaunchStopLimit{10};
constexpr std::chrono::milliseconds kLaunchStopPoll{10};

std::time_t g_start_time = 0;

// Lock slot 0, held from the moment the working run mode is prepared until
// the process ends; the top-level handlers give it up before they report.
Lock* g_run_lock = nullptr;

void logBanner(const std::vector<std::string>& arguments) {
  ::tzset();
  char time_text[64] = "";
  struct tm local_time;
  if (::localtime_r(&g_start_time, &local_time) != nullptr) {
    ::asctime_r(&local_time, time_text);
  }
  // The first lookup builds the catalogue, which logs the locale it found:
  // done before the banner so that the banner stays one block.
  const std::string& name = Messages::getMessage("Ziradizi");
  {
    LogStream line(1);
    line << "\n\n" << name << " " << build_identity::kVersion
         << " (built on " << build_identity::kBuildDate << " svn rev. "
         << build_identity::kRevision << ") started at " << "(timezone "
         << std::string(::tzname[0]) << ") " << std::string(time_text)
         << "Command line arguments: ";
  }
  // The secrets among them are masked: level-1 text is also the mail body.
  for (const std::string& argument : maskSecretArguments(arguments)) {
    LogStream line(1);
    line << argument << " ";
  }
  LogStream(1) << "\n\n";
}

// A copy of the error whose support need is "needed", everything else kept.
error withSupportNeeded(const error& original) {
  return with_codes(original, original.getClass(), original.getRetry(), original.getSystemState(), 3);
}

FailureOutcome describeError(const error& failure, FailureStage stage, bool cancelled) {
  FailureOutcome outcome;
  if (stage == FailureStage::kBusyCheck) {
    error pushed = failure;
    pushed.pushMessage(4, 1, 1, 2) << Messages::getMessage("err_chk_exclusive");
    outcome.message = pushed.getReport();
    outcome.log = !pushed.hasTag(0);
    outcome.logText = "Error: " + outcome.message;
    return outcome;
  }
  outcome.message = failure.getReport();
  outcome.errorClass = failure.getClassName();
  outcome.log = !failure.hasTag(0);
  outcome.logText = "Error: " + outcome.message;
  if (stage == FailureStage::kWorking) outcome.getenforce = !cancelled;
  return outcome;
}

FailureOutcome unexpected(const std::string& text, bool log, bool getenforce) {
  FailureOutcome outcome;
  outcome.message = text;
  outcome.log = log;
  outcome.logText = text;
  outcome.getenforce = getenforce;
  return outcome;
}

// Gives lock slot 0 up, when it was taken, before a failure is reported.
void releaseRunLock() {
  if (g_run_lock == nullptr) return;
  try {
    g_run_lock->release();
  } catch (const error& failure) {
    LogStream(1) << "Error: " << failure.getText() << std::endl;
  }
}

// Why the run failed, for a launcher that waits for it: an error's text
// (its messages, newest first, a line each), else the report's text.
std::string launcherReason(std::exception_ptr failure, const FailureOutcome& outcome) {
  try {
    std::rethrow_exception(failure);
  } catch (const error& e) {
    return e.getText();
  } catch (...) {
    return outcome.message;
  }
}

// The top-level handler of every stage: call from inside a catch block.
[[noreturn]] void handleFailure(FailureStage stage) {
  std::exception_ptr failure = std::current_exception();
  if (stage == FailureStage::kWorking) releaseRunLock();
  FailureOutcome outcome =
      describeFailure(failure, stage, Progress::isCancelled(), Reporter::xml_output);
  if (outcome.timeout) {
    Log::setConsoleThreshold(0);
    LogStream(0) << outcome.logText << std::endl;
    endProcess(0);
  }
  start_report::tellLauncherFailure(launcherReason(failure, outcome));
  if (outcome.getenforce) runGetenforce();
  if (outcome.log) LogStream(1) << outcome.logText << std::endl;
  printReport(Reporter(Reporter::STATUS_ERROR, outcome.message, outcome.errorClass.c_str()));
  exitWithError(outcome.exitStatus);
}

void printVersion() {
  std::cout << Messages::getMessage("Ziradizi") << " " << build_identity::kVersion
            << " (built on " << build_identity::kBuildDate << ")" << '\n';
}

// Whether the web interface held by `webInterface` has ended (a zombie has)
// and nothing listens on its port by `deadline`. It is not this process's
// child (runInBackground detaches it): it is looked at, never waited for.
bool launchedEndedBy(const ProcessHandle& webInterface, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (webInterface.endedBy(std::chrono::steady_clock::now()) && !tcp_port_listened(kWebServerPort)) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    sleep_ms(static_cast<int>(kLaunchStopPoll.count()));
  }
}

// Stops the web interface held by `webInterface`: SIGTERM, which it ends on
// as it does on every termination signal (its web server stopped, its
// socket removed); SIGKILL when it has not ended within kLaunchStopLimit,
// and its web server then ends with it. The signals go through the pidfd,
// so that one that has ended meanwhile takes no other process with it.
// Returns once it has ended and its port is free, or the limit has passed
// once more.
void stopLaunched(const ProcessHandle& webInterface) {
  if (!webInterface.held() && webInterface.error() != ESRCH) {
    LogStream(1) << "Unable to hold the web interface PID=" << webInterface.pid()
                 << " to stop it: " << system_error_text(webInterface.error()) << std::endl;
  }
  webInterface.signal(SIGTERM);
  if (launchedEndedBy(webInterface, std::chrono::steady_clock::now() + kLaunchStopLimit)) return;
  webInterface.signal(SIGKILL);
  launchedEndedBy(webInterface, std::chrono::steady_clock::now() + kLaunchStopLimit);
}

// Prints that the web interface was launched, with its login secret (in XML
// mode as the report's data), with SIGPIPE blocked: a reader that has gone
// fails the write instead of ending this process. Whether all of it was
// written out.
bool printLaunched(const std::string& secret) {
  const SigpipeBlock block;
  const std::string& launched = Messages::getMessage("status_daemon_launched");
  if (Reporter::xml_output) {
    TiXmlElement data("data");
    data.SetAttribute("secret", secret);
    Reporter(Reporter::STATUS_OK, launched.c_str()).putXml(std::cout, &data);
  } else {
    const std::string lifetime = std::to_string(kOneTimeSecretLifetime.count());
    std::cout << launched << '\n'
              << (boost::format(Messages::getMessage("status_secret_lifetime")) % lifetime).str()
              << '\n'
              << "Secret: " << secret;
  }
  std::cout.flush();
  return std::cout.good();
}

// Run mode 4: starts the web interface in the background and prints its
// login secret once its web server listens on every address it serves. A
// secret that cannot be printed whole gets that web interface stopped.
void launchWebInterface(const Options& options) {
  if (Lock::test(0) != 0) {
    printReport(StatusReporter(Reporter::STATUS_BUSY, Messages::getMessage("status_busy")));
    return;
  }
  generateWebSecret();
  // A new secret has its full lifetime: no deadline of an earlier one.
  unset_env(kSecretDeadlineVariable);
  // Every argument is quoted as one shell word, so that what the user typed
  // reaches the background run unchanged and runs nothing on the way. The
  // command lines of the web interface and of its shell are every local
  // user's to read: they show the arguments masked, and the secrets go in
  // the environment instead (the proxy password as this run took it, the
  // other secret words handed over at their places), which leave this one's
  // once the web interface is started. The shell gives its place to the web
  // interface ("exec"), so the places are those of the words below.
  const std::vector<std::string> words = withoutProxyPassword(Options::savedArguments());
  const std::vector<std::string> shown = maskSecretArguments(words);
  std::string command = "exec ";
  for (const std::string& argument : shown) {
    command += shell_quote(argument);
    command += ' ';
  }
  command += " --web-interface --with-ssl --disable-browser";
  // The web interface says on this pipe whether its web server listens, or
  // why not (start_report.h). Until it does, the port may be another user's,
  // whose listener would take the secret link: the secret is printed only
  // for a web interface that listens.
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    throw notLaunched({start_report::StartReport::kFailed, 0,
                       "no start pipe: " + system_error_text(errno)});
  }
  const Descriptor reportEnd(ends[0]);
  Descriptor webInterfaceEnd(ends[1]);
  {
    const HandedSecrets secrets(options.proxy.password, words, shown);
    const LauncherReportVariable variable;
    runInBackground(command, nullptr, webInterfaceEnd.get());
  }
  webInterfaceEnd.reset();
  const start_report::StartReport report =
      start_report::readStartReport(reportEnd.get(), kLaunchReportLimit);
  if (report.outcome != start_report::StartReport::kListening) throw notLaunched(report);
  // Held from here on by a pidfd: the web interface listens and waits, so
  // the pid that it has just told is its own.
  const ProcessHandle webInterface(static_cast<pid_t>(report.pid));
  if (printLaunched(get_env("WEB_SECRET"))) return;
  // Nobody has the secret of the web interface that now listens: it is
  // stopped, and the run fails with status 1 in XML mode too (tag 2).
  stopLaunched(webInterface);
  error failure(4, 2, 1, 1);
  failure << Messages::getMessage("err_webui_secret_not_written");
  failure.addTag(2);
  if (!Reporter::xml_output) {
    // Standard error is the one way left to tell why (an XML report's
    // error goes there anyway); logged once (tag 0).
    const SigpipeBlock block;
    LogStream(0) << failure.getText() << std::flush;
    failure.addTag(0);
  }
  throw failure;
}

// The runs that install or upgrade: the console wizard, the web interface
// and its launcher, and the command line's install command. The reports,
// the status query and the other answers only read and run for any user.
bool installs(const Options& options) {
  switch (options.workMode) {
    case Options::WM_TEXT_UI:
    case Options::WM_WEB_UI:
    case Options::WM_LAUNCHER:
      return true;
    case Options::WM_COMMAND_LINE:
      return options.command == Options::CMD_INSTALL;
    default:
      return false;
  }
}

// Installing needs root: run by another user it would fail half-way, with
// packages half-installed. The refusal comes before the self-upgrade cache
// is read, the lock is taken, the log file is opened and the status segment
// is written, so that such a run changes nothing.
void refuseToInstallUnlessRoot(const Options& options) {
  if (::geteuid() == 0 || !installs(options)) return;
  throw error(2, 1, 1, 1) << Messages::getMessage("err_not_root");
}

// Run modes 4 to 10 answer and end the run with success.
void answerInformational(const Options& options) {
  switch (options.workMode) {
    case Options::WM_LAUNCHER:
      launchWebInterface(options);
      break;
    case Options::WM_VERSION:
      printVersion();
      break;
    case Options::WM_USAGE:
      printUsage();
      break;
    case Options::WM_SOURCE_TYPES:
      printReport(AddSourceTypesReporter());
      break;
    case Options::WM_SOURCES:
      printReport(AddSourcesReporter(&options.additionalSources));
      break;
    case Options::WM_QUERY_STATUS:
      if (Lock::test(0) != 0) {
        printReport(StatusReporter(Reporter::STATUS_BUSY,
                                   Messages::getMessage("status_locked_by_another")));
      } else {
        printReport(StatusReporter(Reporter::STATUS_OK, Messages::getMessage("status_not_locked")));
      }
      break;
    default:
      return;
  }
  exitWithSuccess();
}

// Another installer working: the busy answer ends the run.
void checkNotBusy(const Options& options) {
  if (Lock::test(0) == 0) return;
  if (options.command == Options::CMD_SHOW_RELEASES) {
    printReport(Reporter(Reporter::STATUS_ERROR, "Installer is busy."));
  } else {
    const std::string& busy = Messages::getMessage("status_locked_by_another");
    start_report::tellLauncherFailure(busy);
    printReport(Reporter(Reporter::STATUS_BUSY, busy.c_str()));
  }
  exitWithError();
}

// In XML mode an install answers at once and goes on detached; the caller of
// the installer reads the outcome from the status later.
void startDaemonIfAsked(const Options& options) {
  if (options.noDaemon || options.command != Options::CMD_INSTALL || !Reporter::xml_output) {
    return;
  }
  printReport(Reporter(Reporter::STATUS_OK, "Installation started"));
  // Flushed before the fork, so that the answer is written exactly once.
  std::cout.flush();
  std::fflush(nullptr);
  LogStream(2) << "Installer was successfully started. The packages are being installed in the "
                  "background mode."
               << std::endl;
  if (::daemon(0, 0) != 0) {
    LogStream(1) << "Can't detach the installer process, the installation goes on in the "
                    "foreground."
                 << std::endl;
  }
}

// The log file's name within its directory: "ziradizi3.log", or with
// "--separate-logs" one made from the start time.
std::string logFileName(const Options& options) {
  if (!options.separateLogs) return "ziradizi3.log";
  char name[4096] = "";
  struct tm local_time;
  if (::localtime_r(&g_start_time, &local_time) == nullptr ||
      std::strftime(name, sizeof name, "ziradizi3_%F_%H%M.log", &local_time) == 0) {
    return "ziradizi3.log";
  }
  return name;
}

// The line that tells, in the run's language, that the log file stopped
// taking text (a full /tmp): its name and the system's reason.
std::string logFileFailureLine(const std::string& path, const std::string& reason) {
  return (boost::format(message("warn_log_file_write")) % path % reason).str() + "\n";
}

// Opens the run's log file. Root's runs write it in /tmp. The log there is
// root's (ownsSharedState), so a run of another user writes its own in its
// state directory "<home>/.ziradizi" (made when missing); a user whose home
// directory does not exist (a service account such as nobody) keeps none.
void openLogFile(const Options& options) {
  Log::setFileFailureNotice(logFileFailureLine);
  const std::string name = logFileName(options);
  if (ownsSharedState()) {
    Log::open("/tmp/" + name, options.truncateLog);
    return;
  }
  const std::string home = get_home_dir();
  if (!fileops::is_directory(home)) {
    Log::keepNoFile();
    return;
  }
  std::string directory = home + "/.ziradizi";
  try {
    directory = fileops::create_state_directory(home);
  } catch (const error&) {
    // Logged where it failed; the open below names the file it could not
    // make.
  }
  Log::open(directory + "/" + name, options.truncateLog);
}

// In a child forked from the installer: SIGTERM gets its default action
// back. A child that runs code of its own without exec (the librpm
// transaction) must end on the SIGTERM its parent sends it, not take it for
// a cancel request of its own; children that exec lose the handler anyway.
void defaultSigtermInChild() {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

void installTerminationHandler() {
  static const bool childHookRegistered = ::pthread_atfork(nullptr, nullptr, defaultSigtermInChild) == 0;
  (void)childHookRegistered;
  // The pipe exists before the first signal can come.
  Progress::terminationWake().open();
  struct sigaction action = {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

namespace {

// The command-line flow, whose failures are also recorded for the error
// report and in the shared status, so that "--query-status" and the status
// server can tell them.
void runCommandLine(const std::function<void()>& flow) {
  try {
    flow();
  } catch (const error& failure) {
    if (!Progress::isCancelled() && !failure.hasTag(1)) {
      ErrorReportStream(-1) << "ERROR: \n" << failure.getReport() + "\n";
      sendErrorReport(failure.getText());
    }
    Progress::fail(failure.getReport());
    throw;
  } catch (...) {
    Progress::fail("An unknown internal error has occurred.");
    throw;
  }
}

}  // namespace

std::time_t startTime() { return g_start_time; }

void concealSecretArguments(int argc, char** argv) {
  if (argc <= 0 || argv == nullptr) return;
  std::vector<std::string> words;
  for (int i = 0; i < argc && argv[i] != nullptr; ++i) words.emplace_back(argv[i]);
  const std::vector<std::string> masked = maskSecretArguments(words);
  if (masked == words) return;
  const std::size_t count = words.size();
  // The words lie end to end when each begins just after the NUL of the one
  // before: then they share one area, from the first word's start to the
  // last word's NUL.
  bool adjacent = true;
  std::size_t room = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0 && argv[i] != argv[i - 1] + words[i - 1].size() + 1) adjacent = false;
    room += words[i].size() + 1;
  }
  if (adjacent) {
    char* const area = argv[0];
    std::size_t next = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (next >= room) {  // cut off: the word is the area's last NUL
        argv[i] = area + room - 1;
        continue;
      }
      const std::size_t kept = std::min(masked[i].size(), room - 1 - next);
      std::memcpy(area + next, masked[i].data(), kept);
      area[next + kept] = '\0';
      argv[i] = area + next;
      next += kept + 1;
    }
    if (next < room) std::memset(area + next, 0, room - next);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (masked[i] == words[i]) continue;
    const std::size_t length = words[i].size();
    const std::size_t kept = masked[i].size() <= length ? masked[i].size() : 0;
    std::memcpy(argv[i], masked[i].data(), kept);
    std::memset(argv[i] + kept, 0, length - kept);
  }
}

void takeStartupArguments(int argc, char** argv) {
  static bool taken = false;
  if (taken) return;
  taken = true;
  // The process holds secrets from its first moment (the arguments, the
  // environment that a launcher or a restart handed on) to its end: a crash
  // must not write them into a core file. Non-dumpable from here on, the
  // forked web server and status server as well; an exec of the program
  // (a restart, the launcher's web interface) runs this again. With 0 the
  // call cannot fail.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  std::vector<std::string> received;
  for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    received.emplace_back(argv[i]);
  }
  // The saved copies keep the secrets for the options and for the
  // installers this one starts; the process's own argument vector, which
  // every local user can read, keeps them no longer.
  Options::saveArguments(takeHandedArguments(received, maskSecretArguments));
  concealSecretArguments(argc, argv);
}

void runInstaller(int argc, char** argv, const WorkModeEntries& entries) {
  takeStartupArguments(argc, argv);
  // The browser's session id that a self-upgrade restart handed on is for
  // the new web server alone: it leaves the environment before anything is
  // started.
  takeHandedOnSession();
  // A launcher that started this run waits for its report.
  start_report::takeLauncherReport();
  g_start_time = std::time(nullptr);
  installComponentSettingsSource();
  setVersionBanner(build_identity::kVersion, build_identity::kBuildDate,
                   build_identity::kRevision);
  SelfUpgrade::setStartupArguments(Options::savedArguments(), maskSecretArguments);
  // The reports show the arguments with their secrets masked.
  setCommandLine(maskSecretArguments(Options::savedArguments()));
  logBanner(Options::savedArguments());
  ::umask(022);

  Options* options = nullptr;
  try {
    options = &Options::instance();
    if (options->workMode == Options::WM_BARE_VERSION) {
      std::cout << build_identity::kVersion << '\n';
      exitWithSuccess();
    }
    refuseToInstallUnlessRoot(*options);
    if (options->debug) {
      LogStream(2) << "Debug mode is switched on: All output will be written to the log file."
                   << std::endl;
      Log::setFileThreshold(3);
    }
    if (options->selfUpgrade) {
      // The new build gets this run's proxy password as a restart does; it
      // leaves the environment again when no switch happens.
      const HandedSecrets secrets(options->proxy.password, {}, {});
      // The newer build reports to the launcher in this one's place.
      const start_report::LauncherReportHandedOn launcherReport;
      SelfUpgrade::switchToCachedBinary();
    }
    answerInformational(*options);
    // Only the web interface has a web server to report on; no later exec
    // of the program (a self-upgrade restart) takes the launcher's pipe.
    if (options->workMode == Options::WM_WEB_UI) {
      start_report::keepLauncherReportFromExec();
    } else {
      start_report::forgetLauncherReport();
    }
  } catch (...) {
    handleFailure(FailureStage::kOptions);
  }

  try {
    checkNotBusy(*options);
  } catch (...) {
    handleFailure(FailureStage::kBusyCheck);
  }

  startDaemonIfAsked(*options);

  try {
    // Slot 0 is root's: a run of another user installs nothing and holds
    // none, so that it works beside root's runs without touching their lock.
    if (ownsSharedState()) {
      try {
        g_run_lock = new Lock(0, false);
      } catch (const error&) {
        // Another run took the slot between the busy check and here: it
        // gets the same answer as one that held it before.
        checkNotBusy(*options);
        throw;
      }
    }
    openLogFile(*options);
    setProxyEnvironment(options->proxy);
    // Progress keeps its state in the shared status record; the reporter
    // needs no object of its own.
    installTerminationHandler();
    dispatchWorkMode(options->workMode, entries);
    printReport(Reporter(Reporter::STATUS_OK, nullptr));
    exitWithSuccess();
  } catch (...) {
    handleFailure(FailureStage::kWorking);
  }
}

error notLaunched(const start_report::StartReport& report) {
  error failure(4, 2, 1, 2);
  if (report.outcome == start_report::StartReport::kFailed) {
    failure << report.reason;
  } else if (report.outcome == start_report::StartReport::kLate) {
    failure << (boost::format(Messages::getMessage("err_webui_start_late")) %
                std::to_string(kLaunchReportLimit.count()))
                   .str();
  } else {
    failure << Messages::getMessage("err_webui_start_ended");
  }
  failure.pushMessage(4, 2, 1, 2) << Messages::getMessage("err_webui_not_started");
  return failure;
}

FailureOutcome describeFailure(std::exception_ptr failure, FailureStage stage, bool cancelled,
                               bool xmlOutput) {
  FailureOutcome outcome;
  // An XML report is the answer that the caller reads, so a failure there
  // ends with status 0, unless nobody is to read it (tag 2).
  bool unread = false;
  try {
    std::rethrow_exception(failure);
  } catch (const http_error& http) {
    if (stage == FailureStage::kWorking && isDefaultServer404(http)) {
      outcome = describeError(withSupportNeeded(http), stage, cancelled);
    } else {
      outcome = describeError(http, stage, cancelled);
    }
    unread = http.hasTag(2);
  } catch (const error& plain) {
    outcome = describeError(plain, stage, cancelled);
    unread = plain.hasTag(2);
  } catch (const tinybind::err& xml) {
    outcome = unexpected("An error occurred while parsing XML data: " + xml.text, true, false);
  } catch (const PkgManager::unhappy&) {
    outcome = unexpected("Unexpected 'unhappy' exception caught", false, false);
  } catch (const WebUiTransport::timeout&) {
    outcome.timeout = true;
    outcome.log = true;
    outcome.logText = Messages::getMessage("webinterface_exit_by_timeout");
    outcome.exitStatus = 0;
    return outcome;
  } catch (const SelfUpgrade::NeedSelfUpgrade&) {
    outcome = unexpected("Unexpected 'NeedSelfUpgrade' exception caught", false, false);
  } catch (const std::exception& other) {
    std::string type = typeid(other).name();
    if (!type.empty() && type[0] == '*') type.erase(0, 1);
    outcome = unexpected("Unexpected '" + type + "' caught: " + other.what(), true, true);
  } catch (...) {
    outcome = unexpected("Unexpected exception caught", true, true);
  }
  outcome.exitStatus = xmlOutput && !unread ? 0 : 1;
  return outcome;
}

void dispatchWorkMode(int mode, const WorkModeEntries& entries) {
  switch (mode) {
    case Options::WM_TEXT_UI:
      entries.wizard();
      Progress::finish();
      break;
    case Options::WM_COMMAND_LINE:
      runCommandLine(entries.commandLine);
      Progress::finish();
      break;
    case Options::WM_WEB_UI:
      entries.webInterface();
      break;
    case Options::WM_MIRROR:
      LogStream(0) << Messages::getMessage("mirroring_mode_is_deprecated") << std::endl;
      entries.mirroring();
      break;
    default:
      throw error(3, 1, 1, 3) << Messages::getMessage("err_undef_wmode");
  }
}

void printUsage() {
  std::cout << Messages::getMessage("usage10") << Messages::getMessage("usage20")
            << Messages::getMessage("usage30");
}

void onTerminationSignal(int signal) { Progress::noteTerminationSignal(signal); }
