// The librpm transaction against a scratch package database: groups that
// remove and install in one step, the failures of the child and how its
// exit status reaches the caller, and the child's output in the report.
//
// The fixture packages (installers/tests/fixtures/make-rpmtx-fixtures.sh)
// carry no files, so the transactions change only the database, which
// lives under a temporary HOME (Debian's rpm keeps it in ~/.rpmdb).

#include <errno.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/format.hpp>
#include <gtest/gtest.h>

#include "core/error.h"
#include "components/component_manager.h"
#include "core/opsys.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"
#include "error_reports/error_report_stream.h"
#include "installers/install_std.h"
#include "installers/installer.h"
#include "installers/rpm_transaction.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/package.h"
#include "packages/repository.h"

namespace {

using core_test::command_output;
using core_test::LogTail;
using core_test::TempDir;
using core_test::thrown_error;

const std::string kFixtures = ZIRADIZI_RPMTX_FIXTURES_DIR;

// Whether this process has any child left, reaped or not.
bool hasChildren() {
  int status;
  return !(::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD);
}

// A scratch rpm database under a temporary HOME, with the base set
// installed: txbase (only its /bin/sh in the database), txold, txuser
// (requires txmta, which txold and txnew provide) and txup 1.0-1. The
// repository mirrors it with packages of type 's'.
class ScratchRpmBase {
 public:
  ScratchRpmBase() : savedHome(getenv("HOME") ? getenv("HOME") : "") {
    ::setenv("HOME", home.path().c_str(), 1);
    // Temporary files and the lock stay under the scratch HOME; the
    // transaction plugins that report to the system are off.
    core_test::write_file(home / ".rpmmacros",
                          "%_dbpath " + home.path() + "/.rpmdb\n"
                          "%_tmppath " + home.path() + "\n"
                          "%__transaction_syslog %{nil}\n"
                          "%__transaction_systemd_inhibit %{nil}\n"
                          "%__transaction_audit %{nil}\n"
                          "%__transaction_dbus_announce %{nil}\n");
    rpm("--initdb");
    rpm("-i --justdb " + kFixtures + "/txbase-1.0-1.noarch.rpm");
    rpm("-i " + kFixtures + "/txold-1.0-1.noarch.rpm " + kFixtures +
        "/txuser-1.0-1.noarch.rpm " + kFixtures + "/txup-1.0-1.noarch.rpm");
    for (const char* name : {"txbase 1.0-1", "txold 1.0-1", "txuser 1.0-1", "txup 1.0-1"}) {
      std::istringstream words(name);
      std::string packageName, version;
      words >> packageName >> version;
      Package* package = new Package(packageName, version);
      package->setType('s');
      package->setArch("noarch");
      package->addProvide(packageName + " = " + version);
      repository.addPackage(package, nullptr);
      owned.emplace_back(package);
    }
  }
  ~ScratchRpmBase() {
    if (savedHome.empty()) {
      ::unsetenv("HOME");
    } else {
      ::setenv("HOME", savedHome.c_str(), 1);
    }
  }

  void rpm(const std::string& arguments) {
    std::string command = "rpm " + arguments + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // The installed packages, sorted, as name-version-release lines.
  std::string installed() const {
    return command_output("rpm -qa --qf '%{NAME}-%{VERSION}-%{RELEASE}\\n' | LC_ALL=C sort");
  }

  // A package to install from the fixture file `file` (relative to the
  // fixture directory).
  const Package* build(const std::string& name, const std::string& version,
                       const std::string& file) {
    Package* package = Package::createPackageObject(name, version, kFixtures + "/" + file);
    package->setType('b');
    package->setArch("noarch");
    owned.emplace_back(package);
    return package;
  }
  // The repository's package store owns the dummy.
  const Package* remover(const std::string& name) { return repository.addRemoverFor(name); }

  TempDir home;
  std::string savedHome;
  // The packages outlive the repository, which deletes none of them.
  std::vector<std::unique_ptr<Package>> owned;
  Repository repository;
};

struct Outcome {
  std::optional<error> failure;
  std::string report;  // everything handed to the report, in order
  std::vector<std::string> pieces;
  std::string log;
};

Outcome run(ScratchRpmBase& base, const cpkgs_t& group) {
  Outcome outcome;
  LogTail log;
  outcome.failure = thrown_error([&] {
    runRpmTransaction(group, base.repository, [&](const std::string& text) {
      outcome.pieces.push_back(text);
      outcome.report += text;
    });
  });
  outcome.log = log.text();
  return outcome;
}

const char kBase[] = "txbase-1.0-1\ntxold-1.0-1\ntxup-1.0-1\ntxuser-1.0-1\n";

TEST(RpmTransaction, GroupsAgainstAScratchDatabase) {
  struct Case {
    const char* name;
    // Builds the group over the scratch base.
    std::function<cpkgs_t(ScratchRpmBase&)> group;
    const char* installedAfter;
    // Catalogue key of the error, or null for success, with its codes.
    const char* errorKey;
    int codes[4];
    // Texts that the child's output must hold.
    std::vector<std::string> output;
  };
  const std::vector<Case> cases = {
      {"a remover and its replacement with an upgrade, in one step",
       [](ScratchRpmBase& b) {
         return cpkgs_t{b.remover("txold"), b.build("txnew", "2.0-1", "txnew-2.0-1.noarch.rpm"),
                        b.build("txup", "1.1-1", "txup-1.1-1.noarch.rpm")};
       },
       "txbase-1.0-1\ntxnew-2.0-1\ntxup-1.1-1\ntxuser-1.0-1\n", nullptr, {0, 0, 0, 0},
       {"Committing changes...\n", "txnew-2.0-1.noarch", "txup-1.1-1.noarch"}},
      {"a remover of a package that is not installed erases nothing",
       [](ScratchRpmBase& b) {
         return cpkgs_t{b.remover("txghost"), b.build("txup", "1.1-1", "txup-1.1-1.noarch.rpm")};
       },
       "txbase-1.0-1\ntxold-1.0-1\ntxup-1.1-1\ntxuser-1.0-1\n", nullptr, {0, 0, 0, 0},
       {"Committing changes...\n"}},
      {"a package signed with a key that no keyring holds is installed",
       [](ScratchRpmBase& b) {
         return cpkgs_t{b.remover("txold"), b.build("txnew", "2.0-1", "txnew-2.0-1.noarch.rpm"),
                        b.build("txup", "1.1-1", "signed/txup-1.1-1.noarch.rpm")};
       },
       "txbase-1.0-1\ntxnew-2.0-1\ntxup-1.1-1\ntxuser-1.0-1\n", nullptr, {0, 0, 0, 0},
       {"Committing changes...\n"}},
      {"removing what an installed package needs fails the check",
       [](ScratchRpmBase& b) {
         return cpkgs_t{b.remover("txold"), b.build("txup", "1.1-1", "txup-1.1-1.noarch.rpm")};
       },
       kBase, "err_rpmtrans_check", {5, 1, 1, 3},
       {"txmta is needed by (installed) txuser-1.0-1.noarch",
        "ERROR: Failed to install packages:\nHolvantis Products Installer could not resolve "
        "package dependencies.\n"}},
      {"an unresolved requirement fails the check",
       [](ScratchRpmBase& b) {
         return cpkgs_t{b.remover("txold"), b.build("txnew", "2.0-1", "txnew-2.0-1.noarch.rpm"),
                        b.build("txneedy", "1.0-1", "txneedy-1.0-1.noarch.rpm")};
       },
       kBase, "err_rpmtrans_check", {5, 1, 1, 3},
       {"txmissing >= 2 is needed by txneedy-1.0-1.noarch"}},
      {"a failing %pre fails the run",
       [](ScratchRpmBase& b) {
         return cpkgs_t{b.remover("txold"), b.build("txnew", "2.0-1", "txnew-2.0-1.noarch.rpm"),
                        b.build("txfail", "1.0-1", "txfail-1.0-1.noarch.rpm")};
       },
       nullptr, "err_rpmtrans_failed", {6, 1, 3, 3},
       {"txfail refuses\n", "exit status 7",
        "ERROR: An error occurred during installation of packages.\n"}},
      {"a missing package file fails before the check",
       [](ScratchRpmBase& b) {
         return cpkgs_t{b.remover("txold"), b.build("txnew", "2.0-1", "missing-2.0-1.noarch.rpm")};
       },
       kBase, "err_rpmtrans_failed", {6, 1, 3, 3},
       {"ERROR: Unable to install the package " + kFixtures +
        "/missing-2.0-1.noarch.rpm because opening package file failed.\n"}},
      {"a transaction process killed from outside is a signal",
       [](ScratchRpmBase& b) {
         return cpkgs_t{b.remover("txold"), b.build("txnew", "2.0-1", "txnew-2.0-1.noarch.rpm"),
                        b.build("txkilled", "1.0-1", "txkilled-1.0-1.noarch.rpm")};
       },
       nullptr, "err_rpmtrans_sig", {4, 1, 2, 2}, {"Committing changes...\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchRpmBase base;
    cpkgs_t group = c.group(base);
    Outcome outcome = run(base, group);

    // One "package" line per member, with its line end, in group order,
    // before any output.
    ASSERT_GE(outcome.pieces.size(), group.size());
    for (std::size_t i = 0; i < group.size(); ++i) {
      std::ostringstream line;
      line << "package " << *group[i] << '\n';
      EXPECT_EQ(outcome.pieces[i], line.str());
    }
    for (const std::string& text : c.output) {
      EXPECT_NE(outcome.report.find(text), std::string::npos) << text << "\nin:\n" << outcome.report;
    }
    EXPECT_NE(outcome.log.find("Installing the following packages:\n"), std::string::npos);
    if (c.errorKey == nullptr) {
      EXPECT_FALSE(outcome.failure) << outcome.failure->getText() << outcome.report;
      EXPECT_NE(outcome.log.find("Installation with rpm transaction OK\n"), std::string::npos);
    } else {
      ASSERT_TRUE(outcome.failure) << outcome.report;
      EXPECT_EQ(outcome.failure->getText(), Messages::getMessage(c.errorKey) + "\n");
      EXPECT_EQ(outcome.failure->getClass(), c.codes[0]);
      EXPECT_EQ(outcome.failure->getRetry(), c.codes[1]);
      EXPECT_EQ(outcome.failure->getSystemState(), c.codes[2]);
      EXPECT_EQ(outcome.failure->getSupport(), c.codes[3]);
      EXPECT_EQ(outcome.log.find("Installation with rpm transaction OK"), std::string::npos);
    }
    if (c.installedAfter != nullptr) {
      EXPECT_EQ(base.installed(), c.installedAfter);
    }
    EXPECT_FALSE(hasChildren());
  }
}

// A chatty scriptlet's output reaches the report whole and in order, and
// the loop does not pace it down.
TEST(RpmTransaction, LongOutputArrivesWholeAndInOrder) {
  ScratchRpmBase base;
  cpkgs_t group{base.remover("txghost"),
                base.build("txchatty", "1.0-1", "txchatty-1.0-1.noarch.rpm")};
  std::string expected;
  for (int i = 1; i <= 600000; ++i) expected += std::to_string(i) + "\n";
  auto start = std::chrono::steady_clock::now();
  Outcome outcome = run(base, group);
  auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  ASSERT_FALSE(outcome.failure) << outcome.failure->getText();
  EXPECT_NE(outcome.report.find(expected), std::string::npos);
  EXPECT_LT(seconds.count(), core_test::time_bound(30));
  EXPECT_FALSE(hasChildren());
}

// A cancel request taken while the transaction runs is forwarded to the
// child and ends the run as the user's cancel, not as a failure of rpm.
TEST(RpmTransaction, CancelRequestBecomesUserCancel) {
  ScratchRpmBase base;
  cpkgs_t group{base.remover("txold"), base.build("txnew", "2.0-1", "txnew-2.0-1.noarch.rpm"),
                base.build("txfail", "1.0-1", "txfail-1.0-1.noarch.rpm")};
  Progress::resetCancel();
  Progress::requestCancel(2);
  Outcome outcome = run(base, group);
  bool cancelled = Progress::isCancelled();
  Progress::resetCancel();
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->getText(), Messages::getMessage("user_canceled") + "\n");
  EXPECT_EQ(outcome.failure->getClass(), 2);
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(hasChildren());
}

// The child takes no lock of the installer process: another thread that
// holds the log while the child is forked (the web interface runs the
// install in a thread of its own) does not stop the transaction. The
// repository's indexes are stale here, as after any group that replaced a
// package, so looking up what a remover erases rebuilds and logs; a child
// that did so would wait forever for a lock whose owner it does not have.
TEST(RpmTransaction, ChildTakesNoLockHeldByAnotherThread) {
  ScratchRpmBase base;
  const cpkgs_t group{base.remover("txold"),
                      base.build("txnew", "2.0-1", "txnew-2.0-1.noarch.rpm")};
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false;
  bool finished = false;
  std::thread holder;
  std::size_t packageLines = 0;
  std::string report;
  LogTail log;
  Progress::resetCancel();
  const std::optional<error> failure = thrown_error([&] {
    runRpmTransaction(group, base.repository, [&](const std::string& text) {
      report += text;
      if (text.rfind("package ", 0) != 0 || ++packageLines != group.size()) return;
      // After the last "package" line the child is forked: take the log in
      // another thread first and keep it a moment.
      holder = std::thread([&] {
        {
          LogStream line(3);
          {
            std::lock_guard<std::mutex> lock(mutex);
            held = true;
          }
          changed.notify_all();
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        // A child stuck on the log never ends: stop it as a cancel does, so
        // that the test fails instead of hanging.
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, core_test::time_bound(std::chrono::seconds(20)), [&] { return finished; })) {
          Progress::requestCancel(15);
        }
      });
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return held; });
    });
  });
  {
    std::lock_guard<std::mutex> lock(mutex);
    finished = true;
  }
  changed.notify_all();
  if (holder.joinable()) holder.join();
  Progress::resetCancel();

  ASSERT_TRUE(held);
  EXPECT_FALSE(failure) << failure->getText() << report;
  EXPECT_EQ(base.installed(), "txbase-1.0-1\ntxnew-2.0-1\ntxup-1.0-1\ntxuser-1.0-1\n");
  EXPECT_NE(log.text().find("Installation with rpm transaction OK\n"), std::string::npos);
  EXPECT_FALSE(hasChildren());
}

// What follows `prefix` up to the line end, for each line of `log` that
// holds it.
std::vector<std::string> linesAfter(const std::string& log, const std::string& prefix) {
  std::vector<std::string> out;
  for (std::size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1)) {
    const std::size_t start = at + prefix.size();
    out.push_back(log.substr(start, log.find('\n', start) - start));
  }
  return out;
}

// `line` stands in `log` as a line of its own, once, and no empty line
// follows it.
void expectOneLogLine(const std::string& log, const std::string& line) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string each; std::getline(in, each);) lines.push_back(each);
  const auto at = std::find(lines.begin(), lines.end(), line);
  ASSERT_NE(at, lines.end()) << log;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << log;
  if (at + 1 != lines.end()) {
    EXPECT_NE(at[1], "") << log;
  }
}

// A group that removes packages, through the group installer: a single
// removal runs "rpm -e" with its test run first and reports the "removing"
// step and then the "install_remove" one; a removal with a replacement goes
// to the transaction, which reports its own step after the group's.
TEST(RpmTransaction, RemovalGroupsThroughTheGroupInstaller) {
  struct Case {
    const char* name;
    std::function<cpkgs_t(ScratchRpmBase&)> group;
    std::vector<std::string> commands;
    std::vector<std::string> steps;  // "Progress::step: " lines, without the numbers
    const char* installedAfter;
    // The types of the group's members and then of the installed txold,
    // afterwards: a transaction group is recorded in the repository before
    // the group installer returns (and again by the install loop); the
    // other groups only by the loop.
    const char* typesAfter;
  };
  const std::vector<Case> cases = {
      {"a single removal",
       [](ScratchRpmBase& b) { return cpkgs_t{b.remover("txup")}; },
       {"rpm -e --allmatches  --test -- txup", "rpm -e --allmatches -- txup"},
       {"Removing the package txup", "Removing the package txup"},
       "txbase-1.0-1\ntxold-1.0-1\ntxuser-1.0-1\n", "ds"},
      {"a removal with its replacement",
       [](ScratchRpmBase& b) {
         return cpkgs_t{b.remover("txold"), b.build("txnew", "2.0-1", "txnew-2.0-1.noarch.rpm")};
       },
       {},
       {"Removing the package dummy_obsoleter_txold txnew ", "Installing the following packages:"},
       "txbase-1.0-1\ntxnew-2.0-1\ntxup-1.0-1\ntxuser-1.0-1\n", "ssz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchRpmBase base;
    const cpkgs_t group = c.group(base);
    ComponentManager components;
    InstallStd installer(&base.repository, &components, nullptr, RunSettings());
    LogTail log;
    const std::optional<error> failure = thrown_error([&] { installer.installGroup(group); });
    ASSERT_FALSE(failure) << failure->getText();

    EXPECT_EQ(c.commands, linesAfter(log.text(), "Execute command "));
    // The "rpm -e" command says why in one debug line.
    if (!c.commands.empty()) {
      expectOneLogLine(log.text(), "installPackages: removers found in installGroup, use 'rpm -e'");
    }
    std::vector<std::string> steps;
    for (const std::string& line : linesAfter(log.text(), "Progress::step: ")) {
      steps.push_back(line.substr(line.find(' ') + 1));  // after "N/M "
    }
    EXPECT_EQ(c.steps, steps) << log.text();
    EXPECT_EQ(base.installed(), c.installedAfter);
    std::string types;
    for (const Package* package : group) types += package->getType();
    for (const auto& package : base.owned) {
      if (std::string(package->getName()) == "txold") types += package->getType();
    }
    EXPECT_EQ(c.typesAfter, types);
    EXPECT_FALSE(hasChildren());
  }
}

// Groups that the group installer runs as rpm command lines against the
// scratch database: the commands of the log (test run first), the error
// with its codes, and the error-report block of a failed command, which
// holds the command that failed, its status and its output only.
TEST(RpmTransaction, CommandGroupsThroughTheGroupInstaller) {
  const std::string up = kFixtures + "/txup-1.1-1.noarch.rpm";
  const std::string needy = kFixtures + "/txneedy-1.0-1.noarch.rpm";
  const std::string failing = kFixtures + "/txfail-1.0-1.noarch.rpm";
  struct Case {
    const char* name;
    std::function<cpkgs_t(ScratchRpmBase&)> group;
    bool debug;
    std::vector<std::string> commands;
    const char* installedAfter;
    const char* errorKey;  // null for success
    std::vector<int> codes;
    // The report block's lines up to "Output:\n", when one is written,
    // and a text its output holds.
    std::string report;
    std::string output;
    bool fedoraCore7 = false;  // the detected system is FedoraCore 7
    // The debug line that says why the group goes in with "rpm -i": one
    // line of the log, not followed by an empty one.
    const char* notice = nullptr;
  };
  const std::vector<Case> cases = {
      {"an upgrade", [](ScratchRpmBase& b) { return cpkgs_t{b.build("txup", "1.1-1", "txup-1.1-1.noarch.rpm")}; },
       false, {"rpm -U  --test -- " + up + " ", "rpm -U -- " + up + " "},
       "txbase-1.0-1\ntxold-1.0-1\ntxup-1.1-1\ntxuser-1.0-1\n", nullptr, {}, "", ""},
      {"an upgrade with the debug option",
       [](ScratchRpmBase& b) { return cpkgs_t{b.build("txup", "1.1-1", "txup-1.1-1.noarch.rpm")}; },
       true, {"rpm -U -v  --test -- " + up + " ", "rpm -U -v -- " + up + " "},
       "txbase-1.0-1\ntxold-1.0-1\ntxup-1.1-1\ntxuser-1.0-1\n", nullptr, {}, "", ""},
      {"xml-commons-apis 1.3.03 on FedoraCore 7 goes in with 'rpm -i', whatever its epoch",
       [](ScratchRpmBase& b) {
         return cpkgs_t{b.build("xml-commons-apis", "0:1.3.03-1", "txup-1.1-1.noarch.rpm")};
       },
       false, {"rpm -i  --test -- " + up + " ", "rpm -i -- " + up + " "},
       "txbase-1.0-1\ntxold-1.0-1\ntxup-1.0-1\ntxup-1.1-1\ntxuser-1.0-1\n", nullptr, {}, "", "",
       true, "Notice: install xml-commons-apis-1.3.03 with rpm -i flag"},
      {"a kernel package alone goes in with 'rpm -i'",
       [](ScratchRpmBase& b) { return cpkgs_t{b.build("kernel", "2.6.18-1", "txup-1.1-1.noarch.rpm")}; },
       false, {"rpm -i  --test -- " + up + " ", "rpm -i -- " + up + " "},
       "txbase-1.0-1\ntxold-1.0-1\ntxup-1.0-1\ntxup-1.1-1\ntxuser-1.0-1\n", nullptr, {}, "", "",
       false, "installPackages: kernel installation detected, use 'rpm -i'"},
      {"a kernel package with another package",
       [](ScratchRpmBase& b) {
         return cpkgs_t{b.build("kernel", "2.6.18-1", "txup-1.1-1.noarch.rpm"),
                        b.build("txup", "1.1-1", "txup-1.1-1.noarch.rpm")};
       },
       false, {}, kBase, "err_kernel_depsproblem", {5, 1, 1, 3}, "", ""},
      {"a test run that fails changes nothing",
       [](ScratchRpmBase& b) { return cpkgs_t{b.build("txneedy", "1.0-1", "txneedy-1.0-1.noarch.rpm")}; },
       false, {"rpm -U  --test -- " + needy + " "}, kBase, "err_installation_stopped", {5, 1, 2, 3},
       "Rpm failed to install packages:\nError: Installation will not continue\n\n"
       "Command line: rpm -U  --test -- " + needy + " \nReturn code: 1\nOutput:\n",
       "txmissing >= 2 is needed by txneedy-1.0-1.noarch"},
      {"a real run that fails",
       [](ScratchRpmBase& b) { return cpkgs_t{b.build("txfail", "1.0-1", "txfail-1.0-1.noarch.rpm")}; },
       false, {"rpm -U  --test -- " + failing + " ", "rpm -U -- " + failing + " "}, kBase,
       "err_inst_rpms_cmd", {4, 1, 3, 3},
       "Rpm failed to install packages:\nError: An error occurred during installation of "
       "packages.\n\nCommand line: rpm -U -- " + failing + " \nReturn code: 1\nOutput:\n",
       "txfail refuses"},
      {"a bare file name, even of a file in the working directory",
       [](ScratchRpmBase& b) { return cpkgs_t{b.build("txup", "1.1-1", "txup-1.1-1.noarch.rpm")}; },
       false, {}, kBase, "err_misfile", {4, 2, 1, 1}, "", ""},
  };
  char savedDirectory[4096];
  ASSERT_NE(::getcwd(savedDirectory, sizeof savedDirectory), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchRpmBase base;
    cpkgs_t group = c.group(base);
    const bool bare = c.errorKey != nullptr && std::string(c.errorKey) == "err_misfile";
    if (bare) {
      const_cast<Package*>(group[0])->setFilename("txup-1.1-1.noarch.rpm");
      ASSERT_EQ(::chdir(kFixtures.c_str()), 0);
    }
    ComponentManager components;
    RunSettings settings;
    settings.debug = c.debug;
    InstallStd installer(&base.repository, &components, nullptr, settings);
    Opsys::resetProcessState();
    if (c.fedoraCore7) {
      Opsys::setOverrideVendor("FedoraCore");
      Opsys::setOverrideVersion("7");
    }
    LogTail log;
    const std::string reportBefore = errorReportText();
    const std::optional<error> failure = thrown_error([&] { installer.installGroup(group); });
    Opsys::resetProcessState();
    if (bare) {
      ASSERT_EQ(::chdir(savedDirectory), 0);
    }
    const std::string report = errorReportText().substr(reportBefore.size());

    EXPECT_EQ(c.commands, linesAfter(log.text(), "Execute command "));
    if (c.notice != nullptr) expectOneLogLine(log.text(), c.notice);
    EXPECT_EQ(base.installed(), c.installedAfter);
    if (c.errorKey == nullptr) {
      EXPECT_FALSE(failure) << failure->getText();
    } else {
      ASSERT_TRUE(failure);
      std::string text = Messages::getMessage(c.errorKey);
      if (bare) text = (boost::format(text) % "txup-1.1-1.noarch.rpm").str();
      EXPECT_EQ(failure->getText(), text + "\n");
      EXPECT_EQ(c.codes, core_test::codes(*failure));
    }
    if (c.report.empty()) {
      EXPECT_EQ(report, "");
    } else {
      EXPECT_EQ(report.substr(0, c.report.size()), c.report);
      EXPECT_NE(report.find(c.output, c.report.size()), std::string::npos) << report;
      EXPECT_EQ(report.back(), '\n');
    }
    EXPECT_FALSE(hasChildren());
  }
}

// A dummy package that names nothing to remove cannot be run: an internal
// error before any command, and no error-report block.
TEST(RpmTransaction, ADummyWithoutAnObsoletesEntryIsAnInternalError) {
  Repository repository;
  std::unique_ptr<Package> dummy(new Package("dummy_requirer", "0.0"));
  dummy->setType('d');
  dummy->addRequire("txmta");
  ComponentManager components;
  InstallStd installer(&repository, &components, nullptr, RunSettings());
  LogTail log;
  const std::string reportBefore = errorReportText();
  const std::optional<error> failure =
      thrown_error([&] { installer.installGroup(cpkgs_t{dummy.get()}); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->getText(),
            "An internal error occured in ravel-kit, rev.303666 Installer, line 478.\n");
  EXPECT_EQ(failure->getClass(), 3);
  EXPECT_TRUE(linesAfter(log.text(), "Execute command ").empty());
  EXPECT_EQ(errorReportText(), reportBefore);
}

TEST(RpmTransaction, AddRefusesADummyRemover) {
  Repository repository;
  const Package* remover = repository.addRemoverFor("txold");
  RpmTransaction transaction(RpmTransactionTexts::load());
  std::optional<error> failure = thrown_error([&] { transaction.add(*remover); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->getText(),
            "RpmTransaction::add(): pkg is dummyRemover, use 'remove()' method instead.\n");
  EXPECT_EQ(failure->getClass(), 3);
  EXPECT_EQ(failure->getSystemState(), 2);
  transaction.close();
}

}  // namespace
