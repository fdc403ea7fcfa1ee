// The admission rules of the embedded server (see admission.h).
#include "webserver/httpd/admission.h"

#include <algorithm>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace shttpd {

// Gives the address in host byte order; `out` is left untouched when the answer is false.
bool ipv4_of(const sockaddr_storage& sa, uint32_t* out) {
  if (sa.ss_family == AF_INET) {
    *out = ntohl(reinterpret_cast<const sockaddr_in&>(sa).sin_addr.s_addr);
    return true;
  }
  if (sa.ss_family == AF_INET6) {
    const in6_addr& a6 = reinterpret_cast<const sockaddr_in6&>(sa).sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&a6)) {
      uint32_t v;
      // The last four of the sixteen bytes hold the IPv4 address, in network order; copying them
      // avoids reading a byte array through an integer pointer.
      memcpy(&v, &a6.s6_addr[12], 4);
      *out = ntohl(v);
      return true;
    }
  }
  return false;
}

std::string peer_key(const sockaddr_storage& sa) {
  uint32_t v4 = 0;
  if (ipv4_of(sa, &v4)) return std::string(reinterpret_cast<const char*>(&v4), sizeof v4);
  if (sa.ss_family == AF_INET6) {
    const in6_addr& a6 = reinterpret_cast<const sockaddr_in6&>(sa).sin6_addr;
    return std::string(reinterpret_cast<const char*>(a6.s6_addr), 8);
  }
  return std::string();
}

// ------------------------------------------------------------- the share

int client_share(int max_connections) { return std::max(1, max_connections / CLIENT_SHARE_DIVISOR); }

// Looks and counts under one lock, so two threads cannot both take a client's last place. A
// refusal adds no entry to the map.
bool client_table::admit(const std::string& client, int share) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto at = clients_.find(client);
  int held = at != clients_.end() ? at->second.held : 0;
  if (held >= share) return false;
  if (at == clients_.end()) at = clients_.emplace(client, client_entry{}).first;
  ++at->second.held;
  return true;
}

void client_table::enter(const std::string& client) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++clients_[client].held;
}

// Only records the member; the connection was counted by admit() or enter() before. The index lets
// leave() find it without a search.
void client_table::join(const std::string& client, share_member* member) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<share_member*>& members = clients_[client].members;
  member->index = members.size();
  members.push_back(member);
}

void client_table::leave(const std::string& client, share_member* member) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto at = clients_.find(client);
  if (at == clients_.end()) return;
  std::vector<share_member*>& members = at->second.members;
  // The index alone proves nothing, as it is 0 in a member that never joined; the pointer must
  // match too, or another connection would be removed.
  if (member != nullptr && member->index < members.size() && members[member->index] == member) {
    // The last member fills the gap, so removal takes constant time but changes the order: from A,
    // B, C, removing A leaves C, B, with C's index now 0.
    members[member->index] = members.back();
    members[member->index]->index = member->index;
    members.pop_back();
  }
  // The entry goes only when nothing is counted and no member is left, so the map does not keep
  // clients that have gone.
  if (--at->second.held <= 0 && members.empty()) clients_.erase(at);
}

int client_table::held(const std::string& client) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto at = clients_.find(client);
  return at != clients_.end() ? at->second.held : 0;
}

void* client_table::claim_longest_unfinished(const std::string& client, uint32_t* serial) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto at = clients_.find(client);
  if (at == clients_.end()) return nullptr;
  const std::vector<share_member*>& members = at->second.members;
  std::vector<cap_candidate> table;
  table.reserve(members.size());
  for (const share_member* m : members) {
    // Read once, so that the state and the time put in the table agree even if the owner publishes
    // in between.
    int64_t since = m->unfinished_since.load(std::memory_order_relaxed);
    table.push_back({&at->first, since != NOT_UNFINISHED ? request_state::unfinished : request_state::answered, since});
  }
  int chosen = longest_unfinished(table);
  if (chosen < 0) return nullptr;
  // The table was filled in the order of the members, so the chosen index is valid for both while
  // the lock is held.
  share_member* m = members[static_cast<size_t>(chosen)];
  m->unfinished_since.store(NOT_UNFINISHED, std::memory_order_relaxed);
  *serial = m->serial;
  return m->owner;
}

std::vector<void*> client_table::items_of(const std::string& client, const void* owner) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<void*> items;
  auto at = clients_.find(client);
  if (at == clients_.end()) return items;
  for (const share_member* m : at->second.members)
    if (m->owner == owner) items.push_back(m->item);
  return items;
}

// One mark serves all clients together: after a report at 1000, a call at 1059 is refused for
// whichever client, and one at 1060 is due. 0 stands for no report yet.
bool client_table::report_due(time_t now) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (reported_ != 0 && now - reported_ < 60) return false;
  reported_ = now;
  return true;
}

// --------------------------------------------------------------- the cap

namespace {

// Whether `a` gives its place up before `b` among those of one rank.
bool waited_longer(const cap_candidate& a, const cap_candidate& b) { return a.since_ms < b.since_ms; }

}  // namespace

// On equal times the earlier index stays chosen.
int longest_unfinished(const std::vector<cap_candidate>& table) {
  int unfinished = -1;
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].state != request_state::unfinished) continue;
    if (unfinished < 0 || waited_longer(table[i], table[unfinished])) unfinished = static_cast<int>(i);
  }
  return unfinished;
}

int choose_at_cap(const std::vector<cap_candidate>& table, int newcomer_held,
                  const std::function<int(const std::string&)>& held) {
  // a. The request that has waited longest without coming whole.
  int unfinished = longest_unfinished(table);
  if (unfinished >= 0) return unfinished;
  // b. Of the clients that hold more than the newcomer's, one of the one
  // that holds the most: between requests before answered, the longest
  // waiting first.
  int chosen = REFUSE_NEWCOMER;
  // Starting from the newcomer's own count means that a chosen client holds strictly more. With a
  // newcomer at 2 and candidates at 2, 3 and 5, the first is skipped, the second chosen, and the
  // third replaces it.
  int chosen_held = newcomer_held;
  for (size_t i = 0; i < table.size(); ++i) {
    const cap_candidate& c = table[i];
    int n = held(*c.client);
    if (n < chosen_held || (n == chosen_held && chosen == REFUSE_NEWCOMER)) continue;
    // A client that holds more drops the earlier choice whatever its state; state and waiting time
    // decide only among equal counts.
    if (n > chosen_held) {
      chosen = static_cast<int>(i);
      chosen_held = n;
      continue;
    }
    const cap_candidate& best = table[static_cast<size_t>(chosen)];
    bool between = c.state == request_state::between;
    // If just one of the two is between requests, that one wins; if both or neither are, the
    // longer wait does. Clients that tie for the most are compared together here.
    if (between != (best.state == request_state::between) ? between : waited_longer(c, best))
      chosen = static_cast<int>(i);
  }
  return chosen;
}

// ---------------------------------------------------------- buffer pairs

bool pair_share_allows(int pairs) { return pairs < MAX_PAIRS_PER_ADDRESS; }

// Only a strictly smaller count replaces the choice, so the earliest waiter wins a tie: counts 8,
// 3, 1, 1 give index 2, the 8 being a full share.
int choose_waiter(const std::vector<int>& client_pairs) {
  int best = -1;
  for (size_t i = 0; i < client_pairs.size(); ++i) {
    if (!pair_share_allows(client_pairs[i])) continue;
    if (best < 0 || client_pairs[i] < client_pairs[best]) best = static_cast<int>(i);
  }
  return best;
}

// One pass looks for two candidates: `larger`, from a client with more pairs than the waiter's,
// and `idle`, a holder silent in its head phase. A negative `waiter_pairs` switches the first
// search off.
int choose_pair_holder(const std::vector<pair_holder>& holders, int waiter_pairs, int64_t now_ms) {
  int larger = -1;
  int larger_pairs = waiter_pairs;
  int idle = -1;
  for (size_t i = 0; i < holders.size(); ++i) {
    const pair_holder& h = holders[i];
    // The tie on idle time applies only once a holder is chosen, so a client with just as many
    // pairs as the waiter's loses none this way. With a waiter at 1 and holders at 3, 5 and 5, the
    // 5 idle longest is chosen.
    if (waiter_pairs >= 0 && h.request_coming &&
        (h.client_pairs > larger_pairs ||
         (h.client_pairs == larger_pairs && larger >= 0 && h.idle_since_ms < holders[larger].idle_since_ms))) {
      larger = static_cast<int>(i);
      larger_pairs = h.client_pairs;
    }
    // A silence of exactly 2000 ms already qualifies.
    if (!h.head_phase || now_ms - h.idle_since_ms < IDLE_HOLDER_SECONDS * 1000) continue;
    if (waiter_pairs < 0 && !h.client_waits) continue;
    if (idle < 0 || h.idle_since_ms < holders[idle].idle_since_ms) idle = static_cast<int>(i);
  }
  // The larger client's holder goes first even if it is not idle at all.
  return larger >= 0 ? larger : idle;
}

// ---------------------------------------------------------- the body rate

void body_rate::start(int64_t now_ms, uint64_t total) {
  start_ms = mark_ms = now_ms;
  mark_total = total;
}

// The window moves only when this is called, so it must be asked regularly while the body comes; a
// late call judges the longer span as a whole.
bool body_rate::too_slow(int64_t now_ms, uint64_t total, bool taking) {
  // The window starts again while the server takes no bytes, and runs from
  // the grace's end.
  if (!taking || now_ms - start_ms <= BODY_GRACE_SECONDS * 1000) {
    mark_ms = now_ms;
    mark_total = total;
    return false;
  }
  int64_t span = now_ms - mark_ms;
  if (span < BODY_RATE_WINDOW * 1000) return false;
  uint64_t came = total - mark_total;
  // Multiplied out so that no division rounds: over 5000 ms, 2499 bytes give 2499000, below
  // 2500000, and are too slow, while 2500 bytes pass.
  if (came * 1000 < static_cast<uint64_t>(BODY_MIN_RATE) * static_cast<uint64_t>(span)) return true;
  // A passed window starts the next from here, so bytes beyond the minimum earn no credit for
  // later.
  mark_ms = now_ms;
  mark_total = total;
  return false;
}

}  // namespace shttpd
