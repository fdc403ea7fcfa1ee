/*
 * Checks the lifecycle of a package tool configurator and of the holder that owns it, by comparing
 * a journal of calls with the expected sequence. A recording subclass writes a line for each hook
 * the base class calls and for its own deletion, and its flags make single hooks throw. The tests
 * cover the base on its own (configure before look-ups, no second configure or prepare, remembered
 * answers) and then the holder, which restores and deletes at scope end. The journal has to
 * outlive the configurators, because their destructors still write to it. A final table runs many
 * situations through one loop that also compares the error and the log.
 */
#include "packages/system_specific_configurator.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/tests/test_support.h"
#include "packages/package.h"

namespace {

// Records the calls of the base's lifecycle into a shared journal.
class JournalConfigurator : public SystemSpecificConfigurator {
 public:
  // Keeps a reference to the caller's journal, so several configurators can write to one journal
  // and their relative order shows. The name tells their entries apart.
  JournalConfigurator(std::vector<std::string>& journal, std::string name)
      : journal_(journal), name_(std::move(name)) {}
  // Makes deletion visible: the position of this entry shows whether a restore came before it, or
  // whether there was none.
  ~JournalConfigurator() override { journal_.push_back(name_ + " deleted"); }

  void doReconfigure() override { journal_.push_back(name_ + " reconfigure"); }
  InstallerPtr createInstaller(ComponentManager*) override { return {nullptr, nullptr}; }

  // The flags are public so that a test can change them between two calls, for example to let
  // configure succeed and only the later restore fail.
  bool failConfigure = false;
  bool failPrepare = false;
  bool failRestore = false;
  bool failFind = false;
  // Thrown by doRestoreSystem instead of an `error` when set.
  bool restoreThrowsStd = false;
  // The names the tool knows; a test adds one when it adds a source.
  std::set<std::string> known = {"known"};

 protected:
  // A new package per answer, as a tool's reader gives it.
  Package* findPackage(const std::string& name) override {
    // The journal entry comes before the throw, here and in the other hooks, so a failing call
    // still leaves a trace and can be told from one that the base never made.
    journal_.push_back(name_ + " find " + name);
    if (failFind) throw error(4, 1, 1, 2) << "lookup failed";
    // An unknown name is a valid answer, null, and not an error. The tests rely on the base
    // telling these two apart: it remembers a null but not a failure.
    return known.count(name) != 0 ? new Package(name, "1.0") : nullptr;
  }
  void doConfigureSystem() override {
    journal_.push_back(name_ + " configure");
    if (failConfigure) throw error(4, 1, 1, 2) << "configure failed";
  }
  void doPrepareSystem() override {
    journal_.push_back(name_ + " prepare");
    if (failPrepare) throw error(4, 1, 1, 2) << "prepare failed";
  }
  void doRestoreSystem() override {
    journal_.push_back(name_ + " restore");
    // Tested before failRestore, so the standard exception wins if both flags are set.
    if (restoreThrowsStd) throw std::runtime_error("tool config locked");
    if (failRestore) throw error(4, 1, 1, 2) << "restore failed";
  }

 private:
  // A reference and not a copy: the test reads the entries after the configurator is gone.
  std::vector<std::string>& journal_;
  std::string name_;
};

TEST(SystemSpecificConfiguratorTest, ConfiguresOnceAndRestoresOnlyWhenConfigured) {
  std::vector<std::string> journal;
  JournalConfigurator c(journal, "c");
  // Nothing has been configured yet, so restore must return without reaching the hook.
  c.restore();
  EXPECT_TRUE(journal.empty());

  // A configure that throws must not count as done; otherwise the retry below would be refused as
  // a second configure.
  c.failConfigure = true;
  EXPECT_THROW(c.configure(), error);
  EXPECT_FALSE(c.isConfigured());

  c.failConfigure = false;
  c.configure();
  EXPECT_TRUE(c.isConfigured());
  try {
    c.configure();
    FAIL() << "a second configure went through";
  } catch (const error& e) {
    // The whole text is compared, including the source position it quotes, so a change to that
    // message in the base also has to be made here and in the table further down.
    EXPECT_EQ(e.getText(),
              "An internal error occured in ravel-kit, rev.303666 SystemSpecificConfigurator, "
              "line 25.\n");
  }
  // Restoring does not clear the configured state, so the second call reaches the hook again. The
  // journal therefore ends with two restores, while the refused configure left no entry.
  c.restore();
  c.restore();
  EXPECT_EQ(journal, (std::vector<std::string>{"c configure", "c configure", "c restore",
                                               "c restore"}));
}

TEST(AutoConfiguratorTest, RestoresSwallowingFailuresThenDeletes) {
  std::vector<std::string> journal;
  {
    auto_configurator holder(true);
    // The raw pointer is only for setting flags later. The holder takes ownership in reset, so the
    // pointer must not be used after the block.
    auto* c = new JournalConfigurator(journal, "c");
    holder.reset(c);
    holder->configure();
    // Set after configure, so the first exception comes from the restore that the holder runs at
    // the end of the block. It must not escape, and the deletion must still follow.
    c->failRestore = true;
  }
  EXPECT_EQ(journal, (std::vector<std::string>{"c configure", "c restore", "c deleted"}));
}

TEST(AutoConfiguratorTest, WithoutRestoreOnExitOnlyDeletes) {
  std::vector<std::string> journal;
  {
    // With false the holder gives up the restore only; it still owns and deletes the configurator.
    auto_configurator holder(false);
    holder.reset(new JournalConfigurator(journal, "c"));
    holder->configure();
  }
  EXPECT_EQ(journal, (std::vector<std::string>{"c configure", "c deleted"}));
}

TEST(AutoConfiguratorTest, ResetReplacesWithoutRestoringAndNeverHoldsNull) {
  std::vector<std::string> journal;
  auto_configurator holder(true);
  // A new holder already has a do-nothing configurator, so callers can use the arrow operator
  // without a null check.
  ASSERT_NE(holder.get(), nullptr);
  EXPECT_EQ(holder->createInstaller(nullptr), nullptr);

  auto* first = new JournalConfigurator(journal, "first");
  holder.reset(first);
  holder->configure();
  // If reset deleted the held object before comparing, the holder would be left with a dangling
  // pointer here.
  holder.reset(first);  // the same one again: kept
  EXPECT_EQ(holder.get(), first);

  holder.reset(nullptr);  // a fresh dummy; the first is deleted, not restored
  EXPECT_NE(holder.get(), nullptr);
  EXPECT_NE(holder.get(), first);
  // The holder was created with true, and yet no "first restore" appears: that setting acts at the
  // end of the holder's life, not when reset replaces the object.
  EXPECT_EQ(journal, (std::vector<std::string>{"first configure", "first deleted"}));
  holder->configure();  // the dummy changes nothing
  EXPECT_TRUE(holder->isConfigured());
}

TEST(SystemSpecificConfiguratorTest, PackagesAreLookedUpOnlyOnceConfigured) {
  std::vector<std::string> journal;
  JournalConfigurator c(journal, "c");
  // The call must fail before findPackage is reached; the empty journal below proves it.
  const std::optional<error> early = core_test::thrown_error([&] { c.getPackage("known"); });
  ASSERT_TRUE(early.has_value());
  EXPECT_EQ(early->getText(), core_test::catalogue("err_sysconf_init") + "\n");
  EXPECT_EQ(core_test::codes(*early), (std::vector<int>{3, 1, 1, 3}));
  EXPECT_TRUE(journal.empty()) << "the tool was asked before it was configured";

  c.configure();
  // Four look-ups of two names follow, and the journal at the end shows one "find" for each name.
  // A null answer therefore has to be stored as an answer, not taken for a missing entry.
  ASSERT_NE(c.getPackage("known"), nullptr);
  EXPECT_STREQ(c.getPackage("known")->getName(), "known");
  EXPECT_EQ(c.getPackage("www/other"), nullptr);
  EXPECT_EQ(c.getPackage("www/other"), nullptr);
  // Each name reaches the tool once; its answers, null ones too, are kept.
  EXPECT_EQ(journal,
            (std::vector<std::string>{"c configure", "c find known", "c find www/other"}));
}

// A lazy addon's sources added after the first look-ups: the answers given
// before end with reconfigure (and restore), so the tool is asked again and
// the new package is found; a package handed out before stays valid.
TEST(SystemSpecificConfiguratorTest, ReconfigureAndRestoreEndTheToolsEarlierAnswers) {
  // The expected journal has "find known" and "find addon" twice before the restore, once on each
  // side of the reconfigure, and a third "find addon" after it.
  std::vector<std::string> journal;
  JournalConfigurator c(journal, "c");
  c.configure();
  // Held across both the reconfigure and the restore, to check that forgetting an answer does not
  // destroy the package already handed out.
  const Package* before = c.getPackage("known");
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(c.getPackage("addon"), nullptr);

  // Knowing the name is not enough: the null answer given above would still be returned without
  // the reconfigure that follows.
  c.known.insert("addon");
  c.reconfigure();
  const Package* addon = c.getPackage("addon");
  ASSERT_NE(addon, nullptr);
  EXPECT_STREQ(addon->getName(), "addon");
  // The new answer is remembered in its turn, so the same object comes back and the journal gains
  // no entry.
  EXPECT_EQ(c.getPackage("addon"), addon);
  EXPECT_NE(c.getPackage("known"), nullptr);
  EXPECT_STREQ(before->getName(), "known");

  // Now the other way round: the tool forgets the name, and the restore must end the remembered
  // non-null answer.
  c.known.erase("addon");
  c.restore();
  EXPECT_EQ(c.getPackage("addon"), nullptr);
  // The package is gone from the answers but the object still exists, so a pointer taken earlier
  // can be read.
  EXPECT_STREQ(addon->getName(), "addon");
  EXPECT_EQ(journal, (std::vector<std::string>{"c configure", "c find known", "c find addon",
                                               "c reconfigure", "c find addon", "c find known",
                                               "c restore", "c find addon"}));
}

TEST(AutoConfiguratorTest, TheDummyChangesNothingAndKnowsNoPackage) {
  auto_configurator holder(true);
  // The dummy follows the same rule as a real configurator: no look-up before configure, even
  // though its answer would be null anyway.
  EXPECT_THROW(holder->getPackage("zf-base"), error);
  holder->configure();
  holder->reconfigure();
  EXPECT_EQ(holder->getPackage("zf-base"), nullptr);
  EXPECT_EQ(holder->createInstaller(nullptr), nullptr);
}

// The show commands end the process without unwinding the holder: the
// restore must happen then, exactly once, and never with "skip-cleanup".
TEST(AutoConfiguratorTest, RestoreNowRestoresOnceAndSwallowsFailures) {
  // Each row gives the holder's setting, whether the restore throws, and the full journal expected
  // after the holder is gone.
  struct Case {
    const char* what;
    bool restoreOnExit;
    bool failRestore;
    std::vector<std::string> journal;
  };
  const Case cases[] = {
      {"restore on exit", true, false, {"c configure", "c restore", "c deleted"}},
      {"a failing restore", true, true, {"c configure", "c restore", "c deleted"}},
      {"skip-cleanup", false, false, {"c configure", "c deleted"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> journal;
    {
      auto_configurator holder(c.restoreOnExit);
      auto* configurator = new JournalConfigurator(journal, "c");
      holder.reset(configurator);
      holder->configure();
      // Changed only after configure, so that it acts on the restore and nothing earlier.
      configurator->failRestore = c.failRestore;
      // Called twice, and the end of the block follows as a third occasion, but the journal may
      // hold one "c restore". A failed attempt counts as well: it is not repeated.
      EXPECT_NO_THROW(holder.restoreNow());
      EXPECT_NO_THROW(holder.restoreNow());
      // The configurator stays held after restoreNow, in contrast to restoreAndDrop, so its
      // deletion comes only at the end of the block.
      EXPECT_EQ(holder.get(), configurator);
    }
    EXPECT_EQ(journal, c.journal);
  }
}

// A front end that lives on drops its configurator many times: each one is
// restored before it is deleted, the next one is restored too (at the end of
// the run or at its own drop), and with "skip-cleanup" none ever is.
TEST(AutoConfiguratorTest, RestoreAndDropRestoresEachConfiguratorBeforeItGoes) {
  // The expected journal covers two configurators in a row, so it shows the restore and deletion
  // of the first as complete before the second is configured.
  struct Case {
    const char* what;
    bool restoreOnExit;
    bool failFirstRestore;
    std::vector<std::string> journal;
  };
  const Case cases[] = {
      {"restore on exit", true, false,
       {"first configure", "first restore", "first deleted", "second configure", "second restore",
        "second deleted"}},
      {"a failing restore", true, true,
       {"first configure", "first restore", "first deleted", "second configure", "second restore",
        "second deleted"}},
      {"skip-cleanup", false, false,
       {"first configure", "first deleted", "second configure", "second deleted"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> journal;
    {
      auto_configurator holder(c.restoreOnExit);
      auto* first = new JournalConfigurator(journal, "first");
      holder.reset(first);
      holder->configure();
      first->failRestore = c.failFirstRestore;
      // A throwing restore must neither escape nor stop the deletion of the first configurator.
      EXPECT_NO_THROW(holder.restoreAndDrop());
      // The drop must not switch the setting off, or the second configurator would be deleted at
      // the end without its restore.
      EXPECT_EQ(holder.restoreOnExit, c.restoreOnExit);
      // This configures only the dummy. The second configurator starts unconfigured, so its own
      // configure below is not refused.
      holder->configure();  // the dummy held meanwhile changes nothing
      holder.reset(new JournalConfigurator(journal, "second"));
      holder->configure();
    }
    EXPECT_EQ(journal, c.journal);
  }
}

// The lifecycle of a configurator and its holder, one row per situation:
// what the row does, the calls the configurator saw, the error the row's
// last failing call gave (empty: none was expected) and a line the log must
// hold (empty: no warning may be logged).
TEST(ConfiguratorLifecycleTest, Table) {
  const std::string kInternal = "An internal error occured in ravel-kit, rev.303666 ";
  const std::string kWarning = "Warning: restoring the package tool configuration failed: ";
  // State of one pass through a row: the journal that its configurators write to, and the error
  // kept by expectFailure for the loop to compare afterwards.
  struct Run {
    std::vector<std::string>& journal;
    std::optional<error> failure;
    // Keeps the row's failing call's error.
    void expectFailure(const std::function<void()>& f) {
      // A later call overwrites the error of an earlier one, so the loop sees the last. The ASSERT
      // below leaves only this function; the rest of the row still runs.
      failure = core_test::thrown_error(f);
      ASSERT_TRUE(failure.has_value()) << "the call went through";
    }
  };
  struct Case {
    const char* what;
    std::function<void(Run&)> run;
    std::vector<std::string> journal;
    std::string errorText;
    std::vector<int> errorCodes;
    std::string logLine;
  };
  const Case cases[] = {
      {"a second configure fails and configures nothing",
       [](Run& r) {
         // The configurator is local to the row's function, so "c deleted" is already in the
         // journal when the loop compares it.
         JournalConfigurator c(r.journal, "c");
         c.configure();
         r.expectFailure([&] { c.configure(); });
         EXPECT_TRUE(c.isConfigured());
       },
       {"c configure", "c deleted"},
       kInternal + "SystemSpecificConfigurator, line 25.\n",
       {3, 1, 1, 3},
       ""},
      {"a second prepare fails and prepares nothing",
       [](Run& r) {
         // The prepared state is tracked by itself: being configured does not make the first
         // prepare a repeat, but the second one is refused.
         JournalConfigurator c(r.journal, "c");
         c.configure();
         c.prepare();
         r.expectFailure([&] { c.prepare(); });
         EXPECT_TRUE(c.isPrepared());
       },
       {"c configure", "c prepare", "c deleted"},
       kInternal + "SystemSpecificConfigurator, line 32.\n",
       {3, 1, 1, 3},
       ""},
      {"a failed configure leaves it unconfigured, unrestored and repeatable",
       [](Run& r) {
         JournalConfigurator c(r.journal, "c");
         c.failConfigure = true;
         r.expectFailure([&] { c.configure(); });
         EXPECT_FALSE(c.isConfigured());
         // No "c restore" appears in the expected journal, because the failed configure left
         // nothing to restore.
         c.restore();
         c.failConfigure = false;
         c.configure();
         EXPECT_TRUE(c.isConfigured());
       },
       {"c configure", "c configure", "c deleted"},
       "configure failed\n",
       {4, 1, 1, 2},
       ""},
      {"a failed prepare leaves it unprepared and repeatable",
       [](Run& r) {
         JournalConfigurator c(r.journal, "c");
         c.configure();
         c.failPrepare = true;
         r.expectFailure([&] { c.prepare(); });
         EXPECT_FALSE(c.isPrepared());
         // The retry must reach the hook again, hence the two "c prepare" entries, of which the
         // first is the failed one.
         c.failPrepare = false;
         c.prepare();
         EXPECT_TRUE(c.isPrepared());
       },
       {"c configure", "c prepare", "c prepare", "c deleted"},
       "prepare failed\n",
       {4, 1, 1, 2},
       ""},
      {"the base's prepare does nothing but count",
       [](Run&) {
         // Prepared without having been configured: neither state implies the other.
         auto_configurator::DummyConfigurator dummy;
         dummy.prepare();
         EXPECT_TRUE(dummy.isPrepared());
         EXPECT_FALSE(dummy.isConfigured());
       },
       {},
       "",
       {},
       ""},
      {"getPackage before configure asks nothing",
       [](Run& r) {
         // The journal holds only the deletion, so the refusal came before any question to the
         // tool.
         JournalConfigurator c(r.journal, "c");
         r.expectFailure([&] { c.getPackage("known"); });
       },
       {"c deleted"},
       core_test::catalogue("err_sysconf_init") + "\n",
       {3, 1, 1, 3},
       ""},
      {"getPackage asks the tool once per name, null answers too",
       [](Run& r) {
         JournalConfigurator c(r.journal, "c");
         c.configure();
         Package* first = c.getPackage("known");
         ASSERT_NE(first, nullptr);
         // The same pointer must come back and not an equal package, since findPackage would
         // create a new object for each question.
         EXPECT_EQ(c.getPackage("known"), first);
         EXPECT_EQ(c.getPackage("none"), nullptr);
         EXPECT_EQ(c.getPackage("none"), nullptr);
       },
       {"c configure", "c find known", "c find none", "c deleted"},
       "",
       {},
       ""},
      {"a failed lookup is not remembered",
       [](Run& r) {
         JournalConfigurator c(r.journal, "c");
         c.configure();
         // The exception must leave no stored answer behind. If a null were kept for the name, the
         // second look-up would return it and the journal would show one "find" only.
         c.failFind = true;
         r.expectFailure([&] { c.getPackage("known"); });
         c.failFind = false;
         EXPECT_NE(c.getPackage("known"), nullptr);
       },
       {"c configure", "c find known", "c find known", "c deleted"},
       "lookup failed\n",
       {4, 1, 1, 2},
       ""},
      {"a configured Dummy knows no package",
       [](Run&) {
         auto_configurator holder(true);
         holder->configure();
         // No entry is expected in the journal, as the row uses no recording configurator; the
         // null answers are the whole check.
         EXPECT_EQ(holder->getPackage("zf-base"), nullptr);
         EXPECT_EQ(holder->getPackage("www/apache"), nullptr);
       },
       {},
       "",
       {},
       ""},
      {"restore twice restores twice",
       [](Run& r) {
         JournalConfigurator c(r.journal, "c");
         c.configure();
         c.restore();
         c.restore();
         // Still configured after two restores, which is why the second one was not skipped.
         EXPECT_TRUE(c.isConfigured());
       },
       {"c configure", "c restore", "c restore", "c deleted"},
       "",
       {},
       ""},
      {"reset with the held configurator changes nothing",
       [](Run& r) {
         auto_configurator holder(false);
         auto* c = new JournalConfigurator(r.journal, "c");
         holder.reset(c);
         holder.reset(c);
         EXPECT_EQ(holder.get(), c);
         // A marker placed between the second reset and the end of the scope. A deletion caused by
         // that reset would appear before it.
         r.journal.push_back("still held");
       },
       {"still held", "c deleted"},
       "",
       {},
       ""},
      {"reset with null while a Dummy is held holds a fresh Dummy",
       [](Run&) {
         auto_configurator holder(true);
         holder->configure();
         SystemSpecificConfigurator* old = holder.get();
         holder.reset(nullptr);
         EXPECT_NE(holder.get(), old);
         EXPECT_NE(dynamic_cast<auto_configurator::DummyConfigurator*>(holder.get()), nullptr);
         // The old dummy was configured, so an unconfigured one shows that the object really was
         // replaced.
         EXPECT_FALSE(holder->isConfigured()) << "the old Dummy is still held";
       },
       {},
       "",
       {},
       ""},
      {"reset with another deletes the held one unrestored, restoreOnExit kept",
       [](Run& r) {
         auto_configurator holder(true);
         holder.reset(new JournalConfigurator(r.journal, "first"));
         holder->configure();
         holder.reset(new JournalConfigurator(r.journal, "second"));
         // Replacing the first configurator does not restore it, but it must not change the
         // setting either: the second one is restored at the end.
         EXPECT_TRUE(holder.restoreOnExit);
         holder->configure();
       },
       {"first configure", "first deleted", "second configure", "second restore",
        "second deleted"},
       "",
       {},
       ""},
      {"skip-cleanup deletes without restoring",
       [](Run& r) {
         auto_configurator holder(false);
         holder.reset(new JournalConfigurator(r.journal, "c"));
         holder->configure();
       },
       {"c configure", "c deleted"},
       "",
       {},
       ""},
      {"the holder does not restore an unconfigured configurator",
       [](Run& r) {
         auto_configurator holder(true);
         // The setting alone is not enough for a restore at the end; the held configurator must
         // also have been configured.
         holder.reset(new JournalConfigurator(r.journal, "c"));
       },
       {"c deleted"},
       "",
       {},
       ""},
      {"a failing restore at the end is swallowed, logged and deleted",
       [](Run& r) {
         auto_configurator holder(true);
         auto* c = new JournalConfigurator(r.journal, "c");
         holder.reset(c);
         holder->configure();
         // The holder goes out of scope right after this, so the restore fails inside its
         // destructor. The failure may surface only as a warning in the log, with the error's text
         // after the prefix.
         c->failRestore = true;
       },
       {"c configure", "c restore", "c deleted"},
       "",
       {},
       kWarning + "restore failed\n"},
      {"a standard exception from restore is logged by its text",
       [](Run& r) {
         auto_configurator holder(true);
         auto* c = new JournalConfigurator(r.journal, "c");
         holder.reset(c);
         holder->configure();
         // An exception that is not an error object has to be caught too, and its what() text ends
         // up in the warning.
         c->restoreThrowsStd = true;
       },
       {"c configure", "c restore", "c deleted"},
       "",
       {},
       kWarning + "tool config locked\n"},
  };
  for (const Case& c : cases) {
    // The warning is a level-1 line: a row that logs it runs with the file
    // threshold just below that level, where the line must stay out of the
    // file, and at it.
    const std::vector<int> thresholds =
        c.logLine.empty() ? std::vector<int>{3} : std::vector<int>{0, 1};
    // Rows that expect a warning run twice, at 0 and at 1; the others run once at 3, where a stray
    // level-1 warning would reach the file and be noticed.
    for (const int threshold : thresholds) {
      SCOPED_TRACE(std::string(c.what) + ", file threshold " + std::to_string(threshold));
      std::vector<std::string> journal;
      // Journal and kept error are created anew for each threshold, so the second pass of a row
      // does not see the entries of the first.
      Run run{journal, std::nullopt};
      core_test::LogTail log;  // opens the scratch log first
      const core_test::FileThreshold saved(threshold);
      EXPECT_NO_THROW(c.run(run));
      EXPECT_EQ(journal, c.journal);
      if (c.errorText.empty()) {
        // The streamed text is evaluated only if the check fails, that is, when an error is
        // present, so the access to the optional is valid.
        EXPECT_FALSE(run.failure.has_value()) << run.failure->getText();
      } else if (run.failure.has_value()) {
        EXPECT_EQ(run.failure->getText(), c.errorText);
        EXPECT_EQ(core_test::codes(*run.failure), c.errorCodes);
      } else {
        // The row named an error, but none was kept.
        ADD_FAILURE() << "no call failed";
      }
      // Both ways for the warning to be absent share this branch: the row expects none, or the
      // threshold of 0 keeps the level-1 line out. The search uses just the fixed prefix, so a
      // warning with an unexpected text is caught too.
      if (c.logLine.empty() || threshold < 1) {
        EXPECT_EQ(log.text().find(kWarning), std::string::npos) << log.text();
      } else {
        EXPECT_NE(log.text().find(c.logLine), std::string::npos) << log.text();
      }
    }
  }
}

}  // namespace
