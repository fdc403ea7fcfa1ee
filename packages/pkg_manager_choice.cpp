// The choice among the candidates of one requirement: the tournament of
// selectBestResolvers, the comparison of two builds of one package
// (cmpPriority), the level rules for candidates of different names
// (smartGravity) and the trial resolves of level 4.

#include <cstring>
#include <sstream>
#include <string>

#include "core/error.h"
#include "core/version.h"
#include "log/log.h"
#include "packages/dependency.h"
#include "packages/package.h"
#include "packages/pkg_manager.h"
#include "packages/repository.h"

namespace {

const char kUnit[] = "PkgManager";
// The internal errors of the package type rule: a dummy or a removed
// package never competes as a candidate.
const int kDummyBestLine = 3401;
const int kDummyTestLine = 3402;
const int kRemovedBestLine = 3403;
const int kRemovedTestLine = 3404;

// The decision texts of the comparison rules are indented by six blanks.
const char kRule[] = "      ";

// Level-3 lines are built only when a sink writes them.
bool debugOn() { return FunctionTrace::wanted(3); }

// "select" or "reject" by the sign of a comparison.
const char* verdict(int result) { return result > 0 ? "select" : "reject"; }

// The text is built by the caller before the level is checked, so callers that join strings pay
// for that even when nothing is written.
void logRule(const std::string& text) {
  if (debugOn()) LogStream(3) << kRule << text << std::endl;
}

void logCandidate(const char* head, const Dependency& provide) {
  if (!debugOn()) return;
  const Package& owner = *provide.getOwner();
  LogStream(3) << head << owner << " ~" << owner.getType() << " (provides '" << provide << "')" << std::endl;
}

// The first provide of the package that is a logical dependency with a
// version and that the requirement accepts; null when there is none.
const DependencyLogical* satisfyingVersionedProvide(const Dependency& requirement, const Package& package) {
  for (std::size_t i = 0; const Dependency* provide = package.getProvide(i); ++i) {
    const DependencyLogical* logical = dynamic_cast<const DependencyLogical*>(provide);
    // The first match ends the search, in the package's own order of provides. Level 5 of
    // smartGravity compares the version found here, so a later provide with a higher version plays
    // no part.
    if (logical != nullptr && logical->hasVersion() && requirement.matches(*logical)) return logical;
  }
  return nullptr;
}

std::size_t requireCount(const Package& package) {
  // The walk relies on requirements being numbered from 0 without gaps: the first index that gives
  // null is the count.
  std::size_t count = 0;
  while (package.getRequire(count) != nullptr) ++count;
  return count;
}

}  // namespace

// Holds a tournament: a candidate that is not black-listed is compared with the others until it
// loses, and one without a loss or a tie wins. Winners are collected first and appended to the
// install list at the end, so a false return has added nothing. True means the requirement is
// settled or ignored; false means this level could not decide, and the special solutions then
// defer the requirement.
bool PkgManager::selectBestResolvers(const Dependency* requirement, int atLevel, bool force) {
  FunctionTrace trace("selectBestResolvers: resolve '", *requirement, "'");
  if (debugOn()) LogStream(3) << "selectBestResolvers: resolve '" << *requirement << "'" << std::endl;

  // The special solutions pass force, so their choice is made whatever the set of resolved
  // requirements holds.
  if (!force && resolvedDependencies.count(requirement) != 0) {
    if (debugOn()) LogStream(3) << ": is already resolved, skipped." << std::endl;
    return true;
  }
  if (debugOn()) {
    const Package& owner = *requirement->getOwner();
    LogStream(3) << " from " << owner.getFilename() << " ~" << owner.getType() << " on level " << atLevel << ":"
                 << std::endl;
  }

  cpkgs_t chosen;
  // Separates two reasons for having no winner: candidates exist but beat one another, or none is
  // left outside the black list. Only the second can end in blackListMasterAndThrowUnhappy.
  bool usable = false;
  for (std::size_t i = 0; const Dependency* bestProvide = requirement->getResolved(i); ++i) {
    const Package* best = bestProvide->getOwner();
    if (isBlackPackage(best)) {
      if (debugOn()) LogStream(3) << " skip." << std::endl;
      continue;
    }
    usable = true;
    logCandidate("  currBest: ", *bestProvide);

    bool rejected = false;
    // A tie does not stop the comparisons, because a later opponent may still beat this candidate,
    // and then the tie no longer matters.
    bool tie = false;
    for (std::size_t k = 0; const Dependency* testProvide = requirement->getResolved(k); ++k) {
      const Package* test = testProvide->getOwner();
      // A package that meets the requirement through two provides appears twice in the list. It
      // does not compete with itself, so a winner can be collected once for each of its entries.
      if (test == best) continue;
      if (isBlackPackage(test)) {
        if (debugOn()) LogStream(3) << " skip." << std::endl;
        continue;
      }
      logCandidate("    currTest: ", *testProvide);
      // Builds of one name are ordered by cmpPriority whatever the level. Candidates of different
      // names depend on the level rules, which may leave them equal.
      if (best->getName() == test->getName()) {
        const int r = cmpPriority(best, test);
        if (r > 0) continue;
        if (r < 0) {
          rejected = true;
          break;
        }
      } else {
        const int r = smartGravity(requirement, best, test, atLevel);
        if (r > 0) {
          logRule("select currBest by smartGravity().");
          continue;
        }
        if (r < 0) {
          logRule("reject currBest by smartGravity().");
          rejected = true;
          break;
        }
        // Two installed packages that not even the last level tells apart
        // are decided by index like two builds of one package: either meets
        // the requirement without installing anything, and a tie would
        // black-list the requirer although the system already satisfies it.
        if (atLevel < 5 || best->getType() != 's' || test->getType() != 's') {
          logRule("packages are equal on this level");
          tie = true;
          continue;
        }
      }
      // Equal candidates are decided by the lower index. With builds at 0 and 2, entry 0 sees 0 <
      // 2 and stays, while entry 2 sees that 2 < 0 fails and drops out, so the two cannot both
      // win.
      if (i < k) {
        logRule("select currBest by index.");
        continue;
      }
      logRule("reject currBest by index.");
      rejected = true;
      break;
    }
    if (rejected) continue;
    if (tie) {
      if (debugOn()) {
        LogStream(3) << "selectBestResolvers: can't resolve '" << *requirement << "' on this level (" << atLevel
                     << ")" << std::endl;
      }
      // One undecided candidate is enough to give up on this level, even when an earlier one has
      // already won: chosen is local and nothing has been appended yet.
      return false;
    }
    if (debugOn()) LogStream(3) << "  package " << *best << " is scheduled for addition to necessaryList" << std::endl;
    chosen.push_back(best);
  }

  // Having no winner leads to three outcomes. An ignored requirement counts as met, though it is
  // not marked as resolved. With no candidate outside the black list, the requirer is
  // black-listed. Otherwise the candidates beat each other, for example A over B, B over C and C
  // over A, and the caller gets false.
  if (chosen.empty()) {
    std::ostringstream text;
    requirement->print(text);
    if (isIgnoredRequire(text.str())) return true;
    if (!usable) blackListMasterAndThrowUnhappy(requirement);
    return false;
  }

  // The mark is set before the packages are appended, and it is not taken back here when an append
  // throws.
  resolvedDependencies.insert(requirement);
  for (const Package* package : chosen) {
    try {
      appendNecessaryPackage(package);
    } catch (const error&) {
      LogStream(1) << "Could not add package " << *package << "to the list of required packages.\n";
      throw;
    }
  }
  return true;
}

// A positive result keeps best, a negative one drops it, and 0 leaves the choice to the index in
// selectBestResolvers. The steps run from strongest to weakest: being requested, then the version
// where both are requested or a 'b' package takes part, then three rules whose order is a setting.
int PkgManager::cmpPriority(const Package* best, const Package* test) {
  const bool bestRequested = isRequested(best);
  const bool testRequested = isRequested(test);
  if (bestRequested && !testRequested) {
    logRule("select currBest by cmpPriority (requested)");
    return 1;
  }
  if (testRequested && !bestRequested) {
    logRule("reject currBest by cmpPriority (requested)");
    return -1;
  }
  // Here the version goes ahead of the configured order, so in a requested pair the installed
  // build does not win merely for being installed. Equal versions fall through to the rules below.
  if ((bestRequested && testRequested) || best->getType() == 'b' || test->getType() == 'b') {
    const int r = best->getVersion().compare(test->getVersion());
    if (r != 0) {
      logRule(std::string(verdict(r)) + " currBest by cmpPriority (requested version)");
      return r;
    }
  }

  // The rules, in the order the "upgrade-system-packages" option gives.
  enum rule_t { kVersion, kArch, kDir };
  struct Rule {
    rule_t rule;
    const char* name;
  };
  static const Rule kUpgrading[] = {{kVersion, "version (1)"}, {kArch, "arch priority (2)"}, {kDir, "dir priority (3)"}};
  static const Rule kKeeping[] = {{kDir, "dir priority (1)"}, {kVersion, "version (2)"}, {kArch, "arch priority (3)"}};
  // Example: installed 1.0 of type 's' against 1.2 of type 'u', neither requested. The upgrading
  // order looks at the version first and takes 1.2; the keeping order looks at the type first and
  // stays with 1.0.
  const Rule* rules = settings.upgradeSystemPackages ? kUpgrading : kKeeping;
  for (int n = 0; n < 3; ++n) {
    int r = 0;
    switch (rules[n].rule) {
      case kVersion:
        r = best->getVersion().compare(test->getVersion());
        break;
      case kArch:
        r = cmpArchPriority(best, test);
        break;
      case kDir:
        r = cmpDirPriority(best, test);
        break;
    }
    if (r != 0) {
      logRule(std::string(verdict(r)) + " currBest by cmpPriority (" + rules[n].name + ")");
      return r;
    }
  }
  return 0;
}

std::string PkgManager::preferredArch() const {
  if (osArch.empty()) throw error(3, 1, 1, 3) << "os_arch is not defined in packages resolver";
  // An i386 system prefers i686 builds, so there an i686 candidate beats an i586 or a noarch one.
  if (osArch == "i386") return "i686";
  return osArch;
}

int PkgManager::cmpArchPriority(const Package* best, const Package* test) const {
  const char* bestArch = best->getArch();
  const char* testArch = test->getArch();
  // Equal texts return before preferredArch is asked, so an undefined os_arch raises its error
  // from this comparison only when the architectures differ.
  if (std::strcmp(bestArch, testArch) == 0) return 0;
  const std::string preferred = preferredArch();
  if (preferred == bestArch) return 1;
  if (preferred == testArch) return -1;
  if (preferred == "powerpc") return 0;
  // Neither side is the preferred one. Among names starting with 'i' the greater text wins: on
  // x86_64, i686 beats i586 because '6' is above '5' in the second character. Other pairs, such as
  // noarch against i586, stay equal.
  if (bestArch[0] == 'i' && testArch[0] == 'i') {
    const int r = std::strcmp(bestArch, testArch);
    return r > 0 ? 1 : r < 0 ? -1 : 0;
  }
  return 0;
}

int PkgManager::cmpDirPriority(const Package* best, const Package* test) const {
  // These checks come before the test for equal types, so two dummies raise the error as well
  // instead of comparing as equal.
  if (best->getType() == 'd') throw internal_error(kUnit, kDummyBestLine);
  if (test->getType() == 'd') throw internal_error(kUnit, kDummyTestLine);
  if (best->getType() == 'z') throw internal_error(kUnit, kRemovedBestLine);
  if (test->getType() == 'z') throw internal_error(kUnit, kRemovedTestLine);
  if (best->getType() == test->getType()) return 0;
  // 'r' is part of the order but no package has it.
  static const char kOrder[] = {'s', 'b', 'r', 'u', 't'};
  // The first type in the order that either side has decides: 's' beats 'u' at the first step, 'b'
  // beats 'u' at the second. A type outside the order loses to one inside it, and two different
  // types outside it are equal.
  for (char type : kOrder) {
    if (best->getType() == type) return 1;
    if (test->getType() == type) return -1;
  }
  return 0;
}

// Compares candidates of different names, with the same meaning of the sign as cmpPriority. The
// rule about the install list comes first on every level. Levels outside 2 to 5 add no rule of
// their own, so there a pair is decided by the list or stays tied.
int PkgManager::smartGravity(const Dependency* requirement, const Package* best, const Package* test, int atLevel) {
  if (!necessaryList.empty()) {
    // The check goes by name, so another build of a listed package counts too. When both names or
    // neither are listed, the level decides.
    const bool bestListed = isNameListed(best->getName());
    const bool testListed = isNameListed(test->getName());
    if (bestListed && !testListed) {
      logRule("select currBest: it is already in necessaryList.");
      return 1;
    }
    if (testListed && !bestListed) {
      logRule("reject currBest: currTest is already in necessaryList.");
      return -1;
    }
  }

  switch (atLevel) {
    case 2: {
      const bool bestInstalled = repository->findSystemPackage(best->getName()) != nullptr;
      const bool testInstalled = repository->findSystemPackage(test->getName()) != nullptr;
      if (bestInstalled && !testInstalled) {
        logRule("select currBest: it has some version already installed.");
        return 1;
      }
      if (testInstalled && !bestInstalled) {
        logRule("reject currBest: currTest has some version already installed.");
        return -1;
      }
      // Conflicts are looked at after the installed names, so a candidate whose name is already on
      // the system beats one that is not, even if it conflicts with something.
      const bool bestConflicts = conflictsWithListOrSystem(best);
      const bool testConflicts = conflictsWithListOrSystem(test);
      if (bestConflicts && !testConflicts) {
        logRule("reject currBest: currBest conflicts with system or necessary package.");
        return -1;
      }
      if (testConflicts && !bestConflicts) {
        logRule("select currBest: currTest conflicts with system or necessary package.");
        return 1;
      }
      // Only zero against non-zero decides. Counts of 0 and 3 select best, while 2 and 3 stay
      // equal, because both candidates would need further packages.
      const unsigned bestMissing = countMissingRequires(best);
      const unsigned testMissing = countMissingRequires(test);
      if (bestMissing == 0 && testMissing != 0) {
        logRule("select currBest: we can install it without any packages.");
        return 1;
      }
      if (bestMissing != 0 && testMissing == 0) {
        logRule("reject currBest: we can install currTest without any packages.");
        return -1;
      }
      return 0;
    }
    case 3: {
      const bool bestPreferred = preferredPackages.count(best->getName()) != 0;
      const bool testPreferred = preferredPackages.count(test->getName()) != 0;
      if (bestPreferred && !testPreferred) {
        logRule("select currBest: it is a preferred package.");
        return 1;
      }
      if (testPreferred && !bestPreferred) {
        logRule("reject currBest: currTest is a preferred package.");
        return -1;
      }
      return 0;
    }
    case 4:
      return compareByTrialResolve(best, test);
    case 5: {
      if (dynamic_cast<const DependencyLogical*>(requirement) != nullptr) {
        const DependencyLogical* bestProvide = satisfyingVersionedProvide(*requirement, *best);
        const DependencyLogical* testProvide = satisfyingVersionedProvide(*requirement, *test);
        int r = 0;
        if (bestProvide != nullptr && testProvide == nullptr) {
          r = 1;
        } else if (bestProvide == nullptr && testProvide != nullptr) {
          r = -1;
        } else if (bestProvide != nullptr) {
          // Both provides exist here, since the branches above took the cases where one is
          // missing. With neither, r stays 0 and the counts below decide.
          r = bestProvide->getVersion().compare(testProvide->getVersion());
        }
        if (r > 0) {
          logRule("select currBest: satisfying logical provide has higher version.");
          return 1;
        }
        if (r < 0) {
          logRule("reject currBest: satisfying logical provide of currTest has higher version.");
          return -1;
        }
      }
      // Fewer requirements win: 4 against 6 selects best. Declared entries are counted, whether or
      // not something already meets them.
      const std::size_t bestCount = requireCount(*best);
      const std::size_t testCount = requireCount(*test);
      if (bestCount < testCount) {
        logRule("select currBest: currTest has more dependencies.");
        return 1;
      }
      if (testCount < bestCount) {
        logRule("reject currBest: currTest has less dependencies.");
        return -1;
      }
      return 0;
    }
    default:
      return 0;
  }
}

// Resolves the branch of each candidate separately and compares what it costs. If best fails it
// loses without test being tried, so two failing candidates reject each other and neither can win
// in selectBestResolvers.
int PkgManager::compareByTrialResolve(const Package* best, const Package* test) {
  Statistics b;
  if (!trialBranch(best, b)) {
    logRule("reject currBest by resolving of branch error.");
    return -1;
  }
  Statistics t;
  if (!trialBranch(test, t)) {
    logRule("select currBest by resolving of currTest branch error.");
    return 1;
  }
  // Removals weigh more than installs: 0 removals with 9 new packages beats 1 removal with 2 new
  // ones. Upgrades, build packages and sizes do not enter the comparison.
  if (b.removers < t.removers) {
    logRule("select currBest: less packages to remove.");
    return 1;
  }
  if (b.removers > t.removers) {
    logRule("reject currBest: more packages to remove.");
    return -1;
  }
  if (b.updatesNew < t.updatesNew) {
    logRule("select currBest: less packages to install.");
    return 1;
  }
  if (b.updatesNew > t.updatesNew) {
    logRule("reject currBest: more packages to install.");
    return -1;
  }
  return 0;
}

// Tells whether the install list extended by the candidate can be resolved, and hands back the
// counts of that result. The work is done by a nested manager on copies, so the list of this
// manager does not grow. The counts are meaningful only when the result is true.
bool PkgManager::trialBranch(const Package* candidate, Statistics& statistics) {
  // A branch depends only on the list, the black list and the candidate;
  // the epoch moves whenever either of the first two changes.
  if (settings.trialMemo) {
    // Emptying the whole memo on the first call after a change keeps an outcome found for an older
    // list or black list from being reused.
    if (trialMemoEpoch != epoch) {
      trialMemo.clear();
      trialMemoEpoch = epoch;
    }
    const auto known = trialMemo.find(candidate);
    if (known != trialMemo.end()) {
      ++counters->trialMemoHits;
      statistics = known->second.statistics;
      return !known->second.failed;
    }
  }

  TrialOutcome outcome;
  {
    refreshRepositoryIndexes(candidate);
    cpkgs_t list(necessaryList);
    // The candidate goes on top of the present list, so both trials of a comparison start from the
    // same packages and their counts can be compared.
    list.push_back(candidate);
    Repository copy(*repository);
    PkgManager nested(&copy, list, settings);
    prepareTrial(nested);
    Log::TrialDepthGuard depth;
    try {
      nested.findNecessaryPackages(true);
      nested.getStatistics(outcome.statistics);
    } catch (const error& e) {
      // Only a dependency failure decides the comparison; a limit, a
      // cancellation or an internal error ends the whole resolution.
      if (e.getClass() != 5 || limitReached()) throw;
      outcome.failed = true;
      outcome.errorText = e.getText();
    }
  }
  // Failures are stored as well: with the memo on, a candidate that cannot be resolved costs one
  // trial per epoch and not one per comparison.
  if (settings.trialMemo) trialMemo.emplace(candidate, outcome);
  statistics = outcome.statistics;
  return !outcome.failed;
}

void PkgManager::refreshRepositoryIndexes(const Package* package) const {
  // Every lookup rebuilds its index when it is stale and leaves a fresh one
  // alone. Asking each once here, before the repository is copied, lets the
  // copies share built indexes: a copy never rebuilds (which would also
  // refill the resolved lists of the shared packages).
  repository->getPackagesByName(package->getName());
  repository->findProviders(*package->getSelfProvide());
  repository->getRequirers(package);
  repository->getConflicts(package);
  repository->getObsoletedBy(package);
}
