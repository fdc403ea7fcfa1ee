/*
 * Shares out answers round by round: add fills one queue per address, takeTurn pops one from each
 * per round, and size_ tracks their total.
 */
#include "cli/status_server/answer_queue.h"

#include "cli/status_server/limits.h"

namespace status_server {

bool AnswerQueue::add(const std::string& client, const Request& request) {
  const auto [at, added] = queues_.try_emplace(client);
  // An address stands in order_ exactly while queues_ has its key, so it is listed once.
  if (added) order_.push_back(client);
  if (at->second.size() >= kPendingRequestsPerClient) return false;
  at->second.push_back(request);
  ++size_;
  return true;
}

std::vector<AnswerQueue::Request> AnswerQueue::takeTurn() {
  std::vector<Request> taken;
  // With ten waiting from A and two from B, this takes A B A B, then six of A, leaving two.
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

}  // namespace status_server
