// The embedded HTTP/HTTPS server of the web interface.
//
// A server is started from an argument list (options "-name value", then an
// optional configuration file), driven by http_server_poll and released by
// http_server_free. Registered URL patterns are answered by callbacks that
// read the request and write the whole reply, head included. Start-up
// problems end the process with status 1 after a message on standard error;
// nothing is returned as an error code.
//
// http_server_start reads "shttpd.conf" beside argv[0] (or in the working
// directory) when no file is named, and serves the document tree below the
// "root" option (default "."). http_server_start_callbacks_only is the
// installer's configuration: no implicit configuration file and no document
// tree unless "root" is given, so only registered URLs answer.
//
// The module changes no signal disposition: the embedding program ignores
// SIGPIPE (TLS writes need it) and reaps CGI children.
#ifndef WEBUI_HTTPD_SHTTPD_H
#define WEBUI_HTTPD_SHTTPD_H

#include <stddef.h>

extern "C" {

struct server_context;

struct url_callback_io {
  char* buf;      // request body bytes (in) or free reply space (out)
  int len;        // their number, or the room
  int num_bytes;  // consumed (in) or written (out) by the callback
};

// The record handed to every callback call.
struct url_callback_arg {
  void* connection;  // opaque; the request functions use it
  void* state;       // the callback's own pointer, kept between calls
  void* user_data;   // the value given at registration
  url_callback_io in;
  url_callback_io out;
  unsigned int flags;
};

enum url_callback_flags {
  ARG_END_OF_OUTPUT = 1,     // set by the callback: the reply is complete
  ARG_CONNECTION_ERROR = 2,  // final call: the request ended unfinished
  ARG_MORE_POST_DATA = 4,    // more body bytes are still to come
  ARG_POST_BUFFER_FULL = 8,  // the unconsumed body fills the buffer
  ARG_SSI_EVAL_TRUE = 16,    // set by an SSI function: condition true
  ARG_SUSPEND = 32           // set by the callback: wait for a wake-up
};

typedef void (*url_callback)(url_callback_arg* arg);

server_context* http_server_start(int argc, char* argv[]);
server_context* http_server_start_callbacks_only(int argc, char* argv[]);
// Called with the message of a fatal problem (a port that cannot be
// opened, a certificate that cannot be loaded) after it is written to
// standard error and before the process ends; null calls nothing. One hook
// for the process, set before the start.
typedef void (*fatal_error_hook)(const char* message);
void http_server_set_fatal_hook(fatal_error_hook hook);
void http_server_poll(server_context* ctx, int milliseconds);
void http_server_free(server_context* ctx);
const char* http_server_version(void);

void http_server_register_url(server_context* ctx, const char* pattern,
                              url_callback callback, void* user_data);
// A request for a registered URL whose head announces a body larger than
// max_bytes is answered 413 at once, and its connection closed; 0, the
// default, takes bodies of any size. Bodies for files and CGI programs are
// not limited.
void http_server_set_body_limit(server_context* ctx, size_t max_bytes);
void http_server_register_error_handler(server_context* ctx, int status,
                                        url_callback callback, void* user_data);
void http_server_register_ssi_func(server_context* ctx, const char* name,
                                   url_callback callback, void* user_data);
// Resumes a reply whose callback set ARG_SUSPEND: until then the callback is
// not called again and what it wrote is held back. Callable from any thread;
// a connection that has ended is ignored. When the client hangs up first,
// the callback gets its final call with ARG_CONNECTION_ERROR instead.
void http_server_wakeup(const void* connection);

// Form or query variable: decoded length, or -1 (destination untouched).
int http_request_var(const char* name, const char* data, size_t data_len,
                     char* destination, size_t destination_size);
const char* http_request_env(url_callback_arg* arg, const char* name);
const char* http_request_header(url_callback_arg* arg, const char* name);
void http_request_http_version(url_callback_arg* arg, unsigned long* major,
                               unsigned long* minor);
int http_reply_printf(url_callback_arg* arg, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Writes or replaces the line of user in domain of a digest password file.
int http_edit_passwords(const char* file, const char* domain, const char* user,
                        const char* password);
}

#endif
