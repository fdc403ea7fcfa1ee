#ifndef ZIRADIZI_DRIVER_TESTS_OPTIONS_SUPPORT_H
#define ZIRADIZI_DRIVER_TESTS_OPTIONS_SUPPORT_H

// A fixture for the options tests: a temporary home directory, a clean
// environment, and the process-wide values that the option readers set put
// back to their start values around every case.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/opsys.h"
#include "core/tests/test_support.h"
#include "services/options.h"
#include "services/reporter.h"

namespace options_test {

// Variables the options read or set; unset around every case.
inline const std::vector<std::string>& optionVariables() {
  static const std::vector<std::string> names = {
      "XDG_CONFIG_HOME", "TARVO_INSTALLER_DEBUG", "RK_WEB_UI_DEFAULT_PAGE_OVERRIDE",
      "ZIRADIZI_STATUS_COOKIE", "WEB_SECRET", "PW", "ZIRADIZI_PROXY_PASSWORD"};
  return names;
}

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& name : optionVariables()) {
      if (const char* value = std::getenv(name.c_str())) {
        saved_[name] = value;
      }
      unsetenv(name.c_str());
    }
    resetProcessWide();
  }

  void TearDown() override {
    for (const std::string& name : optionVariables()) {
      unsetenv(name.c_str());
    }
    for (const auto& [name, value] : saved_) {
      setenv(name.c_str(), value.c_str(), 1);
    }
    resetProcessWide();
  }

  static void resetProcessWide() {
    Reporter::xml_output = false;
    Reporter::status_prefix.clear();
    wizardNoClear = false;
    Opsys::resetProcessState();
    Options::resetInstance();
    Options::saveArguments(0, nullptr);
  }

  const std::string& home() const { return home_.path(); }
  std::string inHome(const std::string& name) const { return home_ / name; }

  void writeRc(const std::string& content) const { core_test::write_file(inHome(".ziradizirc"), content); }
  void writeSettings(const std::string& content) const {
    mkdir((home() + "/.ziradizi").c_str(), 0700);
    core_test::write_file(inHome(".ziradizi/options.ini"), content);
  }

  // The full build over the temporary home, with the program name in front
  // of `args`.
  Options build(std::vector<std::string> args) const {
    args.insert(args.begin(), "zedeviduv_ozozirovi");
    std::vector<char*> argv;
    for (std::string& word : args) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    return Options(static_cast<int>(args.size()), argv.data(), home());
  }

  // The process-wide options, built as main builds them from `args` (the
  // program name first): the arguments are saved, then the first
  // Options::instance over the temporary home reads them.
  const Options& buildInstance(std::vector<std::string> args) const {
    std::vector<char*> argv;
    for (std::string& word : args) argv.push_back(word.data());
    argv.push_back(nullptr);
    Options::saveArguments(static_cast<int>(args.size()), argv.data());
    return Options::instance(home());
  }

  // The error of a build, or nothing when it succeeds.
  std::optional<error> buildError(const std::vector<std::string>& args) const {
    return core_test::thrown_error([&] { build(args); });
  }

 private:
  core_test::TempDir home_;
  std::map<std::string, std::string> saved_;
};

}  // namespace options_test

#endif
