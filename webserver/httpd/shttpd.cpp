// The server context: options, argument list and configuration file, the
// error reporter and the two logs, the user switch, start-up and release;
// the shared string and date routines; the configuration page and the
// registration of callbacks. Requests are parsed and routed in request.cpp,
// URL callbacks run in callbacks.cpp.
#include <atomic>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/epoll.h>
#include <unistd.h>

#include "webserver/httpd/defs.h"

namespace shttpd {

namespace {

// Declared ahead because option_table stores their addresses; the definitions stand further down,
// beside the helpers they use.
void set_inetd(server_context* ctx, const char* value);
void set_uid(server_context* ctx, const char* value);
void set_access_log(server_context* ctx, const char* value);
void set_error_log(server_context* ctx, const char* value);

// The position of a name is its tm_wday or tm_mon value, and parse_http_date takes the month
// number from the same position.
const char* const day_names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

// The row number is also the index into ctx->options, and start_server runs the setters in row
// order. So "ssl_cert" is handled before "ports", the ports are opened before "uid" gives up the
// starting user's rights, "inetd" can close listeners already opened, and the logs are opened as
// the new user. A row without a setter is only stored and read through opt. Moving a row changes
// this order.
const option_row option_table[NUM_OPTIONS] = {
    {"root", "\tWeb root directory", ".", nullptr},
    {"index_files", "Index files", "index.html,index.htm,index.php,index.cgi", nullptr},
    {"ssl_cert", "SSL certificate file", nullptr, set_ssl_cert},
    {"ports", "Listening ports", "80", open_listening_port},
    {"dir_list", "Directory listing", "yes", nullptr},
    {"cfg_uri", "Config uri", nullptr, set_cfg_uri},
    {"protect", "URI to htpasswd mapping", nullptr, nullptr},
    {"cgi_ext", "CGI extensions", "cgi,pl,php", nullptr},
    {"cgi_interp", "CGI interpreter", nullptr, nullptr},
    {"cgi_env", "Additional CGI env vars", nullptr, nullptr},
    {"ssi_ext", "SSI extensions", "shtml,shtm", nullptr},
    {"auth_realm", "Authentication domain name", "example.com", nullptr},
    {"auth_gpass", "Global passwords file", nullptr, nullptr},
    {"auth_PUT", "PUT,DELETE auth file", nullptr, nullptr},
    {"inetd", "Inetd mode", "no", set_inetd},
    {"uid", "\tRun as user", nullptr, set_uid},
    {"access_log", "Access log file", nullptr, set_access_log},
    {"error_log", "Error log file", nullptr, set_error_log},
    {"mime_types", "Additional mime types list", nullptr, nullptr},
    {"aliases", "Path=URI mappings", nullptr, nullptr},
    {"acl", "\tAllow/deny IP addresses/subnets", nullptr, set_acl},
    {"threads", "Number of worker threads", "1", set_threads},
};

// The position is the METHOD_ value: parse_http_request stores the index found here and later code
// compares it with METHOD_GET and the others.
const char* const method_names[5] = {"GET", "POST", "PUT", "DELETE", "HEAD"};

// ---------------------------------------------------------------- strings

void copy_bounded(char* destination, const char* source, size_t n) {
  if (n == 0) return;
  size_t i = 0;
  for (; i + 1 < n && source[i] != '\0'; ++i) destination[i] = source[i];
  destination[i] = '\0';
}

// Returns the number of characters stored, not the number wanted as vsnprintf does: ten characters
// into a buffer of 8 give 7. Callers can therefore add the result to a pointer or an offset
// without leaving the buffer. A failed conversion gives an empty text and 0.
int vformat_bounded(char* buffer, size_t n, const char* format, va_list ap) {
  if (n == 0) return 0;
  int r = vsnprintf(buffer, n, format, ap);
  if (r < 0) {
    buffer[0] = '\0';
    return 0;
  }
  if (static_cast<size_t>(r) >= n) return static_cast<int>(n - 1);
  return r;
}

int format_bounded(char* buffer, size_t n, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = vformat_bounded(buffer, n, format, ap);
  va_end(ap);
  return r;
}

// Copies up to n characters and stops early at a NUL, so text need not be terminated when n bytes
// are readable. The copy is released with free; null means no memory.
char* dup_bounded(const char* text, size_t n) {
  size_t len = strnlen(text, n);
  char* p = static_cast<char*>(malloc(len + 1));
  if (p == nullptr) return nullptr;
  memcpy(p, text, len);
  p[len] = '\0';
  return p;
}

char* dup_string(const char* text) { return dup_bounded(text, strlen(text)); }

// Returns the difference of the first pair that differs once case is ignored, and 0 when the texts
// end together or n characters match.
int compare_nocase(const char* a, const char* b, size_t n) {
  int diff;
  do {
    diff = tolower(static_cast<unsigned char>(*a)) - tolower(static_cast<unsigned char>(*b));
    if (diff != 0 || *a == '\0') break;
    ++a;
    ++b;
  } while (n > 1 && --n > 0);
  return diff;
}

namespace {

// ext is given without its dot. For "x.cgi" and "cgi" the lengths 5 and 3 put the dot at index 1;
// the length test keeps that index from going below zero.
bool ends_with_extension(const char* path, size_t path_len, const char* ext, size_t ext_len) {
  return path_len > ext_len && path[path_len - ext_len - 1] == '.' &&
         strncasecmp(path + path_len - ext_len, ext, ext_len) == 0;
}

}  // namespace

bool has_extension(const char* path, const char* list) {
  size_t path_len = strlen(path);
  bool found = false;
  for_each_item(list, [&](const char* item, size_t len) {
    if (!found && ends_with_extension(path, path_len, item, len)) found = true;
  });
  return found;
}

bool option_is_true(const char* value) {
  if (value == nullptr) return false;
  return strcmp(value, "1") == 0 || strcmp(value, "yes") == 0 || strcmp(value, "true") == 0 ||
         strcmp(value, "jawohl") == 0;
}

// Both kinds of quotes are escaped, so the result can stand inside an attribute;
// configuration_page puts values between single quotes.
std::string html_escape(const char* text, size_t len) {
  std::string out;
  out.reserve(len);
  for (size_t i = 0; i < len; ++i) {
    switch (text[i]) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += text[i];
    }
  }
  return out;
}

// A slash is kept, so a whole path can be passed at once, while other reserved bytes become "%"
// and two hex digits: a blank gives "%20". The unsigned byte matters, because a negative char
// would index outside hex.
std::string url_encode_path(const char* text, size_t len) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < len; ++i) {
    unsigned char ch = static_cast<unsigned char>(text[i]);
    if (isalnum(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~' || ch == '/') {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      out += hex[ch >> 4];
      out += hex[ch & 15];
    }
  }
  return out;
}

// ------------------------------------------------------------------ dates

std::atomic<time_t> current_time{0};
std::atomic<int64_t> current_ms{0};

namespace {
// Null means the system clock. These pointers are not atomic, so they must be set before other
// threads read the clock.
time_t (*clock_source)() = nullptr;
int64_t (*clock_ms_source)() = nullptr;
}

time_t read_clock() { return clock_source != nullptr ? clock_source() : time(nullptr); }

// Without a replacement this is the monotonic clock, which is good for measuring spans but is no
// date. A replaced seconds clock is scaled instead. For 2 s and 345678901 ns the result is 2345.
int64_t read_clock_ms() {
  if (clock_ms_source != nullptr) return clock_ms_source();
  if (clock_source != nullptr) return static_cast<int64_t>(clock_source()) * 1000;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

size_t format_gmt_date(char* out, size_t n, time_t t) {
  struct tm tm;
  gmtime_r(&t, &tm);
  return static_cast<size_t>(format_bounded(out, n, "%s, %02d %s %04d %02d:%02d:%02d GMT",
                                            day_names[tm.tm_wday], tm.tm_mday,
                                            month_names[tm.tm_mon], tm.tm_year + 1900,
                                            tm.tm_hour, tm.tm_min, tm.tm_sec));
}

// Formats anew only when the second changes. Cache and text belong to the calling thread, so no
// lock is needed, but the pointer's text is overwritten by that thread's next call with another
// time.
const char* cached_gmt_date(time_t t) {
  thread_local time_t cached = -1;
  thread_local char text[64];
  if (t != cached) {
    format_gmt_date(text, sizeof text, t);
    cached = t;
  }
  return text;
}

// Tries four layouts, such as "06/Nov/1994 08:49:37" and "Sun, 06 Nov 1994 08:49:37 GMT", and
// takes the first that yields all six fields; the skipped weekday does not count. Month names must
// match in case. Text that fits none leaves the fields zero, and year 2000 with day 0 is
// normalised by timegm to 31 December 1999.
time_t parse_http_date(const char* text) {
  static const char* const patterns[] = {"%d/%3s/%d %d:%d:%d", "%d %3s %d %d:%d:%d",
                                         "%*3s, %d %3s %d %d:%d:%d", "%d-%3s-%d %d:%d:%d"};
  struct tm tm {};
  int day = 0, year = 0, hour = 0, minute = 0, second = 0, month = 0;
  for (const char* pattern : patterns) {
    char name[4] = {};
    int d, y, h, mi, s;
    if (sscanf(text, pattern, &d, name, &y, &h, &mi, &s) == 6) {
      for (int i = 0; i < 12; ++i) {
        if (strcmp(name, month_names[i]) == 0) {
          day = d, year = y, hour = h, minute = mi, second = s, month = i;
          break;
        }
      }
      break;
    }
  }
  // A full year stays as it is. Two digits are placed in a window: 69 becomes 2069, 70 becomes
  // 1970 and 94 becomes 1994.
  if (year > 1900) {
  } else if (year <= 69) {
    year += 2000;
  } else {
    year += 1900;
  }
  tm.tm_mday = day;
  tm.tm_mon = month;
  tm.tm_year = year - 1900;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return timegm(&tm);
}

namespace {

void format_local_time(char* out, size_t n, time_t t) {
  struct tm tm;
  localtime_r(&t, &tm);
  format_bounded(out, n, "%s %s %02d %02d:%02d:%02d %d", day_names[tm.tm_wday],
                 month_names[tm.tm_mon], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                 tm.tm_year + 1900);
}

int hex_value(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

}  // namespace

// Decodes "%XX" and turns "+" into a blank, and returns the number of bytes written without the
// terminator. That count can exceed strlen of the result, because "%00" is decoded too. Output
// never overtakes input, so source and destination may be the same buffer, as in route_request. A
// full destination cuts the text.
int decode_url(const char* source, size_t length, char* destination, size_t size) {
  if (size == 0) return 0;
  size_t j = 0;
  for (size_t i = 0; i < length && j + 1 < size; ++i, ++j) {
    // Both digits must lie inside length and be valid; otherwise the "%" is copied as it stands,
    // so "%zz" remains "%zz" and "%41b" becomes "Ab".
    if (source[i] == '%' && i + 2 < length + 0 && hex_value(source[i + 1]) >= 0 &&
        hex_value(source[i + 2]) >= 0) {
      destination[j] = static_cast<char>(hex_value(source[i + 1]) * 16 + hex_value(source[i + 2]));
      i += 2;
    } else if (source[i] == '+') {
      destination[j] = ' ';
    } else {
      destination[j] = source[i];
    }
  }
  destination[j] = '\0';
  return static_cast<int>(j);
}

// ---------------------------------------------------------------- reports

namespace {
std::atomic<fatal_error_hook> g_fatal_hook{nullptr};
}  // namespace

// Writes a message to stderr and, when it concerns a connection, to the error log. With E_FATAL
// the process ends here, and callers depend on that: they go on to use the pointer or index they
// have just found missing without a further test.
void report_error(server_context* ctx, severity sev, connection* c, const char* format, ...) {
  char message[16384];
  va_list ap;
  va_start(ap, format);
  vformat_bounded(message, sizeof message, format, ap);
  va_end(ap);
  if (c == nullptr || ctx == nullptr || !ctx->inetd) fprintf(stderr, "%s\n", message);
  if (c != nullptr && ctx != nullptr && ctx->error_log != nullptr) {
    char date[64];
    format_local_time(date, sizeof date, current_time.load());
    char line[16384];
    format_bounded(line, sizeof line, "[%s] [error] [client %s] \"%s\" %s", date,
                   client_address(c), c->request != nullptr ? c->request : "-", message);
    fprintf(ctx->error_log, "%s\n", line);
    fflush(ctx->error_log);
  }
  // The hook sees the message before anything is shut down. _exit does not flush stdio buffers, so
  // both logs are flushed by hand first.
  if (sev == E_FATAL) {
    if (const fatal_error_hook hook = g_fatal_hook.load()) hook(message);
    if (ctx != nullptr) {
      if (ctx->access_log != nullptr) fflush(ctx->access_log);
      if (ctx->error_log != nullptr) fflush(ctx->error_log);
    }
    _exit(1);
  }
}

void write_access_log_line(FILE* f, connection* c) {
  char date[64];
  struct tm tm;
  time_t t = c->birth;
  gmtime_r(&t, &tm);
  format_bounded(date, sizeof date, "%02d/%s/%04d:%02d:%02d:%02d", tm.tm_mday,
                 month_names[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  const slice& user = c->ch.user;
  const slice& ref = c->ch.referer;
  const slice& agent = c->ch.user_agent;
  char line[16384];
  // The slices are not terminated, so they are printed by length; a missing one is shown as "-"
  // with length 1 and without quotes. The date above is GMT, and "%+05d" with 0 prints the
  // matching zone "+0000".
  format_bounded(line, sizeof line, "%s - %.*s [%s %+05d] \"%s\" %d %lu %s%.*s%s %s%.*s%s",
                 client_address(c), user.ptr ? static_cast<int>(user.len) : 1,
                 user.ptr ? user.ptr : "-", date, 0, c->request ? c->request : "-", c->status,
                 static_cast<unsigned long>(c->reply_bytes), ref.ptr ? "\"" : "",
                 ref.ptr ? static_cast<int>(ref.len) : 1, ref.ptr ? ref.ptr : "-",
                 ref.ptr ? "\"" : "", agent.ptr ? "\"" : "",
                 agent.ptr ? static_cast<int>(agent.len) : 1, agent.ptr ? agent.ptr : "-",
                 agent.ptr ? "\"" : "");
  fprintf(f, "%s\n", line);
  fflush(f);
}

// ---------------------------------------------------------------- options

const char* opt(const server_context* ctx, option_index i) { return ctx->options[i]; }

// An unknown name is fatal, so callers use the index unchecked. Code handling names from a client
// must search by itself, as configuration_page does.
int option_find(const char* name) {
  for (int i = 0; i < NUM_OPTIONS; ++i)
    if (strcmp(option_table[i].name, name) == 0) return i;
  report_error(nullptr, E_FATAL, nullptr, "no such option: [%s]", name);
  return -1;
}

// Stores a value without running its setter. During loading a later value can thus replace an
// earlier one with no side effect; start_server runs the setters once at the end.
void option_store(server_context* ctx, const char* name, const char* value) {
  int i = option_find(name);
  free(ctx->options[i]);
  ctx->options[i] = value != nullptr ? dup_string(value) : nullptr;
}

// Runs the setter at once and then stores a copy. value must not be the string already stored for
// this option, because that one is freed before the copy is made.
void option_apply(server_context* ctx, const char* name, const char* value) {
  int i = option_find(name);
  if (option_table[i].setter != nullptr) option_table[i].setter(ctx, value);
  free(ctx->options[i]);
  ctx->options[i] = value != nullptr ? dup_string(value) : nullptr;
}

namespace {

[[noreturn]] void print_usage(const char* prog) {
  fprintf(stderr, "SHTTPD version %s\n", http_server_version());
  fprintf(stderr, "usage: %s [options] [config_file]\n", prog);
  fprintf(stderr, "  -A <htpasswd_file> <realm> <user> <passwd>\n");
  for (const option_row& row : option_table) {
    fprintf(stderr, "  -%s\t%s", row.name, row.description);
    if (row.default_value != nullptr) fprintf(stderr, " (default: %s)", row.default_value);
    fputc('\n', stderr);
  }
  fflush(stderr);
  _exit(1);
}

void read_config_file(server_context* ctx, FILE* fp, const char* name) {
  report_error(ctx, E_LOG, nullptr, "Loading config file %s", name);
  char line[8192];
  int number = 0;
  while (fgets(line, sizeof line, fp) != nullptr) {
    ++number;
    size_t len = strlen(line);
    bool complete = len > 0 && line[len - 1] == '\n';
    // A last line without a line end is accepted. One that fills all 8191 characters without a
    // line end was cut by fgets, and its rest would be read as another option.
    if (!complete && len == sizeof line - 1) {
      report_error(ctx, E_FATAL, nullptr, "line %d in %s is invalid", number, name);
    }
    if (line[0] == '\n' || line[0] == '#') continue;
    char option[8192], value[8192];
    // The value runs to a "#" or the line end and may contain blanks. The widths leave one byte
    // for the terminator, and a line with a name alone is refused.
    if (sscanf(line, "%8191s %8191[^\n#]", option, value) != 2)
      report_error(ctx, E_FATAL, nullptr, "line %d in %s is invalid", number, name);
    option_store(ctx, option, value);
  }
}

// The arguments are walked twice. The first pass checks the names and finds the configuration
// file, which must come last; the second stores the values after the file has been read, so the
// command line wins. A named file must open, the implicit one may be absent.
void load_configuration(server_context* ctx, int argc, char* argv[], bool implicit_file) {
  int i = 1;
  while (i < argc && argv[i][0] == '-') {
    if (i + 1 >= argc) print_usage(argv[0]);
    option_find(argv[i] + 1);
    i += 2;
  }
  const char* named = nullptr;
  if (i < argc) {
    if (i != argc - 1) print_usage(argv[0]);
    named = argv[i];
  }
  if (named != nullptr) {
    FILE* fp = fopen(named, "re");
    if (fp == nullptr)
      report_error(ctx, E_FATAL, nullptr, "cannot open config file %s: %s", named, strerror(errno));
    read_config_file(ctx, fp, named);
    fclose(fp);
  } else if (implicit_file) {
    char path[4096];
    const char* slash = strrchr(argv[0], '/');
    if (slash != nullptr) {
      // Keeps the program's directory with its slash: "/opt/bin/shttpd" has its last slash at
      // index 8, so 9 characters are taken, giving "/opt/bin/shttpd.conf".
      format_bounded(path, sizeof path, "%.*sshttpd.conf", static_cast<int>(slash - argv[0] + 1),
                     argv[0]);
    } else {
      copy_bounded(path, "shttpd.conf", sizeof path);
    }
    FILE* fp = fopen(path, "re");
    if (fp != nullptr) {
      read_config_file(ctx, fp, path);
      fclose(fp);
    }
  }
  for (int k = 1; k + 1 < argc && argv[k][0] == '-'; k += 2) option_store(ctx, argv[k] + 1, argv[k + 1]);
}

// Closes the old log before opening the new one and appends to an existing file. A null path just
// closes it and leaves the slot null, which report_error tests before writing.
void open_log_file(server_context* ctx, FILE** slot, const char* path) {
  if (*slot != nullptr) {
    fclose(*slot);
    *slot = nullptr;
  }
  if (path == nullptr) return;
  *slot = fopen(path, "ae");
  if (*slot == nullptr)
    report_error(ctx, E_FATAL, nullptr, "cannot open log file %s: %s", path, strerror(errno));
}

void set_access_log(server_context* ctx, const char* value) {
  open_log_file(ctx, &ctx->access_log, value);
}

void set_error_log(server_context* ctx, const char* value) {
  open_log_file(ctx, &ctx->error_log, value);
}

void set_uid(server_context* ctx, const char* value) {
  if (value == nullptr) return;
  struct passwd* pw = getpwnam(value);
  if (pw == nullptr) report_error(ctx, E_FATAL, nullptr, "%s: unknown user [%s]", "set_uid", value);
  // The groups must be changed first, because after setuid the process may no longer have the
  // right to do so.
  if (initgroups(pw->pw_name, pw->pw_gid) != 0 || setgid(pw->pw_gid) != 0)
    report_error(ctx, E_FATAL, nullptr, "%s: setgid(%s): %s", "set_uid", value, strerror(errno));
  if (setuid(pw->pw_uid) != 0)
    report_error(ctx, E_FATAL, nullptr, "%s: setuid(%s): %s", "set_uid", value, strerror(errno));
}

void set_inetd(server_context* ctx, const char* value) {
  if (!option_is_true(value)) return;
  // The "ports" setter runs earlier in the table and may have opened listeners; inetd mode serves
  // a single connection it was handed, so they are closed and the option is cleared.
  close_listeners(ctx);
  free(ctx->options[OPT_PORTS]);
  ctx->options[OPT_PORTS] = nullptr;
  // inetd passes the client's socket as descriptors 0, 1 and 2, so text on stderr would end up in
  // the reply.
  if (freopen("/dev/null", "a", stderr) == nullptr) {
    // Nothing more can be reported; the connection is served anyway.
  }
  ctx->inetd = true;
}

// The descriptor limit must leave room for the connection cap.
void fit_descriptor_limit(server_context* ctx) {
  struct rlimit rl;
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return;
  rlim_t wanted = static_cast<rlim_t>(MAX_CONNECTIONS + 64);
  if (rl.rlim_cur < wanted) {
    // The soft limit can be raised only as far as the hard one allows.
    rlim_t target = rl.rlim_max == RLIM_INFINITY || rl.rlim_max >= wanted ? wanted : rl.rlim_max;
    struct rlimit raised = {target, rl.rlim_max};
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) rl.rlim_cur = target;
  }
  if (rl.rlim_cur < wanted) {
    // 64 descriptors are kept back for uses other than connections. If the limit stays too low at
    // 1024, the cap becomes 960; it never falls below 1.
    long fit = static_cast<long>(rl.rlim_cur) - 64;
    ctx->max_connections = fit > 1 ? static_cast<int>(fit) : 1;
  }
}

// Builds the context in a fixed order: defaults, then the configuration file and arguments, then
// the setters, so that each setter sees the final values. The clocks are read before loading and
// again after it, since both steps can take time.
server_context* start_server(int argc, char* argv[], bool implicit_file) {
  server_context* ctx = new (std::nothrow) server_context;
  if (ctx == nullptr) report_error(nullptr, E_FATAL, nullptr, "cannot allocate shttpd context");
  for (int i = 0; i < NUM_OPTIONS; ++i) {
    const char* value = option_table[i].default_value;
    // In callbacks-only mode the root stays unset unless an argument names one, and route_request
    // then answers 404 where no callback matches.
    if (i == OPT_ROOT && !implicit_file) value = nullptr;
    ctx->options[i] = value != nullptr ? dup_string(value) : nullptr;
  }
  ctx->listen_epfd = epoll_create1(EPOLL_CLOEXEC);
  fit_descriptor_limit(ctx);
  current_time = read_clock();
  current_ms = read_clock_ms();
  if (argv != nullptr && argc > 0) load_configuration(ctx, argc, argv, implicit_file);
  for (int i = 0; i < NUM_OPTIONS; ++i) {
    if (option_table[i].setter != nullptr && ctx->options[i] != nullptr)
      option_table[i].setter(ctx, ctx->options[i]);
  }
  current_time = read_clock();
  current_ms = read_clock_ms();
  // localtime_r need not read the time zone settings by itself, so this is done once before the
  // error log formats local times.
  tzset();
  struct tm tm;
  time_t now = current_time.load();
  localtime_r(&now, &tm);
  if (ctx->main_worker == nullptr) ctx->main_worker = create_worker(ctx);
  ctx->started = true;
  if (ctx->inetd) add_socket(ctx->main_worker, 0, false);
  return ctx;
}

}  // namespace

// ------------------------------------------------------ configuration page

namespace {

// Shows the options as a table of forms and, on POST, changes one of them first. A POST returns
// without output until the whole body has arrived, because the form fields are read from the
// complete buffer.
void configuration_page(url_callback_arg* arg) {
  connection* c = static_cast<connection*>(arg->connection);
  server_context* ctx = static_cast<server_context*>(arg->user_data);
  auto refuse = [&](int status, const char* reason) {
    http_reply_printf(arg,
                      "HTTP/1.1 %d %s\r\nContent-Type: text/plain\r\nContent-Length: 12\r\n\r\n"
                      "Error: %03d\r\n",
                      status, reason, status);
    // The body is marked as consumed even when the request is refused, so nothing of it is left
    // waiting for this callback.
    arg->in.num_bytes = arg->in.len;
    arg->flags |= ARG_END_OF_OUTPUT;
  };
  bool post = c->method == METHOD_POST;
  if (post && (arg->flags & ARG_MORE_POST_DATA)) return;
  // Only a request that digest authentication verified may see or change
  // the options; while worker threads run, nothing may change.
  if (!c->auth_verified || (post && !ctx->thread_workers.empty())) {
    refuse(403, "Forbidden");
    return;
  }
  char name[20] = "", value[8192] = "";
  if (post) {
    http_request_var("o", arg->in.buf, static_cast<size_t>(arg->in.len), name, sizeof name);
    http_request_var("v", arg->in.buf, static_cast<size_t>(arg->in.len), value, sizeof value);
    // Searched here because option_find would end the process on an unknown name sent by a client.
    int index = -1;
    for (int i = 0; i < NUM_OPTIONS; ++i)
      if (strcmp(option_table[i].name, name) == 0) index = i;
    if (index < 0) {
      refuse(400, "Bad request");
      return;
    }
    arg->in.num_bytes = arg->in.len;
    // An empty field unsets the option: the setter gets null, which for a log means closing it.
    option_apply(ctx, name, value[0] != '\0' ? value : nullptr);
  }
  http_reply_printf(arg,
                    "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body><h1>SHTTPD v. %s</h1>",
                    http_server_version());
  http_reply_printf(arg, "%s",
                    "<table border=1<tr><th>Option</th><th>Description</th><th colspan=2>Value</th></tr>");
  if (name[0] != '\0' && value[0] != '\0') {
    http_reply_printf(arg, "<p style='color: green'>Saved: %s=%s</p>",
                      html_escape(name, strlen(name)).c_str(), html_escape(value, strlen(value)).c_str());
  }
  for (int i = 0; i < NUM_OPTIONS; ++i) {
    const char* v = ctx->options[i] != nullptr ? ctx->options[i] : "";
    std::string n = html_escape(option_table[i].name, strlen(option_table[i].name));
    http_reply_printf(arg,
                      "<form method=post><tr><td>%s</td><td>%s</td><input type=hidden name=o value='%s'>"
                      "<td><input type=text name=v value='%s'></td><td><input type=submit value=save>"
                      "</td></form></tr>",
                      n.c_str(),
                      html_escape(option_table[i].description, strlen(option_table[i].description)).c_str(),
                      n.c_str(), html_escape(v, strlen(v)).c_str());
  }
  http_reply_printf(arg, "%s", "</table></body></html>");
  arg->flags |= ARG_END_OF_OUTPUT;
}

}  // namespace

// Empties the whole URL table, not just the page's own entry. At start-up this runs before the
// context is returned, so callbacks registered by the caller afterwards are kept. The context is
// passed as user data, which configuration_page casts back.
void set_cfg_uri(server_context* ctx, const char* value) {
  for (registered_url& u : ctx->urls) free(u.pattern);
  ctx->urls.clear();
  if (value != nullptr) http_server_register_url(ctx, value, configuration_page, ctx);
}

}  // namespace shttpd

using namespace shttpd;

extern "C" {

server_context* http_server_start(int argc, char* argv[]) { return start_server(argc, argv, true); }

server_context* http_server_start_callbacks_only(int argc, char* argv[]) {
  return start_server(argc, argv, false);
}

const char* http_server_version(void) { return "1.41"; }

void http_server_set_fatal_hook(fatal_error_hook hook) { g_fatal_hook.store(hook); }

// Stops the threads first, because workers use the options, logs and buffers released below. The
// stop flag is set before the command is written, so a worker that reads the command finds it set.
void http_server_free(server_context* ctx) {
  if (ctx == nullptr) return;
  for (worker* w : ctx->thread_workers) {
    w->stop = true;
    int cmd[1] = {2};
    ssize_t r = write(w->ctl[1], cmd, sizeof cmd);
    (void)r;
  }
  // A separate loop, so all workers have been told to stop before the first join waits.
  for (worker* w : ctx->thread_workers) {
    if (w->thread.joinable()) w->thread.join();
    free_worker(w);
  }
  ctx->thread_workers.clear();
  if (ctx->main_worker != nullptr) free_worker(ctx->main_worker);
  ctx->main_worker = nullptr;
  for (registered_url& u : ctx->urls) free(u.pattern);
  for (ssi_func& f : ctx->ssi_funcs) free(f.name);
  close_listeners(ctx);
  if (ctx->listen_epfd >= 0) close(ctx->listen_epfd);
  for (char*& value : ctx->options) free(value);
  if (ctx->access_log != nullptr) fclose(ctx->access_log);
  if (ctx->error_log != nullptr) fclose(ctx->error_log);
  if (ctx->ssl_ctx != nullptr) SSL_CTX_free(ctx->ssl_ctx);
  free_buffer_pool(ctx);
  delete ctx;
}

// The pattern is copied, so the caller may release its own; user_data is kept as a pointer and
// must stay valid while the URL is registered. Exceptions are caught because they must not cross
// the C interface, and on lack of memory nothing is registered.
void http_server_register_url(server_context* ctx, const char* pattern, url_callback callback,
                              void* user_data) {
  char* copy = dup_string(pattern);
  if (copy == nullptr) return;
  try {
    ctx->urls.push_back(registered_url{copy, callback, user_data});
  } catch (...) {
    free(copy);
  }
}

// A limit of 0 means none. route_request compares it with the announced length, and only for
// callbacks.
void http_server_set_body_limit(server_context* ctx, size_t max_bytes) { ctx->body_limit = max_bytes; }

// send_error_reply takes the first entry with a matching status, so a second handler for the same
// status has no effect.
void http_server_register_error_handler(server_context* ctx, int status, url_callback callback,
                                        void* user_data) {
  try {
    ctx->error_handlers.push_back(error_handler{status, callback, user_data});
  } catch (...) {
  }
}

void http_server_register_ssi_func(server_context* ctx, const char* name, url_callback callback,
                                   void* user_data) {
  char* copy = dup_string(name);
  if (copy == nullptr) return;
  try {
    ctx->ssi_funcs.push_back(ssi_func{copy, callback, user_data});
  } catch (...) {
    free(copy);
  }
}

}  // extern "C"

namespace shttpd_testing {

// Passing null for both returns to the system clocks. With a seconds clock alone, milliseconds are
// derived from it, so the two stay in step.
void set_clock(time_t (*clock)(), int64_t (*clock_ms)()) {
  shttpd::clock_source = clock;
  shttpd::clock_ms_source = clock_ms;
}

}  // namespace shttpd_testing
