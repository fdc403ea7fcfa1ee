// The test callbacks of the embedded server's tests, shared by the test
// server and the in-process tests.
#ifndef WEBUI_HTTPD_TESTS_TEST_CALLBACKS_H
#define WEBUI_HTTPD_TESTS_TEST_CALLBACKS_H

#include "webserver/httpd/shttpd.h"

namespace httpd_test {

// "/echo": one call, a 200 head and lines for the request.
void echo(url_callback_arg* arg);
// "/wait-body": waits for the whole body, then its length and SHA-256.
void wait_body(url_callback_arg* arg);
// "/chunks?n=N": one line per call, N calls.
void chunks(url_callback_arg* arg);
// "/never": never ends.
void never(url_callback_arg* arg);
// "/throw": throws std::runtime_error("boom").
void thrower(url_callback_arg* arg);
// "/fill": 3 MiB over as many calls as the room needs.
void fill(url_callback_arg* arg);
// The byte at offset i of /fill's reply body.
char fill_byte(unsigned long i);
constexpr unsigned long kFillBytes = 3UL * 1024 * 1024;

// "/kib": a 1 KiB reply from memory in one call.
void kib(url_callback_arg* arg);

// Registers "/", "/echo", "/wait-body", "/chunks", "/never", "/throw",
// "/fill", "/kib".
void register_all(server_context* ctx);

}  // namespace httpd_test

#endif
