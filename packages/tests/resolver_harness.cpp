// One checked resolution (see resolver_harness.h).

#include "packages/tests/resolver_harness.h"

#include <exception>
#include <sstream>

#include "core/error.h"
#include "messages/messages.h"
#include "packages/repository.h"

namespace resolver_harness {

namespace {

// The fixed beginnings of the resolver's class-5 texts: each catalogue text
// up to its first parameter, and the dummy master's literal text.
std::vector<std::string> failurePrefixes() {
  std::vector<std::string> prefixes;
  for (const char* key : {"err_bad_deps", "err_deps_nochance", "err_deps_resolve_build", "err_deps_badpkg",
                          "err_deps_too_deep", "err_deps_too_complex"}) {
    const std::string text = Messages::getMessage(key);
    // A catalogue text without a parameter has no '%': find then gives npos and substr keeps the
    // whole text as the prefix.
    prefixes.push_back(text.substr(0, text.find('%')));
  }
  prefixes.push_back("Can't find solution for '");
  return prefixes;
}

// compare clamps the length to what text holds, so a text shorter than the prefix compares unequal
// instead of throwing.
bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

// Class 2 passes on its code alone, while class 5 must also begin with one of the known prefixes.
// An escaped exception is ruled out first, since it leaves all codes at 0.
bool Outcome::cleanFailure() const {
  if (ok || !escaped.empty()) return false;
  if (codes[0] == 2) return true;
  if (codes[0] != 5) return false;
  for (const std::string& prefix : failurePrefixes()) {
    if (startsWith(errorText, prefix)) return true;
  }
  return false;
}

// Packages are written in list order, so two runs that choose the same packages in a different
// order give different summaries. Counters, problem reports and the black list are left out.
std::string Outcome::summary() const {
  std::ostringstream text;
  if (ok) {
    text << "ok:";
    for (const Package* package : list) text << " " << printed(*package) << "(" << package->getType() << ")";
    text << "\n" << verdict.text();
  } else if (!escaped.empty()) {
    text << "escaped: " << escaped << "\n";
  } else {
    text << "error (" << codes[0] << ", " << codes[1] << ", " << codes[2] << ", " << codes[3] << "): " << errorText
         << "\n";
  }
  return text.str();
}

Outcome resolve(const Request& request) {
  Outcome outcome;
  // The manager works on this copy, which holds the install list after a success; request.start
  // stays as it was for the checker's input.
  cpkgs_t list = request.start;
  PkgManager manager(request.repository, list, request.settings);
  manager.osArch = request.osArch;
  try {
    if (request.blackListUnresolved) manager.blackListUnresolved();
    manager.findNecessaryPackages(false);
    // Reached only when neither call above threw, so every handler below leaves ok false.
    outcome.ok = true;
  } catch (const error& e) {
    outcome.codes[0] = e.getClass();
    outcome.codes[1] = e.getRetry();
    outcome.codes[2] = e.getSystemState();
    outcome.codes[3] = e.getSupport();
    // The newest message: the resolver's own text.
    outcome.errorText = e.getMessages().empty() ? std::string() : e.getMessages().front();
  } catch (const PkgManager::unhappy&) {
    outcome.escaped = "PkgManager::unhappy";
  } catch (const std::exception& e) {
    outcome.escaped = std::string("std::exception: ") + e.what();
  }
  // The manager is built outside the try block, so it can still be read here after a failure.
  outcome.counters = manager.getCounters();
  outcome.problemReports = manager.getProblemReports();
  outcome.blackCount = manager.getBlackList().size();
  if (outcome.ok) {
    outcome.list = list;
    install_set::Input input;
    input.all = request.all;
    input.installed = request.installed;
    input.start = request.start;
    input.result = list;
    for (const auto& entry : manager.getBlackList()) input.black.insert(entry.first);
    // The verdict does not change ok: a resolution that succeeded with a rejected list still has
    // ok true, and callers test both.
    outcome.verdict = install_set::check(input);
  } else if (manager.hasDependencyProblems()) {
    outcome.dependencyReport = manager.getDependencyReport();
  }
  return outcome;
}

std::string withoutReportOnceLines(const std::string& log) {
  std::istringstream in(log);
  std::string line, kept;
  while (std::getline(in, line)) {
    std::size_t body = 0;
    while (body < line.size() && line[body] == '#') ++body;
    // The leading '#' signs are skipped for the comparison only: "##Unresolved conflict: a" is
    // dropped, while "##other" is kept with its signs.
    const std::string rest = line.substr(body);
    if (startsWith(rest, "Unresolved conflict: ") || startsWith(rest, "Unresolved obsoletes: ") ||
        startsWith(rest, "Unresolved dependency: "))
      continue;
    kept += line + "\n";
  }
  return kept;
}

}  // namespace resolver_harness
