// The lock file across processes, on the real "/tmp/zoz-odavezoza.lock".
// The program runs only inside the test sandbox, where /tmp is private.
//
// The test process itself never touches the lock file: every actor is a
// forked child that starts without the file open, reports what it sees over
// a pipe and leaves the asserting to the parent.

#include <fcntl.h>
#include <grp.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/lock.h"
#include "core/tests/lock_child.h"
#include "core/tests/test_support.h"
#include "log/log.h"
#include "messages/messages.h"

namespace {

using core_test::catalogue;
using core_test::Child;
using core_test::outcome;
using ::testing::HasSubstr;

const std::string kPath = "/tmp/zoz-odavezoza.lock";

std::string locked() { return catalogue("err_lock_locked") + "\n|4,2,1,1"; }

std::string open_failure(int code) {
  return catalogue("err_lock_file", kPath, std::strerror(code)) + "\n|4,1,1,2";
}

// Whether this process has a descriptor of the lock file.
bool lock_file_descriptor_open() {
  for (int fd = 0; fd < 1024; ++fd) {
    char link[4096];
    std::string entry = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = ::readlink(entry.c_str(), link, sizeof link - 1);
    if (n > 0 && std::string(link, static_cast<std::size_t>(n)) == kPath) return true;
  }
  return false;
}

int lock_file_descriptor() {
  for (int fd = 0; fd < 1024; ++fd) {
    char link[4096];
    std::string entry = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = ::readlink(entry.c_str(), link, sizeof link - 1);
    if (n > 0 && std::string(link, static_cast<std::size_t>(n)) == kPath) return fd;
  }
  return -1;
}

std::string slot_holder(int slot) { return std::to_string(Lock::test(slot)); }

// One fresh process that reports what Lock::test sees on every slot.
std::vector<std::string> holders() {
  Child probe([](const Child::Link& link) {
    for (int slot = 0; slot < Lock::kSlots; ++slot) link.say(slot_holder(slot));
  });
  std::vector<std::string> result;
  for (int slot = 0; slot < Lock::kSlots; ++slot) result.push_back(probe.next());
  return result;
}

// What one fresh process gets from `f`.
template <typename F>
std::string in_fresh_process(F f) {
  Child child([&](const Child::Link& link) { link.say(outcome(f)); });
  return child.next();
}

void remove_lock_path() {
  if (::unlink(kPath.c_str()) != 0) ::rmdir(kPath.c_str());
}

class LockSandbox : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The scratch log is opened here, before any fork, so that every child
    // writes to the same file.
    tail_ = new core_test::LogTail();
    Messages::createIfNeeded();
  }

  static void TearDownTestSuite() {
    delete tail_;
    tail_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(core_test::in_sandbox())
        << "these tests use the real lock file and run only inside tests/sandbox/run-in-sandbox";
    ASSERT_FALSE(Lock::fileOpen()) << "the test process itself must not use the lock file";
    remove_lock_path();
  }

  void TearDown() override { remove_lock_path(); }

  static core_test::LogTail* tail_;
};

core_test::LogTail* LockSandbox::tail_ = nullptr;

TEST_F(LockSandbox, HolderIsReportedAndNonWaitingTakesFail) {
  Child holder([](const Child::Link& link) {
    Lock lock(0, false);
    link.say("held, own test " + slot_holder(0));
    link.hear();
  });
  ASSERT_EQ(holder.next(), "held, own test 0");

  Child other([](const Child::Link& link) {
    link.say(slot_holder(0));
    link.say(outcome([] { Lock lock(0, false); }));
    link.say(std::to_string(Lock::liveCount()));
    // The failed take holds nothing: the holder's own test still sees it free
    // of strangers, and slots 1 and 2 stay free.
    link.say(slot_holder(1) + " " + slot_holder(2));
  });
  EXPECT_EQ(other.next(), std::to_string(holder.pid()));
  EXPECT_EQ(other.next(), locked());
  EXPECT_EQ(other.next(), "0");
  EXPECT_EQ(other.next(), "0 0");
  EXPECT_EQ(catalogue("err_lock_locked"), "Holvantis Products Installer is already running.");
}

// A waiting take blocks until the holder releases the slot or ends, and a
// signal caught without restart does not end the wait.
TEST_F(LockSandbox, WaitingTakeBlocksUntilTheHolderGoes) {
  struct Case {
    const char* name;
    bool kill_holder;
    bool interrupt;
  };
  const Case cases[] = {
      {"holder releases", false, false},
      {"holder is killed", true, false},
      {"waiter interrupted by a caught signal", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Child holder([](const Child::Link& link) {
      Lock lock(0, false);
      link.say("held");
      link.hear();
      lock.release();
      link.say("released");
      link.hear();
    });
    ASSERT_EQ(holder.next(), "held");

    const bool interrupt = c.interrupt;
    Child waiter([interrupt](const Child::Link& link) {
      static int report = -1;
      report = link.output();
      if (interrupt) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = [](int) {
          const char text[] = "signal\n";
          ssize_t ignored = ::write(report, text, sizeof text - 1);
          (void)ignored;
        };
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: the wait returns EINTR
        ::sigaction(SIGALRM, &action, nullptr);
      }
      link.say("waiting");
      link.say(outcome([&] {
        Lock lock(0, true);
        link.say("got, own test " + slot_holder(0));
        link.hear();
      }));
    });
    ASSERT_EQ(waiter.next(), "waiting");
    ASSERT_TRUE(waiter.waitUntilBlockedInFcntl());
    if (c.interrupt) {
      ::kill(waiter.pid(), SIGALRM);
      ASSERT_EQ(waiter.next(), "signal");
      ASSERT_TRUE(waiter.waitUntilBlockedInFcntl());
    }
    EXPECT_TRUE(waiter.quiet());
    EXPECT_EQ(holders()[0], std::to_string(holder.pid()));

    if (c.kill_holder) {
      holder.kill(SIGKILL);
    } else {
      holder.tell("release");
      ASSERT_EQ(holder.next(), "released");
    }
    EXPECT_EQ(waiter.next(), "got, own test 0");
    EXPECT_EQ(holders()[0], std::to_string(waiter.pid()));
    waiter.tell("done");
    EXPECT_EQ(waiter.next(), "ok");
  }
}

TEST_F(LockSandbox, SlotsOutsideZeroToTwoAreRejected) {
  const std::string bad = catalogue("err_bad_semnum") + "\n|3,1,1,3";
  EXPECT_EQ(catalogue("err_bad_semnum"),
            "An error occurred during attempt to lock a file. Error in Lock, line ..");
  for (int slot : {3, -1}) {
    SCOPED_TRACE(slot);
    Child child([slot](const Child::Link& link) {
      Lock held(1, false);
      link.say(outcome([slot] { Lock lock(slot, false); }));
      link.say(outcome([slot] { Lock lock(slot, true); }));
      link.say(outcome([slot] { Lock::test(slot); }));
      link.say(std::to_string(Lock::liveCount()));
      link.hear();
    });
    EXPECT_EQ(child.next(), bad);
    EXPECT_EQ(child.next(), bad);
    EXPECT_EQ(child.next(), bad);
    EXPECT_EQ(child.next(), "1");
    // Only the child's slot 1 is held (-1 would otherwise have reached fcntl
    // and locked from the end of the file backwards).
    EXPECT_EQ(holders(), (std::vector<std::string>{"0", std::to_string(child.pid()), "0"}));
  }
}

// Releasing one of two slots frees only that one and keeps the file open;
// releasing the last closes the descriptor.
TEST_F(LockSandbox, SlotsAreIndependentAndTheLastReleaseClosesTheFile) {
  Child owner([](const Child::Link& link) {
    auto first = std::make_unique<Lock>(0, false);
    auto second = std::make_unique<Lock>(2, false);
    link.say(std::to_string(Lock::liveCount()));
    link.hear();
    first.reset();  // the destructor releases
    link.say(std::to_string(Lock::liveCount()) +
             (lock_file_descriptor_open() ? " open" : " closed"));
    link.hear();
    second->release();
    link.say(std::to_string(Lock::liveCount()) +
             (lock_file_descriptor_open() ? " open" : " closed") +
             (Lock::fileOpen() ? " marked open" : " marked closed"));
    second.reset();  // nothing left to release
    link.say(std::to_string(Lock::liveCount()));
  });
  ASSERT_EQ(owner.next(), "2");
  EXPECT_EQ(holders(), (std::vector<std::string>{std::to_string(owner.pid()), "0",
                                                 std::to_string(owner.pid())}));
  owner.tell("release the first");
  EXPECT_EQ(owner.next(), "1 open");
  EXPECT_EQ(in_fresh_process([] { Lock lock(0, false); }), "ok");
  EXPECT_EQ(in_fresh_process([] { Lock lock(2, false); }), locked());
  owner.tell("release the second");
  EXPECT_EQ(owner.next(), "0 closed marked closed");
  EXPECT_EQ(owner.next(), "0");
  EXPECT_EQ(holders(), (std::vector<std::string>{"0", "0", "0"}));
}

TEST_F(LockSandbox, MissingFileIsCreatedWithMode0600LessTheUmaskAndKept) {
  struct Case {
    mode_t umask;
    unsigned mode;
  };
  for (const Case& c : {Case{022, 0600}, Case{0277, 0400}}) {
    SCOPED_TRACE(c.umask);
    remove_lock_path();
    const mode_t mask = c.umask;
    Child child([mask](const Child::Link& link) {
      ::umask(mask);
      link.say(outcome([] {
        Lock lock(1, false);
        lock.release();
      }));
    });
    EXPECT_EQ(child.next(), "ok");
    child.wait();
    struct stat st;
    ASSERT_EQ(::lstat(kPath.c_str(), &st), 0) << "the lock file is left in place";
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(st.st_size, 0);
  }
}

TEST_F(LockSandbox, ExistingFileIsNeitherTruncatedNorWritten) {
  core_test::write_file(kPath, "left as it was\n");
  ASSERT_EQ(::chmod(kPath.c_str(), 0644), 0);
  const struct timeval past[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimes(kPath.c_str(), past), 0);

  EXPECT_EQ(in_fresh_process([] {
              Lock::test(0);
              Lock a(0, false);
              Lock b(2, true);
              b.release();
            }),
            "ok");
  struct stat st;
  ASSERT_EQ(::lstat(kPath.c_str(), &st), 0);
  EXPECT_EQ(core_test::read_file(kPath), "left as it was\n");
  EXPECT_EQ(st.st_mtime, 1000000000);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// The user whose lock file another user planted.
constexpr uid_t kStranger = 65534;

// Becomes the unprivileged stranger (in a child).
void become_stranger() {
  if (::setgroups(0, nullptr) != 0 || ::setgid(kStranger) != 0 || ::setuid(kStranger) != 0) {
    throw std::runtime_error("cannot become the stranger");
  }
}

// "<type> <links> <owner> <mode>" of what stands at the lock file's name.
std::string lock_file_kind() {
  struct stat st;
  if (::lstat(kPath.c_str(), &st) != 0) return "missing";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", st.st_mode & 07777);
  return std::string(S_ISREG(st.st_mode) ? "file" : "other") + " " + std::to_string(st.st_nlink) +
         " " + std::to_string(st.st_uid) + " " + mode;
}

// Whatever stands under the lock file's name without passing the log
// file's checks (a regular file with one link, owned by the effective user)
// is replaced by a new file before any slot counts, by every way in; what a
// link names is neither opened nor changed.
TEST_F(LockSandbox, PlantedNamesAreReplaced) {
  const std::string target = "/tmp/lock-target";
  const std::string dangling = "/tmp/lock-dangling-target";
  struct Case {
    const char* name;
    std::function<void()> plant;
  };
  const std::vector<Case> cases = {
      {"link to a file", [&] { ASSERT_EQ(::symlink(target.c_str(), kPath.c_str()), 0); }},
      {"dangling link", [&] { ASSERT_EQ(::symlink(dangling.c_str(), kPath.c_str()), 0); }},
      {"hard link to a file", [&] { ASSERT_EQ(::link(target.c_str(), kPath.c_str()), 0); }},
      {"fifo", [] { ASSERT_EQ(::mkfifo(kPath.c_str(), 0666), 0); }},
      {"socket",
       [] {
         int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         ASSERT_GE(s, 0);
         struct sockaddr_un address;
         std::memset(&address, 0, sizeof address);
         address.sun_family = AF_UNIX;
         std::strcpy(address.sun_path, kPath.c_str());
         ASSERT_EQ(::bind(s, reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0);
         ::close(s);
       }},
      {"file of another user",
       [] {
         core_test::write_file(kPath, "");
         ASSERT_EQ(::chown(kPath.c_str(), kStranger, kStranger), 0);
       }},
  };
  const std::vector<std::pair<const char*, std::function<void()>>> ways_in = {
      {"take", [] { Lock lock(0, false); }},
      {"waiting take", [] { Lock lock(2, true); }},
      {"test", [] { Lock::test(0); }},
  };
  core_test::write_file(target, "target\n");
  ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
  for (const Case& c : cases) {
    for (const auto& [way, enter] : ways_in) {
      SCOPED_TRACE(std::string(c.name) + ", " + way);
      remove_lock_path();
      c.plant();
      EXPECT_EQ(in_fresh_process(enter), "ok");
      EXPECT_EQ(lock_file_kind(), "file 1 0 0600");
    }
  }
  EXPECT_EQ(core_test::read_file(target), "target\n");
  EXPECT_EQ(core_test::mode_of(target), 0644u);
  EXPECT_FALSE(core_test::lexists(dangling));
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 1u);
  ::unlink(target.c_str());
}

// A lock file that an unprivileged user made and holds slot 0 of no longer
// makes every run busy: the next run replaces it and takes slot 0, and the
// busy check of a later run names that run.
TEST_F(LockSandbox, AnotherUsersHeldFileIsReplaced) {
  Child stranger([](const Child::Link& link) {
    become_stranger();
    Lock lock(0, false);
    link.say("held");
    link.hear();
  });
  ASSERT_EQ(stranger.next(), "held");
  EXPECT_EQ(lock_file_kind(), "file 1 65534 0600");

  Child run([](const Child::Link& link) {
    link.say(outcome([&] {
      link.say(slot_holder(0));
      Lock lock(0, false);
      link.say("running");
      link.hear();
    }));
  });
  EXPECT_EQ(run.next(), "0");
  EXPECT_EQ(run.next(), "running");
  EXPECT_EQ(lock_file_kind(), "file 1 0 0600");
  EXPECT_EQ(holders(), (std::vector<std::string>{std::to_string(run.pid()), "0", "0"}));
  run.tell("done");
  EXPECT_EQ(run.next(), "ok");
}

// A run's busy check opens the lock file; when the name leads to another
// file by the time the run takes slot 0 (a cleaner removed the file, and
// maybe another run made it anew at the same moment and holds slot 0), the
// take counts on the name's file, never on the one the run opened: the run
// is busy beside the other run, and alone it holds the slot that every later
// run tests.
TEST_F(LockSandbox, ATakeCountsOnTheFileTheNameLeadsTo) {
  for (const bool other_run : {false, true}) {
    SCOPED_TRACE(other_run ? "another run made the file anew and holds slot 0" : "the file was removed");
    Child run([](const Child::Link& link) {
      link.say(slot_holder(0));
      link.hear();
      link.say(outcome([&] {
        Lock lock(0, false);
        link.say("running");
        link.hear();
      }));
    });
    ASSERT_EQ(run.next(), "0");
    remove_lock_path();
    std::unique_ptr<Child> other;
    if (other_run) {
      other = std::make_unique<Child>([](const Child::Link& link) {
        Lock lock(0, false);
        link.say("running");
        link.hear();
      });
      ASSERT_EQ(other->next(), "running");
    }
    run.tell("take");
    if (other_run) {
      EXPECT_EQ(run.next(), locked());
      EXPECT_EQ(holders(), (std::vector<std::string>{std::to_string(other->pid()), "0", "0"}));
      other->tell("done");
    } else {
      EXPECT_EQ(run.next(), "running");
      EXPECT_EQ(holders(), (std::vector<std::string>{std::to_string(run.pid()), "0", "0"}));
      run.tell("done");
      EXPECT_EQ(run.next(), "ok");
    }
    EXPECT_EQ(lock_file_kind(), "file 1 0 0600");
  }
}

// What stands at the name, with its inode: what a look from outside must
// leave as it was.
std::string lock_file_identity() {
  struct stat st;
  if (::lstat(kPath.c_str(), &st) != 0) return "missing";
  return lock_file_kind() + " inode " + std::to_string(st.st_ino);
}

// A process of another user than root tests root's slots from outside: the
// holders of root's file come from the kernel's lock table, while nothing at
// the name is opened, made, replaced or taken. Only root's file counts.
TEST_F(LockSandbox, AnotherUserTestsRootsSlotsWithoutTouchingTheFile) {
  // The holder of every slot as the stranger sees it (or the error it got);
  // the stranger never opens the file.
  auto seen_by_stranger = [] {
    Child stranger([](const Child::Link& link) {
      become_stranger();
      for (int slot = 0; slot < Lock::kSlots; ++slot) {
        std::string holder;
        const std::string result = outcome([&] { holder = slot_holder(slot); });
        link.say(result == "ok" ? holder : result);
      }
      link.say(Lock::fileOpen() ? "file open" : "file not open");
    });
    std::vector<std::string> seen;
    for (int slot = 0; slot < Lock::kSlots; ++slot) seen.push_back(stranger.next());
    EXPECT_EQ(stranger.next(), "file not open");
    return seen;
  };

  EXPECT_EQ(seen_by_stranger(), (std::vector<std::string>{"0", "0", "0"}));
  EXPECT_EQ(lock_file_kind(), "missing") << "a look makes no lock file";

  Child run([](const Child::Link& link) {
    Lock run_lock(0, false);
    Lock status_lock(2, false);
    link.say("held");
    link.hear();
  });
  ASSERT_EQ(run.next(), "held");
  const std::string before = lock_file_identity();
  EXPECT_EQ(lock_file_kind(), "file 1 0 0600");
  const std::string pid = std::to_string(run.pid());
  EXPECT_EQ(seen_by_stranger(), (std::vector<std::string>{pid, "0", pid}));
  EXPECT_EQ(lock_file_identity(), before);
  run.tell("done");
  run.wait();
  EXPECT_EQ(seen_by_stranger(), (std::vector<std::string>{"0", "0", "0"}));
  EXPECT_EQ(lock_file_identity(), before);

  // A file of another user's, held: no run of root's holds it, and it stays
  // for root's next run to replace.
  remove_lock_path();
  Child other([](const Child::Link& link) {
    become_stranger();
    Lock lock(0, false);
    link.say("held");
    link.hear();
  });
  ASSERT_EQ(other.next(), "held");
  const std::string planted = lock_file_identity();
  EXPECT_EQ(lock_file_kind(), "file 1 65534 0600");
  EXPECT_EQ(seen_by_stranger(), (std::vector<std::string>{"0", "0", "0"}));
  EXPECT_EQ(lock_file_identity(), planted);
  other.tell("done");
}

// The names in /tmp that begin with the lock file's name and a dot.
std::vector<std::string> names_beside_the_lock_file() {
  std::vector<std::string> names;
  const std::string prefix = kPath.substr(std::strlen("/tmp/")) + ".";
  for (const std::string& name : core_test::directory_names("/tmp")) {
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

// What cannot be removed is the lock error: a directory, and for an
// unprivileged user another user's file in the sticky /tmp.
TEST_F(LockSandbox, NamesThatCannotBeReplacedAreRefused) {
  ASSERT_EQ(::mkdir(kPath.c_str(), 0755), 0);
  EXPECT_EQ(in_fresh_process([] { Lock lock(0, false); }), open_failure(EISDIR));
  EXPECT_EQ(in_fresh_process([] { Lock lock(2, true); }), open_failure(EISDIR));
  EXPECT_EQ(in_fresh_process([] { Lock::test(0); }), open_failure(EISDIR));
  EXPECT_EQ(open_failure(EISDIR),
            "Failed to lock the file /tmp/zoz-odavezoza.lock due to system error: Is a "
            "directory\n|4,1,1,2");
  remove_lock_path();

  core_test::write_file(kPath, "");
  ASSERT_EQ(::chmod(kPath.c_str(), 0600), 0);
  EXPECT_EQ(in_fresh_process([] {
              become_stranger();
              Lock lock(0, false);
            }),
            open_failure(EPERM));
  EXPECT_EQ(lock_file_kind(), "file 1 0 0600");
  // The file the stranger made to take the name's place is gone with the
  // refusal.
  EXPECT_EQ(names_beside_the_lock_file(), std::vector<std::string>{});
}

TEST_F(LockSandbox, KilledHolderLeavesTheSlotFree) {
  Child server([](const Child::Link& link) {
    Lock lock(1, false);
    link.say("held");
    link.hear();
  });
  ASSERT_EQ(server.next(), "held");
  Child observer([](const Child::Link& link) {
    while (link.hear() == "test") link.say(slot_holder(1));
  });
  observer.tell("test");
  EXPECT_EQ(observer.next(), std::to_string(server.pid()));
  server.kill(SIGKILL);
  observer.tell("test");
  EXPECT_EQ(observer.next(), "0");
  observer.tell("end");
}

// release() reports a failing unlock and a failing close; the destructor
// never throws and logs a failure once, at level 1.
TEST_F(LockSandbox, ReleaseFailuresAreThrownByReleaseAndOnlyLoggedByTheDestructor) {
  const std::string unlock_failed =
      catalogue("err_unlock_failed", kPath, std::strerror(EBADF)) + "\n|4,1,1,2";
  const std::string shutdown = catalogue("err_lock_shutdown", kPath);
  const std::string shutdown_line = shutdown + std::strerror(EIO) + "\n";

  Child child([&](const Child::Link& link) {
    {
      // The descriptor vanishes behind the lock's back: the unlock fails.
      core_test::LogTail tail;
      auto lock = std::make_unique<Lock>(0, false);
      ::close(lock_file_descriptor());
      link.say(outcome([&] { lock->release(); }));
      link.say(std::to_string(Lock::liveCount()) + (lock->held() ? " held" : " not held"));
      link.say(outcome([&] { lock.reset(); }));
      link.say(tail.text().find(catalogue("err_unlock_failed", kPath, std::strerror(EBADF))) !=
                       std::string::npos
                   ? "destructor logged"
                   : "destructor silent");
    }
    // From here on this process's state is spoiled (the count never reaches
    // zero again), so it only reports and ends.
    link.hear();
  });
  EXPECT_EQ(child.next(), unlock_failed);
  EXPECT_EQ(child.next(), "1 held");
  EXPECT_EQ(child.next(), "ok");
  EXPECT_EQ(child.next(), "destructor logged");
  child.tell("end");

  Child closing([&](const Child::Link& link) {
    // close() reports an error (the descriptor is gone all the same, as on
    // Linux).
    lock_seam::setCloseFunction([](int fd) {
      ::close(fd);
      errno = EIO;
      return -1;
    });
    core_test::LogTail tail;
    {
      Lock lock(0, false);
      link.say(outcome([&] { lock.release(); }));
      link.say(std::to_string(Lock::liveCount()) + (Lock::fileOpen() ? " open" : " closed"));
    }
    link.say(tail.text() == shutdown_line ? "logged once" : "log: " + tail.text());
    { Lock lock(1, false); }  // the destructor meets the failing close
    link.say(tail.text() == shutdown_line + shutdown_line ? "logged once more"
                                                          : "log: " + tail.text());
    link.say(Log::getMailText().find(shutdown_line) != std::string::npos ? "in mail"
                                                                         : "not in mail");
    lock_seam::setCloseFunction(nullptr);
    link.say(outcome([] { Lock lock(0, false); }));
  });
  EXPECT_EQ(closing.next(), shutdown + "\n|4,1,1,1");
  EXPECT_EQ(closing.next(), "0 closed");
  EXPECT_EQ(closing.next(), "logged once");
  EXPECT_EQ(closing.next(), "logged once more")
      << "the destructor does not add the thrown text to what release() logged";
  EXPECT_EQ(closing.next(), "in mail") << "logged at level 1";
  EXPECT_EQ(closing.next(), "ok");
  EXPECT_EQ(holders(), (std::vector<std::string>{"0", "0", "0"}));
}

// The descriptor and the live count are shared by the threads of a process.
TEST_F(LockSandbox, ThreadsTakeAndReleaseSlotsWithoutLosingCount) {
  Child child([](const Child::Link& link) {
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int slot = 0; slot < 2; ++slot) {
      threads.emplace_back([slot, &failures] {
        for (int i = 0; i < 5000; ++i) {
          try {
            Lock lock(slot, false);
            if (Lock::test(2) != 0) ++failures;
          } catch (...) {
            ++failures;
          }
        }
      });
    }
    for (std::thread& t : threads) t.join();
    link.say(std::to_string(failures.load()) + " failures, count " +
             std::to_string(Lock::liveCount()) + (Lock::fileOpen() ? " open" : " closed"));
  });
  EXPECT_EQ(child.next(), "0 failures, count 0 closed");
}

// A thread that waits for a slot held by another process does not keep the
// other threads from taking and releasing their own slots.
TEST_F(LockSandbox, WaitingThreadDoesNotBlockTheOthers) {
  Child holder([](const Child::Link& link) {
    Lock lock(2, false);
    link.say("held");
    link.hear();
  });
  ASSERT_EQ(holder.next(), "held");
  Child worker([](const Child::Link& link) {
    std::atomic<pid_t> waiter_tid{0};
    std::thread waiter([&] {
      waiter_tid = static_cast<pid_t>(::syscall(SYS_gettid));
      Lock lock(2, true);
    });
    while (waiter_tid.load() == 0) std::this_thread::yield();
    std::string task = "/proc/self/task/" + std::to_string(waiter_tid.load()) + "/syscall";
    link.say(core_test::wait_until_blocked_in_fcntl(task) ? "waiting" : "not waiting");
    link.say(outcome([] {
      for (int i = 0; i < 100; ++i) Lock lock(0, false);
    }));
    link.hear();
    waiter.join();
    link.say(std::to_string(Lock::liveCount()) + (Lock::fileOpen() ? " open" : " closed"));
  });
  ASSERT_EQ(worker.next(), "waiting");
  EXPECT_EQ(worker.next(), "ok");
  holder.kill(SIGKILL);
  worker.tell("join");
  EXPECT_EQ(worker.next(), "0 closed");
}

}  // namespace
