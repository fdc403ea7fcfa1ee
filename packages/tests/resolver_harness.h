#ifndef ZIRADIZI_PACKAGES_TESTS_RESOLVER_HARNESS_H
#define ZIRADIZI_PACKAGES_TESTS_RESOLVER_HARNESS_H

// Runs one resolution the way the RPM installer's resolve step does
// (osArch, blackListUnresolved, findNecessaryPackages(false)) and judges
// it: every success goes through the install-set checker, so no caller can
// forget it, and every failure is classified (a class-5 error with one of
// the resolver's texts, or the user-cancelled class 2, is a clean failure;
// anything else is not).

#include <string>
#include <vector>

#include "packages/pkg_manager.h"
#include "packages/tests/install_set_checker.h"

class Repository;

namespace resolver_harness {

struct Request {
  Repository* repository = nullptr;
  cpkgs_t start;
  // For the checker: every package and the installed ones.
  std::vector<const Package*> all;
  std::vector<const Package*> installed;
  std::string osArch = "x86_64";
  PkgManager::Settings settings;
  // The RPM installer black-lists the unresolved packages first.
  bool blackListUnresolved = true;
};

struct Outcome {
  bool ok = false;
  // On success: the install list and the checker's verdict.
  cpkgs_t list;
  install_set::Verdict verdict;
  // On failure: the error's codes and newest message, or what else left
  // the run.
  int codes[4] = {0, 0, 0, 0};
  std::string errorText;
  std::string escaped;  // "" for an `error`; else what was caught
  // Read after the run.
  PkgManager::Counters counters;
  std::vector<std::string> problemReports;
  std::string dependencyReport;
  std::size_t blackCount = 0;

  // A failure as the resolver must fail: class 5 with one of its texts, or
  // class 2 for a cancellation.
  bool cleanFailure() const;
  // "ok: <package> <package> ..." or "error (c, r, s, n): <text>", plus
  // the checker's problems: the text the determinism tests compare.
  std::string summary() const;
};

Outcome resolve(const Request& request);

// The log text with every line of the report-once kind left out ("Unresolved
// conflict: ", "Unresolved obsoletes: ", "Unresolved dependency: "): those
// are written once per process, so a second resolution in one process
// legitimately lacks them.
std::string withoutReportOnceLines(const std::string& log);

}  // namespace resolver_harness

#endif
