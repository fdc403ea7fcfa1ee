// The resolver's frame: construction, the passes with their restarts, the
// examination of one package, the deferred requirements, the indexes kept
// beside the install list, the limits shared with the trial resolves, and
// the scope trace.

#include "packages/pkg_manager.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <sstream>
#include <utility>

#include <boost/format.hpp>

#include "core/error.h"
#include "core/progress.h"
#include "core/version.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/repository.h"

std::set<std::string> PkgManager::preferredPackages;
std::set<std::string> PkgManager::reportedConflictNames;
PkgManager::ReportedRequirements PkgManager::reportedObsoleteRequires;
PkgManager::ReportedRequirements PkgManager::reportedHardwiredRequires;

namespace {

// The smallest repository still gets this many passes.
const std::size_t kMinPassLimit = 3;


}  // namespace

// ---------------------------------------------------------------------------
// FunctionTrace

bool FunctionTrace::wanted(int level) { return Log::wanted(level); }

// The count of exceptions in flight is taken on entry, so the destructor can tell an exception
// that leaves this scope from one that was already unwinding when the scope began.
FunctionTrace::FunctionTrace(const char* text) : active_(wanted(3)), uncaught_(std::uncaught_exceptions()) {
  if (active_) {
    text_ = text;
    enter();
  }
}

FunctionTrace::FunctionTrace(const std::string& text)
    : active_(wanted(3)), uncaught_(std::uncaught_exceptions()) {
  if (active_) {
    text_ = text;
    enter();
  }
}

FunctionTrace::FunctionTrace(const char* text, const Package& package)
    : active_(wanted(3)), uncaught_(std::uncaught_exceptions()) {
  if (active_) {
    text_ = text + printed(package);
    enter();
  }
}

FunctionTrace::FunctionTrace(const char* text, const Dependency& dependency, const char* suffix)
    : active_(wanted(3)), uncaught_(std::uncaught_exceptions()) {
  if (active_) {
    std::ostringstream out;
    out << text;
    dependency.print(out);
    out << suffix;
    text_ = out.str();
    enter();
  }
}

void FunctionTrace::enter() { LogStream(3) << "DEBUG: function entry [" << text_ << "]" << std::endl; }

FunctionTrace::~FunctionTrace() {
  if (!active_) return;
  try {
    // Compares with the count on entry instead of testing for zero: a scope opened during
    // unwinding starts at 1 and, ending normally, still sees 1, which is a return; only 2 or more
    // means that a new exception is leaving it.
    const bool unwinding = std::uncaught_exceptions() > uncaught_;
    LogStream(3) << (unwinding ? "DEBUG: function exception [" : "DEBUG: function return [") << text_ << "]"
                 << std::endl;
  } catch (...) {
    // A trace line that cannot be written is dropped: the scope may be
    // unwinding already.
  }
}

// ---------------------------------------------------------------------------
// Construction

bool PkgManager::ReportedRequirements::insert(const Dependency* requirement) {
  if (known_.count(requirement) != 0) return false;
  // The set has to point at the clone, not at the caller's requirement, so the clone is stored
  // first. It lives on the heap behind a unique_ptr, so its address holds when the vector grows.
  copies_.emplace_back(requirement->clone());
  known_.insert(copies_.back().get());
  return true;
}

// `necessaryList` stays a reference to the caller's list, while `startList` is a copy of it as it
// is now, the state that restarts return to. The 100 is a starting bucket count, not a number of
// entries.
PkgManager::PkgManager(Repository* repository, cpkgs_t& necessaryList, Settings settings)
    : repository(repository),
      necessaryList(necessaryList),
      settings(settings),
      startList(necessaryList),
      resolvedDependencies(100),
      counters(std::make_shared<Counters>()) {
  requestedSet.insert(startList.begin(), startList.end());
}

PkgManager::~PkgManager() = default;

// ---------------------------------------------------------------------------
// The passes

void PkgManager::findNecessaryPackages(bool predictive) {
  FunctionTrace trace("findNecessaryPackages");
  if (necessaryList.empty()) {
    throw error(3, 0, 0, 2) << "start packages list for resolver is empty";
  }
  LogStream(2) << "PkgManager: start resolving packages" << std::endl;

  // The candidates are the requirements' resolved lists, which the requires
  // index fills: a lookup brings a stale one up to date first.
  repository->getRequirers(nullptr);
  // The limit is one pass per package in the repository, but at least kMinPassLimit: 2 packages
  // give 3 passes, 50 give 50. It bounds the restarts, as each `unhappy` uses up a pass.
  const std::size_t packages = repository->pkgList().size();
  const std::size_t passLimit = packages <= kMinPassLimit ? kMinPassLimit : packages;
  // The list belongs to the caller and may have changed since construction, even at the same size,
  // so the indexes are built anew and not just synchronised.
  rebuildListIndexes();

  const Package* candidate = nullptr;
  for (std::size_t passCount = 0; passCount < passLimit; ++passCount) {
    Progress::checkCancel();
    ++counters->passes;
    LogStream(2) << "findNecessaryPackages(): start pass " << static_cast<unsigned long>(passCount) << std::endl;
    try {
      // Stands inside the try, so an `unhappy` thrown over a start-list conflict leads to a
      // restart like any other. Trial resolvers skip the check.
      if (passCount == 0 && trialLevel == 0) checkStartListConflicts();
      replaceRequestedByNewer();
      std::size_t startIndex = 0;
      // A predictive run treats the last list entry as a candidate under test, and its first pass
      // examines only that entry and what is appended after it. Later passes walk from 0, but
      // `candidate` stays set, so restartList puts it back. The index cannot wrap: the list was
      // not empty, and replaceRequestedByNewer erases an entry only when its replacement is listed
      // too.
      if (predictive && passCount == 0) {
        startIndex = necessaryList.size() - 1;
        candidate = necessaryList.back();
      }
      runPass(startIndex);
      LogStream(2) << "=== Package resolving sucessfuly ends ===" << std::endl;
      logPackageList(2, necessaryList);
      return;
    } catch (const unhappy&) {
      ++counters->restarts;
      LogStream(1) << "Unhappy caught; try to resolve again." << std::endl;
      restartList(candidate);
      // Once the candidate itself is black, further passes would only put a rejected package back,
      // so the resolution ends here instead of using up the pass limit.
      if (candidate != nullptr && isBlackPackage(candidate, false)) {
        LogStream(2) << "Can't find solution with predictionally for package " << *candidate
                     << ": it was added to blacklist" << std::endl;
        throw error(5, 1, 1, 3) << Messages::getMessage("err_deps_nochance");
      }
    }
  }
  // Reached only when every allowed pass ended in `unhappy`; an `error` leaves the loop at once,
  // since only `unhappy` is caught.
  LogStream(1) << "passCount is reached passLimit" << std::endl;
  throw error(5, 1, 1, 3) << Messages::getMessage("err_bad_deps");
}

// `index` is kept across the outer loop, so an entry is not examined again when the walk resumes
// after the list has grown. Deferred requirements wait until the walk has caught up, because a
// package added meanwhile may satisfy them.
void PkgManager::runPass(std::size_t startIndex) {
  std::size_t index = startIndex;
  for (;;) {
    // The list grows while it is walked: read its size after every call.
    for (; index < necessaryList.size(); ++index) {
      findRequiredFor(necessaryList[index]);
    }
    for (;;) {
      const std::size_t before = necessaryList.size();
      resolveDefferedDependencies();
      // Growth means unexamined packages, which go first. With the size unchanged, a deferred
      // requirement was met without an append and the next one is tried. This ends, because
      // resolveDefferedDependencies either takes an entry off a non-empty list or throws.
      if (necessaryList.size() != before) break;
      if (defferedList.empty()) {
        // Asked only when nothing is left to walk or to resolve. True means that the lists
        // changed, so the walk and the deferred work start again from the current index.
        if (findObsoletedProviders()) break;
        return;
      }
    }
  }
}

// Undoes the choices of the failed pass but keeps the black list, which is what lets the next pass
// choose differently. The resolved set has to go as well: it would otherwise vouch for providers
// no longer listed. The indexes are rebuilt before the candidate is added, since the duplicate
// test in addToNecessaryList reads them.
void PkgManager::restartList(const Package* candidate) {
  necessaryList = startList;
  rebuildListIndexes();
  if (candidate != nullptr) addToNecessaryList(candidate);
  defferedList.clear();
  resolvedDependencies.clear();
  obsoletedProviderTries.clear();
  touchEpoch();
}

// Example: requested foo 1.0 is black by a clash with foo 1.2, so 1.2 takes its place in the list,
// or 1.0 is dropped if 1.2 is listed already. `startList` keeps 1.0, so the replacement is made
// again after each restart.
void PkgManager::replaceRequestedByNewer() {
  bool changed = false;
  for (std::size_t index = 0; index < necessaryList.size();) {
    const Package* package = necessaryList[index];
    const auto entry = blackList.find(package);
    const ReasonClash* clash =
        entry == blackList.end() ? nullptr : dynamic_cast<const ReasonClash*>(entry->second.get());
    if (clash == nullptr || !isRequested(package) || clash->second == package ||
        clash->second->getName() != package->getName() ||
        clash->second->getVersion().compare(package->getVersion()) <= 0) {
      ++index;
      continue;
    }
    const Package* newer = clash->second;
    if (isBlackPackage(newer, true)) {
      LogStream(1) << "The requested package \"" << package->getName()
                   << "\" could not be replaced by the newer package " << *newer << ": it is black-listed too."
                   << std::endl;
      throw error(5, 1, 1, 3) << (boost::format(Messages::getMessage("err_deps_resolve_build")) % printed(*package));
    }
    if (std::find(necessaryList.begin(), necessaryList.end(), newer) != necessaryList.end()) {
      // The index stays where it is, because the next entry has just moved into this position.
      necessaryList.erase(necessaryList.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
      LogStream(2) << "Replace requested package " << *package << " with newer package " << *newer << std::endl;
      necessaryList[index] = newer;
      ++index;
    }
    changed = true;
  }
  if (changed) {
    // A replacement keeps the list's size, which syncListIndexes cannot notice, so the rebuild has
    // to be explicit.
    rebuildListIndexes();
    touchEpoch();
  }
}

// Visits each pair of start packages once, the later one as the incoming: for three packages
// (1,0), (2,0), (2,1). The conflict is asked in both directions, as either package may be the one
// that declares it.
void PkgManager::checkStartListConflicts() {
  for (std::size_t j = 1; j < startList.size(); ++j) {
    const Package* incoming = startList[j];
    if (incoming->getType() == 's') continue;
    for (std::size_t i = 0; i < j; ++i) {
      const Package* listed = startList[i];
      // Several versions of one name (kernels) may be installed together.
      if (listed->getType() == 's' || listed == incoming || listed->getName() == incoming->getName()) continue;
      if (repository->conflicts(incoming, listed) || repository->conflicts(listed, incoming)) {
        handleListConflict(listed, incoming);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// One package

void PkgManager::findRequiredFor(const Package* package) {
  FunctionTrace trace("findRequiredFor ", *package);
  if (package->getType() == 's') return;
  // Installed packages have returned above, so they use nothing of the examination budget.
  countExamination();
  LogStream(2) << "Find directly required packages for " << *package << std::endl;

  for (std::size_t index = 0;; ++index) {
    const Dependency* requirement = package->getRequire(index);
    if (requirement == nullptr) break;
    try {
      // A requirement that cannot be decided at this level is normally deferred, to be tried again
      // when more packages are listed. At level 5 there is no stronger level left to wait for, so
      // the failure black-lists and throws at once.
      if (!selectBestResolvers(requirement, level, false)) {
        if (level > 4) blackListMasterAndThrowUnhappy(requirement);
        LogStream(3) << "Will try to resolve it later, put to deffered list" << std::endl;
        addDefferedDependency(requirement);
      }
    } catch (const error&) {
      // Only `error` is logged and rethrown here; `unhappy` is not an `error` and goes straight to
      // the pass loop as a restart.
      LogStream(1) << "Problem occured during searching directly resolved dependencies for '" << *requirement
                   << "' of package " << *package << " " << std::endl;
      throw;
    }
  }

  struct Check {
    void (PkgManager::*run)(const Package*);
    const char* text;
    const char* tail;
  };
  // The checks run in this order, after the direct requirements. Each row pairs a check with the
  // log text for its failure; `tail` is what follows the package name.
  static const Check checks[] = {
      {&PkgManager::findIndirectHardwired, "Problem occured during searching indirect dependencies for package ", ""},
      {&PkgManager::findIndirectObsoletes,
       "Problem occured during search indirect dependencies produced by obsolete tags for package ", ""},
      {&PkgManager::findIndirectConflicts, "Problem occured during searching conflicts for package ", " "},
      {&PkgManager::findIndirectBackConflicts, "Problem occured during searching reverse-conflicts for package ",
       ""},
      {&PkgManager::findIndirectArch, "Problem occured during searching other arch for package ", ""},
  };
  for (const Check& check : checks) {
    try {
      (this->*check.run)(package);
    } catch (const error&) {
      LogStream log(1);
      log << check.text << *package;
      if (*check.tail != '\0') log << check.tail;
      log << std::endl;
      throw;
    }
  }
}

void PkgManager::resolveDefferedDependencies() {
  FunctionTrace trace("resolveDefferedDependencies");
  LogStream(3) << "Resolve deffered dependencies." << std::endl;
  if (defferedList.empty()) return;
  ++counters->deferredRescans;
  // Goes through the whole list at one level before raising it: with A and B deferred the order is
  // A1, B1, A2, B2 and so on. An easy decision for B thus comes before a forced one for A. At
  // level 5 the first failure throws, so the entries behind it are not tried at that level.
  for (int deferredLevel = 1; deferredLevel <= 5; ++deferredLevel) {
    for (std::size_t index = 0; index < defferedList.size(); ++index) {
      const Dependency* requirement = defferedList[index];
      if (selectBestResolvers(requirement, deferredLevel, false)) {
        // Looked up again by pointer instead of erased by index, so the removal stays right even
        // if the selection altered the list.
        const auto entry = std::find(defferedList.begin(), defferedList.end(), requirement);
        if (entry != defferedList.end()) defferedList.erase(entry);
        // Stops after one success, so that runPass can examine newly listed packages before the
        // next requirement is decided.
        return;
      }
      if (deferredLevel == 5) blackListMasterAndThrowUnhappy(requirement);
    }
  }
}

void PkgManager::addDefferedDependency(const Dependency* requirement) {
  // Only an identical requirement (same name and condition) is the same
  // work: whatever resolves one resolves the other. A requirement of the
  // same name with another condition ("cap >= 2" beside "cap") may need
  // another provider, so it waits on the list too.
  for (const Dependency* deferred : defferedList) {
    if (deferred->identical(*requirement)) {
      LogStream(3) << " is already in deffered list, skip" << std::endl;
      return;
    }
  }
  defferedList.push_back(requirement);
}

// ---------------------------------------------------------------------------
// The list and its indexes

void PkgManager::rebuildListIndexes() {
  listPositions.clear();
  listMembers.clear();
  indexedSize = 0;
  for (std::size_t position = 0; position < necessaryList.size(); ++position) indexListed(position);
}

// Positions must come in ascending order without gaps, because `indexedSize` claims that
// everything before it is covered. Each name's positions are therefore ascending too.
void PkgManager::indexListed(std::size_t position) const {
  const Package* package = necessaryList[position];
  listPositions[package->getName()].push_back(position);
  listMembers.insert(package);
  indexedSize = position + 1;
}

// Compares sizes only. With 5 entries indexed, a list of 7 gets positions 5 and 6 added, and a
// list of 3 is indexed afresh. A change that keeps the size goes unnoticed and needs
// rebuildListIndexes.
void PkgManager::syncListIndexes() const {
  if (indexedSize > necessaryList.size()) {
    listPositions.clear();
    listMembers.clear();
    indexedSize = 0;
  }
  while (indexedSize < necessaryList.size()) indexListed(indexedSize);
}

const std::vector<std::size_t>* PkgManager::listedPositions(const char* internedName) const {
  syncListIndexes();
  // The map compares the name pointers, not their text, so equal text at another address is not
  // found. The result points into the map and is valid until the indexes are next cleared.
  const auto entry = listPositions.find(internedName);
  return entry == listPositions.end() ? nullptr : &entry->second;
}

const Package* PkgManager::findListedEqual(const Package* package) const {
  const std::vector<std::size_t>* positions = listedPositions(package->getName());
  if (positions == nullptr) return nullptr;
  for (std::size_t position : *positions) {
    const Package* listed = necessaryList[position];
    if (listed->getArch() == package->getArch() && package->getVersion().compare(listed->getVersion()) == 0) {
      return listed;
    }
  }
  return nullptr;
}

void PkgManager::addToNecessaryList(const Package* package) {
  if (findListedEqual(package) != nullptr) return;
  necessaryList.push_back(package);
  // findListedEqual has just brought the indexes up to date, so indexing the last position alone
  // leaves no gap.
  indexListed(necessaryList.size() - 1);
  touchEpoch();
}

void PkgManager::addRequestedPackages(const cpkgs_t& packages) {
  requestedPackages.insert(requestedPackages.end(), packages.begin(), packages.end());
  requestedSet.insert(packages.begin(), packages.end());
}

bool PkgManager::isRequested(const Package* package) const { return requestedSet.count(package) != 0; }

// Counts requirements, not packages. With one requirement met by an installed package, one by a
// listed one and one whose providers are all unlisted, the result is 1; a requirement without any
// provider counts as missing too.
unsigned PkgManager::countMissingRequires(const Package* package) const {
  unsigned missing = 0;
  for (std::size_t index = 0;; ++index) {
    const Dependency* requirement = package->getRequire(index);
    if (requirement == nullptr) break;
    bool met = false;
    for (std::size_t k = 0;; ++k) {
      const Dependency* provide = requirement->getResolved(k);
      if (provide == nullptr) break;
      const Package* owner = provide->getOwner();
      if (owner->getType() == 's' || isListed(owner)) {
        met = true;
        break;
      }
    }
    if (!met) ++missing;
  }
  return missing;
}

// Looks at every possible provider, listed or not: if a requirement of `a` could be met by b or by
// c, the answer is false. A requirement with no provider at all does not count against it.
bool PkgManager::dependsOnlyOn(const Package* a, const Package* b) const {
  if (!a->requiresPackage(*b)) return false;
  for (std::size_t index = 0;; ++index) {
    const Dependency* requirement = a->getRequire(index);
    if (requirement == nullptr) break;
    for (std::size_t k = 0;; ++k) {
      const Dependency* provide = requirement->getResolved(k);
      if (provide == nullptr) break;
      const Package* owner = provide->getOwner();
      if (owner->getName() != b->getName() || owner->getVersion().compare(b->getVersion()) != 0 ||
          owner->getArch() != b->getArch()) {
        return false;
      }
    }
  }
  return true;
}

bool PkgManager::sameArchFamily(const char* x, const char* y) {
  if (std::strcmp(x, y) == 0) return true;
  // Matches any four characters of the form i?86, so i386 and i686 are one family, while x86_64
  // belongs with itself only. The length test comes first and keeps the character reads inside the
  // string.
  const auto ix86 = [](const char* arch) {
    return std::strlen(arch) == 4 && arch[0] == 'i' && arch[2] == '8' && arch[3] == '6';
  };
  return ix86(x) && ix86(y);
}

bool PkgManager::sameArchFamily(const std::string& x, const std::string& y) {
  return sameArchFamily(x.c_str(), y.c_str());
}

void PkgManager::logPackageList(int logLevel, const cpkgs_t& packages) const {
  if (!FunctionTrace::wanted(logLevel)) return;
  for (const Package* package : packages) {
    LogStream(logLevel) << " (" << package->getType() << ") " << package->getFilename() << std::endl;
  }
}

bool PkgManager::packageProvides(const Package* package, const Dependency& requirement) const {
  bool indexed = false;
  const Repository::name_range_t same = repository->getPackagesByName(package->getName());
  for (auto entry = same.first; entry != same.second; ++entry) {
    // Membership is decided by the pointer: an equal package that is a different object counts as
    // outside the repository.
    if (entry->second == package) {
      indexed = true;
      break;
    }
  }
  if (!indexed) return package->provides(requirement);
  const Repository::provides_range_t providers = repository->findProviders(requirement);
  for (auto entry = providers.first; entry != providers.second; ++entry) {
    if ((*entry)->getOwner() == package && requirement.matches(**entry)) return true;
  }
  return false;
}

bool PkgManager::satisfiedBy(const Dependency& requirement, const Package* package) const {
  const Dependency* self = package->getSelfProvide();
  if (self != nullptr && requirement.matches(*self)) return true;
  return packageProvides(package, requirement);
}

// ---------------------------------------------------------------------------
// Limits shared with the trial resolves

void PkgManager::countExamination() {
  // Incremented before the test: with a limit of 2000000, examination 2000000 still runs and the
  // next one throws. The count is shared with the trials and is not reset by a restart.
  if (++counters->examinations > settings.maxExaminations) {
    throwLimitError("err_deps_too_complex", settings.maxExaminations);
  }
}

void PkgManager::prepareTrial(PkgManager& nested) const {
  nested.blackList = blackList;
  nested.osArch = osArch;
  // Replaces the fresh counters that the nested constructor made; without this each trial would
  // have a full budget of its own.
  nested.counters = counters;
  nested.trialLevel = trialLevel + 1;
  counters->maxTrialDepthReached = std::max(counters->maxTrialDepthReached, nested.trialLevel);
  // With a limit of 8, trial level 8 still runs and level 9 throws. The refused level is already
  // recorded in `maxTrialDepthReached`, but it is not counted as a trial resolution.
  if (nested.trialLevel > settings.maxTrialDepth) {
    throwLimitError("err_deps_too_deep", settings.maxTrialDepth);
  }
  ++counters->trialResolutions;
}

void PkgManager::throwLimitError(const char* key, unsigned long long limit) const {
  // Set before the throw, so that an enclosing trial's catch can tell this error from an ordinary
  // failed branch and pass it on.
  counters->limitReached = true;
  // The key chooses both the message and the wording of the log line. For the depth limit the
  // level logged is one more than this resolver's own, because the nested resolver is the one
  // refused.
  const bool depth = std::strcmp(key, "err_deps_too_deep") == 0;
  LogStream(1) << "Dependency resolution stopped: the limit of " << limit
               << (depth ? " nested trial resolutions" : " package examinations") << " is exceeded (trial depth "
               << trialLevel + (depth ? 1u : 0u) << ", packages examined " << counters->examinations << ", passes "
               << counters->passes << ", trial resolutions " << counters->trialResolutions << ")" << std::endl;
  throw error(5, 1, 1, 3) << (boost::format(Messages::getMessage(key)) % limit);
}
