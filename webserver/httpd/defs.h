// Internal records and routines of the embedded HTTP server, shared by its
// source units (not part of its interface).
#ifndef WEBUI_HTTPD_DEFS_H
#define WEBUI_HTTPD_DEFS_H

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <openssl/ssl.h>

#include "webserver/httpd/admission.h"
#include "webserver/httpd/shttpd.h"

namespace shttpd {

constexpr size_t IO_BUFFER_SIZE = 1048576;
constexpr size_t MAX_HEAD_BYTES = 65536;
constexpr int HEAD_DEADLINE = 60;
constexpr int IDLE_DEADLINE = 300;
constexpr int FREE_BUFFER_PAIRS = 4;
// The bytes that a worker keeps between reads for connections that wait for
// their client without a buffer pair (unfinished heads, bodies that their
// callback waits to have whole); beyond them, the connection that has waited
// longest among those of the address that keeps the most is closed.
constexpr size_t MAX_KEPT_BYTES = 4194304;
// A body waiting for more bytes gives its pair up while no more than this
// has arrived unconsumed; a larger one keeps its pair (an idle holder's).
constexpr size_t MAX_KEPT_BODY_BYTES = 65536;
constexpr int MAX_REQUESTS_PER_PASS = 64;
constexpr int MAX_PATH_LEN = 16383;

enum option_index {
  OPT_ROOT, OPT_INDEX_FILES, OPT_SSL_CERT, OPT_PORTS, OPT_DIR_LIST, OPT_CFG_URI,
  OPT_PROTECT, OPT_CGI_EXT, OPT_CGI_INTERP, OPT_CGI_ENV, OPT_SSI_EXT,
  OPT_AUTH_REALM, OPT_AUTH_GPASS, OPT_AUTH_PUT, OPT_INETD, OPT_UID,
  OPT_ACCESS_LOG, OPT_ERROR_LOG, OPT_MIME_TYPES, OPT_ALIASES, OPT_ACL,
  OPT_THREADS, NUM_OPTIONS
};

struct option_row {
  const char* name;
  const char* description;
  const char* default_value;
  void (*setter)(server_context*, const char*);
};
extern const option_row option_table[NUM_OPTIONS];

enum severity { E_LOG, E_FATAL };

// ---- strings

struct slice {
  const char* ptr = nullptr;
  size_t len = 0;
};

void copy_bounded(char* destination, const char* source, size_t n);
int format_bounded(char* buffer, size_t n, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int vformat_bounded(char* buffer, size_t n, const char* format, va_list ap);
char* dup_bounded(const char* text, size_t n);
char* dup_string(const char* text);
int compare_nocase(const char* a, const char* b, size_t n);
bool has_extension(const char* path, const char* list);
bool option_is_true(const char* value);
// Item lists: calls f(item, length) for each item, in order.
template <typename F>
void for_each_item(const char* list, F f) {
  if (list == nullptr) return;
  const char* p = list;
  for (;;) {
    while (*p == ',' || *p == ' ') ++p;
    if (*p == '\0') break;
    const char* start = p;
    while (*p != '\0' && *p != ',' && *p != ' ') ++p;
    f(start, static_cast<size_t>(p - start));
  }
}
// Pair items "name=value": calls f(name, value) with the value running to the
// end of the item; items without "=", or starting with it, are skipped.
template <typename F>
void for_each_pair(const char* list, F f) {
  for_each_item(list, [&](const char* item, size_t len) {
    const char* eq = static_cast<const char*>(memchr(item, '=', len));
    if (eq == nullptr || eq == item) return;
    f(slice{item, static_cast<size_t>(eq - item)},
      slice{eq + 1, static_cast<size_t>(item + len - eq - 1)});
  });
}
// Dates with English names, whatever the locale.
size_t format_gmt_date(char* out, size_t n, time_t t);  // "%a, %d %b %Y %H:%M:%S GMT"
const char* cached_gmt_date(time_t t);  // the same, cached per thread and second
time_t parse_http_date(const char* text);
int decode_url(const char* source, size_t length, char* destination, size_t size);
std::string html_escape(const char* text, size_t len);
std::string url_encode_path(const char* text, size_t len);

// ---- clock

extern std::atomic<time_t> current_time;
time_t read_clock();
// The time in milliseconds, set with current_time: idle times are measured
// with it, finer than in whole seconds.
extern std::atomic<int64_t> current_ms;
int64_t read_clock_ms();

// ---- buffers and streams

struct io_buffer {
  char* buf = nullptr;
  size_t size = 0;
  size_t head = 0;
  size_t tail = 0;
  size_t total = 0;
};

void io_clear(io_buffer* io);
char* io_space(io_buffer* io);
size_t io_space_len(const io_buffer* io);
char* io_data(io_buffer* io);
size_t io_data_len(const io_buffer* io);
void io_inc_head(io_buffer* io, size_t n);
void io_inc_tail(io_buffer* io, size_t n);

enum stream_flags : unsigned {
  STREAM_HEAD_PARSED = 1,
  STREAM_TLS_ACCEPTED = 2,
  STREAM_READABLE = 4,
  STREAM_WRITABLE = 8,
  STREAM_CLOSED = 16,
  STREAM_KEEP_OPEN = 32,
  STREAM_ALWAYS_READY = 64,
  STREAM_SUSPENDED = 128
};

struct stream;
struct connection;
struct worker;

struct stream_kind {
  const char* name;
  int (*read)(stream*, void*, size_t);
  int (*write)(stream*, const void*, size_t);
  void (*close)(stream*);
};

struct ssi_state;

struct stream {
  connection* conn = nullptr;
  struct {
    int fd = -1;
    int sock = -1;
    SSL* ssl = nullptr;
    DIR* dirp = nullptr;
    char* path = nullptr;
    struct {
      void* state = nullptr;
      url_callback callback = nullptr;
      void* user_data = nullptr;
    } emb;
  } chan;
  io_buffer io;
  const stream_kind* kind = nullptr;
  size_t headers_len = 0;
  uint64_t content_len = 0;
  unsigned flags = 0;
  bool tls_want_write = false;
};

extern const stream_kind kind_socket, kind_ssl, kind_file, kind_dir, kind_cgi,
    kind_ssi, kind_embedded;

void read_stream(stream* s);
void write_stream(stream* from, stream* to);
void close_stream(stream* s);
void set_ssl_cert(server_context* ctx, const char* path);
void tls_handshake_step(stream* rem);

// ---- requests

enum method_index { METHOD_GET, METHOD_POST, METHOD_PUT, METHOD_DELETE, METHOD_HEAD, METHOD_NONE };
extern const char* const method_names[5];

struct parsed_headers {
  uint64_t content_length = 0;
  slice content_type;
  slice connection;
  time_t modified_since = 0;
  bool has_modified_since = false;
  slice user;
  slice authorization;
  slice user_agent;
  slice referer;
  slice cookie;
  slice location;
  slice range;
  unsigned long status = 0;
  slice transfer_encoding;
  // Framing faults found while reading the header block.
  bool bad_content_length = false;
  int content_length_count = 0;
  bool has_transfer_encoding = false;
};

int request_head_length(const char* bytes, size_t length);
// Body bytes of the current request in the remote buffer (pipelined bytes
// after the body excluded), and whether some body stays unconsumed.
size_t body_available(const connection* c);
bool body_unread(const connection* c);
void parse_header_block(const char* block, size_t length, parsed_headers* out);

// ---- the context

struct listener {
  server_context* ctx = nullptr;
  int sock = -1;
  bool tls = false;
  int port = 0;
};

struct acl_entry {
  uint32_t address = 0;
  uint32_t mask = 0;
  char flag = '+';
};

struct registered_url {
  char* pattern = nullptr;
  url_callback callback = nullptr;
  void* user_data = nullptr;
};

struct error_handler {
  int status = 0;
  url_callback callback = nullptr;
  void* user_data = nullptr;
};

struct ssi_func {
  char* name = nullptr;
  url_callback callback = nullptr;
  void* user_data = nullptr;
};

// Intrusive list link of a connection in one of its worker's deadline lists.
struct deadline_link {
  connection* prev = nullptr;
  connection* next = nullptr;
};

struct deadline_list {
  connection* first = nullptr;
  connection* last = nullptr;
};

enum deadline_kind { DEADLINE_NONE, DEADLINE_HEAD, DEADLINE_IDLE };

struct connection {
  worker* wrk = nullptr;
  server_context* ctx = nullptr;
  sockaddr_storage sa{};
  socklen_t sa_len = 0;
  time_t birth = 0;         // accept time, or the previous request's end
  int64_t birth_ms = 0;     // the same, finer
  time_t last_activity = 0;
  int64_t last_activity_ms = 0;  // the same, finer
  int loc_port = 0;
  int status = 0;
  int method = METHOD_NONE;
  char* uri = nullptr;
  unsigned long major = 0, minor = 0;
  char* request = nullptr;   // copy of the head, lines terminated in place
  size_t request_len = 0;
  char* headers = nullptr;   // first header line inside request
  char* query = nullptr;     // inside uri's allocation
  char* path_info = nullptr; // owned
  slice content_type;
  parsed_headers ch;
  stream loc;
  stream rem;
  ssi_state* ssi = nullptr;
  uint32_t serial = 0;
  char remote_text[64] = {};
  bool must_close = false;       // framing requires closing after the reply
  bool callback_idle = false;    // callback waits for body bytes
  bool has_buffers = false;
  bool waits_for_buffers = false;
  char* kept = nullptr;          // the unconsumed client bytes while no pair is held
  size_t kept_len = 0;
  bool dead = false;
  bool in_active = false;
  bool request_read = false;     // a request line was read (access log)
  uint64_t reply_bytes = 0;
  uint64_t pass_stamp = 0;
  bool rem_ready = false;
  bool loc_ready = false;
  unsigned epoll_rem = 0;        // events registered for the client socket
  unsigned epoll_loc = 0;        // events registered for a CGI socket
  int epoll_loc_fd = -1;
  deadline_kind dl = DEADLINE_NONE;
  deadline_link link;
  size_t conn_index = 0;
  bool auth_verified = false;
  uint64_t body_consumed = 0;  // request body bytes taken by the local stream
  body_rate body;  // of the body coming from the client
  bool completed_request = false;  // kept after a completed request
  bool auth_stale = false;
  std::string peer;  // the client's address, the key of its counts
  share_member share;  // in its client's share while counted there
};

struct worker {
  // Connections, counted with the sockets handed over on the control pair
  // from the moment they are sent.
  std::atomic<int> num_conns{0};
  std::atomic<bool> stop{false};
  int ctl[2] = {-1, -1};  // [0] read by the worker, [1] written by others
  server_context* ctx = nullptr;
  int epfd = -1;
  std::vector<connection*> conns;  // unordered; index kept in nothing
  deadline_list head_list;
  deadline_list idle_list;
  std::vector<connection*> active;
  std::vector<connection*> graveyard;
  std::vector<connection*> buffer_waiters;
  size_t kept_bytes = 0;       // of the connections' kept bytes
  std::unordered_map<std::string, size_t> kept_by_peer;  // the same per client address
  int64_t holder_scan_ms = -1;  // when a search for an idle pair holder last found none
  int64_t body_scan_ms = -1;    // when the rates of the bodies coming were last judged
  uint64_t pass = 0;
  std::thread thread;
  bool threaded = false;
};

}  // namespace shttpd

struct server_context {
  SSL_CTX* ssl_ctx = nullptr;
  std::vector<shttpd::registered_url> urls;
  std::vector<shttpd::error_handler> error_handlers;
  std::vector<shttpd::acl_entry> acl;
  std::vector<shttpd::ssi_func> ssi_funcs;
  std::vector<shttpd::listener> listeners;
  shttpd::worker* main_worker = nullptr;
  std::vector<shttpd::worker*> thread_workers;
  FILE* access_log = nullptr;
  FILE* error_log = nullptr;
  char* options[shttpd::NUM_OPTIONS] = {};
  bool started = false;
  bool inetd = false;
  int listen_epfd = -1;
  bool listeners_in_main = false;
  bool rearm_listeners = false;
  int max_connections = shttpd::MAX_CONNECTIONS;
  std::atomic<int> total_conns{0};  // with the sockets handed to workers
  shttpd::client_table clients;  // the connections of each client
  // Bodies for registered URLs above this many bytes are refused (0: any).
  uint64_t body_limit = 0;
  // Buffer pairs: at most MAX_BUFFER_PAIRS in use, a few kept free.
  std::mutex pool_mutex;
  std::vector<char*> free_pairs;
  int pairs_in_use = 0;
  std::unordered_map<std::string, int> pairs_by_peer;
  std::atomic<int> buffer_waiters{0};
};

namespace shttpd {

void report_error(server_context* ctx, severity sev, connection* c, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void write_access_log_line(FILE* f, connection* c);
void option_store(server_context* ctx, const char* name, const char* value);
void option_apply(server_context* ctx, const char* name, const char* value);
int option_find(const char* name);  // fatal when missing
const char* opt(const server_context* ctx, option_index i);

// Listeners, workers and connections.
void open_listening_port(server_context* ctx, const char* value);
void close_listeners(server_context* ctx);
void set_acl(server_context* ctx, const char* value);
void set_threads(server_context* ctx, const char* value);
worker* create_worker(server_context* ctx);
void free_worker(worker* w);
// counted: the socket is already in the worker's and the context's counts
// (handed over by the accepting thread). admitted: the key of its client
// when it is counted in that client's share already (it takes the place of
// one of the client's connections).
void add_socket(worker* w, int sock, bool tls, bool counted = false, const std::string* admitted = nullptr);
void worker_pass(worker* w, int timeout_ms);
bool connection_buffers(connection* c);
// The buffer pairs that the connections of a client address hold.
int peer_pairs(server_context* ctx, const std::string& peer);
void connection_interest(connection* c);
void touch_connection(connection* c);
bool connection_desctructor(connection* c, bool force);
void free_buffer_pool(server_context* ctx);
void set_close_on_exec(int fd);
void set_nonblocking(int fd);
const char* client_address(connection* c);
int make_socket_pair(int pair[2]);

// Parsing and routing.
void parse_http_request(connection* c);
void send_error_reply(connection* c, int status, const char* reason);
void route_after_path(connection* c, char* path, struct stat* st);

// URL callbacks.
registered_url* find_registered_url(server_context* ctx, const char* uri);
bool pattern_match(const char* pattern, const char* text);
void setup_callback_stream(connection* c, url_callback callback, void* user_data);
void call_url_callback(connection* c, unsigned preset_flags, url_callback callback);
void set_cfg_uri(server_context* ctx, const char* value);

// Digest authentication.
int check_auth(connection* c, const char* path);
int put_auth_check(connection* c);
void send_auth_request(connection* c, bool stale);
// The parameters of a Digest Authorization value (after "Digest "), each
// pointing into the value; a parameter that is absent stays empty.
struct digest_params {
  slice user, cnonce, response, uri, qop, nc, nonce;
};
void parse_digest(const char* p, const char* end, digest_params* d);
void md5_hex(char out[32], const slice* parts, size_t count);
bool nonce_stale(connection* c);

// Files, listings, uploads.
void content_type_for(server_context* ctx, const char* name, size_t len, slice* result);
void serve_file(connection* c, struct stat* st);
void serve_directory(connection* c, char* path);
void list_directory(connection* c, char* path);
void put_file(connection* c, char* path);
void delete_file(connection* c, char* path);
int put_dir(const char* path);

// CGI and SSI.
int start_cgi(connection* c, const char* prog);
void begin_ssi(connection* c, const char* path);
void free_ssi(connection* c);

struct env_block {
  char buf[4096];
  size_t len = 0;
  const char* vars[64];
  int nvars = 0;
};
void addenv(env_block* b, const char* format, ...) __attribute__((format(printf, 2, 3)));
void prepare_environment(connection* c, const char* prog, env_block* b);

}  // namespace shttpd

#endif
