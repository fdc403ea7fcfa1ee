#ifndef ZIRADIZI_CLI_STATUS_SERVER_LIMITS_H
#define ZIRADIZI_CLI_STATUS_SERVER_LIMITS_H

// The status server's named limits: its port and backlog, what a request
// may hold, the time a connection has, the table's size, and how much of
// the work one turn of the loop does. Each unit of the server reads its
// own from here; the server's header (server_process.h) says how they fit.

#include <cstddef>

namespace status_server {

constexpr int kPort = 10108;
// Clients waiting for their accept: the kernel's own ceiling
// (net.core.somaxconn, 4096 by default, clamps it). A full queue drops a
// new client's SYN, which its system sends again only a second later; and a
// flood that reconnects whatever the server closes keeps the queue full
// once it holds more connections than the table and the queue. So the
// queue holds thousands: a monitor then finds room behind the flood, which
// the server takes in at once.
constexpr int kBacklog = 4096;
// What a request may hold: bytes, and '<' characters (every tag, comment,
// declaration and section begins with one, so they bound the nodes that
// the parse makes). Room for the longest cookie the record holds (4,095
// bytes) in its element; a request beyond either is answered with the
// parse error unparsed.
constexpr std::size_t kMaxRequestBytes = 8192;
constexpr std::size_t kMaxRequestTags = 16;
// A client gets this long from its accept to end its request, and as long
// again to take in the answer.
constexpr int kConnectionTimeoutMs = 5000;
// The most connections the table holds, each at its own pace. The table
// is sized from the files the process may open (tableCapacity), up to
// this: a flood that makes every connection again as soon as the server
// closes it turns a smaller table over without end, and what the table
// does not hold waits in the listen backlog, with a monitor's connection
// behind it. So the table holds thousands more than the backlog; a place
// holds a request of kMaxRequestBytes at most.
constexpr std::size_t kMaxConnections = 16384;
// Descriptors kept out of the table: standard input, output and error, the
// listener, the epoll instance, the lock file, the log file, the newcomer
// that is accepted before a place is found for it, and room to spare.
constexpr std::size_t kReservedDescriptors = 16;
// A reader that has had this long since its accept may give its place up
// to a newcomer; a younger one keeps it (a network round trip, and more).
constexpr long long kGraceMs = 500;
// Clients taken from the backlog in one turn of the loop, at most, so that
// the table's connections are served between batches.
constexpr std::size_t kAcceptBatch = 256;
// The whole requests of one address answered in one turn of the loop, and
// those that wait for their answer at most.
constexpr std::size_t kTurnRequestsPerClient = 8;
constexpr std::size_t kPendingRequestsPerClient = 64;
// How long the listener is left alone after an accept failed for want of
// a resource.
constexpr int kAcceptPauseMs = 100;
// Requests are read in chunks of this size.
constexpr std::size_t kReadChunk = 4096;

}  // namespace status_server

#endif
