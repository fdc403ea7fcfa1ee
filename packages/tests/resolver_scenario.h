#ifndef ZIRADIZI_PACKAGES_TESTS_RESOLVER_SCENARIO_H
#define ZIRADIZI_PACKAGES_TESTS_RESOLVER_SCENARIO_H

// Small package universes for the resolver's scenario tests: packages are
// written as package cache blocks and loaded with Repository::addFromCache
// under the type a row needs; a resolution runs as the installers run it
// (osArch, blackListUnresolved, findNecessaryPackages(false)) and every
// success is handed to the install-set checker.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/tests/test_support.h"
#include "log/log.h"
#include "packages/package.h"
#include "packages/pkg_manager.h"
#include "packages/repository.h"
#include "packages/tests/install_set_checker.h"

namespace resolver_scenario {


// One cache block: name, "version-release", arch, and further lines
// ("R:x", "P:y", "C:z", "O:w", "s:1000", "F:file"). The package provides
// itself ("P:name = version-release"), as every real package does.
inline std::string block(const std::string& name, const std::string& versionRelease,
                         const std::vector<std::string>& lines = {}, const std::string& arch = "x86_64") {
  const std::size_t dash = versionRelease.find('-');
  std::string text = "N:" + name + "\nV:" + versionRelease.substr(0, dash) + "\n";
  if (dash != std::string::npos) text += "L:" + versionRelease.substr(dash + 1) + "\n";
  text += "A:" + arch + "\n";
  // Single-occurrence tags come before the first dependency line.
  for (const std::string& line : lines) {
    if (line.size() > 1 && std::string("FEfBSsM").find(line[0]) != std::string::npos) text += line + "\n";
  }
  text += "P:" + name + " = " + versionRelease + "\n";
  for (const std::string& line : lines) {
    if (line.size() > 1 && std::string("FEfBSsM").find(line[0]) == std::string::npos) text += line + "\n";
  }
  return text + "X:\n";
}

class Universe {
 public:
  // Reads the blocks as packages of `type`.
  void add(Package::type_t type, const std::string& blocks) {
    const core_test::TextStream stream(blocks);
    repository.addFromCache(stream.file, type, Repository::add_all, nullptr);
  }

  // The package printed as `text` (name-version-release.arch), or with that
  // file name when the text starts with "file:".
  const Package* get(const std::string& text) const {
    const Package* found = nullptr;
    for (const Package* package : repository.pkgList()) {
      const bool match = text.rfind("file:", 0) == 0 ? package->getFilename() == text.substr(5)
                                                      : printed(*package) == text;
      if (!match) continue;
      EXPECT_EQ(found, nullptr) << "two packages are " << text;
      found = package;
    }
    EXPECT_NE(found, nullptr) << "no package " << text;
    return found;
  }

  Repository repository;
};

struct Options {
  std::string osArch = "x86_64";
  bool upgradeSystemPackages = false;
  bool trialMemo = true;
  bool blackListUnresolved = true;
  unsigned long long maxExaminations = PkgManager::Settings().maxExaminations;
  unsigned maxTrialDepth = PkgManager::Settings().maxTrialDepth;
};

struct Outcome {
  // The install list, printed, on success.
  std::vector<std::string> list;
  std::optional<error> failure;
  // The log written during the resolution (debug lines included).
  std::string log;
  // The black list, printed.
  std::set<std::string> black;
  std::vector<std::string> problemReports;
  std::vector<const Dependency*> deferred;
  PkgManager::Counters counters;
  int trialDepthAfter = -1;

  // The error's newest message, "" on success.
  std::string errorText() const { return failure ? failure->getMessages().back() : std::string(); }
};

// Resolves the packages named by `start` (see Universe::get) as the RPM
// installer's resolve step does. A success must pass the install-set
// checker.
inline Outcome resolve(const Universe& universe, const std::vector<std::string>& start,
                       const Options& options = Options()) {
  Outcome outcome;
  cpkgs_t list;
  for (const std::string& name : start) list.push_back(universe.get(name));
  const cpkgs_t startList = list;

  core_test::LogTail tail;
  Repository& repository = const_cast<Repository&>(universe.repository);
  PkgManager::Settings settings;
  settings.upgradeSystemPackages = options.upgradeSystemPackages;
  settings.trialMemo = options.trialMemo;
  settings.maxExaminations = options.maxExaminations;
  settings.maxTrialDepth = options.maxTrialDepth;
  PkgManager resolver(&repository, list, settings);
  resolver.osArch = options.osArch;
  try {
    if (options.blackListUnresolved) resolver.blackListUnresolved();
    resolver.findNecessaryPackages(false);
    for (const Package* package : list) outcome.list.push_back(printed(*package));
  } catch (const error& e) {
    outcome.failure = e;
  }
  outcome.trialDepthAfter = Log::trialDepth();
  outcome.log = tail.text();
  for (const auto& entry : resolver.getBlackList()) outcome.black.insert(printed(*entry.first));
  outcome.problemReports = resolver.getProblemReports();
  outcome.deferred = resolver.getDefferedList();
  outcome.counters = resolver.getCounters();

  if (!outcome.failure) {
    install_set::Input input;
    for (const Package* package : repository.pkgList()) {
      input.all.push_back(package);
      if (package->getType() == 's') input.installed.push_back(package);
    }
    input.start = startList;
    input.result = list;
    for (const auto& entry : resolver.getBlackList()) input.black.insert(entry.first);
    const install_set::Verdict verdict = install_set::check(input);
    EXPECT_TRUE(verdict.ok()) << verdict.text();
  }
  return outcome;
}

// The lines of a log text that contain `piece`.
inline std::vector<std::string> linesWith(const std::string& log, const std::string& piece) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.find(piece) != std::string::npos) lines.push_back(line);
  }
  return lines;
}

}  // namespace resolver_scenario

#endif
