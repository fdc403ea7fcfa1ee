// Idle clients for the HTTP server bench:
//
//   httpd_idle_clients N PORT [--tls] [--get PATH]
//
// Opens N connections to 127.0.0.1:PORT (each with a TLS handshake with
// --tls; with --get, each fetches PATH once on its keep-alive connection and
// reads the whole reply), prints "ready" when all are open and holds them
// until its standard input closes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <openssl/ssl.h>

namespace {

int connect_to(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(static_cast<uint16_t>(port));
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    perror("connect");
    exit(1);
  }
  return fd;
}

// Sends a GET and reads its reply by Content-Length.
bool fetch(int fd, SSL* ssl, const std::string& path) {
  std::string request = "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n";
  int sent = ssl ? SSL_write(ssl, request.data(), static_cast<int>(request.size()))
                 : static_cast<int>(send(fd, request.data(), request.size(), MSG_NOSIGNAL));
  if (sent != static_cast<int>(request.size())) return false;
  std::string data;
  std::vector<char> buf(1 << 16);
  long want = -1;
  for (;;) {
    size_t end = data.find("\r\n\r\n");
    if (end != std::string::npos && want < 0) {
      const char* cl = strcasestr(data.c_str(), "Content-Length:");
      if (cl == nullptr) return false;
      want = static_cast<long>(end + 4) + atol(cl + 15);
    }
    if (want >= 0 && static_cast<long>(data.size()) >= want) return true;
    int n = ssl ? SSL_read(ssl, buf.data(), static_cast<int>(buf.size()))
                : static_cast<int>(recv(fd, buf.data(), buf.size(), 0));
    if (n <= 0) return false;
    data.append(buf.data(), static_cast<size_t>(n));
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    fprintf(stderr, "usage: httpd_idle_clients N PORT [--tls] [--get PATH]\n");
    return 2;
  }
  int count = atoi(argv[1]);
  int port = atoi(argv[2]);
  bool tls = false;
  std::string get;
  for (int i = 3; i < argc; ++i) {
    if (strcmp(argv[i], "--tls") == 0) tls = true;
    else if (strcmp(argv[i], "--get") == 0 && i + 1 < argc) get = argv[++i];
  }
  struct rlimit rl;
  getrlimit(RLIMIT_NOFILE, &rl);
  rl.rlim_cur = rl.rlim_max;
  setrlimit(RLIMIT_NOFILE, &rl);
  SSL_CTX* ctx = tls ? SSL_CTX_new(TLS_client_method()) : nullptr;
  std::vector<int> fds;
  std::vector<SSL*> ssls;
  for (int i = 0; i < count; ++i) {
    int fd = connect_to(port);
    SSL* ssl = nullptr;
    if (tls) {
      ssl = SSL_new(ctx);
      SSL_set_fd(ssl, fd);
      if (SSL_connect(ssl) != 1) {
        fprintf(stderr, "handshake %d failed\n", i);
        return 1;
      }
    }
    if (!get.empty() && !fetch(fd, ssl, get)) {
      fprintf(stderr, "fetch %d failed\n", i);
      return 1;
    }
    fds.push_back(fd);
    ssls.push_back(ssl);
  }
  printf("ready\n");
  fflush(stdout);
  char c;
  while (read(0, &c, 1) > 0) {
  }
  for (size_t i = 0; i < fds.size(); ++i) {
    if (ssls[i] != nullptr) SSL_free(ssls[i]);
    close(fds[i]);
  }
  if (ctx != nullptr) SSL_CTX_free(ctx);
  return 0;
}
