// Listeners: the listening sockets of the "ports" option and the
// access-control list of the "acl" option.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "webserver/httpd/defs.h"
#include "webserver/httpd/io_internal.h"

namespace shttpd {

// -------------------------------------------------------------- listeners

void close_listeners(server_context* ctx) {
  for (listener& l : ctx->listeners) close(l.sock);
  ctx->listeners.clear();
}

// Replaces the whole set of listeners. The old sockets are closed first, so that a port found in
// both the old and the new value can be bound again.
void open_listening_port(server_context* ctx, const char* value) {
  close_listeners(ctx);
  for_each_item(value, [&](const char* item, size_t len) {
    // atoi stops at the first character that is not a digit, so "443s" gives port 443, and the
    // final "s" asks for TLS.
    int port = atoi(std::string(item, len).c_str());
    bool tls = item[len - 1] == 's';
    int family = AF_INET6;
    int sock = socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Without IPv6 on the host, the listener falls back to an IPv4 socket.
    if (sock < 0) {
      family = AF_INET;
      sock = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    }
    int on = 1, off = 0;
    // With IPV6_V6ONLY off, the one IPv6 socket accepts IPv4 clients as well.
    if (sock >= 0 && family == AF_INET6 &&
        setsockopt(sock, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) != 0)
      report_error(ctx, E_LOG, nullptr, "Unable to set socket option IPV6_V6ONLY to the listener, %s",
                   strerror(errno));
    sockaddr_storage sa{};
    socklen_t sa_len;
    if (family == AF_INET6) {
      auto& s6 = reinterpret_cast<sockaddr_in6&>(sa);
      s6.sin6_family = AF_INET6;
      s6.sin6_addr = in6addr_any;
      s6.sin6_port = htons(static_cast<uint16_t>(port));
      sa_len = sizeof s6;
    } else {
      auto& s4 = reinterpret_cast<sockaddr_in&>(sa);
      s4.sin_family = AF_INET;
      s4.sin_addr.s_addr = htonl(INADDR_ANY);
      s4.sin_port = htons(static_cast<uint16_t>(port));
      sa_len = sizeof s4;
    }
    // A failed socket call ends the chain at once, so errno below belongs to the call that failed.
    // SO_REUSEADDR has to be set before bind to have an effect on it.
    if (sock < 0 || setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(sock, reinterpret_cast<sockaddr*>(&sa), sa_len) != 0 || listen(sock, 128) != 0) {
      // Saved because close may change errno before the message is made.
      int err = errno;
      if (sock >= 0) close(sock);
      report_error(ctx, E_FATAL, nullptr, "cannot open port %d: %s", port, strerror(err));
    }
    if (tls && ctx->ssl_ctx == nullptr) {
      close(sock);
      report_error(ctx, E_FATAL, nullptr, "cannot add SSL socket, please specify certificate file");
    }
    // For port 0 the kernel picks a free port, so the real number is asked for and kept with the
    // listener.
    sockaddr_storage bound{};
    socklen_t bound_len = sizeof bound;
    int actual = port;
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&bound), &bound_len) == 0)
      actual = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                                 : reinterpret_cast<sockaddr_in&>(bound).sin_port);
    ctx->listeners.push_back(listener{ctx, sock, tls, actual});
  });
  // The listening set follows the list.
  if (ctx->listen_epfd >= 0) {
    // Entries carry list positions, which the new list makes stale, so the set is built again from
    // nothing.
    close(ctx->listen_epfd);
    ctx->listen_epfd = epoll_create1(EPOLL_CLOEXEC);
    for (size_t i = 0; i < ctx->listeners.size(); ++i) {
      epoll_event ev{};
      ev.events = EPOLLIN;
      // The low three bits hold the tag and the rest the index: listener 2 becomes (2 << 3) | 4 =
      // 20.
      ev.data.u64 = (static_cast<uint64_t>(i) << 3) | TAG_LISTENER;
      epoll_ctl(ctx->listen_epfd, EPOLL_CTL_ADD, ctx->listeners[i].sock, &ev);
    }
    ctx->listeners_in_main = false;
  }
}

void set_acl(server_context* ctx, const char* value) {
  ctx->acl.clear();
  if (value == nullptr) return;
  for_each_item(value, [&](const char* item, size_t) {
    char flag;
    int a, b, c, d, n = 0;
    // %n does not count as a conversion, hence 5; n is the offset just after the address, where a
    // "/" may follow.
    if (sscanf(item, "%c%d.%d.%d.%d%n", &flag, &a, &b, &c, &d, &n) != 5)
      report_error(ctx, E_FATAL, nullptr, "[%s]: subnet must be [+|-]x.x.x.x[/x]", item);
    if (flag != '+' && flag != '-')
      report_error(ctx, E_FATAL, nullptr, "flag must be + or -: [%s]", item);
    // Checked before the shifts below, where a larger or negative number would spill into the
    // neighbouring bytes.
    for (int v : {a, b, c, d})
      if (v < 0 || v > 255) report_error(ctx, E_FATAL, nullptr, "bad ip address: [%s]", item);
    int mask_len = 32;
    int m;
    if (sscanf(item + n, "/%d", &m) == 1) {
      if (m > 32 || m < 0) report_error(ctx, E_FATAL, nullptr, "bad subnet mask: %d [%s]", m, item);
      mask_len = m;
    }
    acl_entry e;
    e.address = (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(b) << 16) |
                (static_cast<uint32_t>(c) << 8) | static_cast<uint32_t>(d);
    // Shifting a 32-bit value by 32 is undefined, so length 0, which matches every address, is
    // handled apart.
    e.mask = mask_len == 0 ? 0 : 0xffffffffu << (32 - mask_len);
    e.flag = flag;
    ctx->acl.push_back(e);
  });
}

}  // namespace shttpd
