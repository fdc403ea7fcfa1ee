// The admission rules over tables of cases: the client key, the share of
// the table, the choice at the connection cap, the buffer pairs and the
// body rate. The loop that applies them is tested in limits_test.cpp.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "webserver/httpd/admission.h"

namespace {

using namespace shttpd;

// Connections are counted per client: an IPv4 address (mapped or not) is one
// client, an IPv6 client by the /64 network it holds.
TEST(ClientKeys, IPv4ByAddressIPv6ByItsNetwork) {
  auto key = [](const char* text) {
    sockaddr_storage sa{};
    if (std::strchr(text, ':') == nullptr) {
      auto& a4 = reinterpret_cast<sockaddr_in&>(sa);
      a4.sin_family = AF_INET;
      EXPECT_EQ(inet_pton(AF_INET, text, &a4.sin_addr), 1) << text;
    } else {
      auto& a6 = reinterpret_cast<sockaddr_in6&>(sa);
      a6.sin6_family = AF_INET6;
      EXPECT_EQ(inet_pton(AF_INET6, text, &a6.sin6_addr), 1) << text;
    }
    return peer_key(sa);
  };
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"192.0.2.1", "::ffff:192.0.2.1", true},
      {"192.0.2.1", "192.0.2.2", false},
      {"2001:db8:1:2::1", "2001:db8:1:2:ffff:ffff:ffff:ffff", true},
      {"2001:db8:1:2::1", "2001:db8:1:3::1", false},
      {"::1", "::2", true},
  };
  for (const auto& c : cases) EXPECT_EQ(key(c.a) == key(c.b), c.same) << c.a << " / " << c.b;
}

// A client holds at most its share; a place it gives up is its own again,
// and a client over its share is reported once a minute at most.
TEST(ClientShare, CountsUpToTheShareAndReportsOnceAMinute) {
  EXPECT_EQ(client_share(MAX_CONNECTIONS), MAX_CONNECTIONS / 8);
  EXPECT_EQ(client_share(5), 1);
  client_table clients;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(clients.admit("a", 3)) << i;
  EXPECT_FALSE(clients.admit("a", 3));
  EXPECT_TRUE(clients.admit("b", 3));
  EXPECT_EQ(clients.held("a"), 3);
  EXPECT_EQ(clients.held("c"), 0);
  clients.leave("a");
  EXPECT_EQ(clients.held("a"), 2);
  EXPECT_TRUE(clients.admit("a", 3));
  EXPECT_FALSE(clients.admit("c", 0));
  EXPECT_EQ(clients.held("c"), 0);
  const struct {
    time_t now;
    bool due;
  } reports[] = {{1000, true}, {1001, false}, {1059, false}, {1060, true}, {1100, false}, {1120, true}};
  for (const auto& r : reports) EXPECT_EQ(clients.report_due(r.now), r.due) << r.now;
}

// The table keeps each client's connections with what their owners publish:
// a newcomer at the share is sent for the request that has waited longest
// without coming whole, never for a connection waiting for none; a burst
// of newcomers goes for one each, the oldest first; and a newcomer takes
// its place without the place leaving the share.
TEST(ClientShare, KeepsEachClientsConnectionsForItsNewcomers) {
  int owner_a = 0, owner_b = 0;
  int items[5] = {};
  const struct {
    const char* client;
    void* owner;
    int64_t since;
  } joined[] = {
      {"x", &owner_a, NOT_UNFINISHED},  // between requests since long ago
      {"x", &owner_a, 300},
      {"x", &owner_b, 200},
      {"x", &owner_b, NOT_UNFINISHED},
      {"y", &owner_a, 100},
  };
  client_table clients;
  share_member members[5];
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(clients.admit(joined[i].client, 4)) << i;
    members[i].owner = joined[i].owner;
    members[i].item = &items[i];
    members[i].serial = static_cast<uint32_t>(10 + i);
    members[i].unfinished_since = joined[i].since;
    clients.join(joined[i].client, &members[i]);
  }
  EXPECT_FALSE(clients.admit("x", 4));
  // Claims: the owner and the serial, or no owner.
  auto claim = [&](const char* client) {
    uint32_t serial = 0;
    void* owner = clients.claim_longest_unfinished(client, &serial);
    return std::make_pair(owner, serial);
  };
  using claimed = std::pair<void*, uint32_t>;
  EXPECT_EQ(claim("x"), claimed(&owner_b, 12));
  EXPECT_EQ(claim("x"), claimed(&owner_a, 11));
  EXPECT_EQ(claim("x").first, nullptr) << "each waiting one claimed once";
  members[1].unfinished_since = 300;  // its owner publishes it again
  EXPECT_EQ(claim("x"), claimed(&owner_a, 11));
  EXPECT_EQ(claim("y"), claimed(&owner_a, 14));
  EXPECT_EQ(claim("z").first, nullptr);
  auto items_of = [&](const char* client, const void* owner) {
    std::vector<void*> got = clients.items_of(client, owner);
    std::sort(got.begin(), got.end());
    return got;
  };
  EXPECT_EQ(items_of("x", &owner_a), (std::vector<void*>{&items[0], &items[1]}));
  EXPECT_EQ(items_of("x", &owner_b), (std::vector<void*>{&items[2], &items[3]}));
  // The newcomer takes the place of the one at owner_b: the share stays
  // full while the one leaves.
  clients.enter("x");
  EXPECT_EQ(clients.held("x"), 5);
  clients.leave("x", &members[2]);
  EXPECT_EQ(clients.held("x"), 4);
  EXPECT_FALSE(clients.admit("x", 4));
  EXPECT_EQ(items_of("x", &owner_b), (std::vector<void*>{&items[3]}));
  members[1].unfinished_since = 300;
  EXPECT_EQ(claim("x"), claimed(&owner_a, 11));
  // The others leave in any order; the last leaves nothing behind.
  clients.leave("x");  // the newcomer, as one that fails before it joins
  for (int i : {0, 3, 1}) clients.leave("x", &members[i]);
  EXPECT_EQ(clients.held("x"), 0);
  EXPECT_TRUE(items_of("x", &owner_a).empty());
  EXPECT_EQ(clients.held("y"), 1);
}

// ---------------------------------------------------------------- the cap

struct CapRow {
  const char* name;
  std::vector<std::pair<std::string, std::pair<request_state, int64_t>>> table;  // client, state, since
  std::map<std::string, int> held;  // the connections of each client in the whole table
  int newcomer_held;
  int expected;  // an index, or REFUSE_NEWCOMER
};

TEST(Cap, SlowRequestsGoFirstThenTheClientThatHoldsTheMost) {
  constexpr request_state U = request_state::unfinished, B = request_state::between,
                          A = request_state::answered;
  const CapRow rows[] = {
      {"the request that has waited longest without coming whole, whoever holds the most",
       {{"a", {U, 300}}, {"b", {U, 100}}, {"c", {A, 0}}, {"c", {B, 50}}},
       {{"a", 1}, {"b", 1}, {"c", 200}}, 0, 1},
      {"a browser's request, the youngest, goes last",
       {{"admin", {U, 9000}}, {"x", {U, 10}}, {"y", {U, 20}}},
       {{"admin", 1}, {"x", 1}, {"y", 1}}, 0, 1},
      {"a newcomer of the client that holds the most still takes a slow head's place",
       {{"a", {A, 0}}, {"b", {U, 700}}},
       {{"a", 1}, {"b", 1}}, 200, 1},
      {"a connection between requests waits for none",
       {{"k", {B, 0}}, {"h", {U, 500}}},
       {{"k", 1}, {"h", 1}}, 0, 1},
      {"every request whole: one of the client that holds the most, the longest waiting",
       {{"x", {A, 50}}, {"y", {A, 10}}, {"x", {A, 20}}},
       {{"x", 3}, {"y", 1}}, 0, 2},
      {"of that client, one between requests before one answered",
       {{"x", {A, 10}}, {"x", {B, 30}}, {"y", {B, 0}}},
       {{"x", 2}, {"y", 1}}, 1, 1},
      {"of clients that hold as many, the connection that has waited longest",
       {{"x", {A, 30}}, {"y", {A, 20}}, {"x", {A, 25}}},
       {{"x", 2}, {"y", 2}}, 0, 1},
      {"the newcomer's own client holds as many: the newcomer goes",
       {{"x", {A, 30}}, {"y", {B, 20}}},
       {{"x", 2}, {"y", 1}}, 2, REFUSE_NEWCOMER},
      {"counts over the whole table, not this worker's part of it",
       {{"x", {A, 30}}, {"x", {A, 40}}, {"y", {A, 20}}},
       {{"x", 2}, {"y", 5}}, 3, 2},
      {"an empty table", {}, {}, 0, REFUSE_NEWCOMER},
  };
  for (const CapRow& row : rows) {
    std::vector<cap_candidate> table;
    for (const auto& entry : row.table) table.push_back({&entry.first, entry.second.first, entry.second.second});
    auto held = [&](const std::string& client) {
      auto at = row.held.find(client);
      return at != row.held.end() ? at->second : 0;
    };
    EXPECT_EQ(choose_at_cap(table, row.newcomer_held, held), row.expected) << row.name;
  }
}

// ----------------------------------------------------------- buffer pairs

TEST(Pairs, WaitersOfTheClientThatHoldsTheFewestFirstWithinTheShare) {
  const int full = MAX_PAIRS_PER_ADDRESS;
  EXPECT_TRUE(pair_share_allows(full - 1));
  EXPECT_FALSE(pair_share_allows(full));
  const struct {
    std::vector<int> client_pairs;
    int expected;
  } rows[] = {
      {{}, -1},
      {{0}, 0},
      {{3, 1, 1}, 1},
      {{full, full}, -1},
      {{full, 2, 5}, 1},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(choose_waiter(row.client_pairs), row.expected) << ::testing::PrintToString(row.client_pairs);
  }
}

TEST(Pairs, AHolderOfALargerClientGivesItsPairUpElseTheIdleOne) {
  const int64_t now = 10000;
  const int64_t idle = now - IDLE_HOLDER_SECONDS * 1000;  // idle just long enough
  const struct {
    const char* name;
    std::vector<pair_holder> holders;  // pairs, coming, head phase, client waits, idle since
    int waiter_pairs;
    int expected;
  } rows[] = {
      {"of a client that holds more than the waiter's, the one that holds the most",
       {{3, true, true, false, 9900}, {4, true, false, false, 9950}, {5, false, false, false, 0}}, 2, 1},
      {"of that client, the one idle longest",
       {{4, true, true, false, 9000}, {4, true, true, false, 8000}}, 2, 1},
      {"none larger: the head-phase holder idle longest",
       {{2, true, true, false, idle}, {1, true, true, false, idle - 1}, {1, true, false, false, 0}}, 2, 1},
      {"none idle long enough", {{2, true, true, false, idle + 1}}, 2, -1},
      {"the waiter's client at its share: only a holder of a client that waits",
       {{8, true, true, false, 0}, {8, true, true, true, idle}}, -1, 1},
      {"the waiter's client at its share, none of a waiting client idle",
       {{8, true, true, false, 0}, {8, true, true, true, idle + 1}}, -1, -1},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(choose_pair_holder(row.holders, row.waiter_pairs, now), row.expected) << row.name;
  }
}

// ---------------------------------------------------------- the body rate

TEST(BodyRate, SlowBodiesAfterTheirGraceOverAWindow) {
  const int64_t grace = BODY_GRACE_SECONDS * 1000, window = BODY_RATE_WINDOW * 1000;
  const uint64_t per_window = static_cast<uint64_t>(BODY_MIN_RATE) * BODY_RATE_WINDOW;
  struct Step {
    int64_t now;
    uint64_t total;
    bool taking;
    bool slow;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;  // the head came at 0 with 100 bytes in
  } rows[] = {
      {"nothing is judged within the grace, then a window without a byte",
       {{grace - 1000, 100, true, false}, {grace, 100, true, false}, {grace + window - 1, 100, true, false},
        {grace + window, 100, true, true}}},
      {"the rate over each window",
       {{grace, 100, true, false}, {grace + window, 100 + per_window, true, false},
        {grace + 2 * window, 100 + 2 * per_window - 1, true, true}}},
      {"time in which the server takes nothing does not count",
       {{grace, 100, true, false}, {grace + 3 * window, 100, false, false},
        {grace + 4 * window - 1, 100, true, false}, {grace + 4 * window, 100 + per_window, true, false}}},
  };
  for (const auto& row : rows) {
    body_rate rate;
    rate.start(0, 100);
    for (const Step& step : row.steps) {
      EXPECT_EQ(rate.too_slow(step.now, step.total, step.taking), step.slow) << row.name << " at " << step.now;
    }
  }
}

}  // namespace
