#ifndef ZIRADIZI_TESTS_TOOLS_STATUS_CLIENT_H
#define ZIRADIZI_TESTS_TOOLS_STATUS_CLIENT_H

// A small client of the remote status server for tests and benchmarks.
// Its time limits are those of the plain build, multiplied by the build's
// time factor (core/tests/time_factor.h).

#include <sys/types.h>

#include <string>

namespace status_client {

// Connects to address:port, retrying refused connections for up to
// `retry_ms` while a server starts. Returns the descriptor or -1.
int connectTo(const std::string& address, int port, int retry_ms);
// The same from the local address `source` (any port), as a client of that
// address would connect ("" leaves the choice to the system).
int connectFrom(const std::string& source, const std::string& address, int port, int retry_ms);

// One round trip on a new connection: connect (with retry), send the
// request, end the writing side, read to the end. false when the connection
// failed; `answer` then holds what was read.
bool roundTrip(const std::string& request, std::string& answer,
               const std::string& address = "127.0.0.1", int port = 10108, int retry_ms = 5000);

// Whether an answer is the progress element, whole ("<progress...</progress>").
bool isProgress(const std::string& answer);

// Sends all bytes; false on failure.
bool sendAll(int fd, const std::string& data);
// Reads until the end of the stream; false when a read fails.
bool readAll(int fd, std::string& data);

// Whether a connection to address:port is refused (one attempt each,
// retried until `within_ms` passes while connections still succeed).
bool refusedWithin(const std::string& address, int port, int within_ms);

// Closes with SO_LINGER 0, so that the peer sees a reset.
void resetAndClose(int fd);

// The connections that the server process `server` holds: its socket
// descriptors but the listener (counted in /proc/SERVER/fd); -1 when they
// cannot be read.
int serverConnections(pid_t server);

}  // namespace status_client

#endif
