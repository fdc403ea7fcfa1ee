#include "cli/status_server/server_process.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/status_server/event_loop.h"
#include "cli/status_server/limits.h"
#include "cli/status_server/request_answer.h"
#include "core/error.h"
#include "core/lock.h"
#include "core/progress.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "messages/messages.h"

namespace {

// Written by the signal handlers of the server process, read by its loop.
volatile sig_atomic_t g_alarms = 0;
// Set by the last alarm of the schedule; the loop then decides whether the
// server ends or keeps serving a run that is still going on.
volatile sig_atomic_t g_expired = 0;

void on_alarm(int) {
  int count = g_alarms;
  g_alarms = count + 1;
  unsigned delay = status_server::nextAlarmDelay(count);
  if (delay != 0) {
    ::alarm(delay);
  } else {
    g_expired = 1;
  }
}

// Whether the run the server reports on has ended: its record says so, or
// no installer holds lock slot 0 any more.
bool run_has_ended() {
  if (Lock::test(0) == 0) return true;
  StatusShm shm;
  return shm.record().finished != 0;
}

void on_terminate(int) { status_server::requestStop(); }

// Whether this process's status accesses use the shared segment.
bool status_is_shared() {
  StatusShm shm;
  return shm.shared();
}

using Clock = std::chrono::steady_clock;
using start_report::StartReport;

// Raises the soft limit of open descriptors towards what the table needs,
// as far as the hard limit allows; returns the soft limit then in force.
unsigned long long raise_descriptor_limit() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  const rlim_t wanted = status_server::kMaxConnections + status_server::kReservedDescriptors;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    const rlim_t previous = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) limit.rlim_cur = previous;
  }
  return limit.rlim_cur == RLIM_INFINITY ? ULLONG_MAX : limit.rlim_cur;
}

// Asked before each turn of the loop: whether the server is to stop.
bool should_stop() {
  // The schedule's end stops the server only after the run: a client
  // that watches a long installation keeps its status. Until then the
  // question comes back every interval.
  if (g_expired) {
    g_expired = 0;
    if (run_has_ended()) {
      status_server::requestStop();
    } else {
      ::alarm(status_server::kAlarmIntervalSeconds);
    }
  }
  return status_server::stopRequested();
}

// Closes the descriptors inherited from the installer (pipes of its
// commands, its caller's descriptors), keeping the lock file, whose record
// locks this process holds, the log file and `keep`.
void close_inherited_descriptors(int keep) {
  const int log_fd = Log::fileDescriptor();
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return;
  const int dir_fd = ::dirfd(dir);
  std::string lock_path = Lock::kPath;
  std::vector<int> to_close;
  while (struct dirent* entry = ::readdir(dir)) {
    char* end = nullptr;
    long number = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0') continue;
    int fd = static_cast<int>(number);
    if (fd <= 2 || fd == dir_fd || fd == log_fd || fd == keep) continue;
    char target[PATH_MAX];
    std::string link = std::string("/proc/self/fd/") + entry->d_name;
    ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length > 0 && std::string(target, static_cast<std::size_t>(length)) == lock_path) continue;
    to_close.push_back(fd);
  }
  ::closedir(dir);
  for (int fd : to_close) ::close(fd);
}

void install_handler(int signal, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ::sigaction(signal, &action, nullptr);
}

// `ready_fd` is the start pipe until the server has reported on it, then
// -1.
[[noreturn]] void run_server(int& ready_fd) {
  if (::daemon(0, 0) != 0) throw status_server::socketError("ERROR detaching: ", errno);

  // The installer's lock slots and status accesses stay with the installer:
  // this process takes its own.
  Lock server_slot(1, false);
  close_inherited_descriptors(ready_fd);
  // The table holds what the process may open, less a reserve.
  const std::size_t capacity = status_server::tableCapacity(raise_descriptor_limit());

  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener < 0) throw status_server::socketError("ERROR opening socket: ", errno);
  // A restarted server must not wait for the connections of its predecessor
  // to leave TIME-WAIT; a second live listener is still refused.
  int reuse = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  struct sockaddr_in address;
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons(status_server::kPort);
  // Every address: monitors on other hosts are what the server is for; the
  // cookie, when one is set, decides who is answered.
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(listener, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0) {
    throw status_server::socketError("ERROR on binding: ", errno);
  }
  if (::listen(listener, status_server::kBacklog) != 0) {
    throw status_server::socketError("ERROR listen on socket: ", errno);
  }
  status_server::ServerLoop loop(listener, capacity);
  start_report::reportListeningAndClose(ready_fd, static_cast<long>(::getpid()));

  // SIGALRM and SIGTERM are delivered only while the loop waits for a
  // client (epoll_pwait unblocks them atomically), so a stop request is
  // never lost between the flag test and the wait.
  sigset_t handled, waiting_mask;
  sigemptyset(&handled);
  sigaddset(&handled, SIGALRM);
  sigaddset(&handled, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &handled, &waiting_mask);
  sigdelset(&waiting_mask, SIGALRM);
  sigdelset(&waiting_mask, SIGTERM);
  install_handler(SIGALRM, on_alarm);
  install_handler(SIGTERM, on_terminate);
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGHUP, SIG_DFL);

  status_server::clearStopRequest();
  g_alarms = 0;
  g_expired = 0;
  ::alarm(status_server::kFirstAlarmSeconds);

  loop.run(waiting_mask, should_stop);
  {
    StatusShm shm;
    shm.markForRemoval();
  }
  std::cerr.flush();
  ::_exit(0);
}

// The forked child: the server inside a handler that catches everything.
// A failure before the server listens goes to the installer on the start
// pipe; later ones have nobody to tell (standard error is /dev/null once the
// server has detached). Nothing returns into the installer's code.
[[noreturn]] void server_child(int ready_fd) {
  std::string failure;
  try {
    run_server(ready_fd);
  } catch (const error& e) {
    failure = e.getText();
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unknown error";
  }
  if (ready_fd >= 0) {
    start_report::reportFailureAndClose(ready_fd, failure);
  } else {
    std::cerr << "Error in Status reporting server: " << failure << std::endl;
    std::cerr.flush();
  }
  ::_exit(1);
}

// Says in the log that the server answers every request of this run,
// from any host, when the run has no cookie.
void log_unchecked_answers(const std::string& cookie) {
  if (!cookie.empty()) return;
  LogStream(2) << "Server for reporting status answers requests without a cookie on port "
               << status_server::kPort
               << " of every IPv4 address (ZIRADIZI_STATUS_COOKIE is not set)" << std::endl;
}

}  // namespace

namespace status_server {

unsigned nextAlarmDelay(int count) { return count <= kLastRearm ? kAlarmIntervalSeconds : 0; }

std::string startLogLine(const StartReport& report, int timeoutMs) {
  if (report.outcome == StartReport::kListening) {
    return "Server for reporting status run OK: pid=" + std::to_string(report.pid);
  }
  std::string line =
      "Server for reporting status did not start: port " + std::to_string(kPort) + ": ";
  switch (report.outcome) {
    case StartReport::kFailed: {
      // One log line: the reason's line ends become spaces.
      std::string reason = report.reason;
      std::replace(reason.begin(), reason.end(), '\n', ' ');
      std::replace(reason.begin(), reason.end(), '\r', ' ');
      return line + reason;
    }
    case StartReport::kLate:
      return line + "no report that it listens within " + std::to_string(timeoutMs) + " ms";
    default:
      return line + "it ended without reporting that it listens";
  }
}

}  // namespace status_server

void startStatusServer(const std::string& cookie) {
  if (!ownsSharedState()) return;
  Progress::setCookie(cookie);
  // A new run starts from stage 0: the previous run's finished state must
  // neither be reported as this run's nor end this run's server.
  Progress::stage(Progress::kInit, 0);

  pid_t running = Lock::test(1);
  if (running != 0 && !status_is_shared()) {
    // No segment: this run's record is shared only with a server that it
    // forks, so the running one (forked by another run) cannot tell its
    // progress. A server of this run takes its place.
    LogStream(2) << "Server for reporting status is replaced: pid=" << static_cast<long>(running)
                 << " cannot read the status of this run" << std::endl;
    stopStatusServer();
    const auto give_up =
        Clock::now() + std::chrono::milliseconds(status_server::kConnectionTimeoutMs);
    while ((running = Lock::test(1)) != 0 && Clock::now() < give_up) ::usleep(10000);
  }
  if (running != 0) {
    LogStream(2) << "Server for reporting status is already running: pid="
                 << static_cast<long>(running) << std::endl;
    log_unchecked_answers(cookie);
    return;
  }

  // The server reports on this pipe whether it listens, so that this run
  // returns with the port open and slot 1 taken, or knows why not. Without
  // the pipe nobody would learn that, so no server is started.
  int ready[2] = {-1, -1};
  if (::pipe2(ready, O_CLOEXEC) != 0) {
    const StartReport report{StartReport::kFailed, 0, "no start pipe: " + system_error_text(errno)};
    LogStream(2) << status_server::startLogLine(report, status_server::kConnectionTimeoutMs)
                 << std::endl;
    return;
  }
  std::cout.flush();
  std::cerr.flush();
  pid_t child = ::fork();
  if (child < 0) {
    int code = errno;
    ::close(ready[0]);
    ::close(ready[1]);
    LogStream(2) << "Can't run server for reporting status: fork fails: " << system_error_text(code)
                 << std::endl;
    error e(4, 1, 1, 2);
    e << Messages::getMessage("err_start_remote_monitor_server");
    throw e;
  }
  if (child == 0) {
    ::close(ready[0]);
    server_child(ready[1]);
  }

  // Only the server holds the pipe's writing end now: its end (or its
  // exit) ends the report.
  ::close(ready[1]);
  // The child detaches at once (its own child is the server); collect it so
  // that it does not stay behind as a zombie.
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const StartReport report = start_report::readStartReport(
      ready[0], std::chrono::milliseconds(status_server::kConnectionTimeoutMs));
  ::close(ready[0]);
  LogStream(2) << status_server::startLogLine(report, status_server::kConnectionTimeoutMs)
               << std::endl;
  if (report.outcome == StartReport::kListening) log_unchecked_answers(cookie);
}

void stopStatusServer() {
  pid_t running = Lock::test(1);
  // Only a process id names the server: the kernel reports -1 for a holder
  // that is an open file description, and kill(-1) or kill(-group) would
  // signal every process or a whole group.
  if (running > 0) ::kill(running, SIGTERM);
}
