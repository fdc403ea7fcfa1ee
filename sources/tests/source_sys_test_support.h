#ifndef ZIRADIZI_SOURCES_TESTS_SOURCE_SYS_TEST_SUPPORT_H
#define ZIRADIZI_SOURCES_TESTS_SOURCE_SYS_TEST_SUPPORT_H

// Scratch package databases and tool stand-ins for the tests of the sources
// of installed packages. The sources run rpm, dpkg-query and pkg_info with
// the process environment, so each helper points one environment variable
// (HOME, DPKG_ADMINDIR, PATH) at its scratch copy for its lifetime.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/tests/test_support.h"

class Package;

namespace source_sys_test {

using core_test::ScopedEnv;

// The .rpm fixtures that the packages tests build (CTest fixture
// "packages_rpm_fixtures").
std::vector<std::string> rpmFixtures();

// An rpm database of its own under a temporary HOME whose .rpmmacros sets
// %_dbpath; the fixtures are entered with --justdb. With `broken`, %_dbpath
// names a plain file, which rpm cannot open.
class ScratchRpmDb {
 public:
  explicit ScratchRpmDb(bool broken = false);
  const core_test::TempDir& dir() const { return dir_; }

 private:
  core_test::TempDir dir_;
  std::optional<ScopedEnv> home_;
};

// A dpkg administrative directory with a hand-written status file.
class ScratchDpkgDb {
 public:
  explicit ScratchDpkgDb(const std::string& status);

 private:
  core_test::TempDir dir_;
  std::optional<ScopedEnv> admindir_;
};

// A stand-in for a tool, first on PATH: a shell script with `body`.
class StandIn {
 public:
  StandIn(const std::string& tool, const std::string& body);
  const core_test::TempDir& dir() const { return dir_; }

 private:
  core_test::TempDir dir_;
  std::optional<ScopedEnv> path_;
};

// The standard output of a shell command; a failing command fails the test.
std::string commandOutput(const std::string& command);
std::vector<std::string> commandLines(const std::string& command);

// The id and title of the current step of the shared status record (inside
// the sandbox only).
std::pair<std::string, std::string> currentStep();

// Every dependency of a package as text, file provides with mode and MD5 or
// link target, list by list.
std::string dependenciesOf(const Package& package);

}  // namespace source_sys_test

#endif
