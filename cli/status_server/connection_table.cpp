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
  // Every connection answers, or waits for its answer, whose place is no
  // newcomer's: the web server's choice at its cap among answered
  // requests. Of the addresses with answering connections that hold the
  // most places, the idlest answering connection, if its address holds
  // more than the newcomer's.
  if (ranks_.empty()) return {Admission::kRefuse, 0};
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
  return {-static_cast<long long>(address.held), *address.answering.begin()};
}

void ConnectionTable::unrank(const Address& address) {
  if (!address.answering.empty()) ranks_.erase(rankOf(address));
}

void ConnectionTable::rank(const Address& address) {
  if (!address.answering.empty()) ranks_.insert(rankOf(address));
}

void ConnectionTable::withdraw(int id, const Entry& entry, Address& address) {
  if (entry.phase == Phase::kReading) {
    readers_.erase({entry.sinceMs, id});
  } else if (entry.phase == Phase::kAnswering) {
    address.answering.erase({entry.sinceMs, id});
  }
}

void ConnectionTable::join(int id, const Entry& entry, Address& address) {
  if (entry.phase == Phase::kReading) {
    readers_.insert({entry.sinceMs, id});
  } else if (entry.phase == Phase::kAnswering) {
    address.answering.insert({entry.sinceMs, id});
  }
}

void ConnectionTable::enter(int id, const std::string& client, bool reading, long long sinceMs) {
  leave(id);
  const Entry& entry = entries_[id] = {client, reading ? Phase::kReading : Phase::kAnswering, sinceMs};
  Address& address = addresses_[client];
  unrank(address);
  ++address.held;
  join(id, entry, address);
  rank(address);
}

void ConnectionTable::setPhase(int id, Phase phase, long long sinceMs) {
  const auto at = entries_.find(id);
  if (at == entries_.end()) return;
  Entry& entry = at->second;
  Address& address = addresses_[entry.client];
  unrank(address);
  withdraw(id, entry, address);
  entry.phase = phase;
  entry.sinceMs = sinceMs;
  join(id, entry, address);
  rank(address);
}

// A queued connection is no candidate: its wait orders nothing.
void ConnectionTable::queued(int id) { setPhase(id, Phase::kQueued, 0); }

void ConnectionTable::answeringSince(int id, long long sinceMs) {
  setPhase(id, Phase::kAnswering, sinceMs);
}

void ConnectionTable::leave(int id) {
  const auto at = entries_.find(id);
  if (at == entries_.end()) return;
  const Entry& entry = at->second;
  const auto client = addresses_.find(entry.client);
  Address& address = client->second;
  unrank(address);
  withdraw(id, entry, address);
  if (--address.held == 0) {
    addresses_.erase(client);
  } else {
    rank(address);
  }
  entries_.erase(at);
}

}  // namespace status_server
