/*
 * Checks the decisions that pick the parts of an installer run: the configurator, the installer,
 * the source of installed system packages, the components of an installation type, and the
 * releases. Several of the tested functions take their surroundings as a bundle of callbacks, so
 * the tests fill the bundle with lambdas that give set answers and note the calls. The checks then
 * cover both the result and which callbacks ran. The FreeBSD panel flag and the remembered system
 * source are process-wide, so fixtures reset them around their cases. Expected errors are caught
 * with thrown_error and compared by text, and often by codes too.
 */
#include "services/factories.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/tests/test_support.h"
#include "installers/installer.h"
#include "log/log.h"
#include "packages/source.h"
#include "packages/system_specific_configurator.h"

namespace {

using core_test::catalogue;
using core_test::codes;
using core_test::LogTail;
using core_test::thrown_error;

// Counts matches that do not overlap, since the search resumes after the end of the last one: "aa"
// is found once in "aaa". The piece must not be empty, because the position would then never
// advance and the loop would not end.
std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos;
       at = text.find(piece, at + piece.size())) {
    ++count;
  }
  return count;
}

// ---- Configurator choice

// A configurator that knows its name and counts the live ones, so that a
// test sees which one was chosen and that the dropped ones were freed.
class FakeConfigurator : public SystemSpecificConfigurator {
 public:
  explicit FakeConfigurator(std::string name) : name(std::move(name)) { ++live; }
  ~FakeConfigurator() override { --live; }
  void doReconfigure() override {}
  InstallerPtr createInstaller(ComponentManager*) override { return {nullptr, nullptr}; }

  std::string name;
  // Goes up in the constructor and down in the virtual destructor, so deleting through the base
  // pointer is counted as well. After a choice it should be 1 when something was returned and 0
  // when nothing was.
  static int live;

 protected:
  Package* findPackage(const std::string&) override { return nullptr; }
  void doConfigureSystem() override {}
  void doRestoreSystem() override {}
};
int FakeConfigurator::live = 0;

// The tables fill this struct by position, and seven of its fields are neighbouring bools or
// convert to one without complaint. A field added or moved in the middle would shift the values of
// the existing rows, often without a compile error.
struct SystemCase {
  const char* label;
  const char* vendor;
  const char* version;
  const char* environment;
  bool allowZbAgent;
  bool allowUp2date;
  bool useYum;
  bool native;
  bool zbUsable;
  // Given as a ready answer, independent of vendor and version. That lets two rows with the same
  // "RedHat" and "es4" differ only in this value or in allowUp2date.
  bool redHatBefore5;
  PackageKind mainKind;
  const char* panel;
  const char* expected;  // name of the chosen configurator, "" for none
  bool panelBefore81;
};

// Records which makers ran.
struct ChoiceRecorder {
  std::vector<std::string> made;
  // Counts the failing calls too, so one failure followed by a success leaves 2 here.
  int ensureYumCalls = 0;
  int ensureYumFailures = 0;  // how many first calls fail
  bool checkZypperFails = false;
  bool localSource = false;
};

// Builds the callback bundle for one row. The row is copied into the lambdas, but the recorder is
// held by reference, so it must outlive the choice. The test reads the recorder after the call to
// see what ran.
ConfiguratorChoice choiceFor(const SystemCase& c, ChoiceRecorder& rec) {
  ConfiguratorChoice choice;
  choice.vendor = c.vendor;
  choice.version = c.version;
  choice.environment = c.environment;
  choice.allowZbAgent = c.allowZbAgent;
  choice.allowUp2date = c.allowUp2date;
  choice.useYum = c.useYum;
  choice.nativePackageManagersAllowed = c.native;
  // Returns a maker that notes its name at the moment it is run, not when it is installed in the
  // bundle. The name is kept as a pointer, which is enough because string literals live as long as
  // the program.
  auto maker = [&rec](const char* name) {
    return [&rec, name]() -> SystemSpecificConfigurator* {
      rec.made.push_back(name);
      return new FakeConfigurator(name);
    };
  };
  choice.makeZbAgent = maker("zb");
  choice.zbAgentUsable = [c](SystemSpecificConfigurator*) { return c.zbUsable; };
  choice.registeredRedHatBefore5 = [c] { return c.redHatBefore5; };
  choice.makeUp2date = maker("up2date");
  choice.makeYum = maker("yum");
  choice.ensureYum = [&rec](SystemSpecificConfigurator*) {
    // The old count is compared before it grows. With one failure set, the first call sees 0 < 1
    // and throws, and the second sees 1 < 1 and passes.
    if (rec.ensureYumCalls++ < rec.ensureYumFailures) {
      throw error(4, 1, 1, 2) << "yum is broken";
    }
  };
  choice.makeZypper = maker("zypper");
  choice.checkZypper = [&rec](SystemSpecificConfigurator*) {
    if (rec.checkZypperFails) throw error(4, 1, 1, 2) << "zypper is too old";
  };
  choice.mainComponentKind = [c] { return c.mainKind; };
  choice.localSource = [&rec] { return rec.localSource; };
  choice.installedPanelVersion = [c] { return std::string(c.panel); };
  choice.makeBsdPorts = maker("bsd");
  choice.makeDebianApt = maker("deb");
  return choice;
}

// The downcast is valid because the makers set up by choiceFor create nothing but FakeConfigurator
// objects. Null maps to the empty name, which the table uses for "none chosen".
std::string nameOf(SystemSpecificConfigurator* configurator) {
  return configurator == nullptr ? "" : static_cast<FakeConfigurator*>(configurator)->name;
}

class ConfiguratorChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // chooseConfigurator can set this process-wide flag, so a value left by an earlier test would
    // hide whether the current case set it.
    freeBsdPanelBefore81 = false;
    FakeConfigurator::live = 0;
  }
  void TearDown() override { freeBsdPanelBefore81 = false; }
};

constexpr PackageKind kRpm = PackageKind::kRpm;
constexpr PackageKind kDeb = PackageKind::kDeb;
constexpr PackageKind kPkg = PackageKind::kPkg;
constexpr PackageKind kOther = PackageKind::kOther;

TEST_F(ConfiguratorChoiceTest, ChoosesTheFirstConfiguratorThatApplies) {
  // Neighbouring rows differ in as little as possible to pin the limits. CentOS 5.5 gets Yum only
  // with USE_YUM, CentOS 6.2 gets it without, and CentOS 4.8 gets nothing even with it. CentOS 10
  // tells a numeric comparison from a text one, where "10" sorts before "6". SuSE 11.0 gets zypper
  // and 10.3 does not. The flag in the last column needs both the FreeBSD vendor and the old
  // panel: "Other" with 8.0.2 still gets the ports configurator but leaves the flag false.
  const SystemCase cases[] = {
      // label, vendor, version, env, zb, up2date, useYum, native, zbUsable, rh<5, kind, panel
      {"agent in a container", "CentOS", "6.2", "zb", true, true, false, true, true, false, kRpm,
       "", "zb", false},
      {"agent not usable: normal choice", "CentOS", "6.2", "zb", true, true, false, true, false,
       false, kRpm, "", "yum", false},
      {"agent not allowed", "Debian", "6.0", "zb", false, true, false, true, true, false, kDeb, "",
       "deb", false},
      {"agent only inside a container", "Debian", "6.0", "", true, true, false, true, true, false,
       kDeb, "", "deb", false},
      {"registered Red Hat before 5", "RedHat", "es4", "", true, true, false, true, false, true,
       kRpm, "", "up2date", false},
      {"up2date not allowed: Yum", "RedHat", "es4", "", true, false, false, true, false, true,
       kRpm, "", "yum", false},
      {"CentOS 4.8", "CentOS", "4.8", "", true, true, true, true, false, false, kRpm, "", "",
       false},
      {"CentOS 5.5 without USE_YUM", "CentOS", "5.5", "", true, true, false, true, false, false,
       kRpm, "", "", false},
      {"CentOS 5.5 with USE_YUM", "CentOS", "5.5", "", true, true, true, true, false, false, kRpm,
       "", "yum", false},
      {"RedHat el5.5 without USE_YUM", "RedHat", "el5.5", "", true, true, false, true, false,
       false, kRpm, "", "yum", false},
      {"RedHat el5.5 with USE_YUM", "RedHat", "el5.5", "", true, true, true, true, false, false,
       kRpm, "", "yum", false},
      {"RedHat es4 with USE_YUM", "RedHat", "es4", "", true, true, true, true, false, false, kRpm,
       "", "yum", false},
      {"RedHat es4 without USE_YUM", "RedHat", "es4", "", true, true, false, true, false, false,
       kRpm, "", "yum", false},
      {"RedHat el6.2", "RedHat", "el6.2", "", true, true, false, true, false, false, kRpm, "",
       "yum", false},
      {"CentOS 10", "CentOS", "10", "", true, true, false, true, false, false, kRpm, "", "yum",
       false},
      {"CloudLinux always", "CloudLinux", "5.8", "", true, true, false, true, false, false, kRpm,
       "", "yum", false},
      {"CentOS 6 without native managers", "CentOS", "6.2", "", true, true, true, false, false,
       false, kRpm, "", "", false},
      {"SuSE 11.0", "SuSE", "11.0", "", true, true, false, true, false, false, kRpm, "", "zypper",
       false},
      {"SuSE 11.1", "SuSE", "11.1", "", true, true, false, true, false, false, kRpm, "", "zypper",
       false},
      {"SuSE 10.3", "SuSE", "10.3", "", true, true, false, true, false, false, kRpm, "", "",
       false},
      {"SuSE without native managers", "SuSE", "11.1", "", true, true, false, false, false, false,
       kRpm, "", "", false},
      {"FreeBSD packages, panel 8.0.2", "FreeBSD", "7.2", "", true, true, false, true, false,
       false, kPkg, "8.0.2", "bsd", true},
      {"FreeBSD packages, panel 8.1", "FreeBSD", "7.2", "", true, true, false, true, false, false,
       kPkg, "8.1", "bsd", false},
      {"FreeBSD packages, no panel", "FreeBSD", "7.2", "", true, true, false, true, false, false,
       kPkg, "", "bsd", false},
      {"old panel, not FreeBSD", "Other", "1", "", true, true, false, true, false, false, kPkg,
       "8.0.2", "bsd", false},
      {"FreeBSD without native managers", "FreeBSD", "7.2", "", true, true, false, false, false,
       false, kPkg, "", "bsd", false},
      {"Debian without native managers", "Debian", "6.0", "", true, true, false, false, false,
       false, kDeb, "", "deb", false},
      {"anything else", "Gentoo", "2", "", true, true, false, true, false, false, kOther, "", "",
       false},
  };
  for (const SystemCase& c : cases) {
    SCOPED_TRACE(c.label);
    // SetUp runs once for the whole table, so the flag has to be cleared for each row. Otherwise
    // the 8.0.2 row would leave true behind for the 8.1 row.
    freeBsdPanelBefore81 = false;
    ChoiceRecorder rec;
    SystemSpecificConfigurator* chosen = chooseConfigurator(choiceFor(c, rec));
    EXPECT_EQ(nameOf(chosen), c.expected);
    EXPECT_EQ(freeBsdPanelBefore81, c.panelBefore81);
    // Everything made but the chosen one is freed.
    EXPECT_EQ(FakeConfigurator::live, chosen == nullptr ? 0 : 1);
    // The caller owns the chosen configurator. Freeing it here brings the live count back to 0, on
    // which the next row's check relies.
    delete chosen;
  }
}

// Looks at the makers that ran, not just at the result. An agent that was made and then dropped
// would still end in "deb", but would show up as a second entry in the list.
TEST_F(ConfiguratorChoiceTest, TheAgentIsMadeOnlyWhenAllowedInAContainer) {
  const SystemCase notAllowed = {"", "Debian", "6.0", "zb", false, true, false, true, true, false,
                                 kDeb, "", "deb", false};
  ChoiceRecorder rec;
  delete chooseConfigurator(choiceFor(notAllowed, rec));
  EXPECT_EQ(rec.made, std::vector<std::string>{"deb"});
}

// CentOS 6.2 would normally get Yum. The main component is a deb here, so that with native
// managers disabled the choice still goes on to a configurator and the single log message can be
// checked on a successful run.
TEST_F(ConfiguratorChoiceTest, DisabledNativeManagersAreLoggedOnceAtLevelTwo) {
  const SystemCase c = {"", "CentOS", "6.2", "", true, true, true, false, false, false, kDeb, "",
                        "deb", false};
  LogTail log;
  ChoiceRecorder rec;
  delete chooseConfigurator(choiceFor(c, rec));
  EXPECT_EQ(count_of(log.text(), Messages::getMessage("system_native_pkg_managers_disabled")), 1u);

  const SystemCase allowed = {"", "CentOS", "6.2", "", true, true, true, true, false, false, kDeb,
                              "", "yum", false};
  LogTail quiet;
  ChoiceRecorder rec2;
  delete chooseConfigurator(choiceFor(allowed, rec2));
  EXPECT_EQ(count_of(quiet.text(), "native package managers"), 0u);
}

// Version 6.2 gets Yum without USE_YUM, and the empty environment keeps the agent out, so the
// tests below reach the ensureYum step directly.
const SystemCase kYumSystem = {"", "CentOS", "6.2", "", true, true, false, true, false, false,
                               kRpm, "", "yum", false};

// The first ensureYum call throws and its text goes to the log, then the second call passes. The
// error must not reach the caller, and the configurator is still returned.
TEST_F(ConfiguratorChoiceTest, AFirstYumFailureIsLoggedAndRetriedOnce) {
  LogTail log;
  ChoiceRecorder rec;
  rec.ensureYumFailures = 1;
  SystemSpecificConfigurator* chosen = chooseConfigurator(choiceFor(kYumSystem, rec));
  EXPECT_EQ(nameOf(chosen), "yum");
  EXPECT_EQ(rec.ensureYumCalls, 2);
  EXPECT_EQ(count_of(log.text(), "yum is broken"), 1u);
  delete chosen;
}

// Both ensureYum calls throw, and the second error is the one that leaves the function. A single
// "yum" entry shows that the retry repeats the check and does not make a second configurator. The
// live count of 0 shows that the one made is freed on the way out.
TEST_F(ConfiguratorChoiceTest, ASecondYumFailureLeavesAndFreesTheConfigurator) {
  ChoiceRecorder rec;
  rec.ensureYumFailures = 2;
  const auto e = thrown_error([&] { chooseConfigurator(choiceFor(kYumSystem, rec)); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->getText(), "yum is broken\n");
  EXPECT_EQ(rec.ensureYumCalls, 2);
  EXPECT_EQ(rec.made, std::vector<std::string>{"yum"});
  EXPECT_EQ(FakeConfigurator::live, 0);
}

// The check runs after the configurator is made, so the error has to free an object that no caller
// will ever receive.
TEST_F(ConfiguratorChoiceTest, AFailedZypperCheckLeavesAndFreesTheConfigurator) {
  const SystemCase suse = {"", "SuSE", "11.1", "", true, true, false, true, false, false, kRpm, "",
                           "zypper", false};
  ChoiceRecorder rec;
  rec.checkZypperFails = true;
  const auto e = thrown_error([&] { chooseConfigurator(choiceFor(suse, rec)); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->getText(), "zypper is too old\n");
  EXPECT_EQ(FakeConfigurator::live, 0);
}

// The refusal must come before any side effect. The maker list stays empty, and the flag stays
// false although FreeBSD with panel 8.0.2 would set it on a normal run.
TEST_F(ConfiguratorChoiceTest, FreeBsdPackagesFromALocalSourceAreRefused) {
  const SystemCase c = {"", "FreeBSD", "7.2", "", true, true, false, true, false, false, kPkg,
                        "8.0.2", "", false};
  ChoiceRecorder rec;
  rec.localSource = true;
  const auto e = thrown_error([&] { chooseConfigurator(choiceFor(c, rec)); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->getText(), Messages::getMessage("err_no_pkg_local_src") + "\n");
  EXPECT_EQ(codes(*e), (std::vector<int>{2, 1, 1, 3}));
  EXPECT_TRUE(rec.made.empty());
  EXPECT_FALSE(freeBsdPanelBefore81);
}

// Leading letters are skipped and reading stops at the first character that is not a digit, so
// "el5.5" gives 5 and "el12" gives 12. Text without digits gives 0, and a number too large for int
// is held at INT_MAX instead of wrapping.
TEST(OsMajorVersionTest, IsTheFirstRunOfDigits) {
  const std::pair<const char*, int> cases[] = {
      {"el5.5", 5}, {"es4", 4},  {"10", 10},  {"5.5", 5},           {"6", 6},
      {"", 0},      {"el", 0},   {"el12", 12}, {"99999999999999", INT_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(osMajorVersion(c.first), c.second) << c.first;
}

// ---- Installer choice

class FakeInstaller : public Installer {
 public:
  // The base gets null pointers and default settings, so this object only serves to carry a name
  // and must not be asked to install.
  explicit FakeInstaller(std::string name)
      : Installer(nullptr, nullptr, nullptr, RunSettings()), name(std::move(name)) {}
  const cpkgs_t& resolveAll() override { return resolvedList; }
  std::string name;
};

// The last column checks that the main component's kind is asked for lazily: not when the
// configurator offers its own installer, but in the other rows. Only kStd and kRpm lead to an
// installer here, and the other kinds give an empty pointer.
TEST(InstallerChoiceTest, TheConfiguratorsInstallerFirstThenByTheMainComponent) {
  struct Case {
    const char* label;
    bool haveConfigurator;
    bool configuratorOffers;
    PackageKind kind;
    const char* expected;
    bool kindAsked;
  };
  const Case cases[] = {
      {"configurator's own", true, true, PackageKind::kRpm, "own", false},
      {"configurator without one, scripts", true, false, PackageKind::kStd, "std", true},
      {"configurator without one, rpm", true, false, PackageKind::kRpm, "rpm", true},
      {"no configurator, scripts", false, false, PackageKind::kStd, "std", true},
      {"no configurator, rpm", false, false, PackageKind::kRpm, "rpm", true},
      {"deb", false, false, PackageKind::kDeb, "", true},
      {"FreeBSD packages", true, false, PackageKind::kPkg, "", true},
      {"other", false, false, PackageKind::kOther, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    bool kindAsked = false;
    InstallerChoice choice;
    if (c.haveConfigurator) {
      // Without a configurator this callback stays an empty std::function, which is a different
      // case from one that is set but returns no installer. Both must fall back to the main
      // component's kind.
      choice.configuratorInstaller = [&c]() -> InstallerPtr {
        if (!c.configuratorOffers) return {nullptr, nullptr};
        return makeInstaller<FakeInstaller>("own");
      };
    }
    choice.mainComponentKind = [&] {
      kindAsked = true;
      return c.kind;
    };
    choice.makeStd = []() -> InstallerPtr { return makeInstaller<FakeInstaller>("std"); };
    choice.makeRpm = []() -> InstallerPtr { return makeInstaller<FakeInstaller>("rpm"); };
    const InstallerPtr chosen = chooseInstaller(choice);
    EXPECT_EQ(chosen == nullptr ? "" : static_cast<FakeInstaller*>(chosen.get())->name, c.expected);
    EXPECT_EQ(kindAsked, c.kindAsked);
  }
}

// ---- Source of installed system packages

TEST(SystemSourceTest, KindFollowsTheVendorExactly) {
  // The match is exact, including case: "Debian" gives kDeb but "debian" falls to the default,
  // kRpm. The empty vendor and "MacOS" take the default too, as only "Apple" means no source.
  const std::pair<const char*, SystemSourceKind> cases[] = {
      {"Apple", SystemSourceKind::kNone},   {"FreeBSD", SystemSourceKind::kPkg},
      {"Debian", SystemSourceKind::kDeb},   {"Ubuntu", SystemSourceKind::kDeb},
      {"CentOS", SystemSourceKind::kRpm},   {"SuSE", SystemSourceKind::kRpm},
      {"", SystemSourceKind::kRpm},         {"debian", SystemSourceKind::kRpm},
      {"MacOS", SystemSourceKind::kRpm},
  };
  for (const auto& c : cases) EXPECT_EQ(systemSourceKindFor(c.first), c.second) << c.first;
}

// A source that reads nothing, for the holder's rules.
class StandInSource : public Source {
 public:
  explicit StandInSource(Repository* repository) : Source(repository) {}
  void doGetBrief() override {}
  void doGetFull() override {}
};

class SystemSourceHolderTest : public ::testing::Test {
 protected:
  void SetUp() override { forgetSystemSource(); }
  // Runs before the fixture's members are destroyed, so the process does not keep a pointer to a
  // source that is about to be freed.
  void TearDown() override { forgetSystemSource(); }

  // Makes stand-in sources that the test owns.
  Source* make(SystemSourceKind kind) {
    made.push_back(kind);
    sources.emplace_back(new StandInSource(&repository));
    return sources.back().get();
  }
  // The lambda holds the fixture's address, so it is valid only while the test runs.
  std::function<Source*(SystemSourceKind)> maker() {
    return [this](SystemSourceKind kind) { return make(kind); };
  }

  std::vector<SystemSourceKind> made;
  // Declared before the sources, which must go first.
  Repository repository;
  // A source that has been replaced stays here until the end of the test, so a pointer saved
  // earlier can still be compared: its address cannot be reused by a newer source.
  std::vector<std::unique_ptr<Source> > sources;
};

// The list of made kinds holds only kDeb, which shows that the second call stops before it runs
// the maker and does not build a source just to drop it.
TEST_F(SystemSourceHolderTest, WithTheWarningFlagASecondCallWarnsAndKeepsTheFirst) {
  chooseSystemSource(true, "Debian", maker());
  Source* first = currentSystemSource();
  ASSERT_NE(first, nullptr);

  LogTail log;
  // The mail text is process-wide and may already hold this message from earlier tests, so the
  // check below compares the growth and not the total.
  const std::size_t mailBefore = count_of(Log::getMailText(), "system reader Source");
  chooseSystemSource(true, "CentOS", maker());
  EXPECT_EQ(currentSystemSource(), first);
  EXPECT_EQ(made, std::vector<SystemSourceKind>{SystemSourceKind::kDeb});
  EXPECT_EQ(count_of(log.text(), "Warning: system reader Source is already allocated\n"), 1u);
  // Level 0 reaches the mail body as well (level-1 threshold).
  EXPECT_EQ(count_of(Log::getMailText(), "system reader Source"), mailBefore + 1);
}

TEST_F(SystemSourceHolderTest, WithoutTheFlagTheNewSourceReplacesTheRemembered) {
  chooseSystemSource(false, "Debian", maker());
  Source* first = currentSystemSource();
  LogTail log;
  chooseSystemSource(false, "FreeBSD", maker());
  EXPECT_NE(currentSystemSource(), first);
  EXPECT_EQ(currentSystemSource(), sources.back().get());
  EXPECT_EQ(made, (std::vector<SystemSourceKind>{SystemSourceKind::kDeb, SystemSourceKind::kPkg}));
  EXPECT_EQ(count_of(log.text(), "already allocated"), 0u);

  // On macOS the process is left without a system source.
  chooseSystemSource(false, "Apple", maker());
  EXPECT_EQ(currentSystemSource(), nullptr);
  // The vendor "Apple" maps to kNone, for which the maker is not called. The count therefore stays
  // at the two sources made above, while the remembered one is cleared.
  EXPECT_EQ(made.size(), 2u);
}

// ---- Installation type

// A source whose every answer is recorded; a call that the case must not
// make fails the test.
struct TypeSourceFake {
  // When this is empty, a custom installation falls back to the needs of the main component
  // followed by its name.
  std::vector<std::string> preset;
  std::vector<std::string> needs{"mail", "dns"};
  std::vector<std::string> asked;

  // The callbacks hold the address of this object, so it must stay in place while the returned
  // source is in use.
  InstallationTypeSource source() {
    InstallationTypeSource s;
    s.customPreset = [this] {
      asked.push_back("preset");
      return preset;
    };
    s.mainComponentNeeds = [this] {
      asked.push_back("needs");
      return needs;
    };
    s.mainComponentName = [this] {
      asked.push_back("main");
      return std::string("base");
    };
    s.typeComponents = [this](const std::string& name) {
      asked.push_back("type " + name);
      if (name == "Missing") {
        throw error(3, 1, 1, 3) << "InstTypes data: can't get install type from product: tarvo/"
                                << name;
      }
      // The name is returned as received, so the result shows whether the type reached this
      // callback with its case unchanged.
      return std::vector<std::string>{"web", name};
    };
    return s;
  }
};

// "full" and "custom" are matched as whole words in any case, so "fullish" is looked up as a named
// type. A full plan asks nothing, even when a preset exists. A custom plan uses a preset that is
// not empty as it stands and asks no further. With an empty one it gives "mail", "dns" and then
// "base", the main component last.
TEST(InstallationTypePlanTest, FullCustomAndNamedTypes) {
  struct Case {
    const char* type;
    std::vector<std::string> preset;
    bool everything;
    std::vector<std::string> names;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {"full", {}, true, {}, {}},
      {"FULL", {}, true, {}, {}},
      {"Full", {"x"}, true, {}, {}},
      {"custom", {"php", "mysql"}, false, {"php", "mysql"}, {"preset"}},
      {"Custom", {}, false, {"mail", "dns", "base"}, {"preset", "needs", "main"}},
      {"Typical", {}, false, {"web", "Typical"}, {"type Typical"}},
      {"fullish", {}, false, {"web", "fullish"}, {"type fullish"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    TypeSourceFake fake;
    fake.preset = c.preset;
    const InstallationTypePlan plan = planInstallationType(c.type, fake.source());
    EXPECT_EQ(plan.everything, c.everything);
    EXPECT_EQ(plan.names, c.names);
    EXPECT_EQ(fake.asked, c.asked);
  }
}

// The text and codes are those thrown by the typeComponents callback, so a handler that wrapped or
// extended the error would fail here.
TEST(InstallationTypePlanTest, AnUnknownTypesErrorPassesThroughUnchanged) {
  TypeSourceFake fake;
  const auto e = thrown_error([&] { planInstallationType("Missing", fake.source()); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->getText(), "InstTypes data: can't get install type from product: tarvo/Missing\n");
  EXPECT_EQ(codes(*e), (std::vector<int>{3, 1, 1, 3}));
}

// ---- Release selection

struct FakeCatalogue {
  std::map<std::string, std::string> latest{{"tarvo", "tarvo-10"}, {"pagecrafter", "pc-9"}};
  std::map<std::string, std::string> installed{{"tarvo", "tarvo-9"}};
  std::vector<std::string> selected;

  ReleaseCatalogue operations() {
    ReleaseCatalogue ops;
    // The lookup yields an empty string for an unknown product, and this stands for "no such
    // release" in the tests.
    ops.latestReleaseId = [this](const std::string& product) { return latest[product]; };
    ops.installedReleaseId = [this](const std::string& product) { return installed[product]; };
    ops.selectRelease = [this](const std::string& product, const std::string& release) {
      selected.push_back(product + "/" + release);
    };
    return ops;
  }
};

using Selection = Options::ReleaseSelection;

// The two entries for tarvo are both applied and not merged: CURRENT takes tarvo-9 from the
// installed map and the later LATEST takes tarvo-10. BY_ID passes its release through with the
// empty product, which is recorded as "/r7".
TEST(ReleaseSelectionTest, AppliesEachKindInTheOrderGiven) {
  FakeCatalogue fake;
  const ReleaseCatalogue ops = fake.operations();
  applyReleaseSelections({Selection("pagecrafter", Selection::LATEST, ""),
                          Selection("tarvo", Selection::CURRENT, ""),
                          Selection("", Selection::BY_ID, "r7"),
                          Selection("tarvo", Selection::LATEST, "")},
                         &ops);
  EXPECT_EQ(fake.selected,
            (std::vector<std::string>{"pagecrafter/pc-9", "tarvo/tarvo-9", "/r7", "tarvo/tarvo-10"}));
}

// With the installed map cleared, the lookup gives an empty id and the error follows. Selections
// are applied one at a time with no undo: pagecrafter, before the failing entry, stays selected,
// and "r7" after it is not reached.
TEST(ReleaseSelectionTest, CurrentOfAProductNotInstalledStopsWithItsName) {
  FakeCatalogue fake;
  fake.installed.clear();
  const ReleaseCatalogue ops = fake.operations();
  const auto e = thrown_error([&] {
    applyReleaseSelections({Selection("pagecrafter", Selection::LATEST, ""),
                            Selection("tarvo", Selection::CURRENT, ""),
                            Selection("", Selection::BY_ID, "r7")},
                           &ops);
  });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->getText(), "The product with ID tarvo is not installed on the server\n");
  EXPECT_EQ(e->getText(), catalogue("err_rel_nocurrent", "tarvo") + "\n");
  EXPECT_EQ(codes(*e), (std::vector<int>{2, 1, 1, 2}));
  EXPECT_EQ(fake.selected, std::vector<std::string>{"pagecrafter/pc-9"});
}

TEST(ReleaseSelectionTest, NoCatalogueAndAnUnknownKindAreInternalErrors) {
  // The file name and line numbers in these messages are fixed expected text and do not follow the
  // position of the code that throws them.
  const std::string prefix = "An internal error occured in ravel-kit, rev.303666 main.cpp, line ";

  // The list is empty, so the error can only come from the missing catalogue, which is checked
  // even when there is nothing to apply.
  auto e = thrown_error([] { applyReleaseSelections({}, nullptr); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->getText(), prefix + "821.\n");
  EXPECT_EQ(codes(*e), (std::vector<int>{3, 1, 1, 3}));

  e = thrown_error([] { selectReleasesFromOptions(nullptr); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->getText(), prefix + "821.\n");

  FakeCatalogue fake;
  const ReleaseCatalogue ops = fake.operations();
  e = thrown_error([&] {
    // The value 3 matches no known kind. It is detected only when its turn comes, so the valid
    // entry before it has already been applied.
    applyReleaseSelections({Selection("tarvo", Selection::LATEST, ""), Selection("tarvo", 3, "")},
                           &ops);
  });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->getText(), prefix + "838.\n");
  EXPECT_EQ(codes(*e), (std::vector<int>{3, 1, 1, 3}));
  EXPECT_EQ(fake.selected, std::vector<std::string>{"tarvo/tarvo-10"});
}

// ---- Mirroring

TEST(MirroringTest, ALocalSourceIsRefusedBeforeAnythingIsFetched) {
  core_test::TempDir dir;
  // The temporary directory serves as the local source. The target must not exist afterwards,
  // which shows that the refusal comes before the directory is created.
  const auto e = thrown_error([&] { runMirroringFrom(SourceUrl(dir.path()), dir / "target", {}); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->getText(), Messages::getMessage("err_mirr_src") + "\n");
  EXPECT_EQ(codes(*e), (std::vector<int>{2, 1, 1, 2}));
  EXPECT_FALSE(core_test::lexists(dir / "target"));
}

// ---- The web command loop's failure record

TEST(WebUiFailureTest, RethrowsExactlyTheRecordedText) {
  // A new record holds no failure, so rethrow returns quietly.
  WebUiFailure failure;
  EXPECT_FALSE(thrown_error([&] { failure.rethrow(); }).has_value());

  const std::vector<std::string> pages{"welcome", "releases"};
  failure.set(pages, "Cannot read the catalogue\nfrom the source\n");
  EXPECT_EQ(failure.getPages(), pages);
  auto e = thrown_error([&] { failure.rethrow(); });
  ASSERT_TRUE(e.has_value());
  // The recorded text contains a newline but must remain one message. ASSERT is used because
  // front() on an empty list would be undefined.
  ASSERT_EQ(e->getMessages().size(), 1u);
  EXPECT_EQ(e->getMessages().front(), "Cannot read the catalogue\nfrom the source\n");
  EXPECT_EQ(codes(*e), (std::vector<int>{3, 1, 1, 3}));
  // The record stays until it is cleared.
  EXPECT_TRUE(thrown_error([&] { failure.rethrow(); }).has_value());

  // Setting an empty text clears the failure, and the same call replaces the page list with an
  // empty one.
  failure.set({}, "");
  EXPECT_FALSE(thrown_error([&] { failure.rethrow(); }).has_value());
  EXPECT_TRUE(failure.getPages().empty());
}

}  // namespace
