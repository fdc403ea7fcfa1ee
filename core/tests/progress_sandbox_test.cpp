// The shared status record on the real segment key 321456 and the real lock
// file. The program runs only inside the test sandbox, whose IPC namespace
// and /tmp are private.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/lock.h"
#include "core/progress.h"
#include "core/tests/lock_child.h"
#include "core/tests/test_support.h"
#include "log/log.h"
#include "messages/messages.h"

namespace {

using core_test::catalogue;
using core_test::Child;
using core_test::outcome;
using ::testing::HasSubstr;

constexpr key_t kKey = 321456;
constexpr std::size_t kSize = 20564;
const std::string kUnusable =
    "The progress of this run is not shared: only a status server started by this run reports "
    "it, and --query-status answers that it is unavailable.\n";

// A copy of the record an access sees.
StatusRecord snapshot() {
  StatusShm shm;
  return shm.record();
}

std::string text_of(const char* field, std::size_t size) {
  return std::string(field, ::strnlen(field, size));
}
#define FIELD(record, name) text_of((record).name, sizeof(record).name)

void remove_segment() {
  int id = ::shmget(kKey, 0, 0);
  if (id >= 0) ::shmctl(id, IPC_RMID, nullptr);
}

struct SegmentInfo {
  bool exists = false;
  std::size_t size = 0;
  unsigned mode = 0;
  uid_t uid = 0;
};

SegmentInfo segment_info() {
  SegmentInfo info;
  int id = ::shmget(kKey, 0, 0);
  struct shmid_ds ds;
  if (id < 0 || ::shmctl(id, IPC_STAT, &ds) != 0) return info;
  info.exists = true;
  info.size = ds.shm_segsz;
  info.mode = ds.shm_perm.mode & 0777;
  info.uid = ds.shm_perm.uid;
  return info;
}

// The segment's bytes, read without the program's code.
std::string raw_segment() {
  int id = ::shmget(kKey, 0, 0);
  if (id < 0) return "";
  struct shmid_ds ds;
  if (::shmctl(id, IPC_STAT, &ds) != 0) return "";
  void* address = ::shmat(id, nullptr, SHM_RDONLY);
  if (address == reinterpret_cast<void*>(-1)) return "";
  std::string bytes(static_cast<const char*>(address), ds.shm_segsz);
  ::shmdt(address);
  return bytes;
}

// Creates a segment of `size` bytes under the key as user `uid`, with
// `mode`; with `give_to` set the creator then hands its ownership over.
void plant_segment(std::size_t size, uid_t uid, unsigned mode, int give_to = -1) {
  Child planter([=](const Child::Link& link) {
    if (uid != 0 && ::setuid(uid) != 0) {
      link.say("setuid failed");
      return;
    }
    int id = ::shmget(kKey, size, IPC_CREAT | IPC_EXCL | static_cast<int>(mode));
    if (id < 0) {
      link.say(std::string("shmget failed: ") + std::strerror(errno));
      return;
    }
    if (give_to >= 0) {
      struct shmid_ds ds;
      ::shmctl(id, IPC_STAT, &ds);
      ds.shm_perm.uid = static_cast<uid_t>(give_to);
      if (::shmctl(id, IPC_SET, &ds) != 0) {
        link.say(std::string("IPC_SET failed: ") + std::strerror(errno));
        return;
      }
    }
    link.say("planted");
  });
  ASSERT_EQ(planter.next(), "planted");
}

class StatusSegment : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core_test::in_sandbox())
        << "these tests use the real segment key and lock file and run only inside "
           "tests/sandbox/run-in-sandbox";
    ASSERT_EQ(::geteuid(), 0u) << "the owner checks need a second user";
    Messages::createIfNeeded();  // its start-up lines are not part of the checks
    status_shm_seam::setAttachFunction(nullptr);
    status_shm_seam::startAsANewProcess();  // each case stands for a run of its own
    remove_segment();
  }
  void TearDown() override {
    status_shm_seam::setAttachFunction(nullptr);
    Log::setFileThreshold(3);
    remove_segment();
  }
  core_test::LogTail tail_;
};

// Another process that attaches the key itself finds every field at the
// offset of the shared format.
TEST_F(StatusSegment, AnotherProcessReadsTheFieldsAtTheirOffsets) {
  Progress::stage(Progress::kResolv, 3);
  Progress::step("checking_deps", "Checking dependencies");
  Progress::setCookie("s3cret");
  Progress::fail("it broke");

  Child reader([](const Child::Link& link) {
    std::string bytes = raw_segment();
    auto u32 = [&](std::size_t at) {
      std::uint32_t value;
      std::memcpy(&value, bytes.data() + at, 4);
      return std::to_string(value);
    };
    auto text = [&](std::size_t at, std::size_t size) { return text_of(bytes.data() + at, size); };
    link.say(std::to_string(bytes.size()));
    link.say(u32(0) + " " + u32(4) + " " + text(8, 80) + " " + text(88, 4096));
    link.say(u32(4184) + " " + u32(4188) + " " + text(4192, 80) + " " + text(4272, 4096));
    link.say(std::to_string(bytes[8368]) + " " + std::to_string(bytes[8369]) + " " +
             text(8370, 8096) + " " + text(16466, 4096));
  });
  EXPECT_EQ(reader.next(), std::to_string(kSize));
  EXPECT_EQ(reader.next(), "2 4 resolv Resolving package");
  EXPECT_EQ(reader.next(), "1 3 checking_deps Checking dependencies");
  EXPECT_EQ(reader.next(), "1 1 it broke s3cret");

  SegmentInfo info = segment_info();
  EXPECT_EQ(info.size, kSize);
  EXPECT_EQ(info.mode, 0600u) << "the record holds the cookie of the status server";
}

TEST_F(StatusSegment, StagesSetTheirIdAndTitleAndResetTheSteps) {
  const std::vector<std::pair<const char*, const char*>> stages = {
      {"init", "progress_stage_init"},     {"prep", "progress_stage_prep"},
      {"resolv", "progress_stage_resolv"}, {"download", "progress_stage_download"},
      {"inst", "install_start"},
  };
  Progress::setCookie("kept");
  for (int stage = 0; stage < 5; ++stage) {
    SCOPED_TRACE(stage);
    Progress::step("x", "a step before the stage");
    Progress::fail("an old failure");
    Progress::stage(stage, 7);
    StatusRecord record = snapshot();
    EXPECT_EQ(record.stage, static_cast<std::uint32_t>(stage));
    EXPECT_EQ(record.last_stage, 4u);
    EXPECT_EQ(FIELD(record, stage_id), stages[stage].first);
    EXPECT_EQ(FIELD(record, stage_title), Messages::getMessage(stages[stage].second));
    EXPECT_EQ(record.step, 0u);
    EXPECT_EQ(record.step_count, 7u);
    EXPECT_EQ(FIELD(record, step_id), "");
    EXPECT_EQ(FIELD(record, step_title), "");
    EXPECT_EQ(record.finished, 0);
    EXPECT_EQ(record.failed, 0);
    // The error text and the cookie are left as they are.
    EXPECT_EQ(FIELD(record, error_text), "an old failure");
    EXPECT_EQ(FIELD(record, cookie), "kept");
  }
}

TEST_F(StatusSegment, StageAndStepLogLinesAndCounts) {
  core_test::LogTail tail;
  Progress::stage(2, 3);
  Progress::step("checking_deps", "Checking dependencies: ");
  EXPECT_EQ(tail.text(),
            "Progress::stage: --- 2/4 (3 steps) Resolving package\n"
            "Progress::step: 1/3 Checking dependencies: \n");

  // A step beyond the announced count raises the count.
  Progress::stage(4, 2);
  for (int i = 0; i < 3; ++i) Progress::step("install_install_package", "Installing ");
  StatusRecord record = snapshot();
  EXPECT_EQ(record.step, 3u);
  EXPECT_EQ(record.step_count, 3u);
  EXPECT_EQ(FIELD(record, step_id), "install_install_package");
  EXPECT_THAT(tail.text(), HasSubstr("Progress::step: 3/3 Installing \n"));

  // A number outside the table is stored, the steps are reset, the former
  // id and title stay (and the log shows the stored title).
  core_test::LogTail after;
  Progress::stage(7, 5);
  record = snapshot();
  EXPECT_EQ(record.stage, 7u);
  EXPECT_EQ(record.step, 0u);
  EXPECT_EQ(record.step_count, 5u);
  EXPECT_EQ(FIELD(record, stage_id), "inst");
  EXPECT_EQ(FIELD(record, stage_title), "Starting installation of packages");
  EXPECT_EQ(after.text(), "Progress::stage: --- 7/4 (5 steps) Starting installation of packages\n");

  // A negative number is stored as its unsigned value and is outside too.
  Progress::stage(-1, 0);
  record = snapshot();
  EXPECT_EQ(record.stage, 4294967295u);
  EXPECT_EQ(FIELD(record, stage_id), "inst");

  // Both lines are debug text (level 3).
  Log::setFileThreshold(2);
  core_test::LogTail quiet;
  Progress::stage(1, 1);
  Progress::step("a", "b");
  EXPECT_EQ(quiet.text(), "");
}

TEST_F(StatusSegment, LongTextsAreCutToTheFieldSizeLessOne) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> store;
    std::function<std::string(const StatusRecord&)> read;
    std::size_t length;
    std::size_t kept;
  };
  const std::vector<Case> cases = {
      {"step id", [](const std::string& t) { Progress::step(t, "title"); },
       [](const StatusRecord& r) { return FIELD(r, step_id); }, 100, 79},
      {"step title", [](const std::string& t) { Progress::step("id", t); },
       [](const StatusRecord& r) { return FIELD(r, step_title); }, 5000, 4095},
      {"error text", [](const std::string& t) { Progress::fail(t); },
       [](const StatusRecord& r) { return FIELD(r, error_text); }, 10000, 8095},
      {"cookie", [](const std::string& t) { Progress::setCookie(t); },
       [](const StatusRecord& r) { return FIELD(r, cookie); }, 5000, 4095},
      {"cookie that fits", [](const std::string& t) { Progress::setCookie(t); },
       [](const StatusRecord& r) { return FIELD(r, cookie); }, 4095, 4095},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = core_test::pattern(c.length);
    c.store(text);
    EXPECT_EQ(c.read(snapshot()), text.substr(0, c.kept));
  }
}

// The status server sends the error text out. It is masked before the
// field cuts it: a cut inside a password, before its '@', would leave the
// start of the password where no later mask recognises it.
TEST_F(StatusSegment, TheErrorTextIsMaskedBeforeItIsCut) {
  // Unmasked, the field would end in "http://zz:S3cret".
  const std::string prefix(8095 - std::string("http://zz:S3cret").size(), '.');
  Progress::fail(prefix + "http://zz:S3cretS3cret@h/x");
  const std::string kept = FIELD(snapshot(), error_text);
  ASSERT_EQ(kept.substr(0, prefix.size()), prefix);
  EXPECT_EQ(kept.substr(prefix.size()), "http://zz:***@h/") << "the field keeps 8095 bytes";
}

TEST_F(StatusSegment, FinishAndFailSetTheirFlags) {
  Progress::fail("first");
  StatusRecord record = snapshot();
  EXPECT_EQ(record.finished, 1);
  EXPECT_EQ(record.failed, 1);
  Progress::finish();
  record = snapshot();
  EXPECT_EQ(record.finished, 1);
  EXPECT_EQ(record.failed, 0);
  EXPECT_EQ(FIELD(record, error_text), "first") << "finish leaves the text";
}

// A segment that cannot be used makes every access work on a record of the
// process's own: the first access of the run says so with two lines at
// level 0, the later ones say nothing. A segment of root's that does not fit
// is such a one: root's runs leave it to its owner. The process forked
// afterwards (the status server) shares that record, in both directions;
// the process keeps to it once the key is free again, so that it and its
// server never part.
TEST_F(StatusSegment, UnusableSegmentFallsBackToARecordOfTheProcess) {
  remove_segment();
  plant_segment(100, 0, 0666);
  const std::string before = raw_segment();
  const std::string failure =
      std::string("Error: Can't create/access to shm segment: Invalid argument\n") + kUnusable;

  core_test::LogTail tail;
  Progress::stage(2, 3);
  Progress::step("checking_deps", "Checking dependencies");
  EXPECT_EQ(tail.text(), failure + "Progress::stage: --- 2/4 (3 steps) Resolving package\n" +
                             "Progress::step: 1/3 Checking dependencies\n");
  EXPECT_THAT(Log::getMailText(), HasSubstr(failure)) << "a console-level line";
  {
    StatusShm shm;
    EXPECT_FALSE(shm.shared());
    EXPECT_EQ(shm.record().step, 1u);
    EXPECT_EQ(FIELD(shm.record(), step_id), "checking_deps");
    EXPECT_EQ(shm.recordMaker(), ::getpid());
    EXPECT_EQ(shm.whyNotShared(), "Invalid argument");
  }
  EXPECT_EQ(raw_segment(), before) << "the unusable segment is left alone";
  EXPECT_EQ(segment_info().mode, 0666u);

  // The key is free again: this process and the one it forks still keep to
  // their record, and make no segment.
  remove_segment();
  const pid_t maker = ::getpid();
  Child forked([maker](const Child::Link& link) {
    {
      StatusShm shm;
      link.say(std::string(shm.shared() ? "shared" : "own") + " " +
               std::to_string(shm.record().stage) + " [" + FIELD(shm.record(), stage_id) + "] " +
               (shm.recordMaker() == maker ? "the run's" : "another's"));
    }
    link.hear();
    Progress::step("download_file", "Downloading");
    link.say("stepped");
  });
  EXPECT_EQ(forked.next(), "own 2 [resolv] the run's");
  Progress::step("searching_need_pkgs", "Searching");
  forked.tell("step");
  EXPECT_EQ(forked.next(), "stepped");
  forked.wait();
  {
    StatusShm shm;
    EXPECT_FALSE(shm.shared());
    EXPECT_EQ(shm.record().step, 3u) << "the forked process's step";
    EXPECT_EQ(FIELD(shm.record(), step_id), "download_file");
  }
  EXPECT_FALSE(segment_info().exists) << "a segment made after the fallback";
  EXPECT_EQ(tail.text().find("Error: Can't create/access", failure.size()), std::string::npos)
      << "told once: " << tail.text();
}

// A segment under the key that is not root's (another user made it before
// root's first run, or planted it, whatever its size) is replaced by root's
// first access, with one warning line, and the run's status is shared as
// usual. Whoever keeps the old one attached sees nothing of the run.
TEST_F(StatusSegment, ASegmentThatIsNotRootsIsReplacedOnce) {
  struct Case {
    const char* name;
    std::size_t size;
    int given_to;
  };
  const Case cases[] = {
      {"segment of another user", kSize, -1},
      {"another user's segment handed to root", kSize, 0},
      {"another user's segment of another size", 100, -1},
  };
  const std::string warning =
      "Warning: the status segment 321456 belonged to another user; it was removed and made "
      "anew.\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    status_shm_seam::startAsANewProcess();
    remove_segment();
    plant_segment(c.size, 65534, 0666, c.given_to);
    Child planter([](const Child::Link& link) {
      if (::setuid(65534) != 0) return;
      void* address = ::shmat(::shmget(kKey, 0, 0), nullptr, SHM_RDONLY);
      link.say(address == reinterpret_cast<void*>(-1) ? "attach failed" : "attached");
      link.hear();
      link.say(std::to_string(static_cast<const StatusRecord*>(address)->stage));
    });
    ASSERT_EQ(planter.next(), "attached");

    core_test::LogTail tail;
    Progress::stage(2, 3);
    Progress::step("checking_deps", "Checking dependencies");
    EXPECT_EQ(tail.text(), warning + "Progress::stage: --- 2/4 (3 steps) Resolving package\n" +
                               "Progress::step: 1/3 Checking dependencies\n");

    SegmentInfo info = segment_info();
    EXPECT_EQ(info.size, kSize);
    EXPECT_EQ(info.mode, 0600u);
    EXPECT_EQ(info.uid, 0u);
    EXPECT_TRUE(StatusShm().shared());
    EXPECT_EQ(snapshot().step, 1u);
    planter.tell("stage");
    EXPECT_EQ(planter.next(), "0") << "the old segment is no longer the run's";
  }
}

// Another user who makes a segment under the key in a loop whenever it is
// free no longer keeps root's runs from their status: each of 20 runs,
// started while the loop's segment stands under the key (a cleaner removed
// root's), gets a segment of its own, looking at the key again whenever the
// loop takes it between the removal and the exclusive creation, and says so
// in one warning line, without the error text.
TEST_F(StatusSegment, RootsRunsGetTheirSegmentBesideAnotherUsersCreatingLoop) {
  Child planter([](const Child::Link& link) {
    if (::setuid(65534) != 0) return;
    link.say("planting");
    for (;;) ::shmget(kKey, kSize, IPC_CREAT | 0666);
  });
  ASSERT_EQ(planter.next(), "planting");
  const std::string warning = "Warning: the status segment 321456 belonged to another user";
  for (int run = 1; run <= 20; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    remove_segment();  // the cleaner
    for (int look = 0; segment_info().uid != 65534u; ++look) {
      ASSERT_LT(look, core_test::time_bound(20000)) << "the loop took the free key";
      ::usleep(100);
    }
    core_test::LogTail tail;
    Child roots([](const Child::Link& link) {
      Progress::stage(2, 3);
      Progress::step("checking_deps", "Checking dependencies");
      StatusShm shm;
      link.say(std::string(shm.shared() ? "shared" : "private") + " " +
               std::to_string(shm.record().step));
    });
    EXPECT_EQ(roots.next(), "shared 1");
    roots.wait();
    const std::string text = tail.text();
    EXPECT_EQ(text.find("Error: Can't create/access to shm segment"), std::string::npos) << text;
    const std::size_t first = text.find(warning);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(warning, first + 1), std::string::npos) << "told once: " << text;
    const SegmentInfo info = segment_info();
    EXPECT_EQ(info.uid, 0u);
    EXPECT_EQ(info.mode, 0600u);
    EXPECT_EQ(info.size, kSize);
  }
  planter.kill(SIGKILL);
}

// A run of another user than root reports into a record of its own, without
// a word: it neither makes nor changes nor reads root's segment, and takes
// no lock slot (so it makes no lock file either).
TEST_F(StatusSegment, AnotherUsersRunKeepsItsStatusToItself) {
  auto run_as_another_user = [] {
    // The scratch log is read here: the child may not open it by name.
    core_test::LogTail tail;
    Child run([](const Child::Link& link) {
      if (::setuid(65534) != 0) return;
      Progress::stage(2, 3);
      Progress::step("checking_deps", "Checking dependencies");
      Progress::setCookie("c");
      Progress::fail("its own failure");
      StatusShm shm;
      link.say(std::string(shm.shared() ? "shared" : "private") + " " +
               std::to_string(shm.record().stage) + " " + std::to_string(shm.record().step) + " " +
               FIELD(shm.record(), error_text));
      link.say(std::to_string(Lock::liveCount()) + (Lock::fileOpen() ? " open" : " closed"));
    });
    EXPECT_EQ(run.next(), "private 2 1 its own failure");
    EXPECT_EQ(run.next(), "0 closed") << "no slot taken during an access";
    EXPECT_EQ(tail.text(),
              "Progress::stage: --- 2/4 (3 steps) Resolving package\n"
              "Progress::step: 1/3 Checking dependencies\n");
  };

  ASSERT_FALSE(Lock::fileOpen());
  ::unlink("/tmp/zoz-odavezoza.lock");
  run_as_another_user();
  EXPECT_FALSE(segment_info().exists) << "no segment made";
  EXPECT_FALSE(core_test::lexists("/tmp/zoz-odavezoza.lock")) << "no lock file made";

  Progress::stage(4, 5);
  Progress::setCookie("root's");
  const std::string roots = raw_segment();
  run_as_another_user();
  EXPECT_EQ(raw_segment(), roots) << "root's record left as it was";
  EXPECT_EQ(segment_info().uid, 0u);
}

TEST_F(StatusSegment, WiderModeOfOwnSegmentIsNarrowed) {
  plant_segment(kSize, 0, 0666);
  ASSERT_EQ(segment_info().mode, 0666u);
  Progress::stage(1, 1);
  EXPECT_EQ(segment_info().mode, 0600u);
  EXPECT_TRUE(StatusShm().shared());
  EXPECT_EQ(snapshot().stage, 1u);
}

// A failing attach is an error of the access; the four reporting operations
// contain it, the cookie lets it pass, and the access leaves nothing held.
TEST_F(StatusSegment, FailingAttachIsContained) {
  Progress::stage(1, 4);
  status_shm_seam::setAttachFunction([](int, const void*, int) {
    errno = ENOMEM;
    return reinterpret_cast<void*>(-1);
  });
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<Case> cases = {
      {"stage", [] { Progress::stage(2, 3); }},
      {"step", [] { Progress::step("checking_deps", "t"); }},
      {"finish", [] { Progress::finish(); }},
      {"fail", [] { Progress::fail("x"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core_test::LogTail tail;
    EXPECT_EQ(outcome(c.run), "ok");
    EXPECT_EQ(tail.text(),
              std::string("Progress::") + c.name + "() was interrupted by exception\n");
  }
  EXPECT_EQ(outcome([] { Progress::setCookie("c"); }),
            "Can't access to shm segment: Cannot allocate memory\n|4,1,1,2");

  // The interruption lines are notices (level 2).
  Log::setFileThreshold(1);
  core_test::LogTail quiet;
  Progress::step("a", "b");
  EXPECT_EQ(quiet.text(), "");
  Log::setFileThreshold(3);

  // Slot 2 and the thread guard were released on the way out.
  EXPECT_EQ(Lock::liveCount(), 0u);
  Child probe([](const Child::Link& link) { link.say(std::to_string(Lock::test(2))); });
  EXPECT_EQ(probe.next(), "0");
  status_shm_seam::setAttachFunction(nullptr);
  StatusRecord record = snapshot();
  EXPECT_EQ(record.stage, 1u) << "the lost reports changed nothing";
  EXPECT_EQ(record.step_count, 4u);
}

TEST_F(StatusSegment, AnAccessHoldsSlotTwo) {
  Child probe([](const Child::Link& link) {
    while (link.hear() == "probe") {
      link.say(std::to_string(Lock::test(2)) + " " + outcome([] { Lock lock(2, false); }));
    }
  });
  {
    StatusShm shm;
    EXPECT_TRUE(shm.shared());
    EXPECT_EQ(Lock::liveCount(), 1u);
    probe.tell("probe");
    EXPECT_EQ(probe.next(),
              std::to_string(::getpid()) + " " + catalogue("err_lock_locked") + "\n|4,2,1,1");
  }
  EXPECT_EQ(Lock::liveCount(), 0u);
  probe.tell("probe");
  EXPECT_EQ(probe.next(), "0 ok");
  probe.tell("end");
}

// Two threads of one process never interleave on the record: every
// increment survives and each step's id and title stay a pair.
TEST_F(StatusSegment, ThreadsOfOneProcessDoNotInterleave) {
  Log::setFileThreshold(2);
  Progress::stage(4, 0);
  std::vector<std::thread> threads;
  for (const char* name : {"A", "B"}) {
    threads.emplace_back([name] {
      for (int i = 0; i < 10000; ++i) Progress::step(name, std::string("title of ") + name);
    });
  }
  // A third thread reads meanwhile and must only ever see matching pairs.
  std::atomic<bool> done{false};
  std::atomic<int> mismatches{0};
  std::thread reader([&] {
    while (!done.load()) {
      StatusShm shm;
      const StatusRecord& r = shm.record();
      if (r.step > 0 && FIELD(r, step_title) != "title of " + FIELD(r, step_id)) ++mismatches;
    }
  });
  for (std::thread& t : threads) t.join();
  done = true;
  reader.join();
  StatusRecord record = snapshot();
  EXPECT_EQ(record.step, 20000u);
  EXPECT_EQ(record.step_count, 20000u);
  EXPECT_EQ(FIELD(record, step_title), "title of " + FIELD(record, step_id));
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(Lock::liveCount(), 0u);
  EXPECT_FALSE(Lock::fileOpen());
}

TEST_F(StatusSegment, NestedAccessInOneThreadIsAnInternalError) {
  StatusShm outer;
  auto e = core_test::thrown_error([] { StatusShm inner; });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(core_test::codes(*e), (std::vector<int>{3, 1, 1, 3}));
  EXPECT_THAT(e->getText(), HasSubstr("An internal error occured in ravel-kit"));
  EXPECT_EQ(Lock::liveCount(), 1u) << "the refused access took nothing";
}

// Marking the segment for removal deletes it once the last process has
// detached; the next access creates a fresh, zero-filled record.
TEST_F(StatusSegment, MarkedSegmentGoesAfterTheLastDetach) {
  Progress::stage(3, 9);
  Child attached([](const Child::Link& link) {
    int id = ::shmget(kKey, 0, 0);
    void* address = ::shmat(id, nullptr, SHM_RDONLY);
    link.say(address == reinterpret_cast<void*>(-1) ? "attach failed" : "attached");
    link.hear();
    link.say(std::to_string(static_cast<const StatusRecord*>(address)->stage));
    ::shmdt(address);
    link.say("detached");
    link.hear();
  });
  ASSERT_EQ(attached.next(), "attached");
  {
    StatusShm shm;
    shm.markForRemoval();
    EXPECT_EQ(shm.record().stage, 3u) << "still usable during the access";
  }
  EXPECT_FALSE(segment_info().exists) << "the key is free at once";
  attached.tell("read");
  EXPECT_EQ(attached.next(), "3") << "an attached process keeps its view";
  EXPECT_EQ(attached.next(), "detached");
  attached.tell("end");

  StatusRecord fresh = snapshot();
  EXPECT_EQ(fresh.stage, 0u);
  EXPECT_EQ(fresh.step_count, 0u);
  EXPECT_EQ(FIELD(fresh, stage_id), "");
}

}  // namespace
