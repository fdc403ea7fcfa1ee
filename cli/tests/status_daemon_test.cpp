// The remote status server end to end: the daemon started as the
// command-line flow starts it, spoken to over loopback and over a second
// address of the sandbox's network (as from another host). Every case runs
// in a sandbox of its own (fixed port, lock file and segment key; see
// status.cmake).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/lock.h"
#include "core/progress.h"
#include "core/tests/time_factor.h"
#include "cli/status_reporter.h"
#include "cli/status_server/connection_table.h"
#include "cli/status_server/limits.h"
#include "cli/status_server/server_process.h"
#include "services/reporter.h"
#include "tests/tools/status_client.h"

namespace {

const char kParseError[] = "<error text=\"error parse request\" />";
const char kNoCookie[] = "<error text=\"not specified secure cookie in request\" />";
const char kWrongCookie[] = "<error text=\"secure cookie don't match\" />";
const char kStageInit[] =
    "<stage stage=\"0\" stage_n=\"4\" id=\"init\" title=\"Holvantis Products Installer was "
    "started\" />"
    "<step step=\"0\" step_n=\"0\" id=\"\" title=\"\" />";

int run(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A command-line run of the installer whose flow fails at once: its source
// is an empty local directory without a catalogue (the default source would
// be the network).
std::string failing_command_line_run() {
  const char source[] = "/tmp/empty-source";
  if (::mkdir(source, 0755) != 0 && errno != EEXIST) ADD_FAILURE() << "mkdir " << source;
  return std::string(ZIRADIZI_BINARY) + " --source " + source + " --show-components";
}

// Starts a server as the flow does; `cookie` null leaves the variable unset.
void start_server(const char* cookie, const std::string& log = "") {
  std::string command;
  if (cookie != nullptr) command = std::string("ZIRADIZI_STATUS_COOKIE='") + cookie + "' ";
  command += STATUS_SERVER_START;
  if (!log.empty()) command += " " + log;
  ASSERT_EQ(run(command), 0) << command;
}

void fixture(const std::string& arguments) {
  ASSERT_EQ(run(std::string(STATUS_FIXTURE) + " " + arguments), 0) << arguments;
}

std::string ask(const std::string& request, const std::string& address = "127.0.0.1") {
  std::string answer;
  EXPECT_TRUE(status_client::roundTrip(request, answer, address)) << "no answer to " << request;
  return answer;
}

// Blocks until the server process has ended (it holds slot 1 for its life).
void wait_for_server_end() {
  Lock slot(1, true);
  slot.release();
}

bool segment_exists() { return ::shmget(StatusShm::kKey, 0, 0) >= 0; }

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(StatusDaemon, CookieProtocolThenEndAfterTheFinishedRun) {
  start_server("abc");
  const pid_t server = Lock::test(1);
  ASSERT_NE(server, 0) << "no process holds slot 1";
  // The answer leaves the machine: the password of a URL in the error
  // text is masked.
  fixture("fail 'the run failed & stopped: http://mirror:hush@updates.example/tarvo/'");

  struct Case {
    const char* request;
    std::string answer;
  };
  const Case cases[] = {
      {"", kParseError},
      {"<status/>", kNoCookie},
      {"<status cookie=\"\"/>", kWrongCookie},
      {"<status cookie=\"abd\"/>", kWrongCookie},
  };
  for (const Case& c : cases) EXPECT_EQ(ask(c.request), c.answer) << c.request;
  EXPECT_EQ(Lock::test(1), server) << "a refused request ended the server";

  EXPECT_EQ(ask("<status cookie=\"abc\"/>"),
            std::string("<progress finished=\"true\" failed=\"true\">"
                        "<error>the run failed &amp; stopped: "
                        "http://mirror:***@updates.example/tarvo/</error>") +
                kStageInit + "</progress>");

  // The answer to the finished run was the last one.
  EXPECT_TRUE(status_client::refusedWithin("127.0.0.1", 10108, 2000));
  wait_for_server_end();
  EXPECT_FALSE(segment_exists()) << "the segment was not marked for removal";

  // The next access finds a fresh record.
  std::ostringstream out;
  StatusReporter(Reporter::STATUS_OK, "not running").put(out);
  EXPECT_EQ(out.str(), "\nnot running\n\n");
}

// The installer itself: a command-line run starts the server at its
// beginning, fails in its flow, and the server reports that failure once.
TEST(StatusDaemon, CommandLineRunOfTheInstallerLeavesAServerThatReportsItsFailure) {
  const std::string output = "/tmp/installer.out";
  EXPECT_EQ(run("ZIRADIZI_STATUS_COOKIE=abc " + failing_command_line_run() + " >" + output), 1);
  const std::string report = read_file(output);
  ASSERT_EQ(report.find("\nERROR: Failed to read product information from the file products.inf3, versions.inf3: Can't process "
                        "products.inf3: The file /tmp/empty-source/products.inf3 was not found.\n"),
            0u)
      << report;
  const pid_t server = Lock::test(1);
  ASSERT_NE(server, 0) << "no status server holds slot 1";

  EXPECT_EQ(ask(""), kParseError);
  EXPECT_EQ(ask("<status/>"), kNoCookie);
  EXPECT_EQ(ask("<status cookie=\"\"/>"), kWrongCookie);
  EXPECT_EQ(ask("<status cookie=\"abd\"/>"), kWrongCookie);
  EXPECT_EQ(Lock::test(1), server);

  // The error child holds the whole report, its line ends and apostrophes as
  // references.
  std::string error_text = report.substr(std::string("\nERROR: ").size());
  while (!error_text.empty() && error_text.back() == '\n') error_text.pop_back();
  std::string encoded;
  for (char c : error_text) {
    encoded += c == '\n' ? std::string("&#x0A;") : c == '\'' ? std::string("&apos;") : std::string(1, c);
  }
  EXPECT_EQ(ask("<status cookie=\"abc\"/>"), "<progress finished=\"true\" failed=\"true\"><error>" +
                                                 encoded + "</error>" + kStageInit + "</progress>");

  EXPECT_TRUE(status_client::refusedWithin("127.0.0.1", 10108, 2000));
  wait_for_server_end();
  EXPECT_EQ(run(std::string(ZIRADIZI_BINARY) + " --query-status >" + output), 0);
  EXPECT_EQ(read_file(output), "\nHolvantis Products Installer is not running.\n\n");
}

TEST(StatusDaemon, CommandLineRunWithoutCookieAnswersUnchecked) {
  EXPECT_EQ(run(failing_command_line_run() + " >/dev/null"), 1);
  ASSERT_NE(Lock::test(1), 0);
  const std::string answer = ask("<status/>");
  EXPECT_EQ(answer.find("<progress finished=\"true\" failed=\"true\"><error>"), 0u) << answer;
  EXPECT_TRUE(status_client::refusedWithin("127.0.0.1", 10108, 2000));
  EXPECT_NE(read_file("/tmp/ziradizi3.log").find("Server for reporting status answers requests "
                                                 "without a cookie on port 10108 of every IPv4 address"),
            std::string::npos);
}

// A report run that ends well marks the run finished: a monitor's next
// answer says so, and that answer ends the server, as after an install.
TEST(StatusDaemon, AReportRunThatEndsWellLeavesAServerThatReportsItFinished) {
  // The script-package fixture with its header lists compressed, as an
  // update source serves them.
  ASSERT_EQ(run(std::string("cp -r ") + ZIRADIZI_SCRIPT_SOURCE +
                " /tmp/source && find /tmp/source -name '*.hdr' -exec gzip -n {} +"),
            0);
  const std::string tarvo =
      " --source /tmp/source/products.inf3 --override-os-arch i686 --select-product-id tarvo "
      "--select-release-latest";
  const std::vector<std::string> reports = {" --disable-feedback", " --enable-feedback",
                                             tarvo + " --show-all-releases", tarvo + " --show-releases",
                                             tarvo + " --show-components"};
  for (const std::string& arguments : reports) {
    SCOPED_TRACE(arguments);
    ASSERT_EQ(run(ZIRADIZI_BINARY + arguments + " >/tmp/report.out"), 0) << read_file("/tmp/report.out");
    ASSERT_NE(Lock::test(1), 0) << "no status server holds slot 1";
    const std::string answer = ask("<status/>");
    // The server lives on otherwise: the case stops here rather than wait
    // for it.
    ASSERT_EQ(answer.find("<progress finished=\"true\"><stage "), 0u) << answer;
    ASSERT_TRUE(status_client::refusedWithin("127.0.0.1", 10108, 2000));
    wait_for_server_end();
    EXPECT_FALSE(segment_exists()) << "the segment was not marked for removal";
  }
}

// One request to the web interface's back end over its socket: the
// document framed by its length and a line end; the answer read to the end
// of the connection, its length line dropped.
std::string webui(const std::string& document) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return "(no socket)";
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "/tmp/zizezore_dezad_erirez");
  std::string answer;
  if (::connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0 ||
      !status_client::sendAll(fd, std::to_string(document.size()) + "\n" + document) ||
      !status_client::readAll(fd, answer)) {
    answer = "(no answer: " + std::string(std::strerror(errno)) + ")";
  }
  ::close(fd);
  const std::size_t line = answer.find('\n');
  return line != std::string::npos ? answer.substr(line + 1) : answer;
}

std::string command(const std::string& name, const std::string& children = "") {
  return "<request><command value=\"" + name + "\"/>" + children + "</request>";
}

// A web interface started after a run that ended well: the record is the
// web interface's from its start (not the earlier run's finished, which
// would end the server), and its installation's end marks it finished, as
// a command-line run's does; that answer ends the server.
TEST(StatusDaemon, AWebInterfaceIsReportedFromItsStartToItsInstallationsEnd) {
  ASSERT_EQ(run(std::string("cp -r ") + ZIRADIZI_SCRIPT_SOURCE +
                " /tmp/source && find /tmp/source -name '*.hdr' -exec gzip -n {} + && "
                "mkdir -p /usr/local/zf/etc && hostname web.test"),
            0);
  const std::string source =
      " --source /tmp/source/products.inf3 --override-os-arch i686";
  ASSERT_EQ(run(ZIRADIZI_BINARY + source +
                " --select-product-id tarvo --select-release-latest --show-components >/dev/null"),
            0);
  const pid_t server = Lock::test(1);
  ASSERT_NE(server, 0) << "no status server holds slot 1";

  ASSERT_EQ(run(ZIRADIZI_BINARY + std::string(" --web-interface --without-ssl") + source +
                " </dev/null >/tmp/web.out 2>&1 &"),
            0);
  const auto waited = [](const std::function<bool()>& condition, double seconds) {
    const auto give_up = std::chrono::steady_clock::now() +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(core_test::time_bound(seconds)));
    while (!condition()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      ::usleep(20000);
    }
    return true;
  };
  ASSERT_TRUE(waited([] { return ::access("/tmp/zizezore_dezad_erirez", F_OK) == 0; }, 60))
      << read_file("/tmp/web.out");
  // The web interface's own record, at its first stage: a step of its
  // preparation may already be under way once its web server listens.
  const std::string early = ask("<status/>");
  EXPECT_EQ(early.find("<progress><stage stage=\"0\" stage_n=\"4\" id=\"init\" "),
            0u)
      << early;
  ASSERT_EQ(Lock::test(1), server) << "the web interface's start ended the server";

  // The Typical set of tarvo with the values of its parameters.
  const std::string products =
      "<products><product id=\"tarvo\" release_id=\"TARVO_1_0\" installation_type=\"Typical\" "
      "customize=\"false\"/></products>";
  EXPECT_NE(webui(command("product_selection", products)).find("status=\"ok\""), std::string::npos);
  const std::string values =
      "<products><product id=\"tarvo\"><settings><setting id=\"admin_email\" value=\"admin@web.test\"/>"
      "<setting id=\"admin_password\" value=\"Secret-123\"/><setting id=\"api_key\" value=\"Zk3yQ\"/>"
      "</settings></product></products>";
  const std::string started = webui(command("set_component_params", values));
  ASSERT_NE(started.find("status=\"ok\""), std::string::npos) << started;

  // Through the installation the monitor is told its progress, never a
  // failure; the end of the job is told as finished, which ends the server.
  const std::string finished = "<progress finished=\"true\"><stage ";
  std::string answer, progress;
  ASSERT_TRUE(waited(
      [&] {
        answer = ask("<status/>");
        if (answer.find(finished) == 0) return true;
        EXPECT_EQ(answer.find("<progress><stage "), 0u) << answer;
        progress = webui(command("get_progress"));
        EXPECT_EQ(progress.find("<progress status=\"failed\""), std::string::npos) << progress;
        // Once the job has ended, the next answer says finished.
        if (progress.find("<progress status=\"completed\"") != std::string::npos) {
          answer = ask("<status/>");
          return true;
        }
        return HasFailure();
      },
      60))
      << answer << "\n" << progress;
  EXPECT_EQ(answer.find(finished), 0u) << answer;
  EXPECT_NE(webui(command("get_progress")).find("<progress status=\"completed\""), std::string::npos)
      << "the record said finished before the job had ended";
  EXPECT_TRUE(status_client::refusedWithin("127.0.0.1", 10108, 2000)) << "the server lives on";

  webui(command("exit"));
  EXPECT_TRUE(waited([] { return Lock::test(0) == 0; }, 30)) << "the web interface did not end";
}

// The server listens on every address, and the cookie alone decides who is
// answered: a monitor on another host gets the status without a cookie while
// the run has none, and is refused without it while the run has one.
TEST(StatusDaemon, EveryAddressIsServedAndTheCookieDecides) {
  // A second address of this network namespace, as another host would
  // reach the machine.
  ASSERT_EQ(run("ip link add zd-status type bridge && ip addr add 192.0.2.1/24 dev zd-status && "
                "ip link set zd-status up"),
            0);
  const std::string progress = std::string("<progress>") + kStageInit + "</progress>";
  const std::string unchecked =
      "Server for reporting status answers requests without a cookie on port 10108 of every IPv4 "
      "address (ZIRADIZI_STATUS_COOKIE is not set)\n";

  struct Case {
    const char* request;
    std::string answer;
  };
  // One server start after the other (the third while the second's server
  // lives: a later run that clears the cookie), each with the answers it
  // gives on both addresses.
  struct Start {
    const char* cookie;
    std::vector<Case> cases;
  };
  const Start starts[] = {
      {nullptr, {{"<status/>", progress}, {"<status cookie=\"any\"/>", progress}}},
      {"s3cret",
       {{"<status cookie=\"s3cret\"/>", progress},
        {"<status/>", kNoCookie},
        {"<status cookie=\"s3cre\"/>", kWrongCookie}}},
      {nullptr, {{"<status/>", progress}}},
  };
  int number = 0;
  for (const Start& start : starts) {
    const std::string log = "/tmp/status-start-" + std::to_string(++number) + ".log";
    start_server(start.cookie, log);
    EXPECT_EQ(read_file(log).find(unchecked) != std::string::npos, start.cookie == nullptr)
        << "start " << number << ": " << read_file(log);
    for (const char* address : {"192.0.2.1", "127.0.0.1"}) {
      for (const Case& c : start.cases) {
        EXPECT_EQ(ask(c.request, address), c.answer)
            << "start " << number << ", " << address << ": " << c.request;
      }
    }
    if (number == 1) {
      ::kill(Lock::test(1), SIGTERM);
      wait_for_server_end();
    }
  }
}

TEST(StatusDaemon, SecondStartKeepsTheServerAndResetsTheRecord) {
  const std::string log = "/tmp/status-start.log";
  start_server("first", log);
  const pid_t server = Lock::test(1);
  ASSERT_NE(server, 0);
  // The start returns once the server listens, and names the server.
  EXPECT_NE(read_file(log).find(
                "Server for reporting status run OK: pid=" + std::to_string(server) + "\n"),
            std::string::npos)
      << read_file(log);

  // The previous run ended; a new run starts while its server still lives.
  fixture("stage 2 3 step a b finish");
  start_server("second", log);
  EXPECT_EQ(Lock::test(1), server);
  EXPECT_NE(read_file(log).find("Server for reporting status is already running: pid=" +
                                std::to_string(server) + "\n"),
            std::string::npos)
      << read_file(log);

  // The new run's cookie replaced the first, and the record is the new
  // run's: stage 0, not finished, so the answer does not end the server.
  EXPECT_EQ(ask("<status cookie=\"first\"/>"), kWrongCookie);
  EXPECT_EQ(ask("<status cookie=\"second\"/>"),
            std::string("<progress>") + kStageInit + "</progress>");
  EXPECT_EQ(ask("<status cookie=\"second\"/>"),
            std::string("<progress>") + kStageInit + "</progress>");
  EXPECT_EQ(Lock::test(1), server);
}

TEST(StatusDaemon, SigtermEndsTheServerAndRemovesTheSegment) {
  start_server(nullptr);
  fixture("stage 1 2");
  ASSERT_EQ(ask("<status/>").find("<progress><stage stage=\"1\""), 0u);
  const pid_t server = Lock::test(1);
  ASSERT_NE(server, 0);
  ASSERT_TRUE(segment_exists());

  ASSERT_EQ(::kill(server, SIGTERM), 0);
  EXPECT_TRUE(status_client::refusedWithin("127.0.0.1", 10108, 2000));
  wait_for_server_end();
  EXPECT_FALSE(segment_exists());
}

// The end of the alarm schedule (the 22nd alarm, about 21 minutes) stops
// the server only once the run has ended: while an installer holds lock
// slot 0, the server keeps answering; an alarm after the slot is given up
// ends it. The alarms are sent by hand, each followed by a round trip; an
// alarm that arrives while a client is ready may wait for the next one
// (signals of one kind do not queue), so three times the schedule is sent.
TEST(StatusDaemon, TheScheduleEndsTheServerOnlyAfterTheRun) {
  start_server(nullptr);
  fixture("stage 1 2");
  const pid_t server = Lock::test(1);
  ASSERT_NE(server, 0);
  Lock installer(0, false);
  for (int alarm = 0; alarm < 3 * (status_server::kLastRearm + 2); ++alarm) {
    ASSERT_EQ(::kill(server, SIGALRM), 0);
    ASSERT_EQ(ask("<status/>").find("<progress><stage stage=\"1\""), 0u) << "after alarm " << alarm + 1;
  }
  installer.release();
  bool refused = false;
  for (int alarm = 0; alarm < 50 && !refused; ++alarm) {
    ASSERT_EQ(::kill(server, SIGALRM), 0);
    refused = status_client::refusedWithin("127.0.0.1", 10108, 100);
  }
  EXPECT_TRUE(refused);
  wait_for_server_end();
  EXPECT_FALSE(segment_exists());
}

TEST(StatusDaemon, QueryOfAFinishedRunStopsTheServer) {
  start_server(nullptr);
  ASSERT_NE(Lock::test(1), 0);
  fixture("stage 4 1 step x 'Installing x' finish");

  std::ostringstream out;
  StatusReporter(Reporter::STATUS_OK, "not running").put(out);
  EXPECT_EQ(out.str(),
            "\nnot running\n\nZiradizi finished. \n\n"
            "Overall progress: 4/4: - Starting installation of packages\n"
            "Current step: 1/1: - Installing x\n");

  EXPECT_TRUE(status_client::refusedWithin("127.0.0.1", 10108, 2000));
  wait_for_server_end();
  EXPECT_FALSE(segment_exists());
}

// A table full of readers that have not had their grace: the listener
// rests, and a monitor waits in the backlog. Once one of the readers has
// sent its request and been answered, its place is free, and the listener
// takes the monitor at once, not when the oldest reader's grace ends.
TEST(StatusDaemon, AnAnswerThatFreesAPlaceEndsTheListenersRest) {
  using Clock = std::chrono::steady_clock;
  // A server that may open 48 files has 32 places, 4 for one address.
  const std::string command = std::string("ulimit -n 48 && ") + STATUS_SERVER_START;
  ASSERT_EQ(run(command), 0) << command;
  const pid_t server = Lock::test(1);
  ASSERT_NE(server, 0);
  const int places = static_cast<int>(status_server::tableCapacity(48));
  const int per_address = places / 8;
  std::vector<int> readers;
  for (int i = 0; i < places; ++i) {
    const std::string source = "127.0.1." + std::to_string(i / per_address + 1);
    readers.push_back(status_client::connectFrom(source, "127.0.0.1", 10108, 5000));
    ASSERT_GE(readers.back(), 0) << "reader " << i;
  }
  // Every reader holds a place once the server has taken them all.
  const Clock::time_point full_by = Clock::now() + core_test::time_bound(std::chrono::seconds(5));
  while (status_client::serverConnections(server) < places && Clock::now() < full_by) {
    ::poll(nullptr, 0, 1);
  }
  ASSERT_EQ(status_client::serverConnections(server), places);
  const int monitor = status_client::connectFrom("127.0.0.250", "127.0.0.1", 10108, 5000);
  ASSERT_GE(monitor, 0);
  ASSERT_TRUE(status_client::sendAll(monitor, "<status/>"));
  ASSERT_EQ(::shutdown(monitor, SHUT_WR), 0);

  const std::string progress = std::string("<progress>") + kStageInit + "</progress>";
  std::string answer;
  ASSERT_TRUE(status_client::sendAll(readers.front(), "<status/>"));
  ASSERT_EQ(::shutdown(readers.front(), SHUT_WR), 0);
  EXPECT_TRUE(status_client::readAll(readers.front(), answer));
  EXPECT_EQ(answer, progress);
  const Clock::time_point freed = Clock::now();
  answer.clear();
  EXPECT_TRUE(status_client::readAll(monitor, answer));
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - freed);
  EXPECT_EQ(answer, progress);
  // Within a busy processor's slices, long before the grace would end.
  EXPECT_LT(waited.count(), core_test::time_bound(std::chrono::milliseconds(100)).count())
      << "ms the monitor waited after the place came free";
  ::close(monitor);
  for (const int fd : readers) ::close(fd);
}

TEST(StatusDaemon, IdleClientIsCutAfterFiveSecondsAndTheNextIsServed) {
  start_server(nullptr);
  const auto begin = std::chrono::steady_clock::now();
  const int idle = status_client::connectTo("127.0.0.1", 10108, 5000);
  ASSERT_GE(idle, 0);
  const int queued = status_client::connectTo("127.0.0.1", 10108, 0);
  ASSERT_GE(queued, 0);
  ASSERT_TRUE(status_client::sendAll(queued, "<status/>"));
  ASSERT_EQ(::shutdown(queued, SHUT_WR), 0);

  std::string idle_answer;
  EXPECT_TRUE(status_client::readAll(idle, idle_answer));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_EQ(idle_answer, kParseError);
  EXPECT_GE(seconds, 4.5);
  EXPECT_LT(seconds, 5.0 + core_test::time_bound(3.0));

  std::string queued_answer;
  EXPECT_TRUE(status_client::readAll(queued, queued_answer));
  EXPECT_EQ(queued_answer, std::string("<progress>") + kStageInit + "</progress>");
  ::close(idle);
  ::close(queued);
}

// A request beyond its bounds (bytes, '<' characters) is answered with the
// parse error as soon as it crosses them, whether or not the client goes on
// sending; one at the bounds is read whole and answered.
TEST(StatusDaemon, RequestsBeyondTheirBoundsAreAnsweredAtOnceUnparsed) {
  start_server(nullptr);
  const std::size_t bytes = status_server::kMaxRequestBytes;
  std::string elements = "<s>";
  for (std::size_t i = 2; i <= status_server::kMaxRequestTags; ++i) elements += "<a/>";
  elements += "</s>";
  struct Case {
    const char* name;
    std::string request;
    bool ends;  // the client ends its side after the request
    std::string answer;
  };
  const Case cases[] = {
      {"at the size bound", "<status note=\"" + std::string(bytes - 17, 'y') + "\"/>", true,
       std::string("<progress>") + kStageInit + "</progress>"},
      {"a byte beyond it, the client still sending",
       "<status note=\"" + std::string(bytes - 16, 'x') + "\"/>", false, kParseError},
      {"one '<' more than a request may hold, the client still sending", elements, false, kParseError},
  };
  for (const Case& c : cases) {
    const auto begun = std::chrono::steady_clock::now();
    const int fd = status_client::connectTo("127.0.0.1", 10108, 5000);
    ASSERT_GE(fd, 0) << c.name;
    ASSERT_TRUE(status_client::sendAll(fd, c.request)) << c.name;
    if (c.ends) ::shutdown(fd, SHUT_WR);
    std::string answer;
    EXPECT_TRUE(status_client::readAll(fd, answer)) << c.name;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    ::close(fd);
    EXPECT_EQ(answer, c.answer) << c.name;
    // Not at the connection's time limit.
    EXPECT_LT(seconds, core_test::time_bound(1.0)) << c.name;
  }
}

// TinyXML reads nested elements by recursion; under a 4 MiB stack a request
// of 21,845 of them would end the server. It is refused as unparsable
// before any parse, and the server goes on to the next client.
TEST(StatusDaemon, DeeplyNestedRequestUnderASmallStackIsAnsweredAsUnparsable) {
  const std::string command = std::string("ulimit -s 4096 && ") + STATUS_SERVER_START;
  ASSERT_EQ(run(command), 0) << command;
  const pid_t server = Lock::test(1);
  ASSERT_NE(server, 0);
  std::string request;
  for (int level = 0; level < 21845; ++level) request += "<a>";
  EXPECT_EQ(ask(request), kParseError);
  EXPECT_EQ(Lock::test(1), server) << "the request ended the server";
  EXPECT_EQ(ask("<status/>"), std::string("<progress>") + kStageInit + "</progress>");
}

TEST(StatusDaemon, ClientsThatResetDoNotEndTheServer) {
  start_server(nullptr);
  const pid_t server = Lock::test(1);
  ASSERT_NE(server, 0);
  for (int i = 0; i < 20; ++i) {
    int fd = status_client::connectTo("127.0.0.1", 10108, 5000);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(status_client::sendAll(fd, "<status/>"));
    if (i % 2 == 0) ::shutdown(fd, SHUT_WR);
    status_client::resetAndClose(fd);
  }
  EXPECT_EQ(ask("<status/>"), std::string("<progress>") + kStageInit + "</progress>");
  EXPECT_EQ(Lock::test(1), server);
}

TEST(StatusDaemon, RestartRightAfterAServerThatServedGetsThePortAgain) {
  start_server(nullptr);
  for (int i = 0; i < 5; ++i) ASSERT_NE(ask("<status/>"), "");
  // A connection that the server ends first (the request is cut at the
  // limit while the client keeps its side open) leaves the server's end of
  // it waiting in TIME-WAIT on the port.
  const int fd = status_client::connectTo("127.0.0.1", 10108, 5000);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(status_client::sendAll(fd, std::string(70000, 'x')));
  std::string answer;
  EXPECT_TRUE(status_client::readAll(fd, answer));
  EXPECT_EQ(answer, kParseError);
  ::close(fd);
  ::kill(Lock::test(1), SIGTERM);
  wait_for_server_end();

  start_server(nullptr);
  EXPECT_NE(Lock::test(1), 0);
  EXPECT_EQ(ask("<status/>"), std::string("<progress>") + kStageInit + "</progress>");
}

}  // namespace
