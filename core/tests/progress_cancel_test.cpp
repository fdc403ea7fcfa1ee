// The process-wide cancellation state: its transitions, the signal handler's
// use of it, and the checkpoint's log line and error.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "log/log.h"
#include "messages/messages.h"

namespace {

using core_test::codes;
using core_test::thrown_error;

class Cancellation : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages::createIfNeeded();  // its start-up lines are not part of the checks
    Progress::resetCancel();
  }
  void TearDown() override { Progress::resetCancel(); }
};

// Brings the state to `state` with signal 2 on the way.
void reach(int state) {
  Progress::resetCancel();
  if (state >= Progress::kCancelRequested) Progress::requestCancel(2);
  if (state >= Progress::kCancelTaken) Progress::takeCancelRequest();
  if (state >= Progress::kCancelStopped) {
    try {
      Progress::checkCancel();
    } catch (const error&) {
    }
  }
}

TEST_F(Cancellation, StateTable) {
  enum Op { kRequest, kTake, kCheck, kIsCancelled, kReset };
  struct Row {
    int from;
    Op op;
    int to;
    int signal;   // the stored signal number afterwards
    bool result;  // takeCancelRequest / isCancelled
    bool throws;  // checkCancel
  };
  const Row rows[] = {
      // A request is recorded only from state 0; later ones add nothing.
      {0, kRequest, 1, 15, false, false},
      {1, kRequest, 1, 2, false, false},
      {2, kRequest, 2, 2, false, false},
      {3, kRequest, 3, 2, false, false},
      // A pending request is taken once.
      {0, kTake, 0, 0, false, false},
      {1, kTake, 2, 2, true, false},
      {2, kTake, 2, 2, false, false},
      {3, kTake, 3, 2, false, false},
      // The checkpoint stops a requested or taken run, once.
      {0, kCheck, 0, 0, false, false},
      {1, kCheck, 3, 2, false, true},
      {2, kCheck, 3, 2, false, true},
      {3, kCheck, 3, 2, false, false},
      // Only a stopped run counts as cancelled.
      {0, kIsCancelled, 0, 0, false, false},
      {1, kIsCancelled, 1, 2, false, false},
      {2, kIsCancelled, 2, 2, false, false},
      {3, kIsCancelled, 3, 2, true, false},
      // Reset returns to no request from anywhere.
      {1, kReset, 0, 0, false, false},
      {2, kReset, 0, 0, false, false},
      {3, kReset, 0, 0, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("from " + std::to_string(row.from) + " op " + std::to_string(row.op));
    reach(row.from);
    bool result = false;
    bool threw = false;
    switch (row.op) {
      case kRequest:
        Progress::requestCancel(15);
        break;
      case kTake:
        result = Progress::takeCancelRequest();
        break;
      case kCheck:
        threw = thrown_error([] { Progress::checkCancel(); }).has_value();
        break;
      case kIsCancelled:
        result = Progress::isCancelled();
        break;
      case kReset:
        Progress::resetCancel();
        break;
    }
    EXPECT_EQ(Progress::cancelState(), row.to);
    EXPECT_EQ(Progress::cancelSignal(), row.signal);
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(threw, row.throws);
  }
}

TEST_F(Cancellation, CheckpointThrowsTheUserErrorAndLogsOneLine) {
  struct Case {
    int signal;
    const char* line;
  };
  const Case cases[] = {
      {2,
       "\nHolvantis Products Installer process has received termination signal and stopped "
       "working (signal number 2).\n"},
      {0,  // the web interface's cancel
       "\nHolvantis Products Installer process has received termination signal and stopped "
       "working.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    Progress::resetCancel();
    Progress::requestCancel(c.signal);
    core_test::LogTail tail;
    auto e = thrown_error([] { Progress::checkCancel(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->getText(), "Interrupted by user\n");
    EXPECT_EQ(codes(*e), (std::vector<int>{2, 2, 2, 1}));
    EXPECT_EQ(tail.text(), c.line);
    EXPECT_TRUE(Progress::isCancelled());

    // State 3 is final: a further checkpoint neither throws nor logs.
    core_test::LogTail after;
    EXPECT_FALSE(thrown_error([] { Progress::checkCancel(); }).has_value());
    EXPECT_EQ(after.text(), "");
  }
}

// Under a translated catalogue the line names the program by its display
// name in that language, and the error is the language's own text.
TEST_F(Cancellation, CheckpointNamesTheProgramInTheCataloguesLanguage) {
  for (const char* locale : {"ja_JP", "nl_NL", "ru_RU", "zh_CN", "zh_TW"}) {
    SCOPED_TRACE(locale);
    Messages::setLocale(locale);
    Progress::resetCancel();
    Progress::requestCancel(2);
    core_test::LogTail tail;
    auto e = thrown_error([] { Progress::checkCancel(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->getText(), Messages::getMessage("user_canceled") + "\n");
    EXPECT_NE(e->getText(), "Interrupted by user\n");
    EXPECT_EQ(tail.text(), "\n" + Messages::getMessage("Ziradizi") +
                               " process has received termination signal and stopped working "
                               "(signal number 2).\n");
  }
  Messages::setLocale("en_US");
}

TEST_F(Cancellation, CheckpointLineIsLoggedAtLevelTwo) {
  Progress::requestCancel(1);
  core_test::LogTail tail;
  Log::setFileThreshold(1);
  EXPECT_TRUE(thrown_error([] { Progress::checkCancel(); }).has_value());
  Log::setFileThreshold(3);
  EXPECT_EQ(tail.text(), "");
  EXPECT_THAT(Log::getMailText(), ::testing::Not(::testing::HasSubstr("signal number 1)")));
}

// Runs `step` on a thread of its own, as another thread of the run would.
void elsewhere(const std::function<void()>& step) {
  std::thread other([&step] {
    try {
      step();
    } catch (const error&) {
    }
  });
  other.join();
}

// The thread that moved the request out of state 1 is its taker, whoever
// stops the run after it; a new request starts with no taker.
TEST_F(Cancellation, TheTakerIsTheThreadThatMovedTheRequestOn) {
  const std::function<void()> take = [] { Progress::takeCancelRequest(); };
  const std::function<void()> check = [] { Progress::checkCancel(); };
  struct Row {
    const char* what;
    std::vector<std::pair<bool, std::function<void()>>> steps;  // (here, step)
    bool takenHere;
  };
  const std::vector<Row> rows = {
      {"pending only", {}, false},
      {"taken here", {{true, take}}, true},
      {"taken here, stopped elsewhere", {{true, take}, {false, check}}, true},
      {"stopped here by the checkpoint", {{true, check}}, true},
      {"taken elsewhere", {{false, take}}, false},
      {"taken elsewhere, stopped here", {{false, take}, {true, check}}, false},
      {"stopped elsewhere by the checkpoint", {{false, check}}, false},
      {"stopped elsewhere, checked here", {{false, check}, {true, check}}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Progress::resetCancel();
    Progress::requestCancel(15);
    for (const auto& [here, step] : row.steps) {
      if (here) {
        thrown_error(step);
      } else {
        elsewhere(step);
      }
    }
    EXPECT_EQ(Progress::cancelTakenHere(), row.takenHere);
  }
  Progress::resetCancel();
  EXPECT_FALSE(Progress::cancelTakenHere());
}

// A wait that a termination signal ends: besides the checkpoint's own
// cases, a run that another thread has stopped for a signal ends it too
// (without a second line), and one stopped by the web interface's cancel
// does not.
TEST_F(Cancellation, ASignalledWaitEndsHoweverTheRequestWasTaken) {
  struct Row {
    const char* what;
    int signal;
    bool stoppedElsewhere;
    bool throws;
    bool logs;
  };
  const Row rows[] = {
      {"no request", -1, false, false, false},
      {"a signal's request pending", 15, false, true, true},
      {"a signal's run stopped elsewhere", 15, true, true, false},
      {"the web cancel's run stopped elsewhere", 0, true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Progress::resetCancel();
    if (row.signal >= 0) Progress::requestCancel(row.signal);
    if (row.stoppedElsewhere) elsewhere([] { Progress::checkCancel(); });
    core_test::LogTail tail;
    auto e = thrown_error([] { Progress::checkSignalled(); });
    ASSERT_EQ(e.has_value(), row.throws);
    if (e) {
      EXPECT_EQ(e->getText(), "Interrupted by user\n");
      EXPECT_EQ(codes(*e), (std::vector<int>{2, 2, 2, 1}));
    }
    EXPECT_EQ(!tail.text().empty(), row.logs) << tail.text();
  }
}

// The handler a program installs for SIGINT, SIGHUP and SIGTERM: nothing
// but the request.
void on_termination_signal(int signal) { Progress::requestCancel(signal); }

TEST_F(Cancellation, RealSignalHandlerRecordsTheFirstSignalOnly) {
  struct sigaction action, old_int, old_hup, old_term;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = on_termination_signal;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGINT, &action, &old_int), 0);
  ASSERT_EQ(::sigaction(SIGHUP, &action, &old_hup), 0);
  ASSERT_EQ(::sigaction(SIGTERM, &action, &old_term), 0);

  ::raise(SIGINT);
  EXPECT_EQ(Progress::cancelState(), Progress::kCancelRequested);
  EXPECT_EQ(Progress::cancelSignal(), SIGINT);
  ::raise(SIGINT);
  ::raise(SIGHUP);
  ::raise(SIGTERM);
  EXPECT_EQ(Progress::cancelState(), Progress::kCancelRequested);
  EXPECT_EQ(Progress::cancelSignal(), SIGINT);

  core_test::LogTail tail;
  EXPECT_TRUE(thrown_error([] { Progress::checkCancel(); }).has_value());
  EXPECT_THAT(tail.text(), ::testing::HasSubstr("(signal number 2)."));

  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGHUP, &old_hup, nullptr);
  ::sigaction(SIGTERM, &old_term, nullptr);
}

// Many threads race for one request: exactly one takes it, and a checkpoint
// racing with them still stops the run exactly once.
TEST_F(Cancellation, ConcurrentTakersAndCheckpointsAgree) {
  for (int round = 0; round < 200; ++round) {
    Progress::resetCancel();
    Progress::requestCancel(1);
    std::atomic<int> taken{0}, stopped{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
      threads.emplace_back([&, i] {
        while (!go.load()) {
        }
        if (i % 2 == 0) {
          if (Progress::takeCancelRequest()) ++taken;
        } else {
          try {
            Progress::checkCancel();
          } catch (const error&) {
            ++stopped;
          }
        }
      });
    }
    go = true;
    for (std::thread& t : threads) t.join();
    ASSERT_LE(taken.load(), 1);
    ASSERT_EQ(stopped.load(), 1);
    ASSERT_EQ(Progress::cancelState(), Progress::kCancelStopped);
    ASSERT_EQ(Progress::cancelSignal(), 1);
  }
}

// The catalogue texts of the lock file, the status segment and cancellation.
TEST(LockAndProgressTexts, CatalogueHoldsTheTextsTheCodeUses) {
  const std::vector<std::pair<const char*, const char*>> texts = {
      {"err_lock_file", "Failed to lock the file %s due to system error: %s"},
      {"err_bad_semnum", "An error occurred during attempt to lock a file. Error in Lock, line .."},
      {"err_lock_locked", "Holvantis Products Installer is already running."},
      {"err_lock_failed", "Unable to lock the file %s: %s"},
      {"err_unlock_failed", "Unable to unlock the file %s: %s"},
      {"err_lock_test", "Unable to check whether the file %s is locked: %s"},
      {"err_lock_shutdown", "Unable to unlock the file %s"},
      {"progress_stage_init", "Holvantis Products Installer was started"},
      {"progress_stage_prep", "Preparing the system"},
      {"progress_stage_resolv", "Resolving package"},
      {"progress_stage_download", "Downloading packages"},
      {"install_start", "Starting installation of packages"},
      {"Ziradizi", "Holvantis Products Installer"},
      {"user_canceled", "Interrupted by user"},
  };
  for (const auto& [key, text] : texts) EXPECT_EQ(Messages::getMessage(key), text) << key;
}

TEST(StatusRecordFields, CopyCutsToTheFieldSizeLessOne) {
  char field[8];
  std::memset(field, 'x', sizeof field);
  copyToField(field, "abc");
  EXPECT_STREQ(field, "abc");
  copyToField(field, "0123456789");
  EXPECT_EQ(std::string(field, sizeof field), std::string("0123456") + '\0');
  copyToField(field, "");
  EXPECT_EQ(field[0], '\0');
}

}  // namespace
