// The command-line flow in-process over a copy of the script-package update
// source, with the machine's own package source, configurator and
// installer: the scripts really run (they write below /opt), so this
// program runs only inside the throwaway sandbox.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/md5.h"
#include "core/tests/test_support.h"
#include "cli/command_line_flow.h"
#include "driver/tests/options_support.h"
#include "error_reports/error_report_stream.h"
#include "packages/repository.h"
#include "services/factories.h"
#include "services/options.h"
#include "services/settings_file.h"

namespace {

const char kInstalledLog[] = "/opt/zf/installed.log";
const char kSpamScript[] = "zf-spam_v1.0_build2_os_Debian_12_i386.sh";

// Replaces the first `from` of the file with `to`.
void edit(const std::string& file, const std::string& from, const std::string& to) {
  std::string text = core_test::read_file(file);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << file;
  text.replace(at, from.size(), to);
  core_test::write_file(file, text);
}

// A copy of the script-package source whose zf-spam script (i386) is
// `script`; its MD5 and size follow in the build description and the header
// list, and the header lists are compressed as the source serves them.
class FailingSource {
 public:
  explicit FailingSource(const std::string& script) { make(script); }

  std::string path() const { return dir_.path() + "/"; }
  std::string script() const { return dir_ / (std::string("tarvo/1.0/dist-sh/") + kSpamScript); }

 private:
  void make(const std::string& text) {
    std::filesystem::copy(ZIRADIZI_SCRIPT_SOURCE, dir_.path(),
                          std::filesystem::copy_options::recursive);
    const std::string script = this->script();
    const std::string oldMd5 = md5_file(script);
    const std::string oldSize = std::to_string(std::filesystem::file_size(script));
    core_test::write_file(script, text);
    const std::string md5 = md5_file(script);
    const std::string size = std::to_string(std::filesystem::file_size(script));

    const std::string description = dir_ / "tarvo/1.0/debian-i386.build.inf3";
    edit(description, "md5=\"" + oldMd5 + "\" size=\"" + oldSize + "\"",
         "md5=\"" + md5 + "\" size=\"" + size + "\"");
    const std::string headers = dir_ / "tarvo/1.0/dist-sh/tarvo.hdr";
    edit(headers, std::string("F:") + kSpamScript + "\nN:zf-spam\nV:1.0\nL:2\nA:i386\ns:" + oldSize +
                      "\nB:1700000000\nM:" + oldMd5 + "\n",
         std::string("F:") + kSpamScript + "\nN:zf-spam\nV:1.0\nL:2\nA:i386\ns:" + size +
             "\nB:1700000000\nM:" + md5 + "\n");
    const std::string gzip = "find '" + dir_.path() + "' -name '*.hdr' -exec gzip -n {} +";
    ASSERT_EQ(std::system(gzip.c_str()), 0);
  }

  core_test::TempDir dir_;
};

class CommandLineFlowSandbox : public options_test::OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    installComponentSettingsSource();
  }

  // Steps 5 to 47 as the command line runs them, over the options `args`.
  void runFlow(std::vector<std::string> args) {
    args.insert(args.begin(), "zedeviduv_ozozirovi");
    std::vector<char*> argv;
    for (std::string& word : args) argv.push_back(word.data());
    argv.push_back(nullptr);
    Options::saveArguments(static_cast<int>(args.size()), argv.data());
    const Options& options = Options::instance(home());
    driver::CommandLineServices services;
    services.settingsHome = home();
    services.repository.reset(new Repository);
    createSystemSource(services.repository.get(), true);
    Repository* repository = services.repository.get();
    driver::runCommandLineSteps(
        options, services,
        [repository]() -> const SystemPackageLookup* {
          repository->getBriefInfo();
          return repository;
        },
        out_);
  }

  core_test::TempDir target_;
  std::ostringstream out_;
};

// A script that fails half-way through the installation: the error of the
// package, the level-1 line with the script, the scripts before it done,
// and the five report lines with the command, its status and its output.
TEST_F(CommandLineFlowSandbox, AFailingScriptLeavesItsReportLines) {
  const FailingSource source("#!/bin/sh\necho \"spam went wrong\"\nexit 3\n");
  std::filesystem::remove_all("/opt/zf");
  const std::string reportBefore = errorReportText();
  const core_test::LogTail log;
  const std::optional<error> failure = core_test::thrown_error([&] {
    runFlow({"--source", source.path(), "--target", target_.path(), "--override-os-arch", "i686",
             "--select-product-id", "tarvo", "--select-release-latest", "--installation-type",
             "Typical"});
  });
  ASSERT_TRUE(failure.has_value()) << log.text();
  EXPECT_EQ(failure->getText(),
            "An error occurred during installation of the zf-spam-1.0-2.i386 package.\n");
  EXPECT_EQ(core_test::codes(*failure), (std::vector<int>{6, 1, 3, 3}));
  EXPECT_NE(log.text().find("Some errors were encountered during installation." + source.script() +
                            " \n"),
            std::string::npos)
      << log.text();
  // The scripts before the failing one ran; none after it.
  EXPECT_EQ(core_test::read_file(kInstalledLog),
            "zf-base 1.0-2 installed\nzf-webmail 1.0-2 installed\n");

  const std::string report = errorReportText().substr(reportBefore.size());
  EXPECT_EQ(report,
            "Rpm failed to install packages:\n"
            "Error: An error occurred during installation of the zf-spam-1.0-2.i386 package.\n\n"
            "Command line: sh " + source.script() + " \n"
            "Return code: 3\n"
            "Output:\n"
            "spam went wrong\n\n");
}

}  // namespace
