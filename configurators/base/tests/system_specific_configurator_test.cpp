/*
 * Checks when a configurator may be configured, restored and asked for packages, and how its
 * holder restores and deletes it. A journalling subclass writes each hook call, and its own
 * deletion, into a vector owned by the test, so order and number of calls can be compared as one
 * list. The holder tests close an inner scope before comparing where the destructor's entries
 * matter.
 */
#include "configurators/base/system_specific_configurator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "core/tests/test_support.h"
#include "packages/package.h"

namespace {

// Records the calls of the base's lifecycle into a shared journal.
class JournalConfigurator : public SystemSpecificConfigurator {
 public:
  // The journal is held by reference and written to even in the destructor, so each test declares
  // it before the configurator or the holder.
  JournalConfigurator(std::vector<std::string>& journal, std::string name)
      : journal_(journal), name_(std::move(name)) {}
  ~JournalConfigurator() override { journal_.push_back(name_ + " deleted"); }

  void reconfigure() override { journal_.push_back(name_ + " reconfigure"); }
  Installer* createInstaller(ComponentManager*) override { return nullptr; }

  bool failConfigure = false;
  bool failRestore = false;

 protected:
  // Knows one package, "known".
  Package* findPackage(const std::string& name) override {
    journal_.push_back(name_ + " find " + name);
    return name == "known" ? &known_ : nullptr;
  }
  void doConfigureSystem() override {
    journal_.push_back(name_ + " configure");
    // The entry is written before the throw, so a failed attempt still shows in the journal.
    if (failConfigure) throw error(4, 1, 1, 2) << "configure failed";
  }
  void doRestoreSystem() override {
    journal_.push_back(name_ + " restore");
    if (failRestore) throw error(4, 1, 1, 2) << "restore failed";
  }

 private:
  std::vector<std::string>& journal_;
  std::string name_;
  Package known_{"known", "1.0"};
};

TEST(SystemSpecificConfiguratorTest, ConfiguresOnceAndRestoresOnlyWhenConfigured) {
  std::vector<std::string> journal;
  JournalConfigurator c(journal, "c");
  c.restore();
  EXPECT_TRUE(journal.empty());

  // The throw leaves the configurator unconfigured, so the next configure reaches the hook again.
  // That is why the final journal has two configure entries; the refused third call adds none.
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
    EXPECT_EQ(e.getText(),
              "An internal error occured in ravel-kit, rev.303666 SystemSpecificConfigurator, "
              "line 25.\n");
  }
  // A restore does not clear the configured state, so the second call runs the hook once more.
  // Restoring just once is the holder's task, not the base's.
  c.restore();
  c.restore();
  EXPECT_EQ(journal, (std::vector<std::string>{"c configure", "c configure", "c restore",
                                               "c restore"}));
}

TEST(AutoConfiguratorTest, RestoresSwallowingFailuresThenDeletes) {
  std::vector<std::string> journal;
  {
    auto_configurator holder(true);
    auto* c = new JournalConfigurator(journal, "c");
    holder.reset(c);
    holder->configure();
    // The destructor must swallow this failure and still delete the configurator; an exception
    // leaving it would end the program.
    c->failRestore = true;
  }
  EXPECT_EQ(journal, (std::vector<std::string>{"c configure", "c restore", "c deleted"}));
}

TEST(AutoConfiguratorTest, WithoutRestoreOnExitOnlyDeletes) {
  std::vector<std::string> journal;
  {
    auto_configurator holder(false);
    holder.reset(new JournalConfigurator(journal, "c"));
    holder->configure();
  }
  EXPECT_EQ(journal, (std::vector<std::string>{"c configure", "c deleted"}));
}

TEST(AutoConfiguratorTest, ResetReplacesWithoutRestoringAndNeverHoldsNull) {
  std::vector<std::string> journal;
  auto_configurator holder(true);
  ASSERT_NE(holder.get(), nullptr);
  EXPECT_EQ(holder->createInstaller(nullptr), nullptr);

  auto* first = new JournalConfigurator(journal, "first");
  holder.reset(first);
  holder->configure();
  // Taking this for a replacement would delete the very object the holder goes on using.
  holder.reset(first);  // the same one again: kept
  EXPECT_EQ(holder.get(), first);

  holder.reset(nullptr);  // a fresh dummy; the first is deleted, not restored
  EXPECT_NE(holder.get(), nullptr);
  // first is deleted by now and only its address is compared. reset creates the dummy before it
  // deletes the old object, so the two addresses differ.
  EXPECT_NE(holder.get(), first);
  EXPECT_EQ(journal, (std::vector<std::string>{"first configure", "first deleted"}));
  holder->configure();  // the dummy changes nothing
  EXPECT_TRUE(holder->isConfigured());
}

TEST(SystemSpecificConfiguratorTest, PackagesAreLookedUpOnlyOnceConfigured) {
  std::vector<std::string> journal;
  JournalConfigurator c(journal, "c");
  const std::optional<error> early = core_test::thrown_error([&] { c.getPackage("known"); });
  ASSERT_TRUE(early.has_value());
  // getText ends the catalogue message with a line break, hence the one added here.
  EXPECT_EQ(early->getText(), core_test::catalogue("err_sysconf_init") + "\n");
  EXPECT_EQ(core_test::codes(*early), (std::vector<int>{3, 1, 1, 3}));
  EXPECT_TRUE(journal.empty()) << "the tool was asked before it was configured";

  c.configure();
  ASSERT_NE(c.getPackage("known"), nullptr);
  EXPECT_STREQ(c.getPackage("known")->getName(), "known");
  EXPECT_EQ(c.getPackage("www/other"), nullptr);
  // known is looked up twice because getPackage keeps no result: each call goes to findPackage
  // again.
  EXPECT_EQ(journal,
            (std::vector<std::string>{"c configure", "c find known", "c find known",
                                      "c find www/other"}));
}

TEST(AutoConfiguratorTest, TheDummyChangesNothingAndKnowsNoPackage) {
  auto_configurator holder(true);
  // The dummy is bound by the same rule as a real configurator: before configure the lookup
  // throws, afterwards it gives null.
  EXPECT_THROW(holder->getPackage("zf-base"), error);
  holder->configure();
  holder->reconfigure();
  EXPECT_EQ(holder->getPackage("zf-base"), nullptr);
  EXPECT_EQ(holder->createInstaller(nullptr), nullptr);
}

// The show commands end the process without unwinding the holder: the
// restore must happen then, exactly once, and never with "skip-cleanup".
TEST(AutoConfiguratorTest, RestoreNowRestoresOnceAndSwallowsFailures) {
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
      configurator->failRestore = c.failRestore;
      // The first call restores, if the holder was made to, and clears restoreOnExit. The second
      // call and the destructor then find it cleared, so the journal shows one restore at most,
      // even when that one failed.
      EXPECT_NO_THROW(holder.restoreNow());
      EXPECT_NO_THROW(holder.restoreNow());
      // restoreNow does not give up the configurator; it is deleted only when the scope ends,
      // which puts the deletion last in the journal.
      EXPECT_EQ(holder.get(), configurator);
    }
    EXPECT_EQ(journal, c.journal);
  }
}

}  // namespace
