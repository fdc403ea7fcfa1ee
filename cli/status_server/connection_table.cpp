#include "cli/status_server/connection_table.h"

#include <algorithm>
#include <climits>

#include "cli/status_server/limits.h"
#include "webserver/httpd/admission.h"

namespace status_server {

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

Admission ConnectionTable::admissionFor(const std::string& client, long long nowMs) const {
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

std::optional<long long> ConnectionTable::fullUntil(long long nowMs) const {
  if (entries_.size() < capacity_ || readers_.empty()) return std::nullopt;
  const long long free = readers_.begin()->first + kGraceMs;
  if (free <= nowMs) return std::nullopt;
  return free;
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

void ConnectionTable::answeringSince(int id, long long sinceMs) {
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

}  // namespace status_server
