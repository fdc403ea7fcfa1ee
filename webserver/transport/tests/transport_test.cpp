#include "webserver/transport/transport.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <tinyxml.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"
#include "webserver/transport/tests/raw_client.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using core_test::LogTail;
using core_test::TempDir;
using webui_test::RawClient;

std::string frame(const std::string& document) {
  return std::to_string(document.size()) + "\n" + document;
}

// A client in a thread of its own: sends the framed document and reads the
// answer to the end of the connection.
std::future<std::string> requestInThread(const std::string& path, const std::string& document) {
  return std::async(std::launch::async, [path, document] {
    RawClient raw(path);
    raw.send(frame(document));
    return raw.readAll();
  });
}

// An answer whose root carries the request's size, and optionally a text.
std::unique_ptr<TiXmlDocument> answerFor(const std::string& request, const std::string& text = "") {
  auto document = std::make_unique<TiXmlDocument>();
  document->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));
  auto* root = new TiXmlElement("ziradizi");
  root->SetAttribute("status", "ok");
  root->SetAttribute("size", static_cast<int>(request.size()));
  if (!text.empty()) root->LinkEndChild(new TiXmlText(text));
  document->LinkEndChild(root);
  return document;
}

std::string printed(const TiXmlDocument& document) {
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  document.Accept(&printer);
  return printer.Str();
}

double elapsedSeconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double threadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The socket descriptors of this process.
std::set<int> socketDescriptors() {
  std::set<int> found;
  DIR* directory = ::opendir("/proc/self/fd");
  while (dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    char target[256] = {};
    const std::string link = "/proc/self/fd/" + name;
    if (::readlink(link.c_str(), target, sizeof(target) - 1) > 0 &&
        std::string(target).rfind("socket:", 0) == 0) {
      found.insert(std::stoi(name));
    }
  }
  ::closedir(directory);
  return found;
}

// A back end over a scratch socket path, run by the test's main thread.
class Backend {
 public:
  explicit Backend(std::chrono::milliseconds waitTimeout = 10s,
                   std::chrono::milliseconds clientLimit = 10s) {
    settings.socketPath = dir / "socket";
    settings.waitTimeout = waitTimeout;
    settings.clientLimit = clientLimit;
    handle = std::make_unique<WebUiTransport>(1, settings);
  }

  // Waits for the next request and answers it; returns the request.
  std::string serveOne(const std::string& text = "") {
    handle->waitRequest();
    const std::string request = handle->getRequest();
    handle->sendAnswer(*answerFor(request, text));
    return request;
  }

  const std::string& path() const { return settings.socketPath; }

  TempDir dir;
  WebUiTransport::Settings settings;
  std::unique_ptr<WebUiTransport> handle;
};

// A wait of the back end's 2 s time-out without a request: it ends with
// the time-out, and the waiting thread uses under 50 ms of CPU meanwhile.
void expectIdleWaitWithoutCpu(Backend& backend) {
  const double cpu = threadCpuSeconds();
  const auto start = Clock::now();
  EXPECT_THROW(backend.handle->waitRequest(), WebUiTransport::timeout);
  EXPECT_GE(elapsedSeconds(start), 1.9);
  EXPECT_LT(threadCpuSeconds() - cpu, core_test::time_bound(0.05));
}

// ---- Item: the socket file and its descriptors.

TEST(WebUiTransportSocketTest, ReplacesAStaleFileWithAPrivateSocketAndKeepsTheUmask) {
  for (const char* stale : {"regular file", "old socket", "dangling link"}) {
    SCOPED_TRACE(stale);
    TempDir dir;
    WebUiTransport::Settings settings;
    settings.socketPath = dir / "socket";
    if (std::string(stale) == "regular file") core_test::write_file(settings.socketPath, "x");
    if (std::string(stale) == "old socket") {
      WebUiTransport previous(1, settings);
      WebUiTransport::detachListener();  // leaves its socket file behind
    }
    if (std::string(stale) == "dangling link") {
      ASSERT_EQ(::symlink((dir / "nowhere").c_str(), settings.socketPath.c_str()), 0);
    }
    core_test::ScopedUmask umask(022);
    {
      WebUiTransport backend(1, settings);
      struct stat status;
      ASSERT_EQ(::lstat(settings.socketPath.c_str(), &status), 0);
      EXPECT_TRUE(S_ISSOCK(status.st_mode));
      EXPECT_EQ(status.st_mode & 07777, 0600u);
      EXPECT_EQ(status.st_uid, ::geteuid());
      const mode_t now = ::umask(022);
      EXPECT_EQ(now, 022u);
      EXPECT_FALSE(core_test::lexists(dir / "nowhere"));
    }
    EXPECT_FALSE(core_test::lexists(settings.socketPath));
  }
}

// What another user left at the path gives way in the one step that puts
// the listening socket there, and one warning line in the log says what
// stood there: a file or a link is replaced (the link never followed), a
// directory, empty or not, is moved aside whole to the socket's former name
// beside the path. A directory of the back end's own user stays: the bind
// fails with the system's reason, and nothing is left beside it.
TEST(WebUiTransportSocketTest, WhatAnotherUserLeftAtThePathGivesWayInOneStep) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant as another user";
  struct Case {
    const char* name;
    const char* plant;  // shell commands run as user 65534 in the directory
    std::string reason;
  };
  const Case cases[] = {
      {"directory with a file", "mkdir socket && echo kept >socket/x", "a directory of another user"},
      {"empty directory", "mkdir socket", "a directory of another user"},
      {"file", "echo theirs >socket", "not a socket"},
      {"symbolic link", "ln -s precious socket", "a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    core_test::write_file(dir / "precious", "precious\n");
    const std::string plant = std::string("cd '") + dir.path() + "' && setpriv --reuid=65534 " +
                              "--regid=65534 --clear-groups sh -c '" + c.plant + "'";
    ASSERT_EQ(std::system(plant.c_str()), 0);
    WebUiTransport::Settings settings;
    settings.socketPath = dir / "socket";
    LogTail log;
    {
      WebUiTransport backend(1, settings);
      struct stat status;
      ASSERT_EQ(::lstat(settings.socketPath.c_str(), &status), 0);
      EXPECT_TRUE(S_ISSOCK(status.st_mode));
      EXPECT_EQ(status.st_uid, 0u);
      EXPECT_NO_THROW(RawClient client(settings.socketPath));
      const std::string text = log.text();
      const std::string prefix = "Warning: the socket " + settings.socketPath + " was made anew (" +
                                 c.reason;
      ASSERT_EQ(text.find(prefix), 0u) << text;
      ASSERT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
      if (c.reason == "a directory of another user") {
        const std::string aside = text.substr(prefix.size() + std::strlen(", moved to "),
                                              text.size() - prefix.size() - 3 -
                                                  std::strlen(", moved to "));
        EXPECT_EQ(aside.rfind(settings.socketPath + ".moved-", 0), 0u) << text;
        EXPECT_EQ(aside.size(), settings.socketPath.size() + 13) << text;
        ASSERT_EQ(::lstat(aside.c_str(), &status), 0) << aside;
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_uid, 65534u);
        if (std::string(c.plant).find("socket/x") != std::string::npos) {
          EXPECT_EQ(core_test::read_file(aside + "/x"), "kept\n");
        }
      } else {
        EXPECT_EQ(text, prefix + ").\n");
        EXPECT_EQ(core_test::directory_names(dir.path()),
                  (std::set<std::string>{"precious", "socket"}));
      }
    }
    EXPECT_EQ(core_test::read_file(dir / "precious"), "precious\n");
  }

  TempDir dir;
  WebUiTransport::Settings settings;
  settings.socketPath = dir / "socket";
  ASSERT_EQ(::mkdir(settings.socketPath.c_str(), 0755), 0);
  const auto failure = core_test::thrown_error([&] { WebUiTransport backend(1, settings); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->getText(), "BackendProtocol: bind socket failed: Is a directory\n");
  EXPECT_EQ(core_test::codes(*failure), (std::vector<int>{4, 2, 1, 2}));
  EXPECT_EQ(core_test::directory_names(dir.path()), std::set<std::string>{"socket"});
  struct stat status;
  ASSERT_EQ(::lstat(settings.socketPath.c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
}

// A client that finds the socket at its name may connect at once: the
// socket comes to the name by a rename once it listens (never created
// there, where a client could come between the bind and the listen), and no
// other name is left beside it.
TEST(WebUiTransportSocketTest, TheSocketComesToItsNameListening) {
  TempDir dir;
  WebUiTransport::Settings settings;
  settings.socketPath = dir / "socket";
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_CREATE | IN_MOVED_TO), 0);
  WebUiTransport backend(1, settings);
  std::vector<std::string> arrivals;  // "created NAME" or "moved NAME", in order
  alignas(inotify_event) char buffer[4096];
  ssize_t got;
  while ((got = ::read(watch, buffer, sizeof buffer)) > 0) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      const std::string name = event->len ? event->name : "";
      arrivals.push_back(std::string(event->mask & IN_MOVED_TO ? "moved " : "created ") +
                         (name == "socket" ? "socket" : "another name"));
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  EXPECT_EQ(arrivals, (std::vector<std::string>{"created another name", "moved socket"}));
  EXPECT_EQ(core_test::directory_names(dir.path()), std::set<std::string>{"socket"});
  EXPECT_NO_THROW(webui_test::RawClient client(settings.socketPath));
}

TEST(WebUiTransportSocketTest, ListenerAndAcceptedConnectionsAreCloseOnExec) {
  const std::set<int> before = socketDescriptors();
  Backend backend;
  std::promise<int> clientFd;
  auto client = std::async(std::launch::async, [&] {
    RawClient raw(backend.path());
    clientFd.set_value(raw.fd());
    raw.send(frame("<request/>"));
    return raw.readAll();
  });
  const int own = clientFd.get_future().get();
  backend.handle->waitRequest();
  std::set<int> ours;
  for (int fd : socketDescriptors()) {
    if (before.count(fd) == 0 && fd != own) ours.insert(fd);
  }
  ASSERT_EQ(ours.size(), 2u) << "the listener and the accepted connection";
  for (int fd : ours) {
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd;
  }
  backend.handle->sendAnswer(*answerFor(""));
  EXPECT_FALSE(client.get().empty());
}

// ---- Item: framing.

struct FramingCase {
  const char* name;
  std::string bytes;
  std::size_t piece;
  std::chrono::milliseconds pause;
  // Whether the frame is answered; if not, the connection is closed
  // unanswered with a level-0 line holding `reason`.
  bool answered;
  std::string document;
  const char* reason;
};

std::vector<FramingCase> framingCases() {
  const std::string small = "<request><command value=\"get_current_page\"/></request>";
  const std::string k100 = core_test::pattern(100 * 1024);
  const std::string m4 = core_test::pattern(4 * 1024 * 1024);
  return {
      {"OneWrite", frame(small), 0, 0ms, true, small, ""},
      {"OneBytePerWrite", frame(small), 1, 5ms, true, small, ""},
      {"EmptyRequest", "0\n", 0, 0ms, true, "", ""},
      {"BlanksBeforeTheLength", "  \t5\nhello", 0, 0ms, true, "hello", ""},
      {"HundredKiB", frame(k100), 0, 0ms, true, k100, ""},
      {"FourMiB", frame(m4), 0, 0ms, true, m4, ""},
      {"AboveSixteenMiB", "16777217\n<request/>", 0, 0ms, false, "", "16777217 bytes"},
      {"ElevenDigits", "00000000005\nhello", 0, 0ms, false, "", "longer than 10 digits"},
      {"LetterInHeader", "x5\nhello", 0, 0ms, false, "", "not a decimal length"},
      {"NoLengthBeforeLineEnd", "\nhello", 0, 0ms, false, "", "not a decimal length"},
      {"MoreBytesThanAnnounced", "5\nhello!", 0, 0ms, false, "", "more bytes than announced"},
  };
}

class WebUiTransportFramingTest : public ::testing::TestWithParam<FramingCase> {};

TEST_P(WebUiTransportFramingTest, FrameIsAnsweredWholeOrDroppedAndTheNextClientServed) {
  const FramingCase& c = GetParam();
  Backend backend;
  LogTail log;
  std::promise<void> connected;
  auto first = std::async(std::launch::async, [&] {
    RawClient raw(backend.path());
    connected.set_value();
    raw.send(c.bytes, c.piece, c.pause);
    return raw.readAll();
  });
  // The next client connects only after the first, so it queues behind it.
  connected.get_future().wait();
  if (c.answered) {
    backend.handle->waitRequest();
    EXPECT_EQ(backend.handle->getRequest(), c.document);
    const auto answer = answerFor(c.document);
    backend.handle->sendAnswer(*answer);
    EXPECT_EQ(first.get(), frame(printed(*answer)));
    return;
  }
  // The broken frame's client finds its connection closed with nothing in
  // it, and the next client is served.
  const std::string next = "<request><command value=\"next\"/></request>";
  auto second = requestInThread(backend.path(), next);
  EXPECT_EQ(backend.serveOne(), next);
  EXPECT_EQ(first.get(), "");
  EXPECT_NE(second.get(), "");
  EXPECT_NE(log.text().find("ERROR: webui client dropped: "), std::string::npos) << log.text();
  EXPECT_NE(log.text().find(c.reason), std::string::npos) << log.text();
}

INSTANTIATE_TEST_SUITE_P(Frames, WebUiTransportFramingTest, ::testing::ValuesIn(framingCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Item: clients that go away, and the idle wait.

TEST(WebUiTransportDropTest, EarlyCloseAndResetAreDroppedAndTheIdleWaitUsesNoCpu) {
  Backend backend(2s, 10s);
  LogTail log;
  auto clients = std::async(std::launch::async, [&] {
    {
      RawClient halfThenClose(backend.path());
      halfThenClose.send("20\n<request>");
    }
    {
      RawClient reset(backend.path());
      reset.send("20\n<req");
      std::this_thread::sleep_for(50ms);
      reset.reset();
    }
    RawClient good(backend.path());
    good.send(frame("<request/>"));
    return good.readAll();
  });
  EXPECT_EQ(backend.serveOne(), "<request/>");
  EXPECT_NE(clients.get(), "");
  const std::string text = log.text();
  EXPECT_NE(text.find("the connection ended before a complete request"), std::string::npos) << text;
  // A reset reads as the end of the connection or as a read error.
  const auto drops = [&] {
    std::size_t count = 0;
    for (std::size_t at = text.find("ERROR: "); at != std::string::npos;
         at = text.find("ERROR: ", at + 1)) {
      ++count;
    }
    return count;
  }();
  EXPECT_EQ(drops, 2u) << text;

  // After the end of file: 2 s of idle waiting cost (nearly) no CPU.
  expectIdleWaitWithoutCpu(backend);
}

TEST(WebUiTransportDropTest, SecondClientQueuedBehindASilentOneCostsNoCpu) {
  Backend backend(2s, 10s);
  RawClient silent(backend.path());
  RawClient queued(backend.path());
  queued.send(frame("<request/>"));
  expectIdleWaitWithoutCpu(backend);
}

// ---- Item: the per-connection limit and the queue.

TEST(WebUiTransportQueueTest, SilentClientIsDroppedAtItsLimitThenTheQueueIsServedInOrder) {
  Backend backend(10s, 1s);
  LogTail log;
  // The silent client is first in the queue: the wait below accepts it.
  RawClient silent(backend.path());
  std::promise<void> secondConnected;
  auto second = std::async(std::launch::async, [&] {
    RawClient raw(backend.path());
    secondConnected.set_value();
    raw.send(frame("second"));
    return raw.readAll();
  });
  secondConnected.get_future().wait();
  auto third = requestInThread(backend.path(), "third");
  const auto start = Clock::now();
  EXPECT_EQ(backend.serveOne(), "second");
  // Not accepted while the first was within its limit (1 s from its
  // accept at the start of this wait).
  EXPECT_GE(elapsedSeconds(start), 0.95);
  EXPECT_TRUE(silent.closedWithin(0ms));
  EXPECT_EQ(backend.serveOne(), "third");
  EXPECT_NE(second.get(), "");
  EXPECT_NE(third.get(), "");
  EXPECT_NE(log.text().find("no complete request within 1 s of its connection"), std::string::npos)
      << log.text();
}

// ---- Item: answers.

TEST(WebUiTransportAnswerTest, AnswerWithoutAConnectionIsOnlyLogged) {
  Backend backend;
  LogTail log;
  TiXmlDocument answer;
  answer.LinkEndChild(new TiXmlElement("ziradizi"));
  backend.handle->sendAnswer(answer);
  EXPECT_NE(log.text().find("Warning: XML answer is already sent (try to send '<ziradizi />'\n"),
            std::string::npos)
      << log.text();
}

TEST(WebUiTransportAnswerTest, ClientGoneBeforeTheAnswerIsLoggedWithoutSigpipe) {
  struct sigaction before = {};
  ::sigaction(SIGPIPE, nullptr, &before);
  ASSERT_EQ(before.sa_handler, SIG_DFL) << "the test must run with SIGPIPE's default action";
  Backend backend;
  LogTail log;
  {
    RawClient gone(backend.path());
    gone.send(frame("<request/>"));
    backend.handle->waitRequest();
  }
  backend.handle->sendAnswer(*answerFor("", std::string(1 << 20, 'a')));
  EXPECT_NE(log.text().find("ERROR: write to xml_fd: "), std::string::npos) << log.text();
  auto next = requestInThread(backend.path(), "next");
  EXPECT_EQ(backend.serveOne(), "next");
  EXPECT_NE(next.get(), "");
}

TEST(WebUiTransportAnswerTest, DebugLineShowsTheRootOrTheCallersCopy) {
  Backend backend;
  LogTail log;  // keeps level 3 in the log file
  auto plain = requestInThread(backend.path(), "<request/>");
  backend.serveOne();
  plain.get();
  auto masked = requestInThread(backend.path(), "<request/>");
  backend.handle->waitRequest();
  backend.handle->sendAnswer(*answerFor("<request/>"), [](const TiXmlElement& root) {
    return std::string(root.Value()) + " masked";
  });
  masked.get();
  EXPECT_NE(log.text().find("answer sent: <ziradizi status=\"ok\" size=\"10\" />\n"),
            std::string::npos)
      << log.text();
  EXPECT_NE(log.text().find("answer sent: ziradizi masked\n"), std::string::npos) << log.text();
}

// A process forked while a request is served (the runner of a command the
// installation job starts, say) holds a copy of the connection until it
// ends. The client reads to the end of the connection, so that end must
// come with the answer, or with the close of a request left unanswered,
// and not only when the last copy is gone. A forked process that detaches
// its copy (as the web server process does) must leave the connection
// itself alone.
TEST(WebUiTransportAnswerTest, ConnectionEndsForTheClientWhileAForkedChildHoldsACopy) {
  struct Case {
    const char* name;
    bool childDetaches;
    bool answered;
  };
  for (const Case& c : {Case{"answered", false, true},
                        Case{"closed unanswered by the next wait", false, false},
                        Case{"answered after the child detached", true, true}}) {
    SCOPED_TRACE(c.name);
    Backend backend(1s);
    auto client = requestInThread(backend.path(), "<request/>");
    backend.handle->waitRequest();
    int release[2], ready[2];
    ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(release[1]);
      ::close(ready[0]);
      if (c.childDetaches) WebUiTransport::detachListener();
      ssize_t ignored = ::write(ready[1], "x", 1);
      (void)ignored;
      char byte;
      while (::read(release[0], &byte, 1) < 0 && errno == EINTR) {
      }
      ::_exit(0);
    }
    ::close(release[0]);
    ::close(ready[1]);
    char byte;
    while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    if (c.answered) {
      backend.handle->sendAnswer(*answerFor("<request/>"));
    } else {
      EXPECT_THROW(backend.handle->waitRequest(), WebUiTransport::timeout);
    }
    const bool ended = client.wait_for(core_test::time_bound(5s)) == std::future_status::ready;
    ::close(release[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(ended) << "the client still waits for the end of the connection";
    EXPECT_EQ(client.get(), c.answered ? frame(printed(*answerFor("<request/>"))) : "");
  }
}

TEST(WebUiTransportAnswerTest, LargeAnswerReachesASlowReaderWhole) {
  Backend backend;
  const std::string big(2 * 1024 * 1024, 'b');
  auto client = std::async(std::launch::async, [&] {
    RawClient raw(backend.path());
    raw.send(frame("<request/>"));
    return raw.readAll(64 * 1024, 10ms);
  });
  backend.serveOne(big);
  EXPECT_EQ(client.get(), frame(printed(*answerFor("<request/>", big))));
}

TEST(WebUiTransportAnswerTest, WriteWithoutProgressGivesUpAfterTheStallLimit) {
  TempDir dir;
  WebUiTransport::Settings settings;
  settings.socketPath = dir / "socket";
  settings.sendStallLimit = 500ms;
  WebUiTransport backend(1, settings);
  LogTail log;
  RawClient stuck(settings.socketPath);
  stuck.send(frame("<request/>"));
  backend.waitRequest();
  // Several times what the socket buffers hold (212992 bytes by default),
  // and the client never reads. The document is made before the clock
  // starts, and kept small enough that its printing inside sendAnswer stays
  // short in sanitized builds too: mainly the stall is timed.
  const auto answer = answerFor("", std::string(1024 * 1024, 'c'));
  const auto start = Clock::now();
  backend.sendAnswer(*answer);
  EXPECT_LT(elapsedSeconds(start), core_test::time_bound(5.0));
  EXPECT_NE(log.text().find("ERROR: write to xml_fd: Resource temporarily unavailable"),
            std::string::npos)
      << log.text();
}

// ---- Item: the front end's side.

TEST(WebUiTransportRequestTest, AnswerArrivesWithoutItsLengthLine) {
  Backend backend;
  auto client = std::async(std::launch::async, [&] {
    return backend.handle->sendRequest("<request><command value=\"x\"/></request>");
  });
  const std::string request = backend.serveOne();
  EXPECT_EQ(request, "<request><command value=\"x\"/></request>");
  EXPECT_EQ(client.get(), printed(*answerFor(request)));
}

TEST(WebUiTransportRequestTest, SendRequestFromAnotherProcess) {
  Backend backend;
  auto client = std::async(std::launch::async, [&] {
    int status = 0;
    const std::string output = core_test::command_output(
        std::string(WEBUI_SEND) + " --socket " + backend.path() + " '<request/>'", &status);
    return std::make_pair(status, output);
  });
  const std::string request = backend.serveOne();
  const auto [status, output] = client.get();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(request, "<request/>");
  EXPECT_EQ(output, printed(*answerFor(request)) + "\n");
}

TEST(WebUiTransportRequestTest, PythonClientSendsOneCommandAndPrintsTheAnswer) {
  Backend backend;
  auto client = std::async(std::launch::async, [&] {
    int status = 0;
    const std::string output =
        core_test::command_output(std::string("/usr/bin/python3 ") + WEBUI_CLIENT + " --socket " +
                                      backend.path() + " get_releases_list session_id='s<1>'",
                                  &status);
    return std::make_pair(status, output);
  });
  const std::string request = backend.serveOne();
  const auto [status, output] = client.get();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(request,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><request><command "
            "value=\"get_releases_list\" session_id=\"s&lt;1&gt;\"/></request>");
  EXPECT_EQ(output, printed(*answerFor(request)) + "\n");
}

TEST(WebUiTransportRequestTest, PythonClientRawHelpersMisbehaveAsTheirNamesSay) {
  Backend backend(10s, 1s);
  LogTail log;
  const std::string script =
      "import sys; sys.path.insert(0, sys.argv[1]); import webui_client as c\n"
      "path = sys.argv[2]\n"
      "c.wait_for_socket(path, 5)\n"
      "c.close_early(b'20\\n<request', path)\n"
      "c.reset(b'20\\n<req', path)\n"
      "print(c.hold(5, path, b'9\\n<req'))\n"
      "sock = c.connect(path)\n"
      "c.send_pieces(sock, c.frame('<request/>'), 3, 0.01)\n"
      "print(c.read_answer(sock).decode())\n"
      "print(c.send(c.command('get_progress'), path).get('status'))\n"
      "try: c.exchange('<request/>', path, 0.5)\n"
      "except TimeoutError as e: print(e)\n";
  core_test::write_file(backend.dir / "script.py", script);
  const std::string tools =
      std::string(WEBUI_CLIENT).substr(0, std::string(WEBUI_CLIENT).rfind('/'));
  auto client = std::async(std::launch::async, [&] {
    int status = 0;
    const std::string output = core_test::command_output(
        "/usr/bin/python3 " + backend.dir / "script.py" + " " + tools + " " + backend.path(), &status);
    return std::make_pair(status, output);
  });
  // The probe of wait_for_socket, the early close, the reset and the held
  // connection are dropped; then two requests are served.
  EXPECT_EQ(backend.serveOne(), "<request/>");
  const std::string command = backend.serveOne();
  EXPECT_NE(command.find("<command value=\"get_progress\"/>"), std::string::npos) << command;
  const auto [status, output] = client.get();
  EXPECT_EQ(status, 0) << output;
  // The last request is left unanswered: the exchange gives up at its limit.
  EXPECT_EQ(output, "True\n" + printed(*answerFor("<request/>")) + "\nok\nthe answer from " +
                        backend.path() + " did not end within 0.5 s\n");
  const std::string text = log.text();
  EXPECT_NE(text.find("no complete request within 1 s"), std::string::npos) << text;
  EXPECT_NE(text.find("the connection ended before a complete request"), std::string::npos) << text;
}

TEST(WebUiTransportRequestTest, MissingSocketFileIsAConnectError) {
  TempDir dir;
  WebUiTransport::Settings settings;
  settings.socketPath = dir / "missing";
  WebUiTransport frontEnd(0, settings);
  const auto failure = core_test::thrown_error([&] { frontEnd.sendRequest("<request/>"); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->getText(), "Can't connect to backend: No such file or directory\n");
  EXPECT_EQ(core_test::codes(*failure), (std::vector<int>{4, 2, 1, 2}));
}

// A back end that accepts one connection, reads the request, writes
// `written` raw and hangs up.
void fakeBackEnd(const std::string& path, const std::string& written) {
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  std::thread([listener, written] {
    const int connection = ::accept(listener, nullptr, nullptr);
    char buffer[256];
    (void)::recv(connection, buffer, sizeof(buffer), 0);
    if (!written.empty()) (void)::send(connection, written.data(), written.size(), MSG_NOSIGNAL);
    ::close(connection);
    ::close(listener);
  }).detach();
}

TEST(WebUiTransportRequestTest, AnswerWithoutAFrameIsAnInternalError) {
  for (const std::string written : {"", "no line end"}) {
    SCOPED_TRACE(written);
    TempDir dir;
    WebUiTransport::Settings settings;
    settings.socketPath = dir / "socket";
    fakeBackEnd(settings.socketPath, written);
    WebUiTransport frontEnd(0, settings);
    const auto failure = core_test::thrown_error([&] { frontEnd.sendRequest("<request/>"); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->getText().rfind("An internal error occured in ravel-kit, rev.", 0), 0u)
        << failure->getText();
    EXPECT_NE(failure->getText().find(" WebUiTransport, line "), std::string::npos)
        << failure->getText();
    EXPECT_EQ(core_test::codes(*failure), (std::vector<int>{3, 1, 1, 3}));
  }
}

// An answer larger than the front end reads is refused, not gathered.
TEST(WebUiTransportRequestTest, AnswerBeyondTheLimitIsRefused) {
  TempDir dir;
  WebUiTransport::Settings settings;
  settings.socketPath = dir / "socket";
  std::string written = std::to_string(WebUiTransport::kMaxAnswerBytes) + "\n";
  written.resize(WebUiTransport::kMaxAnswerBytes + 1, 'x');
  fakeBackEnd(settings.socketPath, written);
  WebUiTransport frontEnd(0, settings);
  const auto failure = core_test::thrown_error([&] { frontEnd.sendRequest("<request/>"); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->getText(), "Can't read the answer of the backend: it is longer than " +
                                    std::to_string(WebUiTransport::kMaxAnswerBytes) + " bytes\n");
}

// ---- Item: handles and the wait time-out.

TEST(WebUiTransportHandleTest, SecondHandleSharesTheListenerAndTheLastRemovesIt) {
  TempDir dir;
  WebUiTransport::Settings settings;
  settings.socketPath = dir / "socket";
  const std::size_t before = socketDescriptors().size();
  auto first = std::make_unique<WebUiTransport>(1, settings);
  struct stat created;
  ASSERT_EQ(::stat(settings.socketPath.c_str(), &created), 0);
  auto second = std::make_unique<WebUiTransport>(1, settings);
  struct stat after;
  ASSERT_EQ(::stat(settings.socketPath.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, created.st_ino);
  EXPECT_EQ(socketDescriptors().size(), before + 1);
  first.reset();
  EXPECT_TRUE(core_test::lexists(settings.socketPath));
  second.reset();
  EXPECT_FALSE(core_test::lexists(settings.socketPath));
  EXPECT_EQ(socketDescriptors().size(), before);
}

TEST(WebUiTransportHandleTest, DetachedTransportNeitherServesNorRemovesTheSocketFile) {
  TempDir dir;
  WebUiTransport::Settings settings;
  settings.socketPath = dir / "socket";
  const std::size_t before = socketDescriptors().size();
  {
    WebUiTransport inherited(1, settings);
    WebUiTransport::detachListener();
    EXPECT_EQ(socketDescriptors().size(), before);
    const auto failure = core_test::thrown_error([&] { inherited.waitRequest(); });
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->getText().find(" WebUiTransport, line "), std::string::npos);
  }
  EXPECT_TRUE(core_test::lexists(settings.socketPath));
}

TEST(WebUiTransportTimeoutTest, WaitEndsAfterTheTimeOutWithoutActivity) {
  Backend backend(1s, 10s);
  const auto start = Clock::now();
  EXPECT_THROW(backend.handle->waitRequest(), WebUiTransport::timeout);
  EXPECT_GE(elapsedSeconds(start), 0.95);
  EXPECT_LT(elapsedSeconds(start), 1.0 + core_test::time_bound(1.0));
}

TEST(WebUiTransportTimeoutTest, ByteEverySixTenthsOfASecondKeepsItWaiting) {
  Backend backend(1s, 10s);
  auto client = std::async(std::launch::async, [&] {
    RawClient raw(backend.path());
    raw.send("3\nabc", 1, 600ms);
    return raw.readAll();
  });
  const auto start = Clock::now();
  EXPECT_EQ(backend.serveOne(), "abc");
  EXPECT_GT(elapsedSeconds(start), 2.0);
  EXPECT_NE(client.get(), "");
}

TEST(WebUiTransportTimeoutTest, NewConnectionKeepsItWaiting) {
  Backend backend(1s, 10s);
  auto client = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(600ms);
    RawClient raw(backend.path());
    std::this_thread::sleep_for(600ms);
    raw.send(frame("late"));
    return raw.readAll();
  });
  const auto start = Clock::now();
  EXPECT_EQ(backend.serveOne(), "late");
  EXPECT_GT(elapsedSeconds(start), 1.1);
  EXPECT_NE(client.get(), "");
}

TEST(WebUiTransportTimeoutTest, ProductLimitsAreFixed) {
  EXPECT_STREQ(WebUiTransport::kSocketPath, "/tmp/zizezore_dezad_erirez");
  const WebUiTransport::Settings product;
  EXPECT_EQ(product.socketPath, "/tmp/zizezore_dezad_erirez");
  EXPECT_EQ(product.waitTimeout, 1800s);
  EXPECT_EQ(product.clientLimit, 60s);
  EXPECT_EQ(product.sendStallLimit, 30s);
}

// ---- The peer's user.

// The socket's path is in /tmp: a process of another user that listens
// there while the back end is away gets no request (it would carry the
// proxy password).
TEST(WebUiTransportPeerTest, SocketOfAnotherUserGetsNoRequest) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  WebUiTransport::Settings settings;
  settings.socketPath = dir / "socket";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, settings.socketPath.c_str(), sizeof(address.sun_path) - 1);
  int listening[2], received[2];
  ASSERT_EQ(::pipe(listening), 0);
  ASSERT_EQ(::pipe(received), 0);
  const pid_t test = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(listening[0]);
    ::close(received[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    // After the change of user, which clears the request: the squatter
    // waits for a connection that a test that died would never make.
    core_test::end_with_parent(test);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, 1) != 0) {
      ::_exit(3);
    }
    ::close(listening[1]);
    const int connection = ::accept(listener, nullptr, nullptr);
    char buffer[4096];
    const ssize_t count = ::recv(connection, buffer, sizeof(buffer), 0);
    if (count > 0) (void)::write(received[1], buffer, static_cast<std::size_t>(count));
    (void)::send(connection, "5\nhello", 7, MSG_NOSIGNAL);
    ::_exit(0);
  }
  ::close(listening[1]);
  ::close(received[1]);
  char none;
  ASSERT_EQ(::read(listening[0], &none, 1), 0);  // the squatter listens
  ::close(listening[0]);
  WebUiTransport frontEnd(0, settings);
  const auto failure =
      core_test::thrown_error([&] { frontEnd.sendRequest("<request><proxy password=\"secret\"/></request>"); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->getText(), "Can't connect to backend: the socket " + settings.socketPath +
                                    " belongs to a process of user 65534\n");
  EXPECT_EQ(core_test::codes(*failure), (std::vector<int>{4, 2, 1, 2}));
  std::string got;
  char buffer[4096];
  for (ssize_t count; (count = ::read(received[0], buffer, sizeof(buffer))) > 0;) got.append(buffer, count);
  ::close(received[0]);
  EXPECT_EQ(got, "");
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(WebUiTransportPeerTest, ClientOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  Backend backend;
  LogTail log;
  // Open the way for the other user: the directory and the socket itself.
  ASSERT_EQ(::chmod(backend.dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(backend.path().c_str(), 0666), 0);
  int connected[2];
  ASSERT_EQ(::pipe(connected), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(connected[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    try {
      RawClient raw(backend.path());
      raw.send(frame("<request>other user</request>"));
      ::close(connected[1]);
      ::_exit(raw.readAll().empty() ? 0 : 1);
    } catch (...) {
      ::_exit(3);
    }
  }
  // The own client connects only once the other user's is queued.
  ::close(connected[1]);
  char none;
  (void)::read(connected[0], &none, 1);
  ::close(connected[0]);
  auto own = requestInThread(backend.path(), "<request>own</request>");
  EXPECT_EQ(backend.serveOne(), "<request>own</request>");
  own.get();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(log.text().find("ERROR: webui client refused: user 65534"), std::string::npos)
      << log.text();
}

}  // namespace
