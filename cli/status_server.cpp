#include "cli/status_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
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
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <iostream>
#include <optional>
#include <queue>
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

// Whether this process's status accesses use the shared segment.
bool status_is_shared() {
  StatusShm shm;
  return shm.shared();
}

// Whether a request of that many bytes and '<' characters lies beyond what
// a request may hold.
bool over_bounds(std::size_t bytes, std::size_t tags) {
  return bytes > status_server::kMaxRequestBytes || tags > status_server::kMaxRequestTags;
}

std::size_t tags_in(const char* text, std::size_t size) {
  return static_cast<std::size_t>(std::count(text, text + size, '<'));
}

// The answer to one request against the shared record, or against `fixed`
// when it names another.
std::string answer_request(const std::string& request, const StatusRecord* fixed = nullptr) {
  // A monitor's request is one small element: a larger one is refused
  // before the parse, whose cost it would set; nothing (a client that ended
  // its side at once, or a connection cut idle) needs no parse to be
  // refused.
  if (request.empty() || over_bounds(request.size(), tags_in(request.data(), request.size()))) {
    return kParseError;
  }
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
    // A record that holds no progress of the running installer is not
    // told as if it did.
    if (fixed == nullptr) {
      const std::string unknown = unknownStatusReason(*shm);
      if (!unknown.empty()) {
        TiXmlElement error("error");
        fillUnavailableElement(error, unknown);
        std::ostringstream out;
        out << error;
        return out.str();
      }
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

long long steady_ms(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// One client of the server, from its accept to its close. The request is
// read until the client ends its side, it crosses a bound or the
// connection's time is up, whichever comes first; then it is due for its
// answer, which is built in its turn (AnswerQueue), and written;
// unless the client had ended its side, what it still sends is then read
// and dropped until it closes or the time is up, so that the close does not
// reset the connection and destroy the answer in flight. A client that
// never reads gets as long again to take in the answer. Every socket is
// non-blocking: a slow client holds its own place, never the loop.
struct Connection {
  enum Phase { kReading, kDue, kWriting, kDraining };

  int fd;
  // Tells this connection from a later one that gets the same descriptor.
  std::uint64_t serial;
  Phase phase;
  Clock::time_point deadline;  // of the current phase
  Clock::time_point drainDeadline;
  // The key of the peer's address (shttpd::peer_key).
  std::string client;
  std::string request;
  std::size_t tags;
  // The client ended its side: its request came whole.
  bool ended;
  // It holds a place of the table, and the events it waits for (0: none
  // asked yet).
  bool placed;
  std::uint32_t watched;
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

enum class ReadOutcome {
  kMore,    // the request is still coming
  kEnded,   // the client ended its side
  kOver,    // the request crossed a bound
  kTimeUp,  // the connection's time is up
  kFailed,  // the read failed
};

// Reads what the socket holds into the request.
ReadOutcome read_more(Connection& c) {
  char buffer[status_server::kReadChunk];
  for (;;) {
    const ssize_t got = ::recv(c.fd, buffer, sizeof buffer, 0);
    if (got > 0) {
      const std::size_t size = static_cast<std::size_t>(got);
      c.tags += tags_in(buffer, size);
      if (over_bounds(c.request.size() + size, c.tags)) return ReadOutcome::kOver;
      c.request.append(buffer, size);
      continue;
    }
    if (got == 0) return ReadOutcome::kEnded;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return Clock::now() < c.deadline ? ReadOutcome::kMore : ReadOutcome::kTimeUp;
    }
    std::cerr << "ERROR reading from socket: " << system_error_text(errno) << std::endl;
    return ReadOutcome::kFailed;
  }
}

// Moves an answering connection on as far as its socket allows without
// waiting; false when it is done (the caller closes it). `moved` tells
// whether bytes moved.
bool answer_more(Connection& c, bool& moved) {
  moved = false;
  if (c.phase == Connection::kWriting) {
    while (c.sent < c.answer.size()) {
      const ssize_t n = ::send(c.fd, c.answer.data() + c.sent, c.answer.size() - c.sent,
                               MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        c.sent += static_cast<std::size_t>(n);
        moved = true;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // The client went away, or took in nothing for the time limit: only
      // this connection is affected.
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Clock::now() < c.deadline;
      return false;
    }
    std::string().swap(c.answer);
    // A client that ended its side sends nothing more.
    if (c.ended) return false;
    ::shutdown(c.fd, SHUT_WR);
    c.phase = Connection::kDraining;
    c.deadline = c.drainDeadline;
  }
  char buffer[status_server::kReadChunk];
  for (;;) {
    const ssize_t got = ::recv(c.fd, buffer, sizeof buffer, 0);
    if (got > 0) {
      moved = true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Clock::now() < c.deadline;
    return false;
  }
}

// Whether an accept failure concerns only the connection it would have
// given (it is gone: the next one may come at once), not the server.
bool connection_failure(int code) {
  switch (code) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case EPERM:
    case ENETDOWN:
    case ENETUNREACH:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENONET:
    case EOPNOTSUPP:
      return true;
    default:
      return false;
  }
}

// The server's loop over its listener and its connections: epoll, with the
// time limits in a heap; the rules of the table in ConnectionTable and
// AnswerQueue (status_server.h).
class ServerLoop {
 public:
  ServerLoop(int listener, std::size_t capacity) : listener_(listener), table_(capacity) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0) throw socket_error("ERROR opening socket: ", errno);
    watchListener(EPOLLIN);
  }

  // Serves until a stop is asked and every answer already built is
  // written; `waiting_mask` is the signal mask while it waits.
  void run(const sigset_t& waiting_mask) {
    std::vector<struct epoll_event> events(kEvents);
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
        if (accepting_) {
          accepting_ = false;
          watchListener(0);
        }
        if (!answering()) return;
      }

      const int ready = ::epoll_pwait(epoll_, events.data(), static_cast<int>(events.size()),
                                      waitMs(), &waiting_mask);
      if (ready < 0) {
        if (errno == EINTR) continue;
        throw socket_error("ERROR waiting for clients: ", errno);
      }
      now_ = Clock::now();
      bool listener_ready = false;
      for (int i = 0; i < ready; ++i) {
        const int fd = events[static_cast<std::size_t>(i)].data.fd;
        if (fd == listener_) {
          listener_ready = true;
        } else {
          moveOn(fd);
        }
      }
      expireDeadlines();
      // The listener's rest ends at its time, or as soon as a place is
      // free when it waited for one.
      if (paused_ && accepting_ &&
          (now_ >= pauseEnd_ || (waitingForPlace_ && table_.fullUntil(steady_ms(now_)) == 0))) {
        paused_ = false;
        watchListener(EPOLLIN);
        listener_ready = true;
      }
      if (listener_ready && accepting_ && !paused_) acceptClients();
      answerDue();
    }
  }

 private:
  static constexpr int kEvents = 256;

  struct Timer {
    Clock::time_point at;
    int fd;
    std::uint64_t serial;
    bool operator>(const Timer& other) const { return at > other.at; }
  };

  Connection* find(int fd, std::uint64_t serial) {
    const auto at = connections_.find(fd);
    if (at == connections_.end() || at->second.serial != serial) return nullptr;
    return &at->second;
  }

  bool answering() const {
    for (const auto& entry : connections_) {
      if (entry.second.phase != Connection::kReading) return true;
    }
    return false;
  }

  // The wait until the nearest time limit, or the end of the listener's
  // pause; -1 for none. Rounded up, so that the wait does not end before.
  int waitMs() const {
    // Requests waiting for their answer are answered in the next turn.
    if (!due_.empty()) return 0;
    // A listener that rests until a place is free takes clients again in
    // the next turn once one is (an answer written since has closed its
    // connection).
    if (paused_ && waitingForPlace_ && accepting_ &&
        table_.fullUntil(steady_ms(Clock::now())) == 0) {
      return 0;
    }
    Clock::time_point nearest = Clock::time_point::max();
    if (!timers_.empty()) nearest = timers_.top().at;
    if (paused_ && pauseEnd_ < nearest) nearest = pauseEnd_;
    if (nearest == Clock::time_point::max()) return -1;
    const long long left =
        std::chrono::duration_cast<std::chrono::microseconds>(nearest - Clock::now()).count();
    if (left <= 0) return 0;
    return static_cast<int>(std::min<long long>((left + 999) / 1000, INT_MAX));
  }

  void watchListener(std::uint32_t events) {
    struct epoll_event event = {};
    event.events = events;
    event.data.fd = listener_;
    ::epoll_ctl(epoll_, listenerWatched_ ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, listener_, &event);
    listenerWatched_ = true;
  }

  // Waits for what the connection's phase needs.
  void watch(Connection& c) {
    const std::uint32_t wanted = c.phase == Connection::kWriting ? EPOLLOUT : EPOLLIN;
    if (c.watched == wanted) return;
    struct epoll_event event = {};
    event.events = wanted;
    event.data.fd = c.fd;
    ::epoll_ctl(epoll_, c.watched == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, c.fd, &event);
    c.watched = wanted;
  }

  void arm(const Connection& c) { timers_.push({c.deadline, c.fd, c.serial}); }

  // Ends a connection: with a reset when it is given up unanswered.
  void close(Connection& c, bool given_up) {
    if (c.placed) table_.leave(c.fd);
    const int fd = c.fd;
    connections_.erase(fd);
    if (given_up) {
      close_given_up(fd);
    } else {
      ::close(fd);
    }
  }

  // Finds a place for a connection that still needs time, or gives it up.
  void place(Connection& c) {
    const bool reading = c.phase == Connection::kReading;
    const status_server::Admission admission = table_.admit(c.client, steady_ms(now_));
    if (admission.outcome == status_server::Admission::kRefuse) {
      close(c, true);
      return;
    }
    if (admission.outcome == status_server::Admission::kReplace) {
      const auto replaced = connections_.find(admission.replaced);
      if (replaced != connections_.end()) close(replaced->second, true);
    }
    table_.enter(c.fd, c.client, reading, steady_ms(now_));
    c.placed = true;
    watch(c);
    arm(c);
  }

  // What comes of a read: the connection waits on, is due for its answer,
  // or is answered with the parse error at once.
  void afterRead(Connection& c, ReadOutcome outcome) {
    if (outcome == ReadOutcome::kMore) {
      if (!c.placed) place(c);
      return;
    }
    if (outcome == ReadOutcome::kOver) {
      std::string().swap(c.request);
      startAnswer(c, kParseError);
      return;
    }
    c.ended = outcome == ReadOutcome::kEnded;
    c.phase = Connection::kDue;
    // It no longer waits for its request: a newcomer does not take its
    // place as a reader's.
    if (c.placed) table_.answering(c.fd, steady_ms(now_));
    // An address with its part of requests waiting already has this one
    // closed unanswered.
    if (!due_.add(c.client, {c.fd, c.serial})) close(c, true);
  }

  // Writes the answer; a connection that still needs time then takes or
  // keeps its place.
  void startAnswer(Connection& c, std::string answer) {
    c.answer = std::move(answer);
    c.sent = 0;
    c.phase = Connection::kWriting;
    c.deadline = now_ + std::chrono::milliseconds(status_server::kConnectionTimeoutMs);
    bool moved = false;
    if (!answer_more(c, moved)) {
      close(c, false);
      return;
    }
    if (!c.placed) {
      place(c);
      return;
    }
    table_.answering(c.fd, steady_ms(now_));
    watch(c);
    arm(c);
  }

  // An event of a connection's socket.
  void moveOn(int fd) {
    const auto at = connections_.find(fd);
    if (at != connections_.end()) advance(at->second);
  }

  // Moves a connection on in its phase: reads its request, or writes and
  // drains its answer. One due for its answer waits for its turn.
  void advance(Connection& c) {
    if (c.phase == Connection::kReading) {
      afterRead(c, read_more(c));
    } else if (c.phase != Connection::kDue) {
      answerOn(c);
    }
  }

  void answerOn(Connection& c) {
    const Connection::Phase before = c.phase;
    bool moved = false;
    if (!answer_more(c, moved)) {
      close(c, false);
      return;
    }
    if (moved) table_.answering(c.fd, steady_ms(now_));
    if (c.phase != before) {
      watch(c);
      arm(c);
    }
  }

  // The connections whose time is up end their phase.
  void expireDeadlines() {
    while (!timers_.empty() && timers_.top().at <= now_) {
      const Timer timer = timers_.top();
      timers_.pop();
      Connection* c = find(timer.fd, timer.serial);
      // A later phase has a later limit, with its own timer.
      if (c == nullptr || c->deadline > now_) continue;
      advance(*c);
    }
  }

  // Takes the clients waiting on the listener, kAcceptBatch at most in one
  // turn. Each is moved on as far as its socket allows: one whose request
  // came whole is due for its answer in this turn, one beyond the bounds is
  // answered at once, one that still needs time gets a place as the table
  // decides, or none, and it is closed.
  void acceptClients() {
    for (std::size_t taken = 0; taken < status_server::kAcceptBatch; ++taken) {
      // While every place is held by a reader that has not had its time,
      // the clients wait in the backlog, where their requests come: a
      // monitor's is whole when its turn comes.
      const long long until = table_.fullUntil(steady_ms(now_));
      if (until != 0) {
        rest(now_ + std::chrono::milliseconds(until - steady_ms(now_)), true);
        return;
      }
      struct sockaddr_storage peer;
      socklen_t peer_size = sizeof peer;
      const int fd = ::accept4(listener_, reinterpret_cast<struct sockaddr*>(&peer), &peer_size,
                               SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        if (connection_failure(errno)) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        // The requests waiting for their answer hold descriptors until
        // they are answered: the next turn tries again at once.
        if (!due_.empty()) return;
        acceptFailed(errno);
        return;
      }
      Connection& c = connections_[fd];
      c.fd = fd;
      c.serial = ++serials_;
      c.phase = Connection::kReading;
      c.deadline = now_ + std::chrono::milliseconds(status_server::kConnectionTimeoutMs);
      c.drainDeadline = c.deadline;
      c.client = shttpd::peer_key(peer);
      c.tags = 0;
      c.ended = false;
      c.placed = false;
      c.watched = 0;
      c.sent = 0;
      afterRead(c, read_more(c));
    }
  }

  // An accept failed for want of a resource (descriptors, memory): the log
  // says so once a minute at most, and the listener rests for a moment
  // while the connections are served.
  void acceptFailed(int code) {
    if (!failureLogged_ || now_ - lastFailureLog_ >= std::chrono::minutes(1)) {
      LogStream(2) << "Server for reporting status cannot accept a connection: "
                   << system_error_text(code) << "; it tries again every "
                   << status_server::kAcceptPauseMs << " ms" << std::endl;
      failureLogged_ = true;
      lastFailureLog_ = now_;
    }
    rest(now_ + std::chrono::milliseconds(status_server::kAcceptPauseMs), false);
  }

  // The listener is left alone until `end`, while the connections are
  // served; `forPlace`: or until a place is free.
  void rest(Clock::time_point end, bool forPlace) {
    paused_ = true;
    waitingForPlace_ = forPlace;
    pauseEnd_ = end;
    watchListener(0);
  }

  // Answers the requests that came whole, one address after the other, a
  // part of each address's in this turn (AnswerQueue).
  void answerDue() {
    for (const auto& [fd, serial] : due_.turn()) {
      Connection* c = find(fd, serial);
      if (c == nullptr) continue;
      std::string request;
      request.swap(c->request);
      startAnswer(*c, answer_request(request));
    }
  }

  const int listener_;
  int epoll_ = -1;
  bool listenerWatched_ = false;
  bool accepting_ = true;
  bool paused_ = false;
  bool waitingForPlace_ = false;
  Clock::time_point pauseEnd_;
  bool failureLogged_ = false;
  Clock::time_point lastFailureLog_;
  Clock::time_point now_ = Clock::now();
  std::uint64_t serials_ = 0;
  status_server::ConnectionTable table_;
  std::unordered_map<int, Connection> connections_;
  std::priority_queue<Timer, std::vector<Timer>, std::greater<Timer>> timers_;
  status_server::AnswerQueue due_;
};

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
  // The table holds what the process may open, less a reserve.
  const std::size_t capacity = status_server::tableCapacity(raise_descriptor_limit());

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
  ServerLoop loop(listener, capacity);
  report_listening(ready_fd);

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

  g_stop = 0;
  g_alarms = 0;
  g_expired = 0;
  ::alarm(status_server::kFirstAlarmSeconds);

  loop.run(waiting_mask);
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

unsigned nextAlarmDelay(int count) { return count <= kLastRearm ? kAlarmIntervalSeconds : 0; }

std::size_t tableCapacity(unsigned long long descriptors) {
  if (descriptors <= kReservedDescriptors) return 1;
  return static_cast<std::size_t>(
      std::min<unsigned long long>(kMaxConnections, descriptors - kReservedDescriptors));
}

ConnectionTable::ConnectionTable(std::size_t capacity)
    : capacity_(std::max<std::size_t>(1, capacity)),
      // The share is the web server's part of its table.
      share_(static_cast<std::size_t>(
          shttpd::client_share(static_cast<int>(std::min<std::size_t>(capacity_, INT_MAX))))) {}

std::size_t ConnectionTable::held(const std::string& client) const {
  const auto at = addresses_.find(client);
  return at != addresses_.end() ? at->second.held : 0;
}

Admission ConnectionTable::admit(const std::string& client, long long nowMs) const {
  const std::size_t newcomer_held = held(client);
  if (newcomer_held >= share_) return {Admission::kRefuse, 0};
  if (entries_.size() < capacity_) return {Admission::kAdmit, 0};
  // The reader that has waited longest goes, once it has had its time;
  // while every reader is younger, the newcomer is closed.
  if (!readers_.empty()) {
    const auto& [since, id] = *readers_.begin();
    if (nowMs - since >= kGraceMs) return {Admission::kReplace, id};
    return {Admission::kRefuse, 0};
  }
  // Every connection answers: the web server's choice at its cap among
  // answered requests. Of the addresses that hold the most (each holds
  // only answering ones now), the idlest connection, if its address holds
  // more than the newcomer's.
  const Rank& first = *ranks_.begin();
  if (static_cast<std::size_t>(-first.first) <= newcomer_held) return {Admission::kRefuse, 0};
  return {Admission::kReplace, first.second.second};
}

long long ConnectionTable::fullUntil(long long nowMs) const {
  if (entries_.size() < capacity_ || readers_.empty()) return 0;
  const long long free = readers_.begin()->first + kGraceMs;
  return free > nowMs ? free : 0;
}

ConnectionTable::Rank ConnectionTable::rankOf(const Address& address) {
  return {-static_cast<long long>(address.answering.size()), *address.answering.begin()};
}

void ConnectionTable::addAnswering(Address& address, const Wait& wait) {
  if (!address.answering.empty()) ranks_.erase(rankOf(address));
  address.answering.insert(wait);
  ranks_.insert(rankOf(address));
}

void ConnectionTable::removeAnswering(Address& address, const Wait& wait) {
  ranks_.erase(rankOf(address));
  address.answering.erase(wait);
  if (!address.answering.empty()) ranks_.insert(rankOf(address));
}

void ConnectionTable::enter(int id, const std::string& client, bool reading, long long sinceMs) {
  leave(id);
  entries_[id] = {client, reading, sinceMs};
  Address& address = addresses_[client];
  ++address.held;
  if (reading) {
    readers_.insert({sinceMs, id});
  } else {
    addAnswering(address, {sinceMs, id});
  }
}

void ConnectionTable::answering(int id, long long sinceMs) {
  const auto at = entries_.find(id);
  if (at == entries_.end()) return;
  Entry& entry = at->second;
  Address& address = addresses_[entry.client];
  if (entry.reading) {
    readers_.erase({entry.sinceMs, id});
  } else {
    removeAnswering(address, {entry.sinceMs, id});
  }
  entry.reading = false;
  entry.sinceMs = sinceMs;
  addAnswering(address, {sinceMs, id});
}

void ConnectionTable::leave(int id) {
  const auto at = entries_.find(id);
  if (at == entries_.end()) return;
  const Entry& entry = at->second;
  const auto client = addresses_.find(entry.client);
  if (entry.reading) {
    readers_.erase({entry.sinceMs, id});
  } else {
    removeAnswering(client->second, {entry.sinceMs, id});
  }
  if (--client->second.held == 0) addresses_.erase(client);
  entries_.erase(at);
}

bool AnswerQueue::add(const std::string& client, const Request& request) {
  const auto [at, added] = queues_.try_emplace(client);
  if (added) order_.push_back(client);
  if (at->second.size() >= kPendingRequestsPerClient) return false;
  at->second.push_back(request);
  ++size_;
  return true;
}

std::vector<AnswerQueue::Request> AnswerQueue::turn() {
  std::vector<Request> taken;
  for (std::size_t round = 0; round < kTurnRequestsPerClient; ++round) {
    for (const std::string& client : order_) {
      std::deque<Request>& queue = queues_[client];
      if (queue.empty()) continue;
      taken.push_back(queue.front());
      queue.pop_front();
      --size_;
    }
  }
  // The addresses that still wait keep their turn; the others leave.
  std::deque<std::string> waiting;
  for (const std::string& client : order_) {
    if (queues_[client].empty()) {
      queues_.erase(client);
    } else {
      waiting.push_back(client);
    }
  }
  order_.swap(waiting);
  return taken;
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

std::string unknownStatusReason(const StatusShm& shm) {
  if (shm.shared()) return "";
  const pid_t maker = shm.recordMaker();
  // A record of this process's own (or a copy) holds nothing of any run.
  if (maker <= 0 || maker == ::getpid()) {
    return "the shared status segment cannot be created or opened (" + shm.whyNotShared() + ")";
  }
  const pid_t running = Lock::test(0);
  if (running != 0 && running != maker) {
    return "this server reads the status of the installer with pid " +
           std::to_string(static_cast<long>(maker)) + ", not of the one that runs now (pid " +
           std::to_string(static_cast<long>(running)) + ")";
  }
  return "";
}

void fillUnavailableElement(TiXmlElement& error, const std::string& reason) {
  error.SetAttribute("text", "status unavailable: " + reason);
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
