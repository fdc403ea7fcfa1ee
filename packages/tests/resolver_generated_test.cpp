// The resolver on generated universes:
// - every resolution either succeeds with an install list that the
//   install-set checker accepts, or fails cleanly (class 5 with one of the
//   resolver's texts); a failing seed prints its universe in the cache
//   format, ready to become a fixture;
// - the same input gives the same list, error and log in one process, in a
//   second process, and with the memo of trial branches off;
// - the "chain of ties" ends with the limit errors instead of running for
//   hours (CTest's TIMEOUT on this program is the hang guard).
//
// ZIRADIZI_RESOLVER_SEEDS=N adds N seeds after the fixed list.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/tests/test_support.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/pkg_manager.h"
#include "packages/repository.h"
#include "packages/tests/resolver_harness.h"
#include "packages/tests/universe_generator.h"

namespace {

constexpr unsigned kFixedSeeds = 40;

std::vector<unsigned> seeds() {
  unsigned count = kFixedSeeds;
  if (const char* more = std::getenv("ZIRADIZI_RESOLVER_SEEDS")) count += static_cast<unsigned>(std::strtoul(more, nullptr, 10));
  std::vector<unsigned> list;
  for (unsigned seed = 1; seed <= count; ++seed) list.push_back(seed);
  return list;
}

// A universe loaded into its own repository, with the repository's indexes
// built before anything is resolved, so that every resolution of it starts
// from the same state and logs the same lines.
struct Loaded {
  explicit Loaded(const universe::Universe& u) : universe(u) {
    loaded = universe::load(u, repository);
    loaded.all.assign(repository.pkgList().begin(), repository.pkgList().end());
    repository.resolveRequires();
    if (!repository.pkgList().empty()) {
      const Package* first = repository.pkgList().front();
      repository.getPackagesByName(first->getName());
      if (first->getProvide(0) != nullptr) repository.findProviders(*first->getProvide(0));
      repository.getConflicts(first);
      repository.getObsoletedBy(first);
    }
  }

  resolver_harness::Request request(PkgManager::Settings settings = PkgManager::Settings()) {
    resolver_harness::Request r;
    r.repository = &repository;
    r.start = loaded.start;
    r.all = loaded.all;
    r.installed = loaded.installed;
    r.osArch = universe.osArch;
    r.settings = settings;
    return r;
  }

  universe::Universe universe;
  Repository repository;
  universe::Loaded loaded;
};

// The text the log file got since construction, read from that offset
// only (the file grows over many resolutions at level 3).
class LogSlice {
 public:
  LogSlice() : path_(Log::getFileName()), start_(size()) {}
  std::string text() const {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(start_);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::streamoff size() const {
    std::ifstream in(path_, std::ios::binary | std::ios::ate);
    return in ? static_cast<std::streamoff>(in.tellg()) : 0;
  }
  std::string path_;
  std::streamoff start_;
};

// What a failing check prints: the summary and the universe.
std::string failureText(const universe::Universe& u, const resolver_harness::Outcome& outcome) {
  return outcome.summary() + "--- universe (" + u.description + ") ---\n" + u.cacheText();
}

// Runs `f` in a child process and returns what it wrote.
template <typename F>
std::string inChildProcess(F&& f) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    const std::string text = f();
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(pipeFds[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(done == text.size() ? 0 : 1);
  }
  ::close(pipeFds[1]);
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += "\n(the child process ended abnormally)";
  return text;
}

TEST(ResolverGeneratedUniverses, EverySuccessPassesTheCheckerAndEveryFailureIsClean) {
  unsigned successes = 0, failures = 0;
  unsigned deepest = 0;
  unsigned long long mostExaminations = 0;
  for (unsigned seed : seeds()) {
    Loaded u(universe::generate(seed));
    const resolver_harness::Outcome outcome = resolver_harness::resolve(u.request());
    deepest = std::max(deepest, outcome.counters.maxTrialDepthReached);
    mostExaminations = std::max(mostExaminations, outcome.counters.examinations);
    if (outcome.ok) {
      ++successes;
      EXPECT_TRUE(outcome.verdict.ok()) << failureText(u.universe, outcome);
    } else {
      ++failures;
      EXPECT_TRUE(outcome.cleanFailure()) << failureText(u.universe, outcome);
    }
  }
  // For the calibration of the limits: what the seeds needed at most.
  std::cout << successes << " resolved, " << failures << " failed; deepest trial " << deepest
            << ", most packages examined " << mostExaminations << std::endl;
  // The fixed seeds must exercise both ends, or the checker proves nothing.
  EXPECT_GT(successes, 0u);
  EXPECT_GT(failures, 0u);
}

// Seeds beyond the fixed list whose install lists the checker once
// rejected (found with ZIRADIZI_RESOLVER_SEEDS=3000), by the fault each
// one showed.
TEST(ResolverGeneratedUniverses, OnceRejectedSeedsPassTheChecker) {
  const struct {
    const char* fault;
    std::vector<unsigned> seeds;
  } cases[] = {
      // A newer build of another architecture family (i686 for an installed
      // x86_64 package) was taken as the upgrade that solves a conflict or an
      // obsolete; it installs beside the old package, which stays with its
      // conflict or broken requirement. 2315: the same upgrade left two
      // versions sharing a file with different contents.
      {"upgrade of another architecture family", {350, 1075, 1425, 1826, 1923, 2080, 2315}},
      // "cap >= 2" was dropped from the deferred list because "cap" waited
      // there, and a provider of "cap" alone was taken for both.
      {"deferred requirement of the same name, other condition", {432, 1761}},
      // A new package's requirement was met only by a listed installed
      // package that another listed package obsoletes.
      {"provider obsoleted by the list", {54, 790, 938, 1222, 2360, 2993}},
  };
  for (const auto& c : cases) {
    for (unsigned seed : c.seeds) {
      Loaded u(universe::generate(seed));
      const resolver_harness::Outcome outcome = resolver_harness::resolve(u.request());
      EXPECT_TRUE(outcome.ok ? outcome.verdict.ok() : outcome.cleanFailure())
          << c.fault << "\n" << failureText(u.universe, outcome);
    }
  }
}

TEST(ResolverGeneratedUniverses, SameInputSameListErrorAndLogInProcessInAChildAndWithoutTheMemo) {
  core_test::LogTail warmUp;  // opens the log file at level 3 before anything is compared
  // The catalogue logs its locale on first use: let that happen now, not
  // inside the first compared resolution only.
  Messages::getMessage("err_bad_deps");
  for (unsigned seed : seeds()) {
    Loaded u(universe::generate(seed));
    auto run = [&](PkgManager::Settings settings) {
      const LogSlice tail;
      const resolver_harness::Outcome outcome = resolver_harness::resolve(u.request(settings));
      return std::make_pair(outcome.summary(), tail.text());
    };
    // The child starts from this process's state as it is now, the report-
    // once sets included, so its log must equal the first run's exactly.
    const std::string child = inChildProcess([&] {
      const auto result = run(PkgManager::Settings());
      return result.first + "--- log ---\n" + result.second;
    });
    const auto first = run(PkgManager::Settings());
    const auto second = run(PkgManager::Settings());
    PkgManager::Settings noMemo;
    noMemo.trialMemo = false;
    const auto unmemoised = run(noMemo);

    const std::string label = u.universe.description;
    EXPECT_EQ(child, first.first + "--- log ---\n" + first.second) << label;
    EXPECT_EQ(second.first, first.first) << label;
    EXPECT_EQ(resolver_harness::withoutReportOnceLines(second.second),
              resolver_harness::withoutReportOnceLines(first.second))
        << label;
    EXPECT_EQ(unmemoised.first, first.first) << label << "\n" << u.universe.cacheText();
  }
}

TEST(ResolverLimits, ChainOfTiesEndsWithTheLimitErrors) {
  const struct {
    const char* what;
    unsigned links;
    unsigned maxTrialDepth;
    unsigned long long maxExaminations;
    const char* key;
    unsigned long long limit;
  } cases[] = {
      {"depth limit 2", 10, 2, PkgManager::Settings().maxExaminations, "err_deps_too_deep", 2},
      {"1,000 examinations", 6, PkgManager::Settings().maxTrialDepth, 1000, "err_deps_too_complex", 1000},
      {"the defaults and 30 links", 30, PkgManager::Settings().maxTrialDepth, PkgManager::Settings().maxExaminations,
       "err_deps_too_deep", PkgManager::Settings().maxTrialDepth},
  };
  for (const auto& c : cases) {
    Loaded u(universe::chainOfTies(c.links));
    PkgManager::Settings settings;
    settings.maxTrialDepth = c.maxTrialDepth;
    settings.maxExaminations = c.maxExaminations;
    const resolver_harness::Outcome outcome = resolver_harness::resolve(u.request(settings));
    ASSERT_FALSE(outcome.ok) << c.what << "\n" << outcome.summary();
    EXPECT_EQ(std::vector<int>(outcome.codes, outcome.codes + 4), (std::vector<int>{5, 1, 1, 3})) << c.what;
    EXPECT_EQ(outcome.errorText, core_test::catalogue(c.key, c.limit)) << c.what;
    EXPECT_TRUE(outcome.counters.limitReached) << c.what;
  }
}

// The chain, short enough for the limits, resolves; the checker accepts the
// list. This keeps the limit cases above honest: they fail for the limit,
// not for the universe.
TEST(ResolverLimits, AShortChainOfTiesResolvesWithinTheDefaults) {
  Loaded u(universe::chainOfTies(3));
  const resolver_harness::Outcome outcome = resolver_harness::resolve(u.request());
  ASSERT_TRUE(outcome.ok) << outcome.summary();
  EXPECT_TRUE(outcome.verdict.ok()) << outcome.summary();
  EXPECT_FALSE(outcome.counters.limitReached);
}

}  // namespace
