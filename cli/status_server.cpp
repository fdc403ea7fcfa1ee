#include "cli/status_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <tinyxml.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/error.h"
#include "core/lock.h"
#include "core/progress.h"
#include "core/xml_guard.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "log/url_mask.h"
#include "messages/messages.h"
#include "webserver/httpd/admission.h"

namespace {

// Written by the signal handlers of the server process, read by its loop.
volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_alarms = 0;
// Set by the last alarm of the schedule; the loop then decides whether the
// server ends or keeps serving a run that is still going on.
volatile sig_atomic_t g_expired = 0;

const char kParseError[] = "<error text=\"error parse request\" />";
const char kNoCookie[] = "<error text=\"not specified secure cookie in request\" />";
const char kWrongCookie[] = "<error text=\"secure cookie don't match\" />";

std::string field_text(const char* field, std::size_t size) {
  return std::string(field, ::strnlen(field, size));
}

// The element "progress" of the record, its error child (for a failed run)
// holding `error_text`.
void fill_progress(TiXmlElement& progress, const StatusRecord& record,
                   const std::string& error_text) {
  if (record.finished != 0) progress.SetAttribute("finished", "true");
  if (record.failed != 0) {
    progress.SetAttribute("failed", "true");
    TiXmlElement error_element("error");
    TiXmlText text(error_text);
    error_element.InsertEndChild(text);
    progress.InsertEndChild(error_element);
  }
  TiXmlElement stage("stage");
  stage.SetAttribute("stage", std::to_string(record.stage));
  stage.SetAttribute("stage_n", std::to_string(record.last_stage));
  stage.SetAttribute("id", field_text(record.stage_id, sizeof record.stage_id));
  stage.SetAttribute("title", field_text(record.stage_title, sizeof record.stage_title));
  progress.InsertEndChild(stage);

  TiXmlElement step("step");
  step.SetAttribute("step", std::to_string(record.step));
  step.SetAttribute("step_n", std::to_string(record.step_count));
  step.SetAttribute("id", field_text(record.step_id, sizeof record.step_id));
  step.SetAttribute("title", field_text(record.step_title, sizeof record.step_title));
  progress.InsertEndChild(step);
}

error socket_error(const char* what, int code) {
  error e;
  e << what << system_error_text(code);
  return e;
}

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

void on_terminate(int) { g_stop = 1; }

// The answer to one request against the shared record, or against `fixed`
// when it names another.
std::string answer_request(const std::string& request, const StatusRecord* fixed = nullptr) {
  TiXmlDocument document;
  if (!tinybind::guardedParse(document, request).ok()) return kParseError;

  TiXmlElement progress("progress");
  {
    // Slot 2 is held only while the record is read.
    std::optional<StatusShm> shm;
    if (fixed == nullptr) shm.emplace();
    const StatusRecord& record = fixed != nullptr ? *fixed : shm->record();
    const std::string cookie = field_text(record.cookie, sizeof record.cookie);
    if (!cookie.empty()) {
      const TiXmlElement* first = document.FirstChildElement();
      const char* given = first != nullptr ? first->Attribute("cookie") : nullptr;
      if (given == nullptr) return kNoCookie;
      if (!status_server::constantTimeEquals(given, cookie)) return kWrongCookie;
    }
    // The answer crosses the network: the error text has its URL passwords
    // masked, as the error reports have them.
    fill_progress(progress, record,
                  maskUrlPasswords(field_text(record.error_text, sizeof record.error_text)));
    if (record.finished != 0) g_stop = 1;
  }

  std::ostringstream out;
  out << progress;
  return out.str();
}

// ---- The server process.

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

// One client of the server, from its accept to its close. The request is
// read until the client ends its side, the size limit or the connection's
// time limit, whichever comes first; then the answer is written, and what
// the client still sends is read and dropped until it closes or the time
// is up, so that the close does not reset the connection and destroy the
// answer in flight. A client that never reads gets as long again to take
// in the answer. Every socket is non-blocking: a slow client holds its own
// slot, never the loop.
struct Connection {
  enum Phase { kReading, kWriting, kDraining };

  int fd;
  Phase phase;
  Clock::time_point deadline;  // of the current phase
  Clock::time_point drainDeadline;
  // The key of the peer's address (shttpd::peer_key).
  std::string client;
  // Reading: the accept; answering: the last move of bytes (see
  // status_server::TableEntry).
  Clock::time_point since;
  std::string request;
  std::string answer;
  std::size_t sent;
};

// Closes a connection that the server gives up before it has answered (a
// newcomer refused, a place given up for a newcomer) with a reset: nothing
// is owed to its client, and neither end keeps its remains (TIME-WAIT) for
// the minutes that a flood of them would fill.
void close_given_up(int fd) {
  const struct linger reset = {1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(fd);
}

long long steady_ms(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// The connections as the admission sees them.
void fill_table(const std::vector<Connection>& connections,
                std::vector<status_server::TableEntry>& table) {
  table.clear();
  for (const Connection& c : connections) {
    table.push_back({c.client, c.phase == Connection::kReading, steady_ms(c.since)});
  }
}

Clock::time_point connection_deadline() {
  return Clock::now() + std::chrono::milliseconds(status_server::kConnectionTimeoutMs);
}

// Reads what the socket holds into the request. True while the request is
// still coming: the client has not ended its side, the size limit is not
// reached and the connection's time is not up.
bool read_more(Connection& c) {
  char buffer[status_server::kReadChunk];
  for (;;) {
    const std::size_t room = status_server::kMaxRequestBytes - c.request.size();
    if (room == 0) return false;
    const ssize_t got = ::recv(c.fd, buffer, room < sizeof buffer ? room : sizeof buffer, 0);
    if (got > 0) {
      c.request.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0) return false;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Clock::now() < c.deadline;
    std::cerr << "ERROR reading from socket: " << system_error_text(errno) << std::endl;
    return false;
  }
}

// Moves one connection on as far as its socket allows without waiting.
// Returns false when it is done (the caller closes it).
bool advance(Connection& c) {
  if (c.phase == Connection::kReading) {
    if (read_more(c)) return true;
    c.answer = answer_request(c.request);
    std::string().swap(c.request);
    c.phase = Connection::kWriting;
    c.deadline = connection_deadline();
    c.since = Clock::now();
  }
  if (c.phase == Connection::kWriting) {
    while (c.sent < c.answer.size()) {
      const ssize_t n = ::send(c.fd, c.answer.data() + c.sent, c.answer.size() - c.sent,
                               MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        c.sent += static_cast<std::size_t>(n);
        c.since = Clock::now();
        continue;
      }
      if (n == 0) return Clock::now() < c.deadline;
      if (errno == EINTR) continue;
      // The client went away, or took in nothing for the time limit: only
      // this connection is affected.
      if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
      return Clock::now() < c.deadline;
    }
    std::string().swap(c.answer);
    ::shutdown(c.fd, SHUT_WR);
    c.phase = Connection::kDraining;
    c.deadline = c.drainDeadline;
  }
  char buffer[status_server::kReadChunk];
  for (;;) {
    const ssize_t got = ::recv(c.fd, buffer, sizeof buffer, 0);
    if (got > 0) {
      c.since = Clock::now();
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Clock::now() < c.deadline;
    return false;
  }
}

// Takes the clients waiting on the listener, kAcceptBatch at most in one
// turn, so that the table's connections move on between batches. No client
// is left in the listen backlog because the table is full: each is taken
// at once and moved on as far as its socket allows. One whose request came
// whole with its connection is answered and closed there without needing a
// place; one that still needs time (its request not ended, its answer not
// taken in) gets a place as the admission decides
// (status_server::admitNewcomer): a free one, the place of a connection
// that is closed for it, or none, and it is closed.
void accept_clients(int listener, std::vector<Connection>& connections) {
  std::vector<status_server::TableEntry> table;
  for (std::size_t taken = 0; taken < status_server::kAcceptBatch; ++taken) {
    struct sockaddr_storage peer;
    socklen_t peer_size = sizeof peer;
    const int fd = ::accept4(listener, reinterpret_cast<struct sockaddr*>(&peer), &peer_size,
                             SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      throw socket_error("ERROR on accept: ", errno);
    }
    Connection c{};
    c.fd = fd;
    c.client = shttpd::peer_key(peer);
    c.phase = Connection::kReading;
    c.deadline = connection_deadline();
    c.drainDeadline = c.deadline;
    c.since = Clock::now();
    c.sent = 0;
    if (!advance(c)) {
      ::close(c.fd);
      continue;
    }
    fill_table(connections, table);
    const status_server::Admission admission = status_server::admitNewcomer(table, c.client);
    if (admission.outcome == status_server::Admission::kRefuse) {
      close_given_up(c.fd);
      continue;
    }
    if (admission.outcome == status_server::Admission::kReplace) {
      close_given_up(connections[admission.replaced].fd);
      connections[admission.replaced] = std::move(connections.back());
      connections.pop_back();
    }
    connections.push_back(std::move(c));
  }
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

// Tells the installer that the server listens (its pid) on the start pipe,
// which is then closed.
void report_listening(int& ready_fd) {
  if (ready_fd < 0) return;
  status_server::reportListening(ready_fd, static_cast<long>(::getpid()));
  ::close(ready_fd);
  ready_fd = -1;
}

// `ready_fd` is the start pipe until the server has reported on it, then
// -1.
[[noreturn]] void run_server(int& ready_fd) {
  if (::daemon(0, 0) != 0) throw socket_error("ERROR detaching: ", errno);

  // The installer's lock slots and status accesses stay with the installer:
  // this process takes its own.
  Lock server_slot(1, false);
  close_inherited_descriptors(ready_fd);

  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener < 0) throw socket_error("ERROR opening socket: ", errno);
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
    throw socket_error("ERROR on binding: ", errno);
  }
  if (::listen(listener, status_server::kBacklog) != 0) {
    throw socket_error("ERROR listen on socket: ", errno);
  }
  report_listening(ready_fd);

  // SIGALRM and SIGTERM are delivered only while the loop waits for a
  // client (ppoll unblocks them atomically), so a stop request is never
  // lost between the flag test and the wait.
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

  g_stop = 0;
  g_alarms = 0;
  g_expired = 0;
  ::alarm(status_server::kFirstAlarmSeconds);

  std::vector<Connection> connections;
  std::vector<struct pollfd> items;
  for (;;) {
    // The schedule's end stops the server only after the run: a client
    // that watches a long installation keeps its status. Until then the
    // question comes back every interval.
    if (g_expired) {
      g_expired = 0;
      if (run_has_ended()) {
        g_stop = 1;
      } else {
        ::alarm(status_server::kAlarmIntervalSeconds);
      }
    }
    // A stop ends the server once the answers already built are written:
    // the one that reported a finished run above all.
    if (g_stop) {
      bool answering = false;
      for (const Connection& c : connections) answering |= c.phase != Connection::kReading;
      if (!answering) {
        {
          StatusShm shm;
          shm.markForRemoval();
        }
        std::cerr.flush();
        ::_exit(0);
      }
    }

    // Waits for the listener (while no stop is asked), for every
    // connection's socket, and for the nearest time limit.
    items.clear();
    Clock::time_point nearest = Clock::time_point::max();
    const bool accepting = !g_stop;
    if (accepting) items.push_back({listener, POLLIN, 0});
    for (const Connection& c : connections) {
      items.push_back({c.fd, static_cast<short>(c.phase == Connection::kWriting ? POLLOUT : POLLIN), 0});
      if (c.deadline < nearest) nearest = c.deadline;
    }
    struct timespec wait_time;
    struct timespec* timeout = nullptr;
    if (!connections.empty()) {
      const long long left = std::max<long long>(
          0, std::chrono::duration_cast<std::chrono::nanoseconds>(nearest - Clock::now()).count());
      wait_time.tv_sec = static_cast<time_t>(left / 1000000000LL);
      wait_time.tv_nsec = static_cast<long>(left % 1000000000LL);
      timeout = &wait_time;
    }
    if (::ppoll(items.data(), items.size(), timeout, &waiting_mask) < 0) {
      if (errno == EINTR) continue;
      throw socket_error("ERROR on accept: ", errno);
    }

    // Every connection moves on (those whose time is up end their phase),
    // then the new clients come in.
    const Clock::time_point now = Clock::now();
    const std::size_t first = accepting ? 1 : 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < connections.size(); ++i) {
      Connection& c = connections[i];
      const bool ready = items[first + i].revents != 0 || now >= c.deadline;
      if (ready && !advance(c)) {
        ::close(c.fd);
        continue;
      }
      if (kept != i) connections[kept] = std::move(c);
      ++kept;
    }
    connections.resize(kept);
    if (accepting && (items[0].revents & POLLIN) != 0) {
      accept_clients(listener, connections);
    }
  }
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
    status_server::reportStartFailure(ready_fd, failure);
    ::close(ready_fd);
  } else {
    std::cerr << "Error in Status reporting server: " << failure << std::endl;
    std::cerr.flush();
  }
  ::_exit(1);
}

// The start report's line is at most this long; a longer reason is cut.
constexpr std::size_t kMaxStartReport = 1024;
const char kListeningWord[] = "listening ";
const char kFailedWord[] = "failed ";

// Writes one line, as much of it as the pipe takes.
void write_start_line(int fd, const std::string& line) {
  std::string text = line.substr(0, kMaxStartReport - 1);
  text += '\n';
  write_all(fd, text);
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

// The share is the web server's part of its table.
static_assert(kClientShare == kMaxConnections / shttpd::CLIENT_SHARE_DIVISOR);

unsigned nextAlarmDelay(int count) { return count <= kLastRearm ? kAlarmIntervalSeconds : 0; }

Admission admitNewcomer(const std::vector<TableEntry>& table, const std::string& client) {
  std::unordered_map<std::string, int> held;
  for (const TableEntry& entry : table) ++held[entry.client];
  const auto held_by = [&held](const std::string& key) {
    const auto at = held.find(key);
    return at != held.end() ? at->second : 0;
  };
  const int newcomer_held = held_by(client);
  if (newcomer_held >= static_cast<int>(kClientShare)) {
    return {Admission::kRefuse, 0};
  }
  if (table.size() < kMaxConnections) return {Admission::kAdmit, 0};

  // The web server's choice at its cap: a reading connection's request has
  // not come whole, an answering one's is answered.
  std::vector<shttpd::cap_candidate> candidates;
  candidates.reserve(table.size());
  for (const TableEntry& entry : table) {
    candidates.push_back({&entry.client,
                          entry.reading ? shttpd::request_state::unfinished
                                        : shttpd::request_state::answered,
                          static_cast<int64_t>(entry.sinceMs)});
  }
  const int chosen = shttpd::choose_at_cap(candidates, newcomer_held, held_by);
  if (chosen == shttpd::REFUSE_NEWCOMER) return {Admission::kRefuse, 0};
  return {Admission::kReplace, static_cast<std::size_t>(chosen)};
}

void reportListening(int fd, long pid) {
  write_start_line(fd, kListeningWord + std::to_string(pid));
}

void reportStartFailure(int fd, const std::string& reason) {
  // One line: the line ends inside a longer error text become spaces, and
  // those at its end go.
  std::string line = reason;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::replace(line.begin(), line.end(), '\r', ' ');
  write_start_line(fd, kFailedWord + line);
}

StartReport readStartReport(int fd, int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string line;
  bool whole = false;
  while (!whole && line.size() < kMaxStartReport) {
    struct pollfd item = {fd, POLLIN, 0};
    const int ready = ::poll(&item, 1, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    // The wait is whole milliseconds, rounded down: the limit is kept to
    // its end.
    if (ready == 0 && Clock::now() < deadline) continue;
    if (ready <= 0) return {StartReport::kLate, 0, ""};
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, kMaxStartReport - line.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
    const std::size_t end = line.find('\n');
    if (end != std::string::npos) {
      line.erase(end);
      whole = true;
    }
  }
  if (!whole) return {StartReport::kEnded, 0, ""};
  const std::size_t listening = sizeof kListeningWord - 1;
  if (line.compare(0, listening, kListeningWord) == 0) {
    char* end = nullptr;
    const long pid = std::strtol(line.c_str() + listening, &end, 10);
    if (pid > 0 && end != line.c_str() + listening && *end == '\0') {
      return {StartReport::kListening, pid, ""};
    }
  }
  const std::size_t failed = sizeof kFailedWord - 1;
  if (line.compare(0, failed, kFailedWord) == 0) {
    return {StartReport::kFailed, 0, line.substr(failed)};
  }
  return {StartReport::kFailed, 0, "unreadable start report"};
}

std::string startLogLine(const StartReport& report, int timeoutMs) {
  if (report.outcome == StartReport::kListening) {
    return "Server for reporting status run OK: pid=" + std::to_string(report.pid);
  }
  std::string line =
      "Server for reporting status did not start: port " + std::to_string(kPort) + ": ";
  switch (report.outcome) {
    case StartReport::kFailed:
      return line + report.reason;
    case StartReport::kLate:
      return line + "no report that it listens within " + std::to_string(timeoutMs) + " ms";
    default:
      return line + "it ended without reporting that it listens";
  }
}

bool stopRequested() { return g_stop != 0; }

void clearStopRequest() { g_stop = 0; }

bool constantTimeEquals(const std::string& a, const std::string& b) {
  // Every byte of the longer text is looked at, whatever the contents.
  const std::size_t length = a.size() > b.size() ? a.size() : b.size();
  unsigned char difference = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    difference |= static_cast<unsigned char>(x ^ y);
  }
  return difference == 0;
}

}  // namespace status_server

void fillProgressElement(TiXmlElement& progress, const StatusRecord& record) {
  fill_progress(progress, record, field_text(record.error_text, sizeof record.error_text));
}

std::string answerStatusRequest(const std::string& request) {
  return answer_request(request);
}

std::string answerStatusRequest(const std::string& request, const StatusRecord& record) {
  return answer_request(request, &record);
}

void startStatusServer(const std::string& cookie) {
  if (!ownsSharedState()) return;
  Progress::setCookie(cookie);
  // A new run starts from stage 0: the previous run's finished state must
  // neither be reported as this run's nor end this run's server.
  Progress::stage(Progress::kInit, 0);

  pid_t running = Lock::test(1);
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
    const status_server::StartReport report{status_server::StartReport::kFailed, 0,
                                            "no start pipe: " + system_error_text(errno)};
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
  const status_server::StartReport report =
      status_server::readStartReport(ready[0], status_server::kConnectionTimeoutMs);
  ::close(ready[0]);
  LogStream(2) << status_server::startLogLine(report, status_server::kConnectionTimeoutMs)
               << std::endl;
  if (report.outcome == status_server::StartReport::kListening) log_unchecked_answers(cookie);
}

void stopStatusServer() {
  pid_t running = Lock::test(1);
  // Only a process id names the server: the kernel reports -1 for a holder
  // that is an open file description, and kill(-1) or kill(-group) would
  // signal every process or a whole group.
  if (running > 0) ::kill(running, SIGTERM);
}
