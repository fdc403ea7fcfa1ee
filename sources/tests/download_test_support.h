#ifndef ZIRADIZI_SOURCES_TESTS_DOWNLOAD_TEST_SUPPORT_H
#define ZIRADIZI_SOURCES_TESTS_DOWNLOAD_TEST_SUPPORT_H

// Loopback servers for the download and fetch tests: the scripted HTTP
// server and the FTP server of tests/servers, started on a port the system
// picks, each recording the requests it received in a file.

#include <sys/types.h>

#include <string>
#include <vector>

#include "core/descriptor.h"
#include "core/tests/test_support.h"

namespace download_test {

class LoopbackServer {
 public:
  // Starts /usr/bin/python3 <script> <root> <request log> [extra...] and waits
  // (5 s at most) for the port on its first output line.
  LoopbackServer(const std::string& script, const std::string& root,
                 const std::vector<std::string>& extra = {});
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  // Every request target the server recorded, in order.
  std::vector<std::string> requests() const;
  // How many recorded targets equal `target` (or end with it, for FTP paths).
  int count(const std::string& target) const;

 private:
  core_test::TempDir dir_;
  std::string log_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// The scripted HTTP server over `root` ("http://127.0.0.1:<port>/...").
class HttpServer : public LoopbackServer {
 public:
  explicit HttpServer(const std::string& root, const std::vector<std::string>& tls = {});
  std::string url(const std::string& path) const;
};

// The anonymous read-only FTP server over `root`.
class FtpServer : public LoopbackServer {
 public:
  explicit FtpServer(const std::string& root);
  std::string url(const std::string& path) const;
};

// A port on 127.0.0.1 where nothing listens, for as long as the object
// lives: it holds the port bound without listening, so connections are
// refused and no other program of the machine gets the port meanwhile.
class ClosedPort {
 public:
  ClosedPort();
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;

  int port() const { return port_; }

 private:
  Descriptor fd_;
  int port_ = 0;
};

// A port on 127.0.0.1 that listens and never answers, for as long as the
// object lives: what a client sent it is told afterwards, without a
// thread (the kernel completes the connections and holds their bytes).
class SilentListener {
 public:
  SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  int port() const { return port_; }
  // The connections made to the port so far.
  int connections();
  // The bytes that those connections sent, in the order they were taken.
  const std::string& received();

 private:
  // Takes every waiting connection and what it has sent.
  void drain();

  Descriptor fd_;
  int port_ = 0;
  int connections_ = 0;
  std::string received_;
};

// Occurrences of `needle` in `text`.
int occurrences(const std::string& text, const std::string& needle);

}  // namespace download_test

#endif
