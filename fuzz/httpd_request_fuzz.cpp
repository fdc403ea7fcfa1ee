// The embedded HTTP server's reading of a client's bytes: the first byte
// picks one of two servers made once (the installer's configuration with
// registered URLs, or a small document tree with a password file, a
// protected path, an index and an SSI page), the rest is what a client
// sends on one connection. Poll passes run until the connection has ended
// or 64 passes have run; the reply is drained as it comes.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "webserver/httpd/httpd_testing.h"
#include "webserver/httpd/shttpd.h"

namespace {

server_context* servers[2];
std::string tree;

void remove_tree() {
  if (!tree.empty()) {
    std::string cmd = "rm -rf '" + tree + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
}

void reader(url_callback_arg* arg) {
  if (arg->flags & ARG_CONNECTION_ERROR) return;
  if (arg->flags & ARG_MORE_POST_DATA) return;
  char value[64];
  const char* query = http_request_env(arg, "QUERY_STRING");
  if (query != nullptr) http_request_var("a", query, strlen(query), value, sizeof value);
  http_request_var("b", arg->in.buf, static_cast<size_t>(arg->in.len), value, sizeof value);
  unsigned long major, minor;
  http_request_http_version(arg, &major, &minor);
  const char* names[] = {"REQUEST_METHOD", "REQUEST_URI", "REMOTE_USER", "REMOTE_ADDR", "X"};
  for (const char* name : names) {
    const char* v = http_request_env(arg, name);
    http_reply_printf(arg, "%s=%s\n", name, v != nullptr ? v : "-");
  }
  for (const char* name : {"Cookie", "User-Agent", "Host", ""}) {
    const char* v = http_request_header(arg, name);
    http_reply_printf(arg, "%s: %s\n", name, v != nullptr ? v : "-");
  }
  arg->in.num_bytes = arg->in.len;
  arg->flags |= ARG_END_OF_OUTPUT;
}

void waiter(url_callback_arg* arg) {
  if (arg->flags & (ARG_CONNECTION_ERROR | ARG_MORE_POST_DATA)) return;
  http_reply_printf(arg, "HTTP/1.1 200 OK\r\n\r\n%d", arg->in.len);
  arg->in.num_bytes = arg->in.len;
  arg->flags |= ARG_END_OF_OUTPUT;
}

void write_text(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "w");
  if (f == nullptr) abort();
  fputs(text.c_str(), f);
  fclose(f);
}

server_context* start(std::vector<std::string> args, bool callbacks_only) {
  std::vector<std::string> all{"ziradizi", "-ports", ""};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  int argc = static_cast<int>(all.size());
  return callbacks_only ? http_server_start_callbacks_only(argc, argv.data())
                        : http_server_start(argc, argv.data());
}

}  // namespace

namespace {

// Made once, by libFuzzer's initialisation or by the first input (the
// replay program calls no initialisation).
void make_servers() {
  if (servers[0] != nullptr) return;
  // A fresh directory: a name of its own, in a place that others write to.
  const char* tmp = getenv("TMPDIR");
  std::string root = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/httpd-fuzz.XXXXXX";
  if (mkdtemp(&root[0]) == nullptr) abort();
  tree = root;
  atexit(remove_tree);
  mkdir((root + "/dir").c_str(), 0755);
  mkdir((root + "/prot").c_str(), 0755);
  write_text(root + "/a.txt", std::string(1000, 'a'));
  write_text(root + "/dir/index.html", "<p>index</p>");
  write_text(root + "/prot/.htpasswd", "u:example.com:4dd5a2a39dd8b5ac4c4c6d2ec5c8a1b4\n");
  write_text(root + "/prot/s.txt", "secret");
  write_text(root + "/page.shtml", "a<!--#include virtual=\"/a.txt\" -->b<!--#if x -->c<!--#else -->d<!--#endif -->");
  write_text(root + "/pw", "v:example.com:0123456789abcdef0123456789abcdef\n");
  servers[0] = start({}, true);
  http_server_register_url(servers[0], "/", reader, nullptr);
  http_server_register_url(servers[0], "/echo", reader, nullptr);
  http_server_register_url(servers[0], "/wait-body", waiter, nullptr);
  http_server_register_url(servers[0], "*", reader, nullptr);
  servers[1] = start({"-root", root, "-cgi_ext", "none-at-all", "-protect", "/dir=" + root + "/pw",
                      "-mime_types", "json=application/json"},
                     true);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  make_servers();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  make_servers();
  if (size == 0) return 0;
  server_context* ctx = servers[data[0] & 1];
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) abort();
  fcntl(pair[0], F_SETFL, O_NONBLOCK);
  shttpd_testing::add_socket(ctx, pair[1], false);
  const uint8_t* p = data + 1;
  size_t left = size - 1;
  char sink[65536];
  bool shut = false;
  for (int pass = 0; pass < 64 && shttpd_testing::connection_count(ctx) > 0; ++pass) {
    if (left > 0) {
      ssize_t n = send(pair[0], p, left, MSG_NOSIGNAL);
      if (n > 0) {
        p += n;
        left -= static_cast<size_t>(n);
      }
    }
    if (left == 0 && !shut) {
      shutdown(pair[0], SHUT_WR);
      shut = true;
    }
    http_server_poll(ctx, 0);
    while (recv(pair[0], sink, sizeof sink, 0) > 0) {
    }
  }
  close(pair[0]);
  for (int pass = 0; pass < 8 && shttpd_testing::connection_count(ctx) > 0; ++pass) http_server_poll(ctx, 0);
  return 0;
}
