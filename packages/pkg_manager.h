#ifndef ZIRADIZI_PACKAGES_PKG_MANAGER_H
#define ZIRADIZI_PACKAGES_PKG_MANAGER_H

// `PkgManager`: the dependency resolver. It is given the `Repository` and a
// start list of packages, and turns that list, in place, into the install
// list: the start packages, one chosen provider for every requirement, and
// the upgrades, obsoleters and other-architecture builds that the installed
// system needs. When no such list exists it throws an `error` whose text
// says why; its black list records why each rejected package was rejected,
// and `problemReports` holds the texts of the dependency report.
//
// A resolver lives on its caller's stack for one resolution. It owns none
// of the packages, dependencies or the repository; the reasons of its black
// list are shared with the black lists of its trial resolvers. Trial
// resolves (the choice among candidates and among conflicting packages) run
// nested resolvers on copies of the repository; one budget of examinations
// and trial depth is shared by a top-level resolution and all its trials.
//
// Where the parts live:
//   pkg_manager.cpp            the frame: passes, restarts, examination of one
//                              package, the deferred list, the list indexes,
//                              the limits, FunctionTrace
//   pkg_manager_blacklist.cpp  the black list and the reasons
//   pkg_manager_reports.cpp    problem explanations, the dependency report,
//                              the statistics
//   pkg_manager_choice.cpp     the choice among resolvers and trial resolves
//   pkg_manager_adding.cpp     adding packages, conflicts in the list
//   pkg_manager_system.cpp     the installed-system checks and the special
//                              solutions

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "packages/dependency.h"
#include "packages/package.h"

class LogStream;
class Repository;

// ---- Reasons why a package is black (pkg_manager_blacklist.cpp).

class Reason {
 public:
  virtual ~Reason();
  // Writes the reason and returns the stream.
  virtual std::ostream& print(std::ostream& out) const = 0;
};

// A requirement that nothing usable satisfies.
class ReasonUnresolved : public Reason {
 public:
  explicit ReasonUnresolved(const Dependency* requirement) : requirement(requirement) {}
  // "dependency '<requirement>' is unresolved"
  std::ostream& print(std::ostream& out) const override;

  const Dependency* requirement;
};

// The black package (first) clashes with another package (second): two
// versions of one name, or a conflict.
class ReasonClash : public Reason {
 public:
  ReasonClash(const Package* first, const Package* second) : first(first), second(second) {}
  // "<first> is conflicting with newly installed <second>"
  std::ostream& print(std::ostream& out) const override;

  const Package* first;
  const Package* second;
};

// Ready texts. Handled wherever a reason is examined; nothing creates one
// yet.
class ReasonReport : public Reason {
 public:
  explicit ReasonReport(std::vector<std::string> texts) : texts(std::move(texts)) {}
  // each text followed by ";"
  std::ostream& print(std::ostream& out) const override;

  std::vector<std::string> texts;
};

typedef boost::shared_ptr<Reason> reason_ptr;

std::ostream& operator<<(std::ostream& out, const Reason& reason);
void log_print(LogStream& log, const Reason& reason);

// ---- The resolver's scope trace (pkg_manager.cpp).

// Logs at level 3 "DEBUG: function entry [<text>]" when made, and
// "DEBUG: function return [<text>]" or, when an exception leaves the scope,
// "DEBUG: function exception [<text>]" when it ends. The text is built only
// when a log sink takes level-3 lines. Never throws from its destructor.
class FunctionTrace {
 public:
  explicit FunctionTrace(const char* text);
  explicit FunctionTrace(const std::string& text);
  // text + the package's printed form
  FunctionTrace(const char* text, const Package& package);
  // text + the dependency's printed form + suffix
  FunctionTrace(const char* text, const Dependency& dependency, const char* suffix);
  ~FunctionTrace();
  FunctionTrace(const FunctionTrace&) = delete;
  FunctionTrace& operator=(const FunctionTrace&) = delete;

  // Whether a log sink takes lines of this level now (a cheap test, for
  // building debug texts lazily).
  static bool wanted(int level);

 private:
  void enter();

  bool active_;
  int uncaught_;
  std::string text_;
};

// ---- The resolver.

class PkgManager {
 public:
  // The names of the packages the resolver prefers among equal candidates.
  // The build loader fills it from the "preferred_packages" sections of the
  // build descriptions it loads; empty at program start, never cleared.
  static std::set<std::string> preferredPackages;

  // Thrown to restart a resolver pass. It is not an `error`: when one
  // reaches main, main reports it as unexpected.
  class unhappy {};

  // Passed by the installers to every resolver they make; trial resolvers
  // copy their parent's.
  struct Settings {
    // Always 1.
    std::int32_t mode = 1;
    // The "upgrade-system-packages" option.
    bool upgradeSystemPackages = false;
    // Limits of one top-level resolution with all its trial resolves: the
    // nesting depth of trial resolves, and the packages examined by
    // findRequiredFor. No option sets them.
    unsigned maxTrialDepth = 8;
    unsigned long long maxExaminations = 2000000;
    // Tests only: false turns the memo of trial branches off.
    bool trialMemo = true;
  };

  // The counts and byte totals of an install list.
  struct Statistics {
    std::uint32_t updatesNew = 0;
    std::uint32_t updatesUpgrade = 0;
    std::uint32_t removers = 0;
    std::uint64_t updatesSize = 0;
    std::uint32_t buildNew = 0;
    std::uint32_t buildUpgrade = 0;
    std::uint64_t buildSize = 0;
    std::uint32_t totalNew = 0;
    std::uint32_t totalUpgrade = 0;
    std::uint32_t totalRemove = 0;
    std::uint64_t totalSize = 0;
  };

  // What one top-level resolution and its trials did (each count summed
  // over all of them), and its budget (shared by the nested resolvers).
  // Read by the bench and the tests.
  struct Counters {
    unsigned long long examinations = 0;  // packages examined by findRequiredFor
    unsigned long long passes = 0;
    unsigned long long restarts = 0;
    unsigned long long deferredRescans = 0;  // rescans of a non-empty deferred list
    unsigned long long trialResolutions = 0;  // nested resolutions run
    unsigned long long trialMemoHits = 0;  // trial branches answered by the memo
    unsigned maxTrialDepthReached = 0;
    // Set when a limit was exceeded: the class-5 error raised then must pass
    // every trial unchanged instead of counting as a branch error.
    bool limitReached = false;
  };

  // Orders packages by their creation serial, so that every order the
  // resolver shows (black list, log lines) is the same from run to run.
  struct SerialLess {
    bool operator()(const Package* a, const Package* b) const { return a->getSerial() < b->getSerial(); }
  };
  typedef std::map<const Package*, reason_ptr, SerialLess> black_list_t;

  // Requirements by identity (same kind, name and condition).
  struct DependencyHash {
    std::size_t operator()(const Dependency* dependency) const { return dependency->hash(); }
  };
  struct DependencyIdentical {
    bool operator()(const Dependency* a, const Dependency* b) const { return a->identical(*b); }
  };
  typedef std::unordered_set<const Dependency*, DependencyHash, DependencyIdentical> dependency_set_t;

  // A report-once set of requirements that outlives the packages they came
  // from: it keeps a copy of each requirement it takes (a process-wide set
  // would otherwise hold requirements of packages freed with their
  // repository, and compare the next one with freed memory).
  class ReportedRequirements {
   public:
    // Whether no identical requirement was taken before; a new one is kept.
    bool insert(const Dependency* requirement);

   private:
    dependency_set_t known_;
    std::vector<std::unique_ptr<Dependency>> copies_;
  };

  // ---- Frame (pkg_manager.cpp).

  // Stores the repository and the list, copies the settings, level 1,
  // copies the list into startList. A resolver made this way is a
  // top-level one with a fresh budget.
  PkgManager(Repository* repository, cpkgs_t& necessaryList, Settings settings);
  ~PkgManager();
  PkgManager(const PkgManager&) = delete;
  PkgManager& operator=(const PkgManager&) = delete;

  // Runs passes until one completes (the install list is then in the
  // caller's list); failures are thrown as `error`.
  void findNecessaryPackages(bool predictive);
  // Examines one package: its direct requirements, then the indirect checks.
  void findRequiredFor(const Package* package);
  // Forgets the requirements resolved so far, so that a caller that retries
  // findRequiredFor after `unhappy` examines every requirement again.
  void clearResolvedDependencies() { resolvedDependencies.clear(); }
  // Resolves one deferred requirement, at the lowest level that decides one.
  void resolveDefferedDependencies();
  void addDefferedDependency(const Dependency* requirement);
  // Appends the package unless one of equal name, version and architecture
  // is listed.
  void addToNecessaryList(const Package* package);
  void addRequestedPackages(const cpkgs_t& packages);
  // The package is in requestedPackages or startList.
  bool isRequested(const Package* package) const;
  // The requirements of the package that no listed or installed package
  // satisfies.
  unsigned countMissingRequires(const Package* package) const;
  // a requires b and nothing but b and packages equal to b.
  bool dependsOnlyOn(const Package* a, const Package* b) const;
  static bool sameArchFamily(const std::string& x, const std::string& y);
  static bool sameArchFamily(const char* x, const char* y);
  // One line per package: " (" type ") " file name.
  void logPackageList(int logLevel, const cpkgs_t& packages) const;

  // ---- Black list (pkg_manager_blacklist.cpp).

  bool isBlackPackage(const Package* package, bool quiet = false) const;
  // Records one package; ends the resolution when it was requested.
  void addBlackPackage(const Package* package, reason_ptr reason);
  // Adds to newBlacks every repository package equal in name, version and
  // architecture to the package, each with a reason of its own.
  void blackSamePackages(black_list_t& newBlacks, const Package* package, const reason_ptr& reason);
  // Black-lists the package, its equals and everything only they satisfy,
  // then throws unhappy; returns normally only when it was already black.
  void appendBlackPackage(const Package* package, reason_ptr reason);
  // Black-lists every package with an unresolved requirement in the
  // repository. Throws no unhappy.
  void blackListUnresolved();

  // ---- Explanations, report, statistics (pkg_manager_reports.cpp).

  // Explains why the package is black, and the black packages behind it
  // (an explicit stack: no recursion as deep as the chain).
  void explainProblem(const Package* package, std::set<const Package*, SerialLess>& visited);
  // Words one clash between the black package a and the package b.
  void explainClash(const Package* a, const Package* b);
  // The short report added to the installer's error.
  std::string getDependencyReport() const;
  void getStatistics(Statistics& stats) const;
  // Whether the resolution recorded dependency problems (problemReports
  // not empty); the RPM installer then adds getDependencyReport.
  bool hasDependencyProblems() const { return !problemReports.empty(); }

  // ---- Read access for the installers, the bench and the tests.

  const black_list_t& getBlackList() const { return blackList; }
  const std::vector<std::string>& getProblemReports() const { return problemReports; }
  const std::vector<const Dependency*>& getDefferedList() const { return defferedList; }
  const Counters& getCounters() const { return *counters; }
  const cpkgs_t& getStartList() const { return startList; }

  // ---- Public data.

  // The system's architecture; callers assign Opsys's right after
  // construction.
  std::string osArch;
  // The level at which findRequiredFor resolves direct requirements (1-5);
  // the installers' prepare step sets 5.
  int level = 1;

 private:
  // ---- Frame internals (pkg_manager.cpp).

  // One pass from the start index; returns when it is complete.
  void runPass(std::size_t startIndex);
  // Copies startList back into the list after a restart.
  void restartList(const Package* candidate);
  // At the start of every pass: a requested package black by a clash with
  // a newer package of its name is replaced by that package.
  void replaceRequestedByNewer();
  // Before pass 0 of a top-level resolver: conflicts between the
  // non-installed start packages.
  void checkStartListConflicts();
  // The list indexes: rebuilt from necessaryList, kept on append.
  void rebuildListIndexes();
  void indexListed(std::size_t position) const;
  // Indexes what was appended to necessaryList since the last call.
  void syncListIndexes() const;
  // The positions of the listed packages of that interned name, or null.
  const std::vector<std::size_t>* listedPositions(const char* internedName) const;
  bool isListed(const Package* package) const {
    syncListIndexes();
    return listMembers.count(package) != 0;
  }
  bool isNameListed(const char* internedName) const {
    syncListIndexes();
    return listPositions.count(internedName) != 0;
  }
  // The first listed package of equal name, version and architecture, or
  // null.
  const Package* findListedEqual(const Package* package) const;
  // Something in necessaryList or blackList changed: memoised trial
  // branches are no longer valid.
  void touchEpoch() { ++epoch; }

  // Limits: counts one examination (and throws when over the limit).
  void countExamination();
  // Makes `nested` a trial resolver of this one: copies of the black list
  // and osArch, the shared budget, one trial level deeper. Throws the depth
  // error when the limit is exceeded.
  void prepareTrial(PkgManager& nested) const;
  // Whether a limit ended the resolution: trial catches rethrow then.
  bool limitReached() const { return counters->limitReached; }
  [[noreturn]] void throwLimitError(const char* key, unsigned long long limit) const;

  // Package::provides and Dependency::isSatisfiedBy through the repository's
  // provides index (the provides of the dependency's name, filtered by
  // owner): the same answers without walking thousands of file provides.
  // A package outside the repository's list gets the full walk.
  bool packageProvides(const Package* package, const Dependency& requirement) const;
  bool satisfiedBy(const Dependency& requirement, const Package* package) const;

  // ---- Choice among resolvers (pkg_manager_choice.cpp).

  bool selectBestResolvers(const Dependency* requirement, int level, bool force);
  int cmpPriority(const Package* currBest, const Package* currTest);
  int smartGravity(const Dependency* requirement, const Package* currBest, const Package* currTest, int level);
  int compareByTrialResolve(const Package* currBest, const Package* currTest);
  int cmpArchPriority(const Package* currBest, const Package* currTest) const;
  int cmpDirPriority(const Package* currBest, const Package* currTest) const;
  std::string preferredArch() const;
  // One trial branch: a nested resolution of the list with the candidate
  // appended; false when it failed with a dependency error. Answered from
  // the memo when the list and the black list are unchanged.
  bool trialBranch(const Package* candidate, Statistics& statistics);
  // Brings the repository's stale indexes up to date before it is copied.
  void refreshRepositoryIndexes(const Package* package) const;

  // ---- Adding packages and conflicts in the list (pkg_manager_adding.cpp).

  void appendNecessaryPackage(const Package* package);
  // Handles a conflict between a listed package and an incoming one as
  // appendNecessaryPackage's conflict step does (selectBlackPackage, then
  // black-listing); throws unhappy or error. The start-list check uses it.
  void handleListConflict(const Package* listed, const Package* incoming);
  // 0 black-list the listed one, 1 the incoming one, 2 no choice.
  int selectBlackPackage(const Package* listed, const Package* incoming, reason_ptr reason);
  [[noreturn]] void blackListMasterAndThrowUnhappy(const Dependency* requirement);
  [[noreturn]] void removeModeSolution(const Package* package);
  bool conflictsWithListOrSystem(const Package* package) const;

  // ---- Installed-system checks and special solutions
  // (pkg_manager_system.cpp).

  const Package* findNewerNonBlackPackage(const Package* package);
  bool upgrade_mode_solution(const Package* newer);
  bool obsolete_mode_solution(const Package* package);
  bool arch_mode_solution(const Dependency* requirement, const Package* package);
  bool replace_mode_solution(const Dependency* requirement, const Package* leaving, const Package* coming);
  void findIndirectHardwired(const Package* package);
  void findIndirectObsoletes(const Package* package);
  void findIndirectConflicts(const Package* package);
  void findIndirectBackConflicts(const Package* package);
  void findIndirectArch(const Package* package);
  // Listed packages whose requirement only listed installed packages meet
  // that a listed package obsoletes (they leave with the installation):
  // another provider is taken, or the requirement is unresolved. True when
  // the lists changed and the pass goes on.
  bool findObsoletedProviders();
  // The requirements findObsoletedProviders handed to another provider in
  // this pass: a second time they are unresolved.
  std::set<const Dependency*> obsoletedProviderTries;
  void checkHardwired(const Package* coming, const Package* old, const Package* requirer);
  // Whether a newer build of a requirer can go with the coming package: no
  // requirement of it is met only by other versions of the coming package.
  bool fitsFor(const Package* newer, const Package* coming);
  // A conflict between a package to install and an installed package that
  // does not count: the package itself, or the installed package of its
  // name and architecture family that it replaces.
  bool ignoredConflict(const Package* package, const Package* installed) const;
  // A requirement of the special solutions, owned by the dummy master
  // package; kept in syntheticRequirements.
  Dependency* makeSyntheticRequirement(const std::string& text);
  // The synthetic requirements (and clones) this resolver made; the
  // deferred list, the resolved set and the black list point at them.
  std::vector<std::unique_ptr<Dependency>> syntheticRequirements;

  // Report-once sets, process-wide, never cleared; shared by the trials.
  // Defined with the frame in pkg_manager.cpp.
  static std::set<std::string> reportedConflictNames;
  static ReportedRequirements reportedObsoleteRequires;
  static ReportedRequirements reportedHardwiredRequires;

  // ---- Data (the frame's members first, in the model's order).

  Repository* repository;
  cpkgs_t& necessaryList;
  Settings settings;
  cpkgs_t startList;
  cpkgs_t requestedPackages;
  std::vector<const Dependency*> defferedList;
  dependency_set_t resolvedDependencies;
  black_list_t blackList;
  std::vector<std::string> problemReports;

  // List indexes beside necessaryList: positions by interned name, and
  // membership; the requested set over startList and requestedPackages.
  struct InternedNameHash {
    std::size_t operator()(const char* name) const { return std::hash<const void*>()(name); }
  };
  // They follow appends on the next query; a change in place (a restart,
  // a replacement) rebuilds them.
  mutable std::unordered_map<const char*, std::vector<std::size_t>, InternedNameHash> listPositions;
  mutable std::unordered_set<const Package*> listMembers;
  std::unordered_set<const Package*> requestedSet;
  // How many entries of necessaryList the indexes cover.
  mutable std::size_t indexedSize = 0;

  // Trial resolves: 0 for a resolver made by a caller, parent's + 1 for a
  // nested one. The budget and counters are shared along the nesting.
  unsigned trialLevel = 0;
  std::shared_ptr<Counters> counters;

  // The memo of trial branches: valid while `epoch` equals trialMemoEpoch.
  // `epoch` moves on every change of necessaryList or blackList.
  struct TrialOutcome {
    bool failed = false;
    Statistics statistics;
    std::string errorText;
  };
  unsigned long long epoch = 0;
  unsigned long long trialMemoEpoch = 0;
  std::map<const Package*, TrialOutcome, SerialLess> trialMemo;
};

#endif
