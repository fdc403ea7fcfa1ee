/*
 * Checks the configurator lifecycle and its holder by comparing a journal of calls with the
 * expected sequence. JournalConfigurator writes an entry for each step and for its own deletion,
 * and can be told to fail in either step. The journal lives outside the configurator, so it can
 * still be read once the object is gone.
 */
#include "configurators/system_specific_configurator.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/error.h"

namespace {

// Records the calls of the base's lifecycle into a shared journal.
class JournalConfigurator : public SystemSpecificConfigurator {
 public:
  // The journal is held by reference and must outlive the configurator, whose destructor still
  // writes to it; the tests therefore declare it first.
  JournalConfigurator(std::vector<std::string>& journal, std::string name)
      : journal_(journal), name_(std::move(name)) {}
  ~JournalConfigurator() override { journal_.push_back(name_ + " deleted"); }

  Installer* createInstaller(ComponentManager*) override { return nullptr; }

  bool failConfigure = false;
  bool failRestore = false;

 protected:
  void doConfigureSystem() override {
    // Recorded before the possible throw, so failed attempts appear in the journal too.
    journal_.push_back(name_ + " configure");
    if (failConfigure) throw error(4, 1, 1, 2) << "configure failed";
  }
  void doRestoreSystem() override {
    journal_.push_back(name_ + " restore");
    if (failRestore) throw error(4, 1, 1, 2) << "restore failed";
  }

 private:
  std::vector<std::string>& journal_;
  std::string name_;
};

TEST(SystemSpecificConfiguratorTest, ConfiguresOnceAndRestoresOnlyWhenConfigured) {
  std::vector<std::string> journal;
  JournalConfigurator c(journal, "c");
  c.restore();
  EXPECT_TRUE(journal.empty());

  // The failed attempt must leave the object unconfigured, which is what lets the next configure
  // succeed.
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
    // The number 25 is the argument that configure passes to internal_error, not a position the
    // compiler fills in, so the two must be changed together.
    EXPECT_EQ(e.getText(),
              "An internal error occured in ravel-kit, rev.303666 SystemSpecificConfigurator, "
              "line 25.\n");
  }
  // Both calls reach the step, as restoring does not reset the configured state. The journal thus
  // holds two configures, the first of them failed, and two restores; the refused third configure
  // left no entry.
  c.restore();
  c.restore();
  EXPECT_EQ(journal, (std::vector<std::string>{"c configure", "c configure", "c restore",
                                               "c restore"}));
}

TEST(AutoConfiguratorTest, RestoresSwallowingFailuresThenDeletes) {
  std::vector<std::string> journal;
  {
    // The inner scope ends the holder, so its destructor has finished before the journal is
    // compared.
    auto_configurator holder(true);
    auto* c = new JournalConfigurator(journal, "c");
    holder.reset(c);
    holder->configure();
    // The holder must swallow this failure and still delete the configurator, hence "c deleted"
    // after "c restore".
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
  // Even a configured object gets no restore entry when the flag is false.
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
  holder.reset(first);  // the same one again: kept
  EXPECT_EQ(holder.get(), first);

  holder.reset(nullptr);  // a fresh dummy; the first is deleted, not restored
  EXPECT_NE(holder.get(), nullptr);
  // The dummy is created before the first configurator is deleted, so the two addresses cannot
  // coincide.
  EXPECT_NE(holder.get(), first);
  EXPECT_EQ(journal, (std::vector<std::string>{"first configure", "first deleted"}));
  holder->configure();  // the dummy changes nothing
  // The dummy's empty step returns normally, so the base still marks it as configured.
  EXPECT_TRUE(holder->isConfigured());
}

}  // namespace
