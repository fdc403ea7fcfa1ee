// Test support of the embedded server's GoogleTest programs: a server whose
// poll loop runs in a thread of the test with the test clock, a raw client
// that sends exact bytes and reads replies by their framing, and a
// scratch directory.
#ifndef WEBUI_HTTPD_TESTS_SUPPORT_H
#define WEBUI_HTTPD_TESTS_SUPPORT_H

#include <atomic>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "webserver/httpd/shttpd.h"

namespace httpd_test {

// The test clock: every server of the program reads it.
extern std::atomic<time_t> test_now;
// Milliseconds within the test clock's second (0 to 999).
extern std::atomic<int> test_now_ms;
constexpr time_t kTestEpoch = 1317287760;  // Thu, 29 Sep 2011 09:16:00 GMT

class Server {
 public:
  // Starts with "ziradizi" ARGS... ("-ports 0" is added unless ARGS name
  // ports), calls setup (registrations) and then polls in a thread.
  Server(std::vector<std::string> args, bool callbacks_only = true,
         std::function<void(server_context*)> setup = nullptr);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  server_context* ctx() const { return ctx_; }
  int port(int index = 0) const;
  // Moves the test clock and waits until the poll loop has seen it.
  void advance(time_t seconds);
  // Waits for two more poll passes.
  void settle();

 private:
  server_context* ctx_ = nullptr;
  std::atomic<bool> stop_{false};
  std::atomic<unsigned long> passes_{0};
  std::thread thread_;
};

struct Reply {
  std::string head;  // through the blank line
  std::string body;
  int status = 0;
  bool complete = false;  // framed reply fully read
  std::string header(const std::string& name) const;  // "" when missing
};

// The time limits below are those of the plain build, multiplied by the
// build's time factor (core/tests/time_factor.h).
class RawClient {
 public:
  // receive_buffer > 0 sets the socket's receive buffer (a client that
  // stops reading then stalls the server's writes soon); source, an IPv4
  // loopback address such as "127.0.0.2", is the client's own address.
  explicit RawClient(int port, bool ipv6 = false, int receive_buffer = 0, const char* source = nullptr);
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  int fd() const { return fd_; }
  bool send(const std::string& bytes);
  // Reads one reply: by Content-Length, none for HEAD or 304 when
  // no_body, else up to the close. Gives up after timeout_ms.
  Reply read_reply(bool no_body = false, int timeout_ms = 5000);
  // True when the server closed the connection within timeout_ms (and
  // sent nothing more).
  bool closed_within(int timeout_ms);
  // Everything up to the close.
  std::string read_all(int timeout_ms = 5000);
  void close();

 private:
  bool fill(int timeout_ms);
  int fd_ = -1;
  std::string pending_;
  bool eof_ = false;
};

// Waits until done() holds, at most ms milliseconds.
void wait_for(const std::function<bool()>& done, int ms = 10000);

// A fresh directory below the test's temporary directory.
std::string scratch_dir(const std::string& name);
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
long rss_kib();

}  // namespace httpd_test

#endif
