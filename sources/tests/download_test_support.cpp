#include "sources/tests/download_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/tests/time_factor.h"
#include "sources/downloader.h"

#ifndef ZIRADIZI_SOURCES_TEST_SERVERS
#error "ZIRADIZI_SOURCES_TEST_SERVERS must name the directory of the test servers"
#endif

namespace download_test {

namespace {

// Every test process: libcurl initialised before any thread, no proxy from
// the environment, and a short pause between transfers.
class DownloadEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    for (const char* name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "no_proxy",
                             "HTTP_PROXY", "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY", "NO_PROXY"}) {
      ::unsetenv(name);
    }
    Downloader::globalInit();
    Downloader::setRetryPause(std::chrono::milliseconds(5));
  }
};

const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new DownloadEnvironment);

}  // namespace

LoopbackServer::LoopbackServer(const std::string& script, const std::string& root,
                               const std::vector<std::string>& extra)
    : log_(dir_ / "requests") {
  core_test::write_file(log_, "");
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> args = {"/usr/bin/python3", script, root, log_};
  args.insert(args.end(), extra.begin(), extra.end());
  const pid_t test = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    core_test::end_with_parent(test);
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  pollfd p{out[0], POLLIN, 0};
  while (line.find('\n') == std::string::npos && ::poll(&p, 1, core_test::time_bound(5000)) > 0) {
    char buffer[64];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  port_ = std::atoi(line.c_str());
  if (port_ <= 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    throw std::runtime_error("the test server did not start: " + script);
  }
}

LoopbackServer::~LoopbackServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::vector<std::string> LoopbackServer::requests() const {
  std::vector<std::string> lines;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int LoopbackServer::count(const std::string& target) const {
  int n = 0;
  for (const std::string& line : requests()) {
    if (line == target ||
        (line.size() > target.size() && line.compare(line.size() - target.size(), target.size(), target) == 0 &&
         line[line.size() - target.size() - 1] == '/' && target[0] != '/')) {
      ++n;
    }
  }
  return n;
}

HttpServer::HttpServer(const std::string& root, const std::vector<std::string>& tls)
    : LoopbackServer(std::string(ZIRADIZI_SOURCES_TEST_SERVERS) + "/scripted_http.py", root, tls) {}

std::string HttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port()) + path;
}

FtpServer::FtpServer(const std::string& root)
    : LoopbackServer(std::string(ZIRADIZI_SOURCES_TEST_SERVERS) + "/ftp_server.py", root) {}

std::string FtpServer::url(const std::string& path) const {
  return "ftp://127.0.0.1:" + std::to_string(port()) + path;
}

namespace {

// Binds `fd` to a free port of 127.0.0.1 and, with a `backlog`, listens
// there; the port, or an exception saying `what` could not be had.
int bindLoopback(const Descriptor& fd, int backlog, const char* what) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (!fd.valid() || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      (backlog > 0 && ::listen(fd.get(), backlog) != 0) ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
  }
  return ntohs(address.sin_port);
}

}  // namespace

ClosedPort::ClosedPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  port_ = bindLoopback(fd_, 0, "no closed port");
}

SilentListener::SilentListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
  port_ = bindLoopback(fd_, 16, "no listening port");
}

void SilentListener::drain() {
  for (;;) {
    const Descriptor connection(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!connection.valid()) return;
    ++connections_;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(connection.get(), buffer, sizeof buffer)) > 0) {
      received_.append(buffer, static_cast<std::size_t>(got));
    }
  }
}

int SilentListener::connections() {
  drain();
  return connections_;
}

const std::string& SilentListener::received() {
  drain();
  return received_;
}

int occurrences(const std::string& text, const std::string& needle) {
  int n = 0;
  for (std::string::size_type at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size())) {
    ++n;
  }
  return n;
}

}  // namespace download_test
