// What the APT tests share: the scripted command runner, which records
// every command it is given and answers each from a script (output, exit
// status, a failure, something to do first) without running anything; the
// configurator's surroundings (AptWorld) with the update source and the
// product's APT record that most cases use; and the test helpers both test
// files use, which each takes with `using namespace apt_test;`.

#ifndef ZIRADIZI_PACKAGE_TOOLS_TESTS_APT_TEST_SUPPORT_H
#define ZIRADIZI_PACKAGE_TOOLS_TESTS_APT_TEST_SUPPORT_H

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gmock/gmock.h>

#include "catalogue/build.h"
#include "core/error.h"
#include "package_tools/apt/debian_apt_configurator.h"
#include "core/opsys.h"
#include "core/progress.h"
#include "core/system_cmd.h"
#include "core/tests/test_support.h"
#include "core/utils.h"
#include "loader/source_manager.h"
#include "loader/tests/product_test_support.h"
#include "packages/repository.h"
#include "sources/downloader.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"

namespace apt_test {

using core_test::catalogue;
using core_test::codes;
using core_test::LogTail;
using core_test::read_file;
using core_test::thrown_error;
using core_test::write_file;
using ::testing::HasSubstr;
using ::testing::Not;

// The update source the configurators are given, and the APT record of the
// product build that most cases add (AptWorld::addProductRecord), whose
// source line is "deb http://u.example/tarvo/apt/debian bookworm main".
const char kLocation[] = "http://u.example/products.inf3";
const char kProductBuild[] = "tarvo/a.build.inf3";
const char kProductAptSource[] = "apt/debian bookworm main";

class ScriptedRunner : public AptCommandRunner {
 public:
  struct Answer {
    Answer(std::string output = "", int status = 0, std::optional<error> failure = std::nullopt,
           std::function<void()> before = {})
        : output(std::move(output)),
          status(status),
          failure(std::move(failure)),
          before(std::move(before)) {}
    std::string output;
    int status;
    // Thrown instead of answering.
    std::optional<error> failure;
    // Done when the command comes, before the answer.
    std::function<void()> before;
  };
  struct Call {
    std::string kind;  // "execute", "readLines" or "output"
    std::string command;
    bool show = false;
    bool check = false;
  };

  // The answer to every command that begins with `prefix` (the longest
  // prefix wins); a command without one prints nothing and exits 0.
  void answer(const std::string& prefix, Answer answer) { script_[prefix] = std::move(answer); }

  int execute(const std::string& command, bool show, bool check,
              std::ostringstream* capture) override {
    calls.push_back({"execute", command, show, check});
    const Answer& a = respond(command);
    if (capture != nullptr) *capture << a.output;
    if (check && a.status != 0) throw error() << "Command exited with non-zero status";
    return a.status;
  }

  void readLines(const std::string& command, bool check,
                 const std::function<void(const std::string&)>& piece) override {
    calls.push_back({"readLines", command, false, check});
    const Answer& a = respond(command);
    std::string text = a.output;
    FILE* stream = fmemopen(text.empty() ? nullptr : &text[0], text.size(), "r");
    if (stream != nullptr) {
      forEachAptPiece(stream, piece);
      std::fclose(stream);
    }
    if (check && a.status != 0) {
      throw error(4, 2, 2, 2) << "ziradizi: Error in execution of " << programName(command);
    }
  }

  std::vector<std::string> output(const std::string& program,
                                  const std::string& arguments) override {
    const std::string command = program + " " + arguments;
    calls.push_back({"output", command, false, true});
    const Answer& a = respond(command);
    if (a.status != 0) throw error(4, 2, 2, 2) << "ziradizi: Error in execution of " << program;
    std::vector<std::string> lines;
    std::istringstream in(a.output);
    for (std::string line; std::getline(in, line);) lines.push_back(trim(line));
    return lines;
  }

  // The commands in the order they came, each as "<kind> <command>", with
  // " (shown)" after a shown execute.
  std::vector<std::string> commands() const {
    std::vector<std::string> out;
    for (const Call& call : calls) {
      out.push_back(call.kind + " " + call.command + (call.show ? " (shown)" : ""));
    }
    return out;
  }

  std::vector<Call> calls;

 private:
  const Answer& respond(const std::string& command) {
    static const Answer kNothing;
    const Answer* found = &kNothing;
    std::size_t length = 0;
    for (const auto& entry : script_) {
      if (command.compare(0, entry.first.size(), entry.first) == 0 && entry.first.size() >= length) {
        found = &entry.second;
        length = entry.first.size();
      }
    }
    if (found->before) found->before();
    if (found->failure) throw *found->failure;
    return *found;
  }

  std::map<std::string, Answer> script_;
};

// "apt-cache policy" as apt 2.6 prints it on a Debian 12 system whose
// release repository has the three sections.
inline std::string policyOutput(const std::string& extra = "") {
  std::string text = "Package files:\n 100 /var/lib/dpkg/status\n     release a=now\n";
  for (const char* section : {"main", "contrib", "non-free"}) {
    text += std::string(" 500 http://deb.example/debian bookworm/") + section +
            " amd64 Packages\n     release v=12.15,o=Debian,a=oldstable,n=bookworm,l=Debian,c=" +
            section + ",b=amd64\n     origin deb.example\n";
  }
  return text + extra + "Pinned packages:\n";
}

// What a configurator needs around it: an APT directory, product builds
// whose APT records the source manager lists, a repository, and the
// scripted runner, which answers "apt-cache policy" with policyOutput. The
// OS is Debian 12.11, without a proxy and without a pending cancel.
class AptWorld {
 public:
  AptWorld() : fetcher(SourceUrl(kLocation), target.path()), manager(&repository, false) {
    Opsys::resetProcessState();
    Opsys::setOverrideVendor("Debian");
    Opsys::setOverrideVersion("12.11");
    Opsys::setOverrideArch("x86_64");
    Downloader::proxy = Downloader::Proxy();
    Progress::resetCancel();
    runner.answer("apt-cache policy", {policyOutput()});
  }
  ~AptWorld() {
    Opsys::resetProcessState();
    Downloader::proxy = Downloader::Proxy();
    Progress::resetCancel();
  }

  // A build whose description at `config` (its directory is the base
  // directory) has these APT fields; its sources join the manager.
  void addRecord(const std::string& config, const std::string& aptRepository,
                 const std::string& aptSource) {
    const std::string text =
        "<?xml version=\"1.0\"?>\n<build os_name=\"Linux\" os_vendor=\"Debian\" "
        "os_version=\"12\" os_arch=\"x86_64\" environment=\"default\" os_release_name=\"bookworm\" build_dir=\"dist\" "
        "headers_file=\"h.hdr.gz\" apt_repository=\"" + aptRepository + "\" apt_source=\"" +
        aptSource +
        "\">\n  <product id=\"tarvo\"><keypackages><keypackage>zf-base</keypackage></keypackages>"
        "<release id=\"TARVO_2_0\" name=\"Tarvo 2.0\" version=\"2.0\"/></product>\n"
        "  <component name=\"base\" description=\"Base\"><keypackages><keypackage "
        "name=\"zf-base\"/></keypackages>\n    <package name=\"zf-base\" version=\"1.0\" "
        "release=\"2\" arch=\"all\" file=\"zf-base_1.0-2_all.deb\" md5=\"\" size=\"1\" "
        "buildtime=\"1\"/></component>\n</build>\n";
    builds.push_back(source.writeBuild(config, text));
    manager.addBuildSources(fetcher, builds.back());
  }

  // The product build's record (kProductBuild, kProductAptSource).
  void addProductRecord() { addRecord(kProductBuild, "", kProductAptSource); }

  std::string dir(const std::string& name) const { return apt / name; }

  core_test::TempDir apt;
  core_test::TempDir target;
  product_test::UpdateSource source;
  Repository repository;
  FileFetcher fetcher;
  SourceManager manager;
  std::vector<boost::shared_ptr<Build>> builds;
  ScriptedRunner runner;
};

}  // namespace apt_test

#endif
