// Admission: which connections the embedded server takes and keeps, and
// which it gives up first when clients ask for more than it holds, so that
// neither one client nor many slow ones shut the others out. The rules are
// here; the loop (io.cpp, io_buffers.cpp) keeps the records, asks them and
// closes what they choose.
//
// A client is the key of its address (`peer_key`): an IPv4 address (mapped
// ones included), else the /64 network of an IPv6 address, since one IPv6
// client commonly holds a whole /64.
//
// 1. The share: one client holds at most `client_share` of the connection
//    table (an eighth of it). A newer connection of a client at its share
//    takes the place of that client's connection whose request has waited
//    longest without coming whole (as in 2a, `longest_unfinished`; with
//    worker threads, the one that its worker last published so), so that
//    many slow requests from one address shut out none whose requests come
//    whole from it; a connection between requests or answered is never
//    closed for this. With none such, the newer connection is closed at
//    once. The search looks at that client's own connections only, at most
//    its share of them. A client at its share is reported at most once a
//    minute (`client_table`).
// 2. The cap: the table holds `max_connections` connections
//    (MAX_CONNECTIONS, fewer when the descriptor limit is lower). A
//    newcomer to a full table takes the place of (`choose_at_cap`, among
//    the connections of the worker that takes it):
//    a. the connection whose request has waited longest without coming
//       whole, its head unfinished or its body still coming: a slow head or
//       body. A fresh connection's request waits from the accept, even
//       before its first byte (the TLS handshake included); on a connection
//       kept after a completed request, the next request waits from that
//       one's end, but only once a byte of it has come;
//    b. else, every connection being between requests or answered, one of
//       the client that holds the most connections (between requests before
//       answered, the longest waiting first), unless the newcomer's own
//       client holds as many: the newcomer is refused then.
//    The server knows a client whose requests complete per connection: a
//    connection kept after a completed request (`completed_request` of the
//    connection) stands between requests until a byte of its next one
//    comes, and one whose request came whole is answered; neither is taken
//    in (a). A browser that opens a connection for every page (the pages
//    answer "Connection: close") has its request in (a) only while it
//    comes, a moment: it is the youngest there, and slow ones go first.
// 3. Buffer pairs: a connection holds a pair only while a request uses it.
//    One client holds at most MAX_PAIRS_PER_ADDRESS of the pool's
//    MAX_BUFFER_PAIRS (`pair_share_allows`); connections that wait for a
//    pair get one fairly, first those of the client that holds the fewest
//    (`choose_waiter`); with none free, a holder whose request is still
//    coming gives its own up (`choose_pair_holder`).
// 4. The body rate: a request body that its client sends must come at
//    BODY_MIN_RATE bytes a second at least, over every window of
//    BODY_RATE_WINDOW seconds once BODY_GRACE_SECONDS have passed since its
//    head; a slower one's connection is closed (`body_rate`). Time in which
//    the server takes no bytes (the body's sink holds them back, the
//    connection waits for a pair) does not count.
//
// Threads: `client_table` locks itself (the accepting thread and the
// workers count in it, and keep there each client's connections, each with
// what its owner publishes of it); the rest are plain values and pure
// functions.
#ifndef WEBUI_HTTPD_ADMISSION_H
#define WEBUI_HTTPD_ADMISSION_H

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/socket.h>

namespace shttpd {

constexpr int MAX_CONNECTIONS = 2048;
// The part of the table that one client holds at most: 1 / this.
constexpr int CLIENT_SHARE_DIVISOR = 8;
constexpr int MAX_BUFFER_PAIRS = 32;
// The pairs that one client holds at once: the others of that client wait,
// while other clients find pairs left.
constexpr int MAX_PAIRS_PER_ADDRESS = MAX_BUFFER_PAIRS / 4;
// A request still in its head phase (head or a callback's body coming) that
// holds a pair and has sent nothing for this long gives the pair up, closed,
// when another connection waits for one that it may take.
constexpr int IDLE_HOLDER_SECONDS = 2;
// How often, in milliseconds, waiting connections look for an idle holder.
constexpr int HOLDER_SCAN_MS = 250;
constexpr int BODY_GRACE_SECONDS = 15;
constexpr int BODY_RATE_WINDOW = 5;
constexpr int BODY_MIN_RATE = 500;

// The IPv4 address of a peer (mapped ones included); false for IPv6 peers.
bool ipv4_of(const sockaddr_storage& sa, uint32_t* out);
// The key of a client: its IPv4 address, or the /64 network of its IPv6
// address; "" for other families.
std::string peer_key(const sockaddr_storage& sa);

// ---- 1. the share

// The most connections that one client holds in a table of that size.
int client_share(int max_connections);

// The `since_ms` of a connection whose request waits for nothing to come.
constexpr int64_t NOT_UNFINISHED = INT64_MAX;

// A connection as its client's share sees it. `owner` (the thread's record
// that owns the connection), `item` (that owner's record of it) and
// `serial` (its name in a message to the owner) are set before it joins;
// `unfinished_since` is what the owner publishes: since when its request
// has waited without coming whole, or NOT_UNFINISHED. Only the owner looks
// at the connection itself: what it publishes only tells the accepting
// thread where to look.
struct share_member {
  void* owner = nullptr;
  void* item = nullptr;
  uint32_t serial = 0;
  std::atomic<int64_t> unfinished_since{NOT_UNFINISHED};
  size_t index = 0;  // its place among its client's, kept by client_table
};

// The connections that each client holds.
class client_table {
 public:
  // Counts a new connection of `client`, unless it holds `share` already.
  bool admit(const std::string& client, int share);
  // Counts a newcomer of `client` that takes the place of one of the
  // client's connections before that one leaves: one over the share until
  // then, so that no other newcomer takes the place meanwhile.
  void enter(const std::string& client);
  // A counted connection of `client` is kept as `member` until it leaves.
  void join(const std::string& client, share_member* member);
  // A connection of `client` leaves: `member` if it had joined.
  void leave(const std::string& client, share_member* member = nullptr);
  int held(const std::string& client) const;
  // The client's connection whose request has waited longest without
  // coming whole, as the owners publish, claimed for a newcomer: its owner
  // (nullptr for none), and its serial in `serial`. It counts as waiting for
  // nothing until its owner publishes it again, so that the next newcomer
  // of a burst goes for the next one.
  void* claim_longest_unfinished(const std::string& client, uint32_t* serial);
  // The items of the client's connections that `owner` owns: at most the
  // client's share, so a look at them costs no more however full the table.
  std::vector<void*> items_of(const std::string& client, const void* owner) const;
  // Whether a client over its share is to be reported at `now`: once a
  // minute at most, as its newer connections may come by the hundred a
  // second.
  bool report_due(time_t now);

 private:
  struct client_entry {
    int held = 0;
    std::vector<share_member*> members;
  };
  mutable std::mutex mutex_;
  std::unordered_map<std::string, client_entry> clients_;
  time_t reported_ = 0;
};

// ---- 2. the cap

enum class request_state {
  unfinished,  // its head or body still coming (a fresh connection's from the accept)
  between,     // kept after a completed request, nothing of the next one come
  answered,    // the request came whole: it is served or its reply sent
};

// A connection as the cap sees it.
struct cap_candidate {
  const std::string* client;
  request_state state;
  // Unfinished or between: when the request, or the wait for it, began
  // (the accept, or the previous request's end); answered: the last move
  // of its bytes.
  int64_t since_ms;
};

constexpr int REFUSE_NEWCOMER = -1;

// Rule 2a, which the share uses too: the index of the unfinished request
// that has waited longest, or -1 for none.
int longest_unfinished(const std::vector<cap_candidate>& table);

// The index of the connection whose place a newcomer takes, or
// REFUSE_NEWCOMER. `held` answers the connections that a client holds in
// the whole table (the newcomer's own client holds `newcomer_held`).
int choose_at_cap(const std::vector<cap_candidate>& table, int newcomer_held,
                  const std::function<int(const std::string&)>& held);

// ---- 3. buffer pairs

// Whether a client that holds `pairs` pairs may take one more.
bool pair_share_allows(int pairs);

// The waiter that gets a free pair, of the waiters in the order they came
// with the pairs that their clients hold: the first of the client that holds
// the fewest, if its client may take one; else -1.
int choose_waiter(const std::vector<int>& client_pairs);

// A connection that holds a pair, as the search for one to give up sees it.
struct pair_holder {
  int client_pairs;     // the pairs that its client holds
  bool request_coming;  // its head or body still coming
  bool head_phase;      // waiting for its head, or for a callback's body
  bool client_waits;    // a connection of its client waits for a pair
  int64_t idle_since_ms;
};

// The holder that gives its pair up for the waiters, or -1 for none. With
// `waiter_pairs` at 0 or above (a waiter whose client holds that many may
// take one), a holder whose request is still coming and whose client holds
// more goes first: of the client that holds the most, the one idle longest;
// so a client's share holds however large and slow its bodies are.
// Otherwise, or when there is none, the holder in its head phase idle
// longest, if idle for IDLE_HOLDER_SECONDS; with `waiter_pairs` below 0
// only one of a client that has a connection waiting (that client holds
// its whole share).
int choose_pair_holder(const std::vector<pair_holder>& holders, int waiter_pairs, int64_t now_ms);

// ---- 4. the body rate

struct body_rate {
  int64_t start_ms = 0;     // its head's time
  int64_t mark_ms = 0;      // the current window's start
  uint64_t mark_total = 0;  // the request's bytes in by then

  // The head has come at `now_ms` with `total` bytes of the request in.
  void start(int64_t now_ms, uint64_t total);
  // Whether the body, of which `total` bytes are in at `now_ms`, comes too
  // slowly: its connection is to close. `taking`: the body is still coming
  // and the server takes bytes of it now.
  bool too_slow(int64_t now_ms, uint64_t total, bool taking);
};

}  // namespace shttpd

#endif
