// The install run of shell-script packages: the scripts of the
// script-source fixture, copied into a temporary directory and rewritten to
// record into it, installed by InstallStd through the base install run.

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/build.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "components/component_manager.h"
#include "components/tests/component_fixture.h"
#include "core/opsys.h"
#include "core/tests/test_support.h"
#include "error_reports/error_report_stream.h"
#include "installers/install_std.h"
#include "packages/repository.h"

namespace {

// String-literal concatenation requires the macro to expand to a literal, and no separator is
// added, so the macro must bring its own trailing slash. The slash at the end here lets add()
// append a file name directly.
const std::string kFixture = ZIRADIZI_SCRIPT_SOURCE "tarvo/1.0/dist-sh/";

// One script package of the fixture: its file, copied into the temporary
// directory, with a body that records into that directory.
struct Script {
  const char* name;
  const char* file;  // the fixture's file name
};

// DependencyOrderAndCycles tells these constants apart by address, so its cases must point at them
// and not at copies. The name serves as package name, as provide and as the text each script logs.
const Script kBase{"zf-base", "zf-base_v1.0_build2_os_Debian_12_i386.sh"};
const Script kWebmail{"zf-webmail", "zf-webmail_v1.0_build2_os_Debian_12_i386.sh"};
const Script kSpam{"zf-spam", "zf-spam_v1.0_build2_os_Debian_12_i386.sh"};

// Each test gets a selected component "main" and an empty repository. Packages from add() are
// reachable through both, and resolveAll() followed by install() then runs them.
class ScriptInstall : public ::testing::Test {
 protected:
  // The architecture override is process-wide, so it is set after a reset here and dropped again
  // in TearDown; otherwise it would leak into later tests.
  void SetUp() override {
    Opsys::resetProcessState();
    Opsys::setOverrideArch("i686");
    const boost::shared_ptr<Build> build = component_test::buildFor("tarvo", "Debian", "12", "i386");
    // Only a bare pointer is kept, so the component stays valid because the manager holds it.
    main = manager.createComponent(build, "main", "Main", "", {}).get();
    main->status = 1;
    main->selected = true;
    manager.nodes.push_back(manager.sharedComponent(main));
  }
  void TearDown() override { Opsys::resetProcessState(); }

  std::string installedLog() const { return dir / "zf/installed.log"; }

  // Copies the fixture's script and gives it the body of the product's
  // scripts, recording into the temporary directory; `extra` ends it.
  Package* add(const Script& script, const std::string& extra = "") {
    const std::string path = dir / script.file;
    struct stat status;
    // Only the presence of the fixture's file is checked; its contents are not read. EXPECT is
    // used because ASSERT returns without a value and cannot stand in a function returning a
    // pointer.
    EXPECT_EQ(0, ::stat((kFixture + script.file).c_str(), &status)) << script.file;
    // tee sends the line both to the shared log, which shows the order across scripts, and to
    // standard output, which the error report quotes. Since `extra` follows it, a script that
    // exits with a failure has still logged itself.
    core_test::write_file(path, "#!/bin/sh\nmkdir -p " + dir.path() + "/zf && echo \"" +
                                    script.name + " 1.0-2 installed\" | tee -a " +
                                    installedLog() + "\n" + extra);
    packages.emplace_back(Package::createPackageObject(script.name, "1.0-2", path));
    Package* package = packages.back().get();
    package->setArch("i386");
    package->setType('b');
    package->addProvide(std::string(script.name) + " = 1.0-2");
    // Repository and component receive bare pointers; ownership stays with `packages`.
    repository->addPackage(package, nullptr);
    main->packages.push_back(package);
    return package;
  }

  // Starts again with an empty repository and no packages.
  void reset() {
    // The bare pointers go before the packages they point at: component list, repository, then
    // owners. The log must go too, because the scripts append to it. On the first call there is no
    // log yet and the failed unlink is ignored.
    main->packages.clear();
    repository.reset(new Repository);
    packages.clear();
    ::unlink(installedLog().c_str());
  }

  core_test::TempDir dir;
  // Declared ahead of the repository and the manager, so it is destroyed after both and their bare
  // pointers never outlive the packages.
  std::vector<std::unique_ptr<Package>> packages;
  std::unique_ptr<Repository> repository{new Repository};
  ComponentManager manager;
  RkComponent* main = nullptr;
};

// The commands the log shows, in order.
std::vector<std::string> commands(const std::string& log) {
  // Takes the text between the prefix and the line end, trailing blanks included: "Execute command
  // sh /t/a.sh " yields "sh /t/a.sh ". A last line without a newline is taken to the end of the
  // log, as substr clamps the length.
  std::vector<std::string> out;
  const std::string prefix = "Execute command ";
  for (std::size_t at = log.find(prefix); at != std::string::npos;
       at = log.find(prefix, at + 1)) {
    const std::size_t start = at + prefix.size();
    out.push_back(log.substr(start, log.find('\n', start) - start));
  }
  return out;
}

TEST_F(ScriptInstall, EachScriptRunsOnceWithShInListOrder) {
  for (const Script& script : {kBase, kWebmail, kSpam}) add(script);
  InstallStd installer(repository.get(), &manager, nullptr, RunSettings());
  core_test::LogTail log;
  ASSERT_EQ(3u, installer.resolveAll().size());
  installer.install(false);

  EXPECT_EQ("zf-base 1.0-2 installed\nzf-webmail 1.0-2 installed\nzf-spam 1.0-2 installed\n",
            core_test::read_file(installedLog()));
  // One "sh" group per script: the script's path and one blank, no test run.
  EXPECT_EQ((std::vector<std::string>{"sh " + (dir / kBase.file) + " ",
                                      "sh " + (dir / kWebmail.file) + " ",
                                      "sh " + (dir / kSpam.file) + " "}),
            commands(log.text()));
  EXPECT_NE(std::string::npos, log.text().find("Starting installation of packages"));
  EXPECT_NE(std::string::npos, log.text().find("Installing the package zf-base-1.0-2.i386"));
  for (const Package* package : installer.getResolvedList()) {
    // add() creates the packages with type 'b'; a successful run changes it to 's'.
    EXPECT_EQ('s', package->getType()) << *package;
  }
}

TEST_F(ScriptInstall, AFailingScriptStopsTheRunAndFillsTheErrorReport) {
  add(kBase);
  add(kWebmail);
  add(kSpam, "echo spam went wrong\nexit 3\n");
  InstallStd installer(repository.get(), &manager, nullptr, RunSettings());
  installer.resolveAll();
  core_test::LogTail log;
  // The report text may already hold entries from earlier in the process, so its length is noted
  // here and only what follows is compared below.
  const std::string reportBefore = errorReportText();

  const std::optional<error> failure = core_test::thrown_error([&] { installer.install(false); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ("An error occurred during installation of the zf-spam-1.0-2.i386 package.\n",
            failure->getText());
  EXPECT_EQ((std::vector<int>{6, 1, 3, 3}), core_test::codes(*failure));
  EXPECT_EQ("zf-base 1.0-2 installed\nzf-webmail 1.0-2 installed\nzf-spam 1.0-2 installed\n",
            core_test::read_file(installedLog()))
      << "the failing script ran to its end";

  // This log message lists the script without "sh" and without a blank before it, whereas the
  // report's command line includes "sh".
  const std::string script = dir / kSpam.file;
  EXPECT_NE(std::string::npos,
            log.text().find("Some errors were encountered during installation." + script + " \n"))
      << log.text();

  const std::string report = errorReportText().substr(reportBefore.size());
  EXPECT_EQ("Rpm failed to install packages:\n"
            "Error: An error occurred during installation of the zf-spam-1.0-2.i386 package.\n\n"
            "Command line: sh " + script + " \n"
            "Return code: 3\n"
            "Output:\n"
            "zf-spam 1.0-2 installed\nspam went wrong\n\n",
            report);
  // The earlier groups stay installed; the failing one is not marked so.
  EXPECT_EQ('s', installer.getResolvedList()[0]->getType());
  EXPECT_EQ('s', installer.getResolvedList()[1]->getType());
  EXPECT_EQ('b', installer.getResolvedList()[2]->getType());
}

// Requirements between script packages decide the order; a cycle cannot be
// run by "sh" and nothing of it runs.
TEST_F(ScriptInstall, DependencyOrderAndCycles) {
  struct Case {
    const char* what;
    // Each pair reads "first requires second". The second is a package name, which is met by the
    // "name = 1.0-2" provide set in add().
    std::vector<std::pair<const Script*, const char*>> requires;
    // An empty string means that no script ran.
    std::string installed;
    // Null when the install is expected to succeed.
    const char* errorKey;
  };
  // In the first case zf-base is added first but needs zf-spam, so the expected log starts with
  // zf-spam.
  const Case cases[] = {
      {"a script needed by an earlier one goes first",
       {{&kBase, "zf-spam"}},
       "zf-spam 1.0-2 installed\nzf-base 1.0-2 installed\n", nullptr},
      {"two scripts that need each other", {{&kBase, "zf-spam"}, {&kSpam, "zf-base"}}, "",
       "err_inst_msh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    Package* base = add(kBase);
    Package* spam = add(kSpam);
    for (const auto& requirement : c.requires) {
      (requirement.first == &kBase ? base : spam)->addRequire(requirement.second);
    }
    InstallStd installer(repository.get(), &manager, nullptr, RunSettings());
    installer.resolveAll();
    const std::optional<error> failure = core_test::thrown_error([&] { installer.install(false); });
    if (c.errorKey == nullptr) {
      // The streamed text is evaluated only when the expectation fails, that is when `failure`
      // holds a value, so the dereference is valid.
      EXPECT_FALSE(failure.has_value()) << failure->getText();
    } else {
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(core_test::catalogue(c.errorKey) + "\n", failure->getText());
    }
    // When nothing runs, no script creates the log, so a missing file is compared as an empty
    // string.
    EXPECT_EQ(c.installed, core_test::lexists(installedLog()) ? core_test::read_file(installedLog())
                                                              : std::string());
  }
}

}  // namespace
