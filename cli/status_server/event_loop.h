#ifndef ZIRADIZI_CLI_STATUS_SERVER_EVENT_LOOP_H
#define ZIRADIZI_CLI_STATUS_SERVER_EVENT_LOOP_H

// The status server's loop over its listener and its connections.
//
// The server takes every client at once and reads and writes each as far
// as its socket allows, so that no client waits in the listen backlog
// because others are slow. A connection has kConnectionTimeoutMs from its
// accept to end its request (then what came is answered) and as long again
// to take in the answer. The requests that came whole wait for their turn in
// the AnswerQueue. A client whose request came whole with its connection
// (a monitor that sends its request as it connects) is answered in its
// turn and closed without a place in the table; a client that still needs
// time takes a place of the ConnectionTable, or is closed.
//
// A failing accept (too many open files, no memory) is written to the log
// at level 2, once a minute at most, and the listener is left alone for
// kAcceptPauseMs, while the table's connections are served; then the
// server tries again. It never ends the server.

#include <signal.h>

#include <cstddef>
#include <functional>
#include <memory>

#include "core/error.h"

namespace status_server {

// The error of a failed socket call: `what`, then the system's text.
error socketError(const char* what, int code);

namespace loop_detail {
class Loop;
}  // namespace loop_detail

// One loop over one listener, from the server's start to its stop.
class ServerLoop {
 public:
  // Watches `listener` (bound, listening, non-blocking) with a table of
  // `capacity` places; throws `error` when no epoll instance can be had.
  ServerLoop(int listener, std::size_t capacity);
  ~ServerLoop();

  // Serves until `shouldStop` (asked before each turn) says so and every
  // answer already built is written; `waiting_mask` is the signal mask
  // while it waits.
  void run(const sigset_t& waiting_mask, const std::function<bool()>& shouldStop);

 private:
  std::unique_ptr<loop_detail::Loop> loop_;
};

}  // namespace status_server

#endif
