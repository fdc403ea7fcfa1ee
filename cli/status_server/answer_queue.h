#ifndef ZIRADIZI_CLI_STATUS_SERVER_ANSWER_QUEUE_H
#define ZIRADIZI_CLI_STATUS_SERVER_ANSWER_QUEUE_H

// The requests that came whole (or were cut at the time limit) and wait
// for their answer, by address. Each turn of the server's loop answers one
// of each address in turn (each address's in the order they came), at
// most kTurnRequestsPerClient of one address; the others wait for the next
// turns, the addresses in the order they came. An address holds at most
// kPendingRequestsPerClient waiting: its next request is refused (closed
// unanswered), so that one address cannot queue its parses ahead of
// another's.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace status_server {

class AnswerQueue {
 public:
  // A connection's descriptor and serial number.
  using Request = std::pair<int, std::uint64_t>;

  // False when the address holds its part of waiting requests already.
  bool add(const std::string& client, const Request& request);
  // The requests to answer in this turn, in order; they leave the queue.
  std::vector<Request> takeTurn();
  bool empty() const { return size_ == 0; }

 private:
  std::unordered_map<std::string, std::deque<Request>> queues_;
  std::deque<std::string> order_;
  std::size_t size_ = 0;
};

}  // namespace status_server

#endif
