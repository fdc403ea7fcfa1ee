#ifndef ZIRADIZI_CLI_STATUS_SERVER_CONNECTION_TABLE_H
#define ZIRADIZI_CLI_STATUS_SERVER_CONNECTION_TABLE_H

// The status server's table of the connections that still need time, and
// its admission rules.
//
// A client that still needs time takes a place of the table
// (ConnectionTable), which holds thousands of connections, each with a
// bounded request buffer: as many as the process may open less a reserve
// (tableCapacity; the start raises its soft limit of open files to its
// hard one for that), at most kMaxConnections. The rules, those of the
// web server (webserver/httpd/admission.h), the client being the peer's
// address:
//   - the share: one address holds at most an eighth of the table; its
//     newer connections are closed at once;
//   - the cap: a newcomer to a full table takes the place of the connection
//     whose request has waited longest, from its accept, without coming
//     whole (one still in its reading phase), once that one has had
//     kGraceMs to send it: a newcomer's arrival alone never costs a client
//     that has not had a network round trip's time. While every reader is
//     younger, the server takes no client from the backlog until the
//     oldest has had its time (fullUntil), so that a monitor's request
//     comes whole while it waits there, and is answered without a place
//     when its turn comes. Only when no connection reads does a newcomer
//     take the place of one that is answering (writing its answer or
//     draining), one of the address that holds the most, the longest idle
//     first, and only if that address holds more than the newcomer's:
//     otherwise the newcomer is closed;
//   - the answer owed: a connection whose request came whole (or was cut at
//     its time limit) and waits for its turn in the answer queue keeps its
//     place until its answer is being written: no newcomer takes it, as a
//     reader's or as an answering one's.
// So a flood must hold more connections than the table, from eight
// addresses at least, to keep out a monitor that needs a place;
// reconnecting a few hundred does not turn the table over.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace status_server {

// The places of the table for a process that may open `descriptors`
// files: kMaxConnections, or fewer to keep kReservedDescriptors out of it
// (one at least).
std::size_t tableCapacity(unsigned long long descriptors);

// What becomes of a newcomer at the table: it is admitted to a free place,
// takes the place of the connection `replaced` (its id), or is refused
// (its address holds its share, or the table is full and no place is
// given up for it). The rules are those above.
struct Admission {
  enum Outcome { kAdmit, kReplace, kRefuse };
  Outcome outcome;
  int replaced;
};

// The connections that hold places, by an id of the caller's (the
// descriptor), as the admission sees them: each one's client (the key of
// its peer's address), whether its request is still coming (the reading
// phase), waits for its answer (queued) or it is answering (writing,
// draining), and since when it has waited: a reading one from its accept,
// an answering one from the last move of its bytes (milliseconds of a
// monotonic clock). The candidates
// are kept in order, the readers by their wait and the answering ones by
// address, so that a decision, and every change, costs the logarithm of
// the table's size, however full it is.
class ConnectionTable {
 public:
  explicit ConnectionTable(std::size_t capacity);

  std::size_t capacity() const { return capacity_; }
  // The places one address holds at most: an eighth of the capacity, one
  // at least.
  std::size_t share() const { return share_; }
  std::size_t size() const { return entries_.size(); }
  std::size_t held(const std::string& client) const;

  // The decision for a newcomer of `client` at `nowMs`; changes nothing.
  Admission admissionFor(const std::string& client, long long nowMs) const;
  // When a newcomer that needs a place may next find one while every
  // place is held by a reader that has not had kGraceMs yet: the moment the
  // oldest reader will have had it; none when one may find a place now
  // (the table has room, a reader has had its time, or none reads).
  std::optional<long long> fullUntil(long long nowMs) const;

  // A connection takes a place, reading or answering, waiting since
  // `sinceMs`.
  void enter(int id, const std::string& client, bool reading, long long sinceMs);
  // A connection's request came whole, or was cut: it waits for its turn to
  // be answered, and its place is no newcomer's.
  void queued(int id);
  // A connection answers (its answer is being written), or moved bytes of
  // its answer: it waits from `sinceMs`.
  void answeringSince(int id, long long sinceMs);
  // A connection gives its place up.
  void leave(int id);

 private:
  // A wait and the id of the connection that waits: the longest first.
  using Wait = std::pair<long long, int>;
  enum class Phase { kReading, kQueued, kAnswering };
  struct Entry {
    std::string client;
    Phase phase;
    long long sinceMs;
  };
  // What one address holds: its places, and those of them that answer.
  struct Address {
    std::size_t held = 0;
    std::set<Wait> answering;
  };
  // An address with answering connections, as the choice among them sees
  // it: the places it holds (negated: the address that holds the most
  // comes first), then its idlest answering one's wait.
  using Rank = std::pair<long long, Wait>;

  static Rank rankOf(const Address& address);
  // Every change of an address comes between these two: its rank, while
  // it has answering connections, leaves the order and comes back.
  void unrank(const Address& address);
  void rank(const Address& address);
  // The entry of `id` leaves the candidates of its phase, keeping its
  // place, or joins them.
  void withdraw(int id, const Entry& entry, Address& address);
  void join(int id, const Entry& entry, Address& address);
  // The connection `id` comes to `phase`, waiting since `sinceMs`.
  void setPhase(int id, Phase phase, long long sinceMs);

  std::size_t capacity_;
  std::size_t share_;
  std::unordered_map<int, Entry> entries_;
  std::unordered_map<std::string, Address> addresses_;
  // The readers, the one that has waited longest first.
  std::set<Wait> readers_;
  // The addresses with answering connections in the order of the choice
  // when every connection answers: the first one's idlest connection
  // gives its place up.
  std::set<Rank> ranks_;
};

}  // namespace status_server

#endif
