// The resolver on this machine's APT universe: "apt-cache dumpavail" as
// update packages and the installed packages of the dpkg status file
// through SourceSysCache, both converted by the benchmark's converter. The
// smaller standard requests must resolve to lists that the install-set
// checker accepts; the conflicting mail transport agents must fail cleanly.
// The run must leave nothing behind in its scratch directory.
//
// Without the APT lists (or the status file) the test is skipped with the
// reason, except under CI=true, where the lists belong to the set-up and
// their absence is a failure.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "bench/apt_universe.h"
#include "core/error.h"
#include "core/tests/test_support.h"
#include "packages/intern.h"
#include "packages/repository.h"
#include "packages/tests/resolver_harness.h"
#include "sources/source_sys.h"

namespace {

const char kStatusPath[] = "/var/lib/dpkg/status";

bool underCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// The universe, converted and loaded once for all requests.
struct RealUniverse {
  core_test::TempDir dir;
  Repository repository;
  std::unique_ptr<SourceSysCache> installedSource;
  std::vector<const Package*> all;
  std::vector<const Package*> installed;
  std::string missing;  // why the universe is not there

  RealUniverse() {
    try {
      const std::string available = dir / "available.cache";
      const std::string system = dir / "system.cache";
      std::FILE* out = std::fopen(available.c_str(), "w");
      if (out == nullptr) throw std::runtime_error("cannot write " + available);
      const apt_universe::Counts counts = apt_universe::convertAptUniverse(out, 0);
      std::fclose(out);
      if (counts.packages == 0) {
        missing = "apt-cache dumpavail gave no package of this architecture (run apt-get update)";
        return;
      }
      if (std::FILE* status = std::fopen(kStatusPath, "r")) {
        std::fclose(status);
      } else {
        missing = std::string("cannot read ") + kStatusPath;
        return;
      }
      out = std::fopen(system.c_str(), "w");
      if (out == nullptr) throw std::runtime_error("cannot write " + system);
      apt_universe::convertInstalledPackages(kStatusPath, out, 0);
      std::fclose(out);

      installedSource.reset(new SourceSysCache(&repository, system));
      repository.getBriefInfo();
      std::FILE* in = std::fopen(available.c_str(), "r");
      repository.addFromCache(in, 'u', Repository::add_all, nullptr);
      std::fclose(in);
      repository.resolveRequires();
      for (const Package* package : repository.pkgList()) {
        all.push_back(package);
        if (package->getType() == 's') installed.push_back(package);
      }
    } catch (const error& e) {
      missing = "the APT universe could not be read: " + e.getText();
    }
  }

  // The newest available package of the name, or the installed one when
  // nothing available is newer; null when the name is unknown.
  const Package* startPackage(const std::string& name) const {
    const Package* best = nullptr;
    const auto range = repository.getPackagesByName(intern(name));
    for (auto at = range.first; at != range.second; ++at) {
      const Package* package = at->second;
      if (package->getType() != 'u') continue;
      if (best == nullptr || package->getVersion().compare(best->getVersion()) > 0) best = package;
    }
    const Package* system = repository.findSystemPackage(intern(name));
    if (system != nullptr && (best == nullptr || system->getVersion().compare(best->getVersion()) >= 0)) return system;
    return best;
  }
};

// The run's scratch files (the two converted universes, some 20 MB) go to a
// directory of its own, which the run must leave empty.
class ScratchLeftEmpty : public ::testing::Environment {
 public:
  void SetUp() override {
    scratch_.emplace();
    tmpdir_.emplace("TMPDIR", scratch_->path());
  }
  void TearDown() override {
    tmpdir_.reset();
    std::string left;
    for (const std::string& name : core_test::directory_names(scratch_->path())) left += " " + name;
    EXPECT_EQ(left, "") << "left in the scratch directory";
    scratch_.reset();
  }

 private:
  std::optional<core_test::TempDir> scratch_;
  std::optional<core_test::ScopedEnv> tmpdir_;
};

::testing::Environment* const kScratch = ::testing::AddGlobalTestEnvironment(new ScratchLeftEmpty);

class RealUniverseTest : public ::testing::Test {
 protected:
  // The universe is converted and loaded by the first case for all of them,
  // and freed, its scratch directory with it, after the last.
  static void TearDownTestSuite() { universe_.reset(); }

  void SetUp() override {
    if (!universe_) universe_ = std::make_unique<RealUniverse>();
    if (universe_->missing.empty()) return;
    if (underCi()) FAIL() << "CI=true and " << universe_->missing;
    GTEST_SKIP() << "no APT universe on this machine: " << universe_->missing;
  }

  resolver_harness::Outcome resolve(const std::string& request) {
    resolver_harness::Request r;
    r.repository = &universe_->repository;
    std::istringstream names(request);
    std::string name;
    while (names >> name) {
      const Package* package = universe_->startPackage(name);
      EXPECT_NE(package, nullptr) << name << " is not in the APT universe";
      if (package != nullptr) r.start.push_back(package);
    }
    r.all = universe_->all;
    r.installed = universe_->installed;
    return resolver_harness::resolve(r);
  }

  static inline std::unique_ptr<RealUniverse> universe_;
};

TEST_F(RealUniverseTest, SmallStandardRequestsResolveToCheckedLists) {
  for (const char* request : {"hello", "nginx", "apache2 libapache2-mod-php php-mysql"}) {
    const resolver_harness::Outcome outcome = resolve(request);
    EXPECT_TRUE(outcome.ok) << request << "\n" << outcome.summary() << outcome.dependencyReport;
    EXPECT_TRUE(outcome.verdict.ok()) << request << "\n" << outcome.summary();
  }
}

TEST_F(RealUniverseTest, ConflictingMailTransportAgentsFailCleanly) {
  const resolver_harness::Outcome outcome = resolve("postfix exim4-daemon-light");
  ASSERT_FALSE(outcome.ok) << outcome.summary();
  EXPECT_TRUE(outcome.cleanFailure()) << outcome.summary();
  EXPECT_FALSE(outcome.problemReports.empty()) << outcome.summary();
}

}  // namespace
