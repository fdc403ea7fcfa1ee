// Test support of the embedded HTTP server (not part of its interface).
#ifndef WEBUI_HTTPD_HTTPD_TESTING_H
#define WEBUI_HTTPD_HTTPD_TESTING_H

#include <cstdint>
#include <ctime>

#include "webserver/httpd/shttpd.h"

namespace shttpd_testing {

// The source of the server's current time (null: the system clock), and of
// its time in milliseconds (null: the first one's seconds, or without it a
// monotonic clock), which measures how long a connection has been idle.
void set_clock(time_t (*clock)(), int64_t (*clock_ms)() = nullptr);
// The port of the listener at index (in the order of the "ports" items).
int listener_port(server_context* ctx, int index);
// Makes a connection of a connected socket on the poll-driven worker.
void add_socket(server_context* ctx, int sock, bool tls);
// Open connections of the context.
int connection_count(server_context* ctx);

}  // namespace shttpd_testing

#endif
