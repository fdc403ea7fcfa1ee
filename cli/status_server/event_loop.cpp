#include "cli/status_server/event_loop.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <iostream>
#include <optional>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/status_server/answer_queue.h"
#include "cli/status_server/connection_table.h"
#include "cli/status_server/limits.h"
#include "cli/status_server/request_answer.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "webserver/httpd/admission.h"

namespace status_server {

error socketError(const char* what, int code) {
  error e;
  e << what << system_error_text(code);
  return e;
}

// The loop's own parts: in a namespace of their own rather than a
// nameless one, since ServerLoop holds the loop.
namespace loop_detail {

using Clock = std::chrono::steady_clock;

long long steady_ms(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// One client of the server, from its accept to its close. The request is
// read until the client ends its side, it crosses a bound or the
// connection's time is up, whichever comes first; then it is queued for
// its answer, which is built in its turn (AnswerQueue), and written;
// unless the client had ended its side, what it still sends is then read
// and dropped until it closes or the time is up, so that the close does not
// reset the connection and destroy the answer in flight. A client that
// never reads gets as long again to take in the answer. Every socket is
// non-blocking: a slow client holds its own place, never the loop.
struct Connection {
  enum Phase { kReading, kQueued, kWriting, kDraining };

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
  bool clientEnded;
  // It holds a place of the table, and the events it waits for (0: none
  // asked yet).
  bool inTable;
  std::uint32_t watched;
  std::string answer;
  std::size_t sent;
};

// Closes a connection that the server gives up before it has answered (a
// newcomer refused, a place given up for a newcomer) with a reset: nothing
// is owed to its client, and neither end keeps its remains (TIME-WAIT) for
// the minutes that a flood of them would fill.
void close_with_reset(int fd) {
  const struct linger reset = {1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(fd);
}

enum class ReadOutcome {
  kMore,    // the request is still coming
  kEnded,   // the client ended its side
  kOver,    // the request crossed a bound
  kTimeUp,  // the connection's time is up
  kFailed,  // the read failed
};

// Reads what the socket holds into the request.
ReadOutcome read_request(Connection& c) {
  char buffer[status_server::kReadChunk];
  for (;;) {
    const ssize_t got = ::recv(c.fd, buffer, sizeof buffer, 0);
    if (got > 0) {
      const std::size_t size = static_cast<std::size_t>(got);
      c.tags += countTags(buffer, size);
      if (beyondBounds(c.request.size() + size, c.tags)) return ReadOutcome::kOver;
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

// What came of writing or draining an answer.
enum class AnswerProgress {
  kDone,     // written and drained, or the client went away or ran out of
             // time: the caller closes the connection
  kMoved,    // bytes moved, and more is to come
  kWaiting,  // nothing moved, and more is to come
};

// The progress of a connection whose socket takes or gives nothing more
// now.
AnswerProgress waiting_progress(const Connection& c, bool moved) {
  if (Clock::now() >= c.deadline) return AnswerProgress::kDone;
  return moved ? AnswerProgress::kMoved : AnswerProgress::kWaiting;
}

// Writes the rest of a connection's answer, then reads and drops what its
// client still sends, as far as its socket allows without waiting.
AnswerProgress write_or_drain_answer(Connection& c) {
  bool moved = false;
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
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return waiting_progress(c, moved);
      return AnswerProgress::kDone;
    }
    std::string().swap(c.answer);
    // A client that ended its side sends nothing more.
    if (c.clientEnded) return AnswerProgress::kDone;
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
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return waiting_progress(c, moved);
    return AnswerProgress::kDone;
  }
}

// Whether an accept failure concerns only the connection it would have
// given (it is gone: the next one may come at once), not the server.
bool only_the_connection_failed(int code) {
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
// AnswerQueue (connection_table.h, answer_queue.h).
class Loop {
 public:
  Loop(int listener, std::size_t capacity) : listener_(listener), table_(capacity) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0) throw socketError("ERROR opening socket: ", errno);
    watchListener(EPOLLIN, EPOLL_CTL_ADD);
  }

  void run(const sigset_t& waiting_mask, const std::function<bool()>& shouldStop) {
    std::vector<struct epoll_event> events(kEvents);
    for (;;) {
      // A stop ends the server once the answers already built are written:
      // the one that reported a finished run above all.
      if (shouldStop()) {
        if (listenerState_ != ListenerState::kStopped) {
          listenerState_ = ListenerState::kStopped;
          watchListener(0);
        }
        if (!answersOwed()) return;
      }

      const int ready = ::epoll_pwait(epoll_, events.data(), static_cast<int>(events.size()),
                                      waitMs(), &waiting_mask);
      if (ready < 0) {
        if (errno == EINTR) continue;
        throw socketError("ERROR waiting for clients: ", errno);
      }
      now_ = Clock::now();
      bool listener_ready = false;
      for (int i = 0; i < ready; ++i) {
        const int fd = events[static_cast<std::size_t>(i)].data.fd;
        if (fd == listener_) {
          listener_ready = true;
        } else {
          handleSocketEvent(fd);
        }
      }
      expireDeadlines();
      // The listener's rest ends at its time, or as soon as a place is
      // free when it waited for one.
      if (resting() && (now_ >= restEnd_ || placeFreeForWaitingListener(now_))) {
        listenerState_ = ListenerState::kAccepting;
        watchListener(EPOLLIN);
        listener_ready = true;
      }
      if (listener_ready && listenerState_ == ListenerState::kAccepting) acceptClients();
      answerQueuedRequests();
    }
  }

 private:
  static constexpr int kEvents = 256;

  // What the listener does: it takes clients; it rests until a moment
  // (restEnd_), for a place to come free (the table is full of readers
  // that have not had their time) or after an accept failed for want of a
  // resource; or, once a stop is asked, it takes none any more.
  enum class ListenerState { kAccepting, kRestingForPlace, kRestingAfterFailure, kStopped };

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

  // Whether a connection is past its reading phase: its answer is queued,
  // being written, or written and draining.
  bool answersOwed() const {
    for (const auto& entry : connections_) {
      if (entry.second.phase != Connection::kReading) return true;
    }
    return false;
  }

  bool resting() const {
    return listenerState_ == ListenerState::kRestingForPlace ||
           listenerState_ == ListenerState::kRestingAfterFailure;
  }

  // Whether the listener rests for a place and one is free at `now`.
  bool placeFreeForWaitingListener(Clock::time_point now) const {
    return listenerState_ == ListenerState::kRestingForPlace &&
           !table_.fullUntil(steady_ms(now)).has_value();
  }

  // The wait until the nearest time limit, or the end of the listener's
  // rest; -1 for none. Rounded up, so that the wait does not end before.
  int waitMs() const {
    // Requests waiting for their answer are answered in the next turn.
    if (!queued_.empty()) return 0;
    // A listener that rests until a place is free takes clients again in
    // the next turn once one is (an answer written since has closed its
    // connection).
    if (placeFreeForWaitingListener(Clock::now())) return 0;
    Clock::time_point nearest = Clock::time_point::max();
    if (!timers_.empty()) nearest = timers_.top().at;
    if (resting() && restEnd_ < nearest) nearest = restEnd_;
    if (nearest == Clock::time_point::max()) return -1;
    const long long left =
        std::chrono::duration_cast<std::chrono::microseconds>(nearest - Clock::now()).count();
    if (left <= 0) return 0;
    return static_cast<int>(std::min<long long>((left + 999) / 1000, INT_MAX));
  }

  // The events the listener is watched for (0: none while it rests or
  // after a stop); the constructor adds it to the epoll instance.
  void watchListener(std::uint32_t events, int operation = EPOLL_CTL_MOD) {
    struct epoll_event event = {};
    event.events = events;
    event.data.fd = listener_;
    ::epoll_ctl(epoll_, operation, listener_, &event);
  }

  // Waits for what the connection's phase needs.
  void watchPhase(Connection& c) {
    const std::uint32_t wanted = c.phase == Connection::kWriting ? EPOLLOUT : EPOLLIN;
    if (c.watched == wanted) return;
    struct epoll_event event = {};
    event.events = wanted;
    event.data.fd = c.fd;
    ::epoll_ctl(epoll_, c.watched == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, c.fd, &event);
    c.watched = wanted;
  }

  void armDeadline(const Connection& c) { timers_.push({c.deadline, c.fd, c.serial}); }

  // Ends a connection that is done, or failed.
  void closeConnection(Connection& c) { ::close(forget(c)); }
  // Ends a connection given up unanswered, with a reset.
  void giveUp(Connection& c) { close_with_reset(forget(c)); }
  // Takes a connection out of the table and the map; returns its
  // descriptor, still open.
  int forget(Connection& c) {
    if (c.inTable) table_.leave(c.fd);
    const int fd = c.fd;
    connections_.erase(fd);
    return fd;
  }

  // Finds a place for a connection that still needs time, or gives it up.
  void takePlaceOrClose(Connection& c) {
    const bool reading = c.phase == Connection::kReading;
    const status_server::Admission admission = table_.admissionFor(c.client, steady_ms(now_));
    if (admission.outcome == status_server::Admission::kRefuse) {
      giveUp(c);
      return;
    }
    if (admission.outcome == status_server::Admission::kReplace) {
      const auto replaced = connections_.find(admission.replaced);
      if (replaced != connections_.end()) giveUp(replaced->second);
    }
    table_.enter(c.fd, c.client, reading, steady_ms(now_));
    c.inTable = true;
    watchPhase(c);
    armDeadline(c);
  }

  // What comes of a read: the connection waits on, is queued for its
  // answer, or is answered with the parse error at once.
  void handleReadOutcome(Connection& c, ReadOutcome outcome) {
    if (outcome == ReadOutcome::kMore) {
      if (!c.inTable) takePlaceOrClose(c);
      return;
    }
    if (outcome == ReadOutcome::kOver) {
      std::string().swap(c.request);
      startAnswer(c, kParseErrorAnswer);
      return;
    }
    c.clientEnded = outcome == ReadOutcome::kEnded;
    c.phase = Connection::kQueued;
    // Its request came whole: its answer is owed, and no newcomer takes its
    // place meanwhile.
    if (c.inTable) table_.queued(c.fd);
    // An address with its part of requests waiting already has this one
    // closed unanswered.
    if (!queued_.add(c.client, {c.fd, c.serial})) giveUp(c);
  }

  // Writes the answer; a connection that still needs time then takes or
  // keeps its place.
  void startAnswer(Connection& c, std::string answer) {
    c.answer = std::move(answer);
    c.sent = 0;
    c.phase = Connection::kWriting;
    c.deadline = now_ + std::chrono::milliseconds(status_server::kConnectionTimeoutMs);
    if (write_or_drain_answer(c) == AnswerProgress::kDone) {
      closeConnection(c);
      return;
    }
    if (!c.inTable) {
      takePlaceOrClose(c);
      return;
    }
    table_.answeringSince(c.fd, steady_ms(now_));
    watchPhase(c);
    armDeadline(c);
  }

  // An event of a connection's socket.
  void handleSocketEvent(int fd) {
    const auto at = connections_.find(fd);
    if (at != connections_.end()) readRequestOrWriteAnswer(at->second);
  }

  // Reads the connection's request, or writes and drains its answer, as its
  // phase asks; one queued for its answer waits for its turn.
  void readRequestOrWriteAnswer(Connection& c) {
    if (c.phase == Connection::kReading) {
      handleReadOutcome(c, read_request(c));
    } else if (c.phase != Connection::kQueued) {
      writeOrDrainAnswer(c);
    }
  }

  // The answer moves on; bytes that moved tell the table the connection
  // is not idle.
  void writeOrDrainAnswer(Connection& c) {
    const Connection::Phase before = c.phase;
    const AnswerProgress progress = write_or_drain_answer(c);
    if (progress == AnswerProgress::kDone) {
      closeConnection(c);
      return;
    }
    if (progress == AnswerProgress::kMoved) table_.answeringSince(c.fd, steady_ms(now_));
    if (c.phase != before) {
      watchPhase(c);
      armDeadline(c);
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
      readRequestOrWriteAnswer(*c);
    }
  }

  // Takes the clients waiting on the listener, kAcceptBatch at most in one
  // turn. Each is read as far as its socket allows: one whose request came
  // whole is queued for its answer in this turn, one beyond the bounds is
  // answered at once, one that still needs time gets a place as the table
  // decides, or none, and it is closed.
  void acceptClients() {
    for (std::size_t taken = 0; taken < status_server::kAcceptBatch; ++taken) {
      // While every place is held by a reader that has not had its time,
      // the clients wait in the backlog, where their requests come: a
      // monitor's is whole when its turn comes.
      const std::optional<long long> placeFreeAt = table_.fullUntil(steady_ms(now_));
      if (placeFreeAt) {
        restListener(ListenerState::kRestingForPlace,
                     now_ + std::chrono::milliseconds(*placeFreeAt - steady_ms(now_)));
        return;
      }
      struct sockaddr_storage peer;
      socklen_t peer_size = sizeof peer;
      const int fd = ::accept4(listener_, reinterpret_cast<struct sockaddr*>(&peer), &peer_size,
                               SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        if (only_the_connection_failed(errno)) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        // The requests waiting for their answer hold descriptors until
        // they are answered: the next turn tries again at once.
        if (!queued_.empty()) return;
        restAfterAcceptFailure(errno);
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
      c.clientEnded = false;
      c.inTable = false;
      c.watched = 0;
      c.sent = 0;
      handleReadOutcome(c, read_request(c));
    }
  }

  // An accept failed for want of a resource (descriptors, memory): the log
  // says so once a minute at most, and the listener rests for a moment
  // while the connections are served.
  void restAfterAcceptFailure(int code) {
    if (!lastFailureLog_ || now_ - *lastFailureLog_ >= std::chrono::minutes(1)) {
      LogStream(2) << "Server for reporting status cannot accept a connection: "
                   << system_error_text(code) << "; it tries again every "
                   << status_server::kAcceptPauseMs << " ms" << std::endl;
      lastFailureLog_ = now_;
    }
    restListener(ListenerState::kRestingAfterFailure,
                 now_ + std::chrono::milliseconds(status_server::kAcceptPauseMs));
  }

  // The listener is left alone until `end` (kRestingForPlace: or until a
  // place is free), while the connections are served.
  void restListener(ListenerState rest, Clock::time_point end) {
    listenerState_ = rest;
    restEnd_ = end;
    watchListener(0);
  }

  // Answers the requests that came whole, one address after the other, a
  // part of each address's in this turn (AnswerQueue).
  void answerQueuedRequests() {
    for (const auto& [fd, serial] : queued_.takeTurn()) {
      Connection* c = find(fd, serial);
      if (c == nullptr) continue;
      std::string request;
      request.swap(c->request);
      startAnswer(*c, answerStatusRequest(request));
    }
  }

  const int listener_;
  int epoll_ = -1;
  ListenerState listenerState_ = ListenerState::kAccepting;
  Clock::time_point restEnd_;
  // When the last accept failure was written to the log, if one was.
  std::optional<Clock::time_point> lastFailureLog_;
  Clock::time_point now_ = Clock::now();
  std::uint64_t serials_ = 0;
  status_server::ConnectionTable table_;
  std::unordered_map<int, Connection> connections_;
  std::priority_queue<Timer, std::vector<Timer>, std::greater<Timer>> timers_;
  status_server::AnswerQueue queued_;
};

}  // namespace loop_detail

ServerLoop::ServerLoop(int listener, std::size_t capacity)
    : loop_(std::make_unique<loop_detail::Loop>(listener, capacity)) {}

ServerLoop::~ServerLoop() = default;

void ServerLoop::run(const sigset_t& waiting_mask, const std::function<bool()>& shouldStop) {
  loop_->run(waiting_mask, shouldStop);
}

}  // namespace status_server
