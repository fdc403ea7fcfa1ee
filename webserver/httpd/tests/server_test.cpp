// The embedded server in-process: the poll loop in a thread, a
// kernel-chosen port, the test clock and raw clients.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <utime.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/tests/time_factor.h"
#include "webserver/httpd/defs.h"
#include "webserver/httpd/httpd_testing.h"
#include "webserver/httpd/tests/support.h"
#include "webserver/httpd/tests/test_callbacks.h"

namespace {

using namespace httpd_test;

// Builds the whole built-in error reply for exact comparison. The body is 12 bytes, as the fixed
// Content-Length says: "Error: " is 7, the padded status 3 and the line end 2. A reason may carry
// a line end and a further header line, which the redirect test uses for Location.
std::string E(int status, const std::string& reason) {
  char digits[8];
  snprintf(digits, sizeof digits, "%03d", status);
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: text/plain\r\nContent-Length: 12\r\n\r\nError: " + digits + "\r\n";
}

// The head keeps its closing blank line, so head and body joined are the reply as it came over the
// wire.
std::string whole(const Reply& r) { return r.head + r.body; }

std::string md5_text(const std::string& text) {
  shttpd::slice s{text.data(), text.size()};
  // Exactly 32 hex digits with no room for a terminator, so the string below is built with an
  // explicit length.
  char out[32];
  shttpd::md5_hex(out, &s, 1);
  return std::string(out, 32);
}

// The Authorization line of a digest answer to the current challenge.
std::string digest_authorization(const std::string& method, const std::string& uri, const std::string& user,
                                 const std::string& password, time_t nonce = 0,
                                 const std::string& realm = "example.com") {
  // The nonce is a time in decimal. The default 0 stands for the current test clock, so a caller
  // can pass another time but not 0 itself.
  std::string n = std::to_string(nonce != 0 ? nonce : test_now.load());
  std::string ha1 = md5_text(user + ":" + realm + ":" + password);
  std::string ha2 = md5_text(method + ":" + uri);
  // The count, the client nonce and the qop value are hashed here and sent again in the header
  // below. Both places must hold the same text or the digest no longer matches.
  std::string response = md5_text(ha1 + ":" + n + ":00000001:c0ffee:auth:" + ha2);
  return "Authorization: Digest username=\"" + user + "\", realm=\"" + realm + "\", nonce=\"" + n +
         "\", uri=\"" + uri + "\", qop=auth, nc=00000001, cnonce=\"c0ffee\", response=\"" + response + "\"\r\n";
}

// Each header line in extra must bring its own line end, because the blank line that closes the
// head is added right after it.
std::string get(const std::string& uri, const std::string& extra = "") {
  return "GET " + uri + " HTTP/1.1\r\n" + extra + "\r\n";
}

// ------------------------------------------------------------ recording

struct Call {
  unsigned flags;
  int in_len;
  int out_len;
};

// Callbacks run in the server's poll thread while the tests read the list from their own, so each
// access to it takes this lock.
std::mutex calls_mutex;
std::vector<Call> calls;

void record(url_callback_arg* arg) {
  std::lock_guard<std::mutex> lock(calls_mutex);
  calls.push_back(Call{arg->flags, arg->in.len, arg->out.len});
}

// Returns a copy, so a test can walk the calls without the lock while the server goes on appending
// to the list.
std::vector<Call> recorded() {
  std::lock_guard<std::mutex> lock(calls_mutex);
  return calls;
}

// The list is shared by the tests of this program. A test that counts calls has to clear it before
// its server starts.
void reset_calls() {
  std::lock_guard<std::mutex> lock(calls_mutex);
  calls.clear();
}

// Records before it looks at the flags, so that an unwanted error call would show up in the count
// too.
void complete_reply(url_callback_arg* arg) {
  record(arg);
  if (arg->flags & ARG_CONNECTION_ERROR) return;
  // The reply has no Content-Length. The client learns where it ends from the close of the
  // connection.
  http_reply_printf(arg, "HTTP/1.1 200 OK\r\n\r\nhello");
  arg->flags |= ARG_END_OF_OUTPUT;
}

// Neither writes nor sets the end flag, so its reply stays unfinished until the client goes away.
void recording_never(url_callback_arg* arg) { record(arg); }

// Consumes at most 100 KiB per call, checks the pattern as it goes.
std::atomic<unsigned long> consumed{0};
// This flag and the next are latches: the callback can only clear them, and the test sets them
// again before it starts its server.
std::atomic<bool> pattern_ok{true};
std::atomic<bool> full_flag_right{true};

// A repeating run from 'A' to 'W'. The period 23 does not divide the sizes in play: 102400 leaves
// 4 and 1048576 leaves 6, so a lost or repeated block of such a size shifts the letters and shows
// up.
char body_byte(unsigned long i) { return static_cast<char>('A' + i % 23); }

void piecewise(url_callback_arg* arg) {
  if (arg->flags & ARG_CONNECTION_ERROR) return;
  bool full = arg->in.len >= 1048576;
  // The flag must agree with the fill level in both directions: set at 1048576 buffered bytes,
  // clear below that.
  if (full != ((arg->flags & ARG_POST_BUFFER_FULL) != 0)) full_flag_right = false;
  int take = std::min(arg->in.len, 100 * 1024);
  // The running total is the body offset of the first buffered byte, so it may move on only after
  // this loop has compared the bytes.
  for (int i = 0; i < take; ++i)
    if (arg->in.buf[i] != body_byte(consumed + static_cast<unsigned long>(i))) pattern_ok = false;
  consumed += static_cast<unsigned long>(take);
  // Tells the server how many bytes were taken. The pattern check relies on the rest being at the
  // start of the buffer in the next call.
  arg->in.num_bytes = take;
  // The absence of further data is not enough to finish, as the buffer may still hold more than
  // one bite. A body of 3145728 bytes needs at least 31 calls: 30 of 102400 and one for the last
  // 73728.
  if (!(arg->flags & ARG_MORE_POST_DATA) && arg->in.len == take) {
    http_reply_printf(arg, "HTTP/1.1 200 OK\r\n\r\n%lu", consumed.load());
    arg->flags |= ARG_END_OF_OUTPUT;
  }
}

// Fails with output already in the buffer, when the reply can no longer be swapped for an error
// reply. The thrown int is not a std::exception, so a handler for that type alone would miss it.
void throw_after_writing(url_callback_arg* arg) {
  if (arg->flags & ARG_CONNECTION_ERROR) return;
  arg->out.num_bytes = 0;
  http_reply_printf(arg, "HTTP/1.1 200 OK\r\n\r\npartial");
  throw 42;
}

// Puts the request's URI in the body, which shows that the handler sees the request that failed.
void handler_404(url_callback_arg* arg) {
  http_reply_printf(arg, "HTTP/1.1 404 Not Found\r\n\r\nhandled %s", http_request_env(arg, "REQUEST_URI"));
  arg->flags |= ARG_END_OF_OUTPUT;
}

// Set in the server's thread and read by the test, which polls it to learn that the reply is
// suspended and then passes it to the wake-up.
std::atomic<void*> suspended_connection{nullptr};
std::atomic<int> suspend_calls{0};
std::atomic<int> suspend_connection_errors{0};

// A reply in two calls. The per-request state tells them apart: null in the first, which suspends,
// and set in the second, which ends the reply. Error calls have their own counter, so the call
// count covers normal calls alone.
void suspending(url_callback_arg* arg) {
  if (arg->flags & ARG_CONNECTION_ERROR) {
    suspend_connection_errors++;
    return;
  }
  suspend_calls++;
  if (arg->state == nullptr) {
    arg->state = arg;  // any non-null marker
    http_reply_printf(arg, "HTTP/1.1 200 OK\r\n\r\nfirst ");
    arg->flags |= ARG_SUSPEND;
    // Published as the last step, when the output and the suspend flag are in place. A test that
    // sees the pointer also settles the server before it wakes the connection.
    suspended_connection = arg->connection;
    return;
  }
  http_reply_printf(arg, "second");
  arg->flags |= ARG_END_OF_OUTPUT;
}

// -------------------------------------------------------------- fixtures

class DocumentTree : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new std::string(scratch_dir("tree"));
    const std::string& r = *root_;
    std::string thousand;
    // Byte i is the digit i % 10, so a range that starts one byte off has different content and
    // not just a different length.
    for (int i = 0; i < 1000; ++i) thousand += static_cast<char>('0' + i % 10);
    write_file(r + "/a.txt", thousand);
    // A fixed modification time keeps Last-Modified, the Etag and the conditional requests
    // independent of when the tests run.
    struct utimbuf times = {kTestEpoch, kTestEpoch};
    utime((r + "/a.txt").c_str(), &times);
    write_file(r + "/hundred.txt", std::string(100, 'h'));
    write_file(r + "/empty.txt", "");
    write_file(r + "/f1023", std::string(1023, 'x'));
    write_file(r + "/f1024", std::string(1024, 'x'));
    // This name and the odd ones below are targets for URI decoding, for cleaning of dots and for
    // escaping in listings.
    write_file(r + "/a b.txt", "spaced");
    write_file(r + "/x", "root x");
    write_file(r + "/hidden", "not so hidden");
    write_file(r + "/<b>&x.txt", "tricky");
    mkdir((r + "/a").c_str(), 0755);
    write_file(r + "/a/b", "a slash b");
    // A directory whose real name ends in two dots. It must stay reachable and not be taken for a
    // step to the parent.
    mkdir((r + "/a..").c_str(), 0755);
    write_file(r + "/a../b", "dots");
    mkdir((r + "/docs").c_str(), 0755);
    write_file(r + "/docs/index.htm", "<p>index</p>");
    mkdir((r + "/idxdir").c_str(), 0755);
    // A directory with the name of an index file: it can't be served as the index, so the request
    // falls through to the listing or its refusal.
    mkdir((r + "/idxdir/index.html").c_str(), 0755);
    mkdir((r + "/list").c_str(), 0755);
    // The next three files probe the size column: 1023 is shown in bytes, 1024 as 2k and 3145728
    // as 3.0M.
    write_file(r + "/list/f1023", std::string(1023, 'x'));
    write_file(r + "/list/f1024", std::string(1024, 'x'));
    write_file(r + "/list/big", std::string(3145728, 'x'));
    // The stored hash covers user, realm and password, the same text as the first hash of the
    // digest answer. With this file in place the test asks for the listing with an Authorization
    // line.
    write_file(r + "/list/.htpasswd", "u:example.com:" + md5_text("u:example.com:p") + "\n");
    write_file(r + "/list/<b>&x.txt", "tricky");
    mkdir((r + "/list/sub").c_str(), 0755);
    mkdir((r + "/al").c_str(), 0755);
    write_file(r + "/al/f", "aliased");
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  static std::string* root_;
  const std::string& root() { return *root_; }
};
std::string* DocumentTree::root_ = nullptr;

// ------------------------------------------------------- call contract

TEST(CallContract, CompleteReplyIsCalledOnceAndCloses) {
  reset_calls();
  Server s({}, true, [](server_context* ctx) { http_server_register_url(ctx, "/once", complete_reply, nullptr); });
  RawClient c(s.port());
  c.send(get("/once"));
  EXPECT_EQ(c.read_all(), "HTTP/1.1 200 OK\r\n\r\nhello");
  // Gives a stray second call the chance to be recorded before the calls are counted.
  s.settle();
  auto seen = recorded();
  ASSERT_EQ(seen.size(), 1u);
  // No flag at all: the request is complete, has no body to come and no error.
  EXPECT_EQ(seen[0].flags, 0u);
}

TEST(CallContract, UnfinishedCallbackIsCalledEveryPassThenOnceWithTheError) {
  reset_calls();
  Server s({}, true, [](server_context* ctx) { http_server_register_url(ctx, "/never", recording_never, nullptr); });
  RawClient c(s.port());
  c.send(get("/never"));
  s.settle();
  s.settle();
  // The server may add normal calls between this snapshot and the close, so the later checks
  // compare with it loosely and look for the error at the end of the list.
  size_t before = recorded().size();
  EXPECT_GE(before, 3u);
  c.close();
  s.settle();
  s.settle();
  auto seen = recorded();
  ASSERT_GT(seen.size(), before);
  EXPECT_EQ(seen.back().flags & ARG_CONNECTION_ERROR, static_cast<unsigned>(ARG_CONNECTION_ERROR));
  size_t errors = 0;
  for (const Call& call : seen) errors += (call.flags & ARG_CONNECTION_ERROR) ? 1 : 0;
  // The error is reported once. Together with the check of the last entry this makes it the final
  // call.
  EXPECT_EQ(errors, 1u);
  s.settle();
  EXPECT_EQ(recorded().size(), seen.size());  // no call after the last one
}

TEST(CallContract, BodyInTwoPartsWaitsWithoutCalls) {
  reset_calls();
  Server s({}, true, [](server_context* ctx) {
    http_server_register_url(ctx, "/body", [](url_callback_arg* arg) {
      record(arg);
      // Returns without taking the bytes, so they stay buffered and a later call sees all ten at
      // once.
      if (arg->flags & (ARG_MORE_POST_DATA | ARG_CONNECTION_ERROR)) return;
      http_reply_printf(arg, "HTTP/1.1 200 OK\r\n\r\n%.*s", arg->in.len, arg->in.buf);
      arg->in.num_bytes = arg->in.len;
      arg->flags |= ARG_END_OF_OUTPUT;
    }, nullptr);
  });
  RawClient c(s.port());
  c.send("POST /body HTTP/1.1\r\nContent-Length: 10\r\n\r\n01234");
  s.settle();
  size_t waiting = recorded().size();
  ASSERT_GE(waiting, 1u);
  // While no bytes arrive the callback is not called again, and the
  // process does not spin.
  struct rusage before, after;
  // The usage is that of the whole process and so includes the server's thread.
  getrusage(RUSAGE_SELF, &before);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(recorded().size(), waiting);
  // User and system time together. A negative microsecond part is balanced by the seconds: from
  // 1.9 s to 2.0 s is 1000000 - 900000 = 100000. A loop that spins through the 300 ms would use
  // about 300000, well over the limit.
  long used_us = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) * 1000000L +
                 (after.ru_utime.tv_usec - before.ru_utime.tv_usec) +
                 (after.ru_stime.tv_sec - before.ru_stime.tv_sec) * 1000000L +
                 (after.ru_stime.tv_usec - before.ru_stime.tv_usec);
  EXPECT_LT(used_us, 100000);
  c.send("56789");
  EXPECT_EQ(c.read_all(), "HTTP/1.1 200 OK\r\n\r\n0123456789");
  auto seen = recorded();
  // Each call made before the second half was sent must have seen a short body and the flag that
  // more is due.
  for (size_t i = 0; i < waiting; ++i) {
    EXPECT_TRUE(seen[i].flags & ARG_MORE_POST_DATA);
    EXPECT_LT(seen[i].in_len, 10);
  }
  bool found_full = false;
  for (const Call& call : seen)
    if (call.in_len == 10 && !(call.flags & ARG_MORE_POST_DATA)) found_full = true;
  EXPECT_TRUE(found_full);
}

TEST(CallContract, LargeBodyArrivesInOrderWithTheFullFlag) {
  // The callback's totals are global, so they are reset before the server can make a first call.
  consumed = 0;
  pattern_ok = true;
  full_flag_right = true;
  Server s({}, true, [](server_context* ctx) { http_server_register_url(ctx, "/sink", piecewise, nullptr); });
  RawClient c(s.port());
  const unsigned long size = 3UL * 1024 * 1024;
  std::string body(size, '\0');
  for (unsigned long i = 0; i < size; ++i) body[i] = body_byte(i);
  // The send blocks whenever the socket buffers are full, so it runs beside the read. The thread
  // refers to the body and the client by reference and must be joined before they go out of scope.
  std::thread sender([&] { c.send("POST /sink HTTP/1.1\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n" + body); });
  std::string reply = c.read_all(20000);
  sender.join();
  // The body of the reply is the callback's own count, so a lost or repeated byte would change it.
  EXPECT_EQ(reply, "HTTP/1.1 200 OK\r\n\r\n" + std::to_string(size));
  EXPECT_TRUE(pattern_ok);
  EXPECT_TRUE(full_flag_right);
}

// A callback that holds a body back until the buffer is full gets the full
// flag, however the head and the first body bytes arrived and whatever it
// consumed before: bytes still ahead of the buffer's start move back so that
// the body can fill it.
std::atomic<int> held_consume_first{0};

void hold_until_full(url_callback_arg* arg) {
  if (arg->flags & ARG_CONNECTION_ERROR) return;
  // With 0 this first call just sets the marker and takes nothing. With 5 it takes half of the ten
  // bytes sent with the head, which moves the start of the unread data.
  if (arg->state == nullptr && arg->in.len >= held_consume_first.load()) {
    arg->state = arg;  // any non-null marker: the first bytes are taken
    arg->in.num_bytes = held_consume_first.load();
    return;
  }
  if (!(arg->flags & ARG_MORE_POST_DATA)) return;
  // Not full yet: nothing is taken or written, and the server has to keep on filling the buffer.
  if (!(arg->flags & ARG_POST_BUFFER_FULL)) return;
  // The reply reports how much was buffered when the flag came, which the test compares with the
  // full 1048576.
  http_reply_printf(arg, "HTTP/1.1 413 Full\r\n\r\n%d", arg->in.len);
  arg->flags |= ARG_END_OF_OUTPUT;
}

TEST(CallContract, HeldBackBodyReachesTheFullFlag) {
  for (int consume_first : {0, 5}) {
    SCOPED_TRACE(consume_first);
    held_consume_first = consume_first;
    Server s({}, true, [](server_context* ctx) { http_server_register_url(ctx, "/hold", hold_until_full, nullptr); });
    RawClient c(s.port());
    // The head and the first body bytes in one write: they share the
    // buffer, and the head's bytes leave room at its start once parsed.
    c.send("POST /hold HTTP/1.1\r\nContent-Length: 2000000\r\n\r\n0123456789");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // More body than the buffer holds, sent while the server takes it and
    // no answer is there yet: the close that follows the answer resets a
    // connection with unread bytes, which could drop the answer.
    std::string piece(16384, 'a');
    auto deadline = std::chrono::steady_clock::now() + core_test::time_bound(std::chrono::seconds(10));
    // Enough to fill the buffer even after five bytes were taken, yet short of the announced
    // 2000000, so the flag that more data is due stays set. The short poll below lets the deadline
    // be checked again.
    for (size_t sent = 0; sent < 1100000 && std::chrono::steady_clock::now() < deadline;) {
      pollfd p{c.fd(), POLLIN | POLLOUT, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      // Readable means the answer or a close has arrived, and anything sent from here on could
      // cost the answer.
      if (p.revents & (POLLIN | POLLERR | POLLHUP)) break;
      // The flags keep a closed peer from raising SIGPIPE and a full socket from blocking. A
      // failed send adds nothing and is tried again until the deadline.
      ssize_t n = ::send(c.fd(), piece.data(), piece.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) sent += static_cast<size_t>(n);
    }
    std::string reply = c.read_all(10000);
    EXPECT_EQ(reply, "HTTP/1.1 413 Full\r\n\r\n" + std::to_string(1048576));
  }
}

TEST(CallContract, FillDeliversThreeMebibytesExactly) {
  Server s({}, true, register_all);
  RawClient c(s.port());
  c.send(get("/fill"));
  Reply r = c.read_reply(false, 20000);
  ASSERT_EQ(r.status, 200);
  // Stops here on a wrong size, because the loop below indexes the body up to the expected length.
  ASSERT_EQ(r.body.size(), kFillBytes);
  for (unsigned long i = 0; i < kFillBytes; ++i) {
    // Fails at the first wrong byte, which gives its position and avoids millions of separate
    // checks.
    if (r.body[i] != fill_byte(i)) FAIL() << "byte " << i;
  }
}

TEST(CallContract, ThrowingCallbacksAreContained) {
  Server s({}, true, [](server_context* ctx) {
    register_all(ctx);
    http_server_register_url(ctx, "/throw-late", throw_after_writing, nullptr);
  });
  {
    // Capturing starts before the request, as the server logs the exception from its own thread
    // while it answers.
    testing::internal::CaptureStderr();
    RawClient c(s.port());
    c.send(get("/throw"));
    Reply r = c.read_reply();
    // This callback's exception becomes a regular 500 reply with a length, which is why the
    // connection can carry another request.
    EXPECT_EQ(whole(r), E(500, "Internal Error"));
    c.send(get("/hundred"));
    EXPECT_EQ(c.read_reply().status, 404);  // the connection stayed usable
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("callback /throw threw: boom"), std::string::npos) << err;
  }
  RawClient late(s.port());
  late.send(get("/throw-late"));
  // Output written before the exception is still delivered. Then the connection closes, which is
  // the only end mark this reply has.
  EXPECT_EQ(late.read_all(), "HTTP/1.1 200 OK\r\n\r\npartial");
  // A fresh connection shows that neither exception stopped the poll loop.
  RawClient next(s.port());
  next.send(get("/echo"));
  EXPECT_EQ(next.read_reply().status, 200);
}

TEST(CallContract, SuspendedReplyResumesOnWakeUp) {
  suspend_calls = 0;
  suspended_connection = nullptr;
  Server s({}, true, [](server_context* ctx) { http_server_register_url(ctx, "/suspend", suspending, nullptr); });
  RawClient c(s.port());
  c.send(get("/suspend"));
  while (suspended_connection.load() == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Room for a wrong early call: without the wake-up the count must stay at one.
  s.settle();
  EXPECT_EQ(suspend_calls.load(), 1) << "called again before the wake-up";
  // The wake-up comes from a thread that is neither the server's nor the test's, and the join
  // makes sure it has returned before the reply is read.
  std::thread([&] { http_server_wakeup(suspended_connection.load()); }).join();
  EXPECT_EQ(c.read_all(), "HTTP/1.1 200 OK\r\n\r\nfirst second");
  EXPECT_EQ(suspend_calls.load(), 2);
  s.settle();
  http_server_wakeup(suspended_connection.load());  // ended: nothing happens
  s.settle();
}

TEST(CallContract, SuspendedReplyHearsThatItsClientHasGone) {
  // A request whose body has been read whole waits for no more bytes: only
  // the hang-up tells.
  for (const std::string& request : {get("/suspend"), std::string("POST /suspend HTTP/1.1\r\n"
                                                                  "Content-Length: 5\r\n\r\nabcde")}) {
    // Reset for each of the two requests, before the server starts, so that the wait below can't
    // see the last round's pointer.
    suspend_calls = 0;
    suspend_connection_errors = 0;
    suspended_connection = nullptr;
    Server s({}, true, [](server_context* ctx) { http_server_register_url(ctx, "/suspend", suspending, nullptr); });
    RawClient c(s.port());
    c.send(request);
    while (suspended_connection.load() == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    s.settle();
    EXPECT_EQ(suspend_connection_errors.load(), 0);
    c.close();
    // Heard at once, well before any deadline of the server.
    for (int i = 0; i < 200 && suspend_connection_errors.load() == 0; ++i) {
      // At least 2 s in all if nothing is heard. The test clock is not moved, so a deadline of the
      // server can't be what ends the request.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      s.settle();
    }
    EXPECT_EQ(suspend_connection_errors.load(), 1) << request;
    // Still one: the hang-up came as an error call and did not resume the reply.
    EXPECT_EQ(suspend_calls.load(), 1);
    http_server_wakeup(suspended_connection.load());  // ended: nothing happens
    s.settle();
  }
}

// ---------------------------------------------------- request functions

TEST(RequestFunctions, EnvironmentAndHeaders) {
  Server s({}, true, register_all);
  struct Case {
    std::string request;
    std::vector<std::string> lines;
  } cases[] = {
      {get("/echo"), {"method=GET", "uri=/echo", "query=-", "remote_addr=127.0.0.1", "remote_user=-",
                      "version=1.1", "cookie=-", "user_agent=-", "body_length=0"}},
      {get("/echo?"), {"query="}},
      {get("/x/../echo?a=%20"), {"uri=/x/echo", "query=a=%20"}},
      {get("/echo", "Cookie2: x\r\nCookie: a=b\r\n"), {"cookie=a=b"}},
      {get("/echo", "cookie:a=b\r\nUser-Agent: curl/8\r\n"), {"cookie=a=b", "user_agent=curl/8"}},
      {"POST /echo HTTP/1.0\r\nContent-Length: 3\r\n\r\nabc", {"method=POST", "version=1.0", "body_length=3"}},
  };
  // "/x/echo" is no registered URL: normalised URIs keep "/x".
  for (const Case& k : cases) {
    // A connection for each case, because the reply of a callback such as /echo ends with a close.
    RawClient c(s.port());
    c.send(k.request);
    Reply r = c.read_reply();
    std::string reply = r.head + r.body;
    for (const std::string& line : k.lines) {
      // This URI becomes /x/echo, which is not registered. The request gets a 404 and its lines
      // are not compared.
      if (k.request.find("/x/../echo") != std::string::npos) {
        EXPECT_NE(reply.find("Error: 404"), std::string::npos);
        break;
      }
      // The line ends on both sides make this a match of a whole line. That tells "query=", an
      // empty query string, from "query=-", none at all.
      EXPECT_NE(reply.find("\n" + line + "\n"), std::string::npos) << k.request << " -> " << line << "\n" << reply;
    }
  }
}

TEST(RequestFunctions, ErrorHandlerAnswersInPlaceOfTheBuiltInReply) {
  // The root does not exist, so the lookup fails and the request reaches the 404 handler.
  Server s({"-root", "/nonexistent-root"}, true,
           [](server_context* ctx) { http_server_register_error_handler(ctx, 404, handler_404, nullptr); });
  RawClient c(s.port());
  c.send(get("/missing"));
  EXPECT_EQ(c.read_all(), "HTTP/1.1 404 Not Found\r\n\r\nhandled /missing");
}

// -------------------------------------------- the installer's configuration

TEST(CallbacksOnly, NothingOutsideTheRegisteredUrls) {
  // No root is given. Page, script, include and password file names must all get the same plain
  // 404, as must a directory.
  Server s({}, true, register_all);
  for (const char* uri : {"/admin", "/index.html", "/t.cgi", "/x.shtml", "/x/passwd", "/sub", "/sub/", "/.htpasswd"}) {
    RawClient c(s.port());
    c.send(get(uri));
    Reply r = c.read_reply();
    EXPECT_EQ(whole(r), E(404, "Not Found")) << uri;
  }
  RawClient put(s.port());
  put.send("PUT /new.txt HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello");
  Reply r = put.read_reply();
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.body, "Error: 404\r\n");
  EXPECT_TRUE(put.closed_within(2000));
  RawClient del(s.port());
  // The method makes no difference here: a DELETE gets the same 404 as a GET.
  del.send("DELETE /index.html HTTP/1.1\r\n\r\n");
  EXPECT_EQ(whole(del.read_reply()), E(404, "Not Found"));
  RawClient dot(s.port());
  // A URI that does not begin with a slash is refused as malformed, ahead of the lookup that would
  // give a 404.
  dot.send("GET ./ HTTP/1.1\r\n\r\n");
  EXPECT_EQ(whole(dot.read_reply()), E(400, "Bad URI"));
}

// ------------------------------------------------------------ keep-alive

TEST_F(DocumentTree, KeepAliveDecisions) {
  Server s({"-root", root()}, true, register_all);
  // The expected outcome for each request. HTTP/1.0 closes even when it asks for keep-alive, and
  // so do callback replies, listings, an empty file and requests with a body. A 404 and a 304 stay
  // open.
  struct Case {
    std::string request;
    bool no_body;
    bool stays_open;
  } cases[] = {
      {get("/a.txt"), false, true},
      {get("/missing"), false, true},
      {"HEAD /a.txt HTTP/1.1\r\n\r\n", true, true},
      {get("/a.txt", "If-Modified-Since: Thu, 29 Sep 2011 09:16:00 GMT\r\n"), true, true},
      {get("/a.txt", "Connection: close\r\n"), false, false},
      {get("/missing", "connection: CLOSE\r\n"), false, false},
      {"GET /a.txt HTTP/1.0\r\n\r\n", false, false},
      {"GET /a.txt HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", false, false},
      {get("/echo"), false, false},
      {get("/a/"), false, false},
      {get("/empty.txt"), false, false},
      {"POST /a.txt HTTP/1.1\r\nContent-Length: 4\r\n\r\nbody", false, false},
      {"POST /missing HTTP/1.1\r\nContent-Length: 4\r\n\r\nbody", false, false},
  };
  for (const Case& k : cases) {
    RawClient c(s.port());
    c.send(k.request);
    // HEAD and 304 replies announce a length but send no body, so the reader has to be told not to
    // wait for one.
    Reply r = c.read_reply(k.no_body);
    ASSERT_TRUE(r.complete) << k.request;
    if (k.stays_open) {
      // A second request on the same connection also shows that the first reply ended where its
      // length said: stray bytes would spoil this one.
      c.send(get("/hundred.txt"));
      Reply second = c.read_reply();
      EXPECT_EQ(second.status, 200) << k.request;
      EXPECT_EQ(second.body, std::string(100, 'h')) << k.request;
    } else {
      EXPECT_TRUE(c.closed_within(2000)) << k.request;
    }
    if (k.request.compare(0, 5, "POST ") == 0) {
      EXPECT_EQ(r.header("Connection"), "close") << k.request;
    }
  }
}

TEST_F(DocumentTree, Pipelining) {
  Server s({"-root", root()}, true);
  RawClient two(s.port());
  // Both requests go out in one write, so the second is already waiting at the server while it
  // answers the first.
  two.send(get("/hundred.txt") + get("/a.txt"));
  EXPECT_EQ(two.read_reply().body, std::string(100, 'h'));
  EXPECT_EQ(two.read_reply().body.size(), 1000u);

  RawClient many(s.port());
  const int count = 50000;
  // The sender needs its own thread. If nobody read the replies, the buffers in both directions
  // would fill and both sides would wait for each other.
  std::thread sender([&] {
    std::string batch;
    for (int i = 0; i < 1000; ++i) batch += "GET /missing HTTP/1.1\r\n\r\n";
    for (int i = 0; i < count / 1000; ++i) many.send(batch);
  });
  const std::string expected = E(404, "Not Found");
  std::string all;
  // The connection stays open, so the read loop stops by count. A reply is 84 bytes, which makes
  // 4200000 for 50000 requests.
  size_t want = expected.size() * count;
  auto deadline = std::chrono::steady_clock::now() + core_test::time_bound(std::chrono::seconds(60));
  while (all.size() < want && std::chrono::steady_clock::now() < deadline) {
    char buf[65536];
    ssize_t n = recv(many.fd(), buf, sizeof buf, 0);
    if (n <= 0) break;
    all.append(buf, static_cast<size_t>(n));
  }
  sender.join();
  ASSERT_EQ(all.size(), want);
  // The replies are identical, so reply i starts at i times the length of one. The size was
  // checked first, and a shifted or mixed reply shows up at its index.
  for (int i = 0; i < count; ++i) {
    if (all.compare(static_cast<size_t>(i) * expected.size(), expected.size(), expected) != 0) FAIL() << "reply " << i;
  }
}

// ------------------------------------------------------------ bad heads

TEST_F(DocumentTree, BadHeads) {
  Server s({"-root", root()}, true);
  struct Case {
    std::string head;
    std::string reply;  // exact, or a status line prefix ending in "\r\n"
    // Whether the connection must survive the bad head: it is then used for a good request,
    // otherwise it has to close.
    bool open;
  } cases[] = {
      {"GET /\r\n\r\n", E(400, "Bad request"), false},
      {"GET /index.html\r\n\r\n", E(400, "Bad HTTP version"), false},
      {"GET / HTTP/1.1\r\nX:\ta\r\n\r\n", "", false},  // a tab is white space: the listing
      {"GET / HTTP/1.1\r\nX:\va\r\n\r\n", E(400, "Bad request"), false},
      {std::string("GET / HTTP/1.1\r\nX: \0\r\n\r\n", 25), E(400, "Bad request"), false},
      {"OPTIONS / HTTP/1.1\r\n\r\n", E(501, "Method Not Implemented"), false},
      {"get / HTTP/1.1\r\n\r\n", E(501, "Method Not Implemented"), false},
      {"GETX / HTTP/1.1\r\n\r\n", E(501, "Method Not Implemented"), false},
      {"GET / HTTP/2.0\r\n\r\n", E(505, "HTTP version not supported"), false},
      {"GET / HTTP/1.2\r\n\r\n", E(505, "HTTP version not supported"), true},
      {"GET /a/ HTTP/0.9\r\n\r\n", "", false},  // routed: a listing
      {"GET / HTTP/ 1.1\r\n\r\n", E(400, "Bad HTTP version"), false},
      {"GET / HTTP/1.1x\r\n\r\n", E(400, "Bad HTTP version"), false},
      {"GET x HTTP/1.1\r\n\r\n", E(400, "Bad URI"), true},
      {"GET ./ HTTP/1.1\r\n\r\n", E(400, "Bad URI"), true},
      {"GET /a%00b HTTP/1.1\r\n\r\n", E(400, "Bad URI"), true},
      {"GET /d%0d%0aX:%20y HTTP/1.1\r\n\r\n", E(400, "Bad URI"), true},
      {get("/x.htpasswd"), E(403, "Forbidden"), true},
      {get("/docs/index.htpasswd/y"), E(403, "Forbidden"), true},
      {"HEAD /t.cgi HTTP/1.1\r\n\r\n", "", true},
  };
  for (const Case& k : cases) {
    RawClient c(s.port());
    c.send(k.head);
    Reply r = c.read_reply(k.head.compare(0, 5, "HEAD ") == 0);
    // An empty expectation leaves the reply unchecked, and just the state of the connection
    // counts.
    if (!k.reply.empty()) {
      EXPECT_EQ(whole(r), k.reply) << k.head;
    }
    if (k.open) {
      c.send(get("/hundred.txt"));
      EXPECT_EQ(c.read_reply().status, 200) << k.head;
    } else {
      EXPECT_TRUE(c.closed_within(2000)) << k.head;
    }
  }
}

TEST_F(DocumentTree, HeadCgiNameIsRefusedWithoutABody) {
  // If the script ran it would create a file, whose absence is checked at the end. It is made
  // executable so that the refusal can't come from missing permission.
  write_file(root() + "/t.cgi", "#!/bin/sh\ntouch marker\n");
  chmod((root() + "/t.cgi").c_str(), 0755);
  Server s({"-root", root()}, true);
  RawClient c(s.port());
  c.send("HEAD /t.cgi HTTP/1.1\r\n\r\n");
  Reply r = c.read_reply(true);
  // The length of the error body is announced although a HEAD reply has none. The next request
  // shows that no such bytes follow.
  EXPECT_EQ(r.head, "HTTP/1.1 501 Bad method \r\nContent-Type: text/plain\r\nContent-Length: 12\r\n\r\n");
  c.send(get("/hundred.txt"));
  EXPECT_EQ(c.read_reply().body, std::string(100, 'h'));
  EXPECT_NE(access((root() + "/marker").c_str(), F_OK), 0);
}

TEST_F(DocumentTree, FramingFaultsClose) {
  Server s({"-root", root()}, true);
  // A number with trailing letters, two lengths that disagree and one of 19 digits. In each case
  // the end of the body is in doubt, so the place where a next request would begin is too, and the
  // connection has to close.
  for (const char* extra : {"Content-Length: 12abc\r\n", "Content-Length: 1\r\nContent-Length: 2\r\n",
                            "Content-Length: 1234567890123456789\r\n"}) {
    RawClient c(s.port());
    c.send(get("/hundred.txt", extra));
    Reply r = c.read_reply();
    EXPECT_EQ(r.status, 400) << extra;
    EXPECT_EQ(r.body, "Error: 400\r\n");
    EXPECT_TRUE(c.closed_within(2000)) << extra;
  }
  RawClient te(s.port());
  // Chunked bodies are not supported. The answer is 501 rather than 400, but the connection closes
  // just the same.
  te.send(get("/hundred.txt", "Transfer-Encoding: chunked\r\n"));
  EXPECT_EQ(te.read_reply().status, 501);
  EXPECT_TRUE(te.closed_within(2000));
}

TEST_F(DocumentTree, HeadSizeLimits) {
  Server s({"-root", "."}, true);
  RawClient too_long(s.port());
  // With the slash this URI has 16383 bytes and is refused. The one below has 16382 and gets as
  // far as the lookup. Both use one connection, so the refusal leaves it open.
  too_long.send(get("/" + std::string(16382, 'a')));
  EXPECT_EQ(whole(too_long.read_reply()), E(400, "URI is too long"));
  too_long.send(get("/" + std::string(16381, 'a')));
  EXPECT_EQ(whole(too_long.read_reply()), E(404, "Not Found"));

  RawClient big(s.port());
  // No line end ever arrives, so the server has to answer on the size alone, without a complete
  // head.
  big.send("GET /" + std::string(65536, 'a'));
  EXPECT_EQ(whole(big.read_reply()), E(400, "Request is too big"));
  EXPECT_TRUE(big.closed_within(2000));
}

// --------------------------------------------------------------- routing

TEST_F(DocumentTree, Routing) {
  Server s({"-root", root(), "-aliases", "/al/=" + root() + "/al/"}, true);
  // The body tells which file was reached. A ".." segment is dropped without a step up, so /a/../b
  // gives /a/b, and a leading dot goes too, so /.hidden gives hidden. A plus sign stands for a
  // space.
  struct Case {
    std::string uri;
    std::string body;
  } cases[] = {
      {"/a/../b", "a slash b"}, {"/a//b", "a slash b"},      {"/%2e%2e/x", "root x"},
      {"/a../b", "dots"},       {"/.hidden", "not so hidden"}, {"/a+b.txt", "spaced"},
      {"/al/f", "aliased"},
  };
  for (const Case& k : cases) {
    RawClient c(s.port());
    c.send(get(k.uri));
    Reply r = c.read_reply();
    EXPECT_EQ(r.status, 200) << k.uri;
    EXPECT_EQ(r.body, k.body) << k.uri;
  }
  RawClient missing(s.port());
  missing.send(get("/a/nothing/c"));
  EXPECT_EQ(whole(missing.read_reply()), E(404, "Not Found"));
}

// --------------------------------------------- static heads and ranges

TEST_F(DocumentTree, StaticHeadIsExactAndEnglish) {
  // Where this locale is installed, locale-dependent formatting would give German day and month
  // names. It is set before the server starts and put back once the reply is in. Where it is
  // missing the call changes nothing.
  setlocale(LC_ALL, "de_DE.UTF-8");
  Server s({"-root", root()}, true);
  RawClient c(s.port());
  c.send(get("/a.txt"));
  Reply r = c.read_reply();
  setlocale(LC_ALL, "C");
  char date[64];
  // The expected Date comes from the test clock, which this test does not move, so the comparison
  // is exact.
  shttpd::format_gmt_date(date, sizeof date, test_now.load());
  // The Etag is the modification time and the size in hex: 4e843750 is 1317287760, the second
  // given in Last-Modified, and 3e8 is 1000.
  EXPECT_EQ(r.head, std::string("HTTP/1.1 200 OK\r\nDate: ") + date +
                        "\r\nLast-Modified: Thu, 29 Sep 2011 09:16:00 GMT\r\nEtag: \"4e843750.3e8\"\r\n"
                        "Content-Type: text/plain\r\nContent-Length: 1000\r\nAccept-Ranges: bytes\r\n\r\n");
  EXPECT_EQ(r.body.size(), 1000u);
  c.send("HEAD /a.txt HTTP/1.1\r\n\r\n");
  Reply head = c.read_reply(true);
  EXPECT_EQ(head.header("Content-Length"), "1000");
  c.send(get("/hundred.txt"));
  EXPECT_EQ(c.read_reply().body, std::string(100, 'h'));
}

TEST_F(DocumentTree, ConditionalRequests) {
  Server s({"-root", root()}, true);
  // The file dates from 09:16:00. The same second or later means not modified, and one second
  // earlier brings the whole file. A date that can't be read is ignored. Four ways of writing the
  // date are accepted.
  struct Case {
    const char* since;
    bool modified;
  } cases[] = {
      {"Thu, 29 Sep 2011 09:16:00 GMT", false}, {"29-Sep-2011 09:16:00", false},
      {"29/Sep/2011 09:16:01", false},          {"30 Sep 2011 00:00:00", false},
      {"Thu, 29 Sep 2011 09:15:59 GMT", true},  {"garbage", true},
  };
  for (const Case& k : cases) {
    RawClient c(s.port());
    c.send(get("/a.txt", std::string("If-Modified-Since: ") + k.since + "\r\n"));
    Reply r = c.read_reply(!k.modified);
    if (k.modified) {
      EXPECT_EQ(r.status, 200) << k.since;
      EXPECT_EQ(r.body.size(), 1000u);
    } else {
      EXPECT_EQ(r.head, "HTTP/1.1 304 Not Modified\r\nContent-Type: text/plain\r\nContent-Length: 12\r\n\r\n") << k.since;
    }
    c.send(get("/hundred.txt"));
    EXPECT_EQ(c.read_reply().body, std::string(100, 'h')) << k.since;  // no stray body
  }
  RawClient head(s.port());
  head.send("HEAD /missing HTTP/1.1\r\n\r\n");
  EXPECT_EQ(head.read_reply(true).head, "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 12\r\n\r\n");
  head.send(get("/hundred.txt"));
  EXPECT_EQ(head.read_reply().body, std::string(100, 'h'));
}

TEST_F(DocumentTree, Ranges) {
  Server s({"-root", root()}, true);
  std::string file = read_file(root() + "/a.txt");
  // Both ends count, so 100-199 is 100 bytes. An end past the file is cut to 999, while a start at
  // 1000, the first offset past it, gives 416. A reversed range, a suffix range and another unit
  // are ignored, and the whole file comes with status 200.
  struct Case {
    const char* range;
    int status;
    std::string body;
    std::string content_range;
  } cases[] = {
      {"bytes=100-199", 206, file.substr(100, 100), "bytes 100-199/1000"},
      {"bytes=100-", 206, file.substr(100), "bytes 100-999/1000"},
      {"bytes=900-2000", 206, file.substr(900), "bytes 900-999/1000"},
      {"bytes=1000-", 416, "Error: 416\r\n", "bytes */1000"},
      {"bytes=200-100", 200, file, ""},
      {"bytes=-50", 200, file, ""},
      {"items=0-1", 200, file, ""},
  };
  for (const Case& k : cases) {
    RawClient c(s.port());
    c.send(get("/a.txt", std::string("Range: ") + k.range + "\r\n"));
    Reply r = c.read_reply();
    EXPECT_EQ(r.status, k.status) << k.range;
    EXPECT_EQ(r.body, k.body) << k.range;
    // A whole-file reply has no such header, which the empty string stands for.
    EXPECT_EQ(r.header("Content-Range"), k.content_range) << k.range;
    c.send(get("/hundred.txt"));
    EXPECT_EQ(c.read_reply().body, std::string(100, 'h')) << k.range;
  }
}

// ----------------------------------------------------------- directories

TEST_F(DocumentTree, Directories) {
  Server s({"-root", root()}, true);
  RawClient redirect(s.port());
  redirect.send(get("/docs"));
  // The Location line travels inside the reason text, which puts it right after the status line,
  // where the server writes it.
  EXPECT_EQ(whole(redirect.read_reply()), E(301, "Moved Permanently\r\nLocation: /docs/"));
  RawClient index(s.port());
  index.send(get("/docs/"));
  Reply r = index.read_reply();
  EXPECT_EQ(r.header("Content-Type"), "text/html");
  EXPECT_EQ(r.body, "<p>index</p>");
  RawClient idx(s.port());
  idx.send(get("/idxdir/"));
  // The index name is a directory here, so the listing is made. It has no length, hence the read
  // up to the close.
  EXPECT_NE(idx.read_all().find("Index of /idxdir/"), std::string::npos);

  RawClient list(s.port());
  list.send(get("/list/", digest_authorization("GET", "/list/", "u", "p")));
  std::string page = list.read_all();
  EXPECT_EQ(page.find("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                      "<html><head><title>Index of /list/</title>"),
            0u);
  // Names are escaped in two ways: as HTML in the visible text and percent-encoded in the link.
  // The size column shows bytes, k, M or a directory mark.
  for (const char* part : {">f1023</a></td><td>&nbsp;", "&nbsp;&nbsp;1023</td>", "&nbsp;&nbsp;2k</td>",
                           "&nbsp;&nbsp;3.0M</td>", "&nbsp;&nbsp;&lt;DIR&gt;</td>", ">sub/</a>",
                           "href=\"/list/..\"", ">&lt;b&gt;&amp;x.txt</a>", "href=\"/list/%3Cb%3E%26x.txt\""})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  // The password file and the entry for the directory itself are left out, while the link to the
  // parent stays.
  EXPECT_EQ(page.find(".htpasswd"), std::string::npos);
  EXPECT_EQ(page.find("href=\"/list/.\""), std::string::npos);
  EXPECT_EQ(page.find("</html>"), std::string::npos);

  mkdir((root() + "/<i>").c_str(), 0755);
  RawClient escaped(s.port());
  // The directory name comes back in the title and must be escaped there as well, or it would act
  // as markup.
  escaped.send(get("/%3Ci%3E/"));
  std::string title = escaped.read_all();
  EXPECT_NE(title.find("<title>Index of /&lt;i&gt;/</title>"), std::string::npos);
  EXPECT_EQ(title.find("<i>"), std::string::npos);
}

TEST_F(DocumentTree, ListingsDenied) {
  Server s({"-root", root(), "-dir_list", "no"}, true);
  RawClient c(s.port());
  c.send(get("/a/"));
  // This reason and the one below differ in their capitals. The first is for a directory without
  // an index, the second for one whose index name is itself a directory, and both texts are
  // compared exactly.
  EXPECT_EQ(whole(c.read_reply()), E(403, "Directory Listing Denied"));
  RawClient idx(s.port());
  idx.send(get("/idxdir/"));
  EXPECT_EQ(whole(idx.read_reply()), E(403, "Directory listing denied"));
}

// ------------------------------------------------------------- deadlines

TEST_F(DocumentTree, Deadlines) {
  std::string stalled_path = root() + "/stall.bin";
  const size_t stalled_size = 16u << 20;  // more than the kernel's buffers hold
  write_file(stalled_path, std::string(stalled_size, 's'));
  Server s({"-root", root()}, true, register_all);
  // Connections that must all fall at 60 s: one that sends nothing, one that sends a byte at a
  // time, one idle after a reply and one with half a body.
  RawClient silent(s.port());
  RawClient trickle(s.port());
  RawClient kept(s.port());
  kept.send(get("/hundred.txt"));
  ASSERT_EQ(kept.read_reply().status, 200);
  RawClient body(s.port());
  body.send("POST /wait-body HTTP/1.1\r\nContent-Length: 1000\r\n\r\n" + std::string(500, 'b'));
  // A download whose client reads nothing: the server's writes stall.
  RawClient download(s.port(), false, 4096);
  download.send(get("/stall.bin"));
  // Stalled once the bytes waiting at the client stop growing.
  int waiting = -1;
  for (int settled = 0; settled < 200; ++settled) {
    s.settle();
    int now_waiting = 0;
    ioctl(download.fd(), FIONREAD, &now_waiting);
    // Two equal counts in a row mean the writes have stalled. Zero is excluded, as it just means
    // that nothing has arrived yet, and the initial -1 can't match a real count.
    if (now_waiting > 0 && now_waiting == waiting) break;
    waiting = now_waiting;
  }
  ASSERT_GT(waiting, 0);
  // Takes the clock to 50 s. The byte sent before each step must not extend the time allowed for a
  // head.
  for (int t = 0; t < 5; ++t) {
    trickle.send("G");
    s.advance(10);
  }
  EXPECT_FALSE(silent.closed_within(50));
  s.advance(10);  // 60 s since they connected
  for (RawClient* c : {&silent, &trickle, &kept, &body}) EXPECT_TRUE(c->closed_within(2000));
  // The download has 300 s without progress, counted from its last write.
  wait_for([&] { return shttpd_testing::connection_count(s.ctx()) == 1; });
  // The clock already stands at 60 s, so this stops one second short of the idle deadline: 239
  // more makes 299 of 300. The next step reaches it exactly.
  s.advance(shttpd::IDLE_DEADLINE - 60 - 1);
  EXPECT_EQ(shttpd_testing::connection_count(s.ctx()), 1);
  s.advance(1);
  wait_for([&] { return shttpd_testing::connection_count(s.ctx()) == 0; });
  EXPECT_EQ(shttpd_testing::connection_count(s.ctx()), 0);
  // What had reached the client's side before the close can still be read, and it has to be a part
  // of the file, not all of it.
  std::string got = download.read_all(5000);
  EXPECT_GT(got.size(), 0u);
  EXPECT_LT(got.size(), stalled_size) << "the connection was closed mid-reply";
  // The tree is shared, so the 16 MiB file is not left behind for other tests.
  unlink(stalled_path.c_str());
}

}  // namespace

namespace {

// Sets the result flag and writes nothing, so the condition itself adds no text to the page.
void ssi_true(url_callback_arg* arg) { arg->flags |= ARG_SSI_EVAL_TRUE; }

// Writes "one " in its first call and "two" in its second.
void ssi_two_calls(url_callback_arg* arg) {
  // The counter outlives a request and its parity picks the half to write, so the calls have to
  // come in pairs.
  static int calls = 0;
  if (calls++ % 2 == 0) {
    http_reply_printf(arg, "one ");
  } else {
    http_reply_printf(arg, "two");
    arg->flags |= ARG_END_OF_OUTPUT;
  }
}

TEST_F(DocumentTree, SsiFunctions) {
  // The bars mark where the directives end. The true condition leaves just A, and the function's
  // two calls must join up in place, which gives "A|one two|".
  write_file(root() + "/cond.shtml", "<!--#if x -->A<!--#else -->B<!--#endif -->|<!--#call w -->|");
  Server s({"-root", root()}, true, [](server_context* ctx) {
    http_server_register_ssi_func(ctx, "x", ssi_true, nullptr);
    http_server_register_ssi_func(ctx, "w", ssi_two_calls, nullptr);
  });
  RawClient c(s.port());
  c.send(get("/cond.shtml"));
  Reply r = c.read_reply();
  EXPECT_EQ(r.body, "A|one two|");
}

}  // namespace
