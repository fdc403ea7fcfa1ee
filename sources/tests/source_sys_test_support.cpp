#include "sources/tests/source_sys_test_support.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

#include "core/progress.h"
#include "core/shell_quote.h"
#include "core/tests/test_support.h"
#include "packages/dependency.h"
#include "packages/package.h"

namespace source_sys_test {

std::vector<std::string> rpmFixtures() {
  const std::string dir = ZIRADIZI_RPM_FIXTURES_DIR;
  const std::vector<std::string> files = core_test::files_ending_in(dir, ".rpm");
  EXPECT_FALSE(files.empty()) << "no .rpm fixtures in " << dir;
  return files;
}

ScratchRpmDb::ScratchRpmDb(bool broken) {
  const std::string home = dir_ / "home";
  ::mkdir(home.c_str(), 0700);
  const std::string db = dir_ / "db";
  if (broken) {
    core_test::write_file(db, "not a database\n");
  }
  core_test::write_file(home + "/.rpmmacros", "%_dbpath " + db + "\n");
  home_.emplace("HOME", home);
  if (broken) return;
  std::string install = "rpm -i --justdb --nodeps --ignorearch --force-debian --replacefiles";
  for (const std::string& file : rpmFixtures()) install += " " + shell_quote(file);
  commandOutput("rpm --initdb && " + install + " 2>&1");
}

ScratchDpkgDb::ScratchDpkgDb(const std::string& status) {
  for (const char* sub : {"info", "updates"}) ::mkdir((dir_ / sub).c_str(), 0755);
  core_test::write_file(dir_ / "status", status);
  core_test::write_file(dir_ / "available", "");
  admindir_.emplace("DPKG_ADMINDIR", dir_.path());
}

StandIn::StandIn(const std::string& tool, const std::string& body) {
  const std::string script = dir_ / tool;
  core_test::write_file(script, "#!/bin/sh\n" + body);
  ::chmod(script.c_str(), 0755);
  const char* path = std::getenv("PATH");
  path_.emplace("PATH", dir_.path() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
}

std::string commandOutput(const std::string& command) {
  int status = 0;
  const std::string output = core_test::command_output(command, &status);
  EXPECT_EQ(status, 0) << command << "\n" << output;
  return output;
}

std::vector<std::string> commandLines(const std::string& command) {
  std::vector<std::string> lines;
  std::istringstream in(commandOutput(command));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

namespace {

std::string field(const char* text, std::size_t size) { return std::string(text, ::strnlen(text, size)); }

}  // namespace

std::pair<std::string, std::string> currentStep() {
  StatusShm shm;
  const StatusRecord& record = shm.record();
  return {field(record.step_id, sizeof record.step_id), field(record.step_title, sizeof record.step_title)};
}

std::string dependenciesOf(const Package& package) {
  std::ostringstream out;
  auto list = [&](const char* kind, Dependency* (Package::*at)(std::size_t) const) {
    for (std::size_t i = 0; Dependency* d = (package.*at)(i); ++i) {
      out << kind << " ";
      d->print(out);
      if (const DependencyFile* file = dynamic_cast<const DependencyFile*>(d)) {
        out << " mode " << file->getMode() << " " << file->getMd5OrLink();
      }
      out << "\n";
    }
  };
  list("R", &Package::getRequire);
  list("P", &Package::getProvide);
  list("C", &Package::getConflict);
  list("O", &Package::getObsolete);
  return out.str();
}

}  // namespace source_sys_test
