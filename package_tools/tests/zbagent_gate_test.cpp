// The packet gate: the hand-over record and its descriptors, the set-up
// failures without a leaked descriptor, writing (partial writes, SIGPIPE),
// the framing of reads, the packet limit, waits that end on a cancel or a
// deadline and not on other signals, and the closed state after an
// incomplete operation.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "package_tools/container_agent/zbagent_gate.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"

namespace {

using core_test::open_descriptor_count;
using core_test::TempDir;
using core_test::thrown_error;
using core_test::write_file;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// What the recording hand-over saw.
struct HandOverRecord {
  int calls = 0;
  unsigned long request = 0;
  std::vector<std::int32_t> words;
  bool agentEndsBlocking = false;
  bool agentEndsArePipeEnds = false;
};

// A hand-over that records its request and record and checks the agent's
// ends (blocking, the read end of one pipe and the write end of another).
zb::PacketGateImpl::HandOver recorder(HandOverRecord& record, int answer = 0) {
  // The lambda keeps a reference to the record, so the record must outlive each call of the
  // hand-over; the answer is copied.
  return [&record, answer](int /*device*/, unsigned long request, void* data) {
    ++record.calls;
    record.request = request;
    const auto* words = static_cast<const std::int32_t*>(data);
    // The words are copied out here so that a test can look at them after the call has returned.
    record.words.assign(words, words + zb::PacketGate::kRecordWords);
    const int requestRead = words[3];
    const int answerWrite = words[4];
    // The agent's ends are examined during the call, because the gate closes them before its
    // constructor is done and the numbers mean nothing afterwards.
    const int readFlags = ::fcntl(requestRead, F_GETFL);
    const int writeFlags = ::fcntl(answerWrite, F_GETFL);
    record.agentEndsBlocking = readFlags >= 0 && writeFlags >= 0 && !(readFlags & O_NONBLOCK) &&
                               !(writeFlags & O_NONBLOCK);
    struct stat r, w;
    // The order matters: each fstat stands before the test of its st_mode, so a failed fstat stops
    // the chain and the unset struct is not read.
    record.agentEndsArePipeEnds = ::fstat(requestRead, &r) == 0 && S_ISFIFO(r.st_mode) &&
                                  (readFlags & O_ACCMODE) == O_RDONLY &&
                                  ::fstat(answerWrite, &w) == 0 && S_ISFIFO(w.st_mode) &&
                                  (writeFlags & O_ACCMODE) == O_WRONLY;
    // A non-zero answer imitates a failing ioctl, with errno set and -1 returned; zero means the
    // hand-over was accepted.
    if (answer != 0) {
      errno = answer;
      return -1;
    }
    return 0;
  };
}

// The descriptors this process holds, from /proc/self/fd (without the
// listing's own).
std::set<int> openDescriptors() {
  std::set<int> fds;
  DIR* listing = ::opendir("/proc/self/fd");
  // A listing that cannot be opened gives an empty set, the same as no descriptors.
  if (listing == nullptr) return fds;
  while (const dirent* entry = ::readdir(listing)) {
    // Skips "." and ".."; the other entries are descriptor numbers.
    if (entry->d_name[0] != '.') fds.insert(std::atoi(entry->d_name));
  }
  // Must come before closedir, since dirfd needs the stream to be open still.
  fds.erase(::dirfd(listing));
  ::closedir(listing);
  return fds;
}

TEST(PacketGateHandOver, SendsTheRecordAndKeepsOnlyItsOwnTwoEnds) {
  TempDir dir;
  write_file(dir / "zblink", "");
  HandOverRecord record;
  const std::set<int> before = openDescriptors();
  zb::PacketGateImpl gate(10, dir / "zblink", recorder(record));
  const std::set<int> after = openDescriptors();

  EXPECT_EQ(record.calls, 1);
  EXPECT_EQ(record.request, 0x40346003UL);
  ASSERT_EQ(record.words.size(), 13u);
  EXPECT_EQ(record.words[0], 0);
  EXPECT_EQ(record.words[1], 0);
  // The gate's first constructor argument, 10 here, travels as word 2.
  EXPECT_EQ(record.words[2], 10);
  // The loop starts at 5 because words 3 and 4 hold descriptor numbers, which differ from run to
  // run.
  for (std::size_t i = 5; i < 13; ++i) EXPECT_EQ(record.words[i], 0) << "word " << i;
  EXPECT_TRUE(record.agentEndsBlocking) << "the agent's ends are never made non-blocking";
  EXPECT_TRUE(record.agentEndsArePipeEnds);

  // Two new descriptors, close-on-exec and non-blocking; the device and the
  // agent's ends (words 3 and 4) are closed.
  std::vector<int> added;
  for (int fd : after) {
    if (before.count(fd) == 0) added.push_back(fd);
  }
  ASSERT_EQ(added.size(), 2u);
  for (int fd : added) {
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << fd;
    EXPECT_TRUE(::fcntl(fd, F_GETFL) & O_NONBLOCK) << fd;
  }
  // The left side is true only for a number that is open now and was not open before. With 0 to 2
  // open before and an agent's end numbered 5, a leak would leave 5 in the second set and fail the
  // check.
  EXPECT_EQ(after.count(record.words[3]) != 0 && before.count(record.words[3]) == 0, false);
  EXPECT_EQ(after.count(record.words[4]) != 0 && before.count(record.words[4]) == 0, false);
}

TEST(PacketGateHandOver, ACommandStartedLaterInheritsNoEnd) {
  TempDir dir;
  write_file(dir / "zblink", "");
  HandOverRecord record;
  // A child lists the descriptors it got across exec, before and after.
  const std::string command = "ls /proc/self/fd | wc -l";
  // The count includes the command's own descriptors, so the test compares two runs and not a
  // fixed number. An end inherited across exec would make the second count larger.
  const std::string without = core_test::command_output(command);
  zb::PacketGateImpl gate(10, dir / "zblink", recorder(record));
  EXPECT_EQ(core_test::command_output(command), without);
}

// One way for the constructor to fail: the name both labels the test and picks the set-up in its
// body, and io says whether an IOError (true) or an OSError (false) is due.
struct SetupFailure {
  std::string name;
  std::string what;
  int errorNumber;
  bool io;
};

class PacketGateSetupFailure : public ::testing::TestWithParam<SetupFailure> {};

TEST_P(PacketGateSetupFailure, ThrowsTheTextAndLeavesNoDescriptor) {
  const SetupFailure& c = GetParam();
  TempDir dir;
  std::string device = dir / "zblink";
  // Zero lets the recorder accept. The "missing" case creates nothing at all, so the device path
  // does not exist when the gate opens it.
  int refusal = 0;
  if (c.name == "directory") ::mkdir(device.c_str(), 0700);
  if (c.name == "refused") {
    write_file(device, "");
    refusal = EPERM;
  }
  HandOverRecord record;
  // Counted after the files are prepared, so that only the gate's construction lies between the
  // two counts.
  const int count = open_descriptor_count();
  try {
    zb::PacketGateImpl gate(10, device, recorder(record, refusal));
    FAIL() << "no error";
  } catch (const zb::IOError& e) {
    // The handler that runs shows which type was thrown, and the flag then has to agree with it.
    EXPECT_TRUE(c.io);
    EXPECT_STREQ(e.what(), c.what.c_str());
    EXPECT_EQ(e.errorNumber(), c.errorNumber);
  } catch (const zb::OSError& e) {
    EXPECT_FALSE(c.io);
    EXPECT_STREQ(e.what(), c.what.c_str());
    EXPECT_EQ(e.errorNumber(), c.errorNumber);
  }
  // A constructor that throws gets no call of its own destructor, so whatever it had opened must
  // already be released on the way out. The "refused" case tests this hardest: the device and both
  // pipes exist by then.
  EXPECT_EQ(open_descriptor_count(), count);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PacketGateSetupFailure,
    ::testing::Values(SetupFailure{"missing", "open: No such file or directory", ENOENT, false},
                      SetupFailure{"directory", "open: Is a directory", EISDIR, false},
                      SetupFailure{"refused", "ioctl: Operation not permitted", EPERM, true}),
    [](const ::testing::TestParamInfo<SetupFailure>& info) { return info.param.name; });

TEST(PacketGateSetupFailure, PipesThatCannotBeMadeAreOSError) {
  TempDir dir;
  write_file(dir / "zblink", "");
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  // The descriptor limit is lowered in a child so that the test process keeps its own. The child
  // sends the text of its error back through the report pipe, which was opened before the limit
  // fell and stays usable.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    // A sanitizer's first type check of a class needs a descriptor of its
    // own: make those checks here, while there are descriptors.
    {
      HandOverRecord unused;
      try {
        zb::PacketGateImpl warm(10, dir / "missing", recorder(unused));
      } catch (const zb::OSError& e) {
        (void)e.what();
      }
    }
    // Every slot taken but one: the device opens, a pipe cannot be made.
    const struct rlimit limit = {64, 64};
    ::setrlimit(RLIMIT_NOFILE, &limit);
    int last = -1;
    // Opens until the limit refuses, keeping the newest number. Closing that one leaves a single
    // free slot, which the device takes, so the pipe call that follows fails with EMFILE.
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) last = fd;
    ::close(last);
    HandOverRecord record;
    std::string text = "no error";
    try {
      zb::PacketGateImpl gate(10, dir / "zblink", recorder(record));
    } catch (const zb::OSError& e) {
      text = e.what();
    } catch (const std::exception& e) {
      // The prefix keeps an error of another type from passing as the expected one, even if its
      // text is the same.
      text = std::string("other: ") + e.what();
    }
    const ssize_t ignored = ::write(report[1], text.data(), text.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(report[1]);
  char buffer[200];
  // The parent has closed its own write end, so a child that dies without writing ends this read
  // with 0 instead of blocking it. The text is then empty and the comparison fails.
  const ssize_t n = ::read(report[0], buffer, sizeof buffer);
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(std::string(buffer, n > 0 ? n : 0), "pipe: Too many open files");
}

TEST(EnvironmentError, WithoutAnErrorNumberIsTheOperationAlone) {
  // An error number of 0 leaves out both the colon and the system's text.
  EXPECT_STREQ(zb::IOError("read", 0).what(), "read");
  EXPECT_STREQ(zb::OSError("pipe", EMFILE).what(), "pipe: Too many open files");
}

// A gate over two test pipes: the test writes answers into `answer` and
// reads requests from `request`.
class GatePipes : public ::testing::Test {
 protected:
  GatePipes() {
    int r[2], a[2];
    EXPECT_EQ(::pipe2(r, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(a, O_CLOEXEC), 0);
    requestRead = r[0];
    answerWrite = a[1];
    // The gate gets the read end of the answer pipe and the write end of the request pipe; the
    // fixture keeps the opposite two.
    gate = std::make_unique<zb::PacketGateImpl>(a[0], r[1]);
    // The cancel state is shared by the whole process, so a request left by an earlier test would
    // end the waits of this one.
    Progress::resetCancel();
  }
  ~GatePipes() override {
    gate.reset();
    closeAgentEnd(requestRead);
    closeAgentEnd(answerWrite);
    Progress::resetCancel();
  }
  // Sets the descriptor to -1, so a test may close an end early and the destructor will not close
  // the number a second time, when it could belong to something else.
  static void closeAgentEnd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  // This end blocks, so a piece larger than the pipe's free space needs a gate that reads at the
  // same time, as in the framing tests, where a second thread sends.
  void send(const std::string& bytes) {
    ASSERT_EQ(::write(answerWrite, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the gate put on the request pipe so far (non-blocking read).
  std::string pending() {
    // The gate still holds the write end, so a blocking read would hang once the pipe is empty.
    // The old flags are put back because other tests rely on blocking reads.
    const int flags = ::fcntl(requestRead, F_GETFL);
    ::fcntl(requestRead, F_SETFL, flags | O_NONBLOCK);
    std::string out;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(requestRead, buffer, sizeof buffer)) > 0) out.append(buffer, n);
    ::fcntl(requestRead, F_SETFL, flags);
    return out;
  }

  std::unique_ptr<zb::PacketGateImpl> gate;
  int requestRead = -1;
  int answerWrite = -1;
};

TEST_F(GatePipes, WritesTheTextAndOneNul) {
  EXPECT_EQ(gate->write("abc"), 4u);
  // The explicit length is needed: built from the literal alone, the string would stop before the
  // NUL.
  EXPECT_EQ(pending(), std::string("abc\0", 4));
  EXPECT_EQ(gate->write(""), 1u);
  EXPECT_EQ(pending(), std::string(1, '\0'));
}

TEST_F(GatePipes, ALargeTextReachesASlowReaderWhole) {
  // 1,048,576 bytes, far more than a pipe holds by default (65,536), so the gate has to write in
  // parts and wait for room in between.
  const std::string text(1 << 20, 'q');
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    // Counts the closing NUL too: 1,048,577 bytes at up to 4,096 a read take at least 257 reads.
    while (received.size() < text.size() + 1) {
      std::this_thread::sleep_for(milliseconds(1));
      const ssize_t n = ::read(requestRead, buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, n);
    }
  });
  EXPECT_EQ(gate->write(text), text.size() + 1);
  // The thread fills the string without a lock, so it may be looked at only after the join.
  reader.join();
  // A plain truth check keeps a megabyte of text out of the failure message.
  EXPECT_TRUE(received == text + std::string(1, '\0')) << received.size() << " bytes arrived";
}

TEST_F(GatePipes, AReaderThatWentAwayIsBrokenPipeNotDeath) {
  ::signal(SIGPIPE, SIG_DFL);
  // With the default action in force, a SIGPIPE that reached the process would end it, so arriving
  // in the handler below shows that the gate turned it into an error.
  closeAgentEnd(requestRead);
  try {
    gate->write("abc");
    FAIL() << "no error";
  } catch (const zb::IOError& e) {
    EXPECT_STREQ(e.what(), "write: Broken pipe");
  }
  EXPECT_FALSE(gate->isOpen());
}

struct Framing {
  std::string name;
  std::vector<std::string> writes;  // "<close>" closes the answer pipe
  std::vector<std::string> results; // "!<text>" is an IOError with that text
};

class GateFraming : public GatePipes, public ::testing::WithParamInterface<Framing> {};

TEST_P(GateFraming, ReadsPacketsAsTheyArrive) {
  const Framing& c = GetParam();
  std::thread writer([&] {
    for (const std::string& piece : c.writes) {
      // The pause lets a waiting read take in one piece before the next arrives, so "ab" and "c"
      // with its NUL come separately and must be joined to "abc".
      std::this_thread::sleep_for(milliseconds(20));
      if (piece == "<close>") {
        // This changes a fixture member from the writer's thread; the main thread leaves it alone
        // until after the join.
        closeAgentEnd(answerWrite);
      } else {
        send(piece);
      }
    }
  });
  std::vector<std::string> results;
  // One read for each expected result. In "two_in_one_write" the second read has no new write to
  // wait for, so its packet must come from bytes that arrived with the first.
  for (std::size_t i = 0; i < c.results.size(); ++i) {
    try {
      results.push_back(gate->read());
    } catch (const zb::IOError& e) {
      results.push_back(std::string("!") + e.what());
    }
  }
  writer.join();
  EXPECT_EQ(results, c.results);
}

// Larger than a default pipe, so the packet cannot arrive in one read.
const std::string kBig(250000, 'b');

INSTANTIATE_TEST_SUITE_P(
    Cases, GateFraming,
    ::testing::Values(
        Framing{"two_in_one_write", {std::string("a\0b\0", 4)}, {"a", "b"}},
        Framing{"in_pieces", {"ab", std::string("c\0", 2)}, {"abc"}},
        Framing{"empty_packet", {std::string(1, '\0')}, {""}},
        Framing{"large", {kBig, std::string(1, '\0')}, {kBig}},
        Framing{"end_before_nul", {"x", "<close>"}, {"!read: Broken pipe"}},
        Framing{"end_with_nothing", {"<close>"}, {"!read: Broken pipe"}}),
    [](const ::testing::TestParamInfo<Framing>& info) { return info.param.name; });

TEST_F(GatePipes, ThePacketLimitEndsAnOversizedAnswerWithBoundedMemory) {
  // One byte over the limit and no NUL among them, so the packet can never be complete.
  const std::size_t total = zb::PacketGateImpl::kMaxPacketBytes + 1;
  ::signal(SIGPIPE, SIG_IGN);
  // The gate closes its end when the limit is passed, perhaps while this thread is still writing.
  // With SIGPIPE ignored, write returns -1 and the loop ends.
  std::thread writer([&] {
    const std::string chunk(1 << 16, 'x');
    std::size_t sent = 0;
    while (sent < total) {
      const std::size_t n = std::min(chunk.size(), total - sent);
      const ssize_t w = ::write(answerWrite, chunk.data(), n);
      if (w <= 0) break;
      sent += static_cast<std::size_t>(w);
    }
  });
  try {
    gate->read();
    ADD_FAILURE() << "no error";
  } catch (const zb::IOError& e) {
    EXPECT_STREQ(e.what(), "read: Message too long");
  }
  writer.join();
  ::signal(SIGPIPE, SIG_DFL);
  EXPECT_LE(gate->bufferCapacity(),
            zb::PacketGateImpl::kMaxPacketBytes + zb::PacketGateImpl::kReadChunk);
  EXPECT_FALSE(gate->isOpen());
}

// A signal with a handler that only counts.
std::atomic<int> g_signals{0};
// The kernel may run the handler on any thread that does not block the signal, hence the atomic
// counter.
extern "C" void countSignal(int) { ++g_signals; }

// Sends SIGALRM and SIGCHLD to this process every 50 ms while it lives.
class SignalRain {
 public:
  SignalRain() {
    struct sigaction action {};
    // The flags stay zero, without SA_RESTART, so an interrupted call can return EINTR and the
    // gate itself has to resume its wait.
    action.sa_handler = countSignal;
    ::sigaction(SIGALRM, &action, &oldAlarm_);
    ::sigaction(SIGCHLD, &action, &oldChild_);
    // Started after both handlers are in place, since the default action of SIGALRM would end the
    // process.
    thread_ = std::thread([this] {
      while (!stop_) {
        std::this_thread::sleep_for(milliseconds(50));
        ::kill(::getpid(), SIGALRM);
        ::kill(::getpid(), SIGCHLD);
      }
    });
  }
  ~SignalRain() {
    stop_ = true;
    // The thread must be finished before the old actions return, or a late SIGALRM could meet the
    // default one. The join can take up to one 50 ms pause.
    thread_.join();
    ::sigaction(SIGALRM, &oldAlarm_, nullptr);
    ::sigaction(SIGCHLD, &oldChild_, nullptr);
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
  struct sigaction oldAlarm_ {};
  struct sigaction oldChild_ {};
};

// Requests a cancel from another thread after `delay`.
std::thread cancelAfter(milliseconds delay) {
  // The delay is captured by value because the function returns before the thread uses it. The
  // caller must join the thread.
  return std::thread([delay] {
    std::this_thread::sleep_for(delay);
    Progress::requestCancel(2);
  });
}

TEST_F(GatePipes, ACancelEndsAWaitingReadPromptly) {
  SignalRain rain;
  std::thread canceller = cancelAfter(milliseconds(300));
  const Clock::time_point start = Clock::now();
  const auto failure = thrown_error([&] { gate->read(); });
  // Taken before the join, so that only the read is measured.
  const auto waited = Clock::now() - start;
  canceller.join();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->getMessages().back(), "Interrupted by user");
  EXPECT_EQ(core_test::codes(*failure), (std::vector<int>{2, 2, 2, 1}));
  EXPECT_GE(waited, milliseconds(300)) << "signals with handlers did not end the wait";
  EXPECT_LT(waited, milliseconds(300) + core_test::time_bound(milliseconds(300)));
  EXPECT_FALSE(gate->isOpen());
}

TEST_F(GatePipes, ACancelEndsAWriteBlockedOnAFullPipe) {
  std::thread canceller = cancelAfter(milliseconds(200));
  const Clock::time_point start = Clock::now();
  // Nobody reads the request pipe, so it fills up and the gate waits for room that never comes;
  // only the cancel can end the call.
  const auto failure = thrown_error([&] { gate->write(std::string(1 << 20, 'w')); });
  const auto waited = Clock::now() - start;
  canceller.join();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->getMessages().back(), "Interrupted by user");
  EXPECT_LT(waited, milliseconds(200) + core_test::time_bound(milliseconds(300)));
  EXPECT_FALSE(gate->isOpen());
}

TEST_F(GatePipes, ADeadlineEndsAReadInTimeDespiteSignals) {
  SignalRain rain;
  const Clock::time_point start = Clock::now();
  try {
    // Signals arrive every 50 ms, about 20 rounds before the deadline. A wait that started its
    // full second again after each signal would not end while they last.
    gate->readWithin(milliseconds(1000));
    FAIL() << "no error";
  } catch (const zb::IOError& e) {
    EXPECT_STREQ(e.what(), "read: Connection timed out");
  }
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, milliseconds(1000));
  EXPECT_LT(waited, milliseconds(1000) + core_test::time_bound(milliseconds(200)));
  EXPECT_GT(g_signals.load(), 0);
}

TEST_F(GatePipes, AfterAnIncompleteReadEverythingFailsAtOnceAndThePeerSeesTheEnd) {
  // Seven bytes without a NUL, so the read has part of a packet in hand when its time runs out.
  send("partial");
  EXPECT_THROW(gate->readWithin(milliseconds(50)), zb::IOError);
  EXPECT_FALSE(gate->isOpen());
  // The peer's request pipe has reached its end.
  char byte;
  // Zero means that the pipe is empty and no write end is open. This read blocks, so it would hang
  // if the gate had kept its end.
  EXPECT_EQ(::read(requestRead, &byte, 1), 0);
  // The answer pipe has no reader left: a late answer cannot be taken for
  // the next request.
  ::signal(SIGPIPE, SIG_IGN);
  // Five bytes take in the literal's NUL, which makes this a complete packet that a later read
  // could otherwise accept.
  EXPECT_EQ(::write(answerWrite, "late", 5), -1);
  ::signal(SIGPIPE, SIG_DFL);
  // The second round shows that the closed state lasts and that a failed call does not change the
  // error.
  for (int i = 0; i < 2; ++i) {
    try {
      gate->write("next");
      ADD_FAILURE() << "write went through";
    } catch (const zb::IOError& e) {
      EXPECT_STREQ(e.what(), "write: Broken pipe");
    }
    try {
      gate->read();
      ADD_FAILURE() << "read went through";
    } catch (const zb::IOError& e) {
      EXPECT_STREQ(e.what(), "read: Broken pipe");
    }
  }
}

TEST_F(GatePipes, TheDestructorSendsNothingAndClosesBothEnds) {
  gate.reset();
  char byte;
  // A single sent byte would make this return 1, and an end left open would make it block, so 0
  // proves both halves of the claim.
  EXPECT_EQ(::read(requestRead, &byte, 1), 0) << "nothing sent, the request pipe ended";
  ::signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(::write(answerWrite, "x", 1), -1) << "the answer pipe has no reader";
  ::signal(SIGPIPE, SIG_DFL);
}

}  // namespace
