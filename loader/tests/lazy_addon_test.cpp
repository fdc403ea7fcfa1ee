// The lazy-addon sources: added once for a selected component, dropped again
// after deselection, and the configurator called only when something
// changed.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include "catalogue/build.h"
#include "core/error.h"
#include "components/component_manager.h"
#include "core/tests/test_support.h"
#include "loader/lazy_addon.h"
#include "loader/source_manager.h"
#include "loader/source_tarvo.h"
#include "loader/tests/product_test_support.h"
#include "packages/repository.h"
#include "packages/system_specific_configurator.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"

namespace {

using core_test::thrown_error;

const char kCentos[] = "tarvo/9.5.4/centos-5-i386.build.inf3";
const char kDebian[] = "tarvo/9.5.4/debian-12-x86_64.build.inf3";
const char kFreeBsd[] = "tarvo/9.5.4/freebsd-8-i386.build.inf3";

const char kActivating[] = "DEBUG: activating repositories from ";
const char kDeactivating[] = "DEBUG: deactivating repositories from ";
const char kReconfiguring[] = "Info: dynamic components selection was changed, reconfiguring sources.\n";

boost::shared_ptr<Build> fixtureBuild(const std::string& config) {
  return product_test::loadBuild(product_test::fixtureSource() + "/" + config, config);
}

// Counts reconfigure calls; may fail them.
class RecordingConfigurator : public SystemSpecificConfigurator {
 public:
  void doReconfigure() override {
    ++reconfigured;
    if (fail) throw error(4, 1, 1, 3) << "reconfigure failed";
  }
  InstallerPtr createInstaller(ComponentManager* /*components*/) override {
    return {nullptr, nullptr};
  }

  int reconfigured = 0;
  bool fail = false;

 protected:
  Package* findPackage(const std::string& /*name*/) override { return nullptr; }
  void doConfigureSystem() override {}
  void doRestoreSystem() override {}
};

std::size_t count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// A release build (kFreeBsd) whose sources are on, and two lazy addons:
// "alpha" (kDebian, components a1 and a2) and "beta" (kCentos, b1).
class LazyAddonTest : public ::testing::Test {
 protected:
  LazyAddonTest()
      : fetcher_(SourceUrl("http://up.example/p/products.inf3"), target_.path()),
        sources_(&repository_, true) {
    sources_.addBuildSources(fetcher_, release_);
    main_ = component(release_, "base");
    a1_ = component(alpha_, "a1", alpha_);
    a2_ = component(alpha_, "a2", alpha_);
    b1_ = component(beta_, "b1", beta_);
  }

  RkComponent* component(const boost::shared_ptr<Build>& build, const std::string& name,
                         const boost::shared_ptr<Build>& lazy = boost::shared_ptr<Build>()) {
    boost::shared_ptr<RkComponent> c = tree_.createComponent(build, name, name, "", {});
    c->status = 1;
    c->lazyAddonBuild = lazy;
    tree_.nodes.push_back(c);
    return c.get();
  }

  // One processor over the whole tree; returns the log it wrote.
  std::string run(SystemSpecificConfigurator* configurator) {
    core_test::FileThreshold threshold(3);
    core_test::LogTail tail;
    LazyAddonProcessor processor(&repository_, &fetcher_, &sources_, configurator);
    tree_.accept(processor);
    processor.apply();
    return tail.text();
  }

  // The build each source belongs to: "release", "alpha", "beta", with the
  // source kind ('b' build directory, 'u' updates, 't' thirdparty).
  std::vector<std::string> sourceList() const {
    std::vector<std::string> out;
    for (const auto& source : sources_.sources) {
      const SourceTarvo* tarvo = dynamic_cast<const SourceTarvo*>(source.get());
      if (tarvo == nullptr) {
        out.push_back("other");
        continue;
      }
      const boost::shared_ptr<Build> build = tarvo->getBuild().lock();
      const std::string owner = build == release_ ? "release" : build == alpha_ ? "alpha" : "beta";
      out.push_back(owner + (dynamic_cast<const SourceDistTarvo*>(tarvo) ? ":dist" : ":dir"));
    }
    return out;
  }

  core_test::TempDir target_;
  FileFetcher fetcher_;
  Repository repository_;
  SourceManager sources_;
  ComponentManager tree_;
  boost::shared_ptr<Build> release_ = fixtureBuild(kFreeBsd);
  boost::shared_ptr<Build> alpha_ = fixtureBuild(kDebian);
  boost::shared_ptr<Build> beta_ = fixtureBuild(kCentos);
  RkComponent* main_ = nullptr;
  RkComponent* a1_ = nullptr;
  RkComponent* a2_ = nullptr;
  RkComponent* b1_ = nullptr;
};

TEST_F(LazyAddonTest, SourcesFollowTheSelection) {
  RecordingConfigurator configurator;
  const std::vector<std::string> releaseOnly = sourceList();
  ASSERT_EQ(2u, releaseOnly.size());  // the release's build and updates directories

  // The release's component is never selected here, yet its sources stay.
  struct Step {
    const char* what;
    bool a1, a2, b1;
    std::vector<std::string> added;  // sources after the release's
    int activations, deactivations, reconfigured;
  };
  const std::vector<std::string> alphaSources = {"alpha:dist", "alpha:dir", "alpha:dir"};
  const std::vector<Step> steps = {
      {"nothing selected from an addon", false, false, false, {}, 0, 0, 0},
      {"two components of alpha", true, true, false, alphaSources, 1, 0, 1},
      {"the same selection again", true, true, false, alphaSources, 0, 0, 1},
      {"one component of alpha left", false, true, false, alphaSources, 0, 0, 1},
      {"alpha deselected", false, false, false, {}, 0, 1, 2},
      {"beta", false, false, true, {"beta:dist", "beta:dir"}, 1, 0, 3},
      {"alpha instead of beta", true, false, false, alphaSources, 1, 1, 4},
  };
  for (const Step& step : steps) {
    a1_->selected = step.a1;
    a2_->selected = step.a2;
    b1_->selected = step.b1;
    const std::string log = run(&configurator);
    std::vector<std::string> expected = releaseOnly;
    expected.insert(expected.end(), step.added.begin(), step.added.end());
    EXPECT_EQ(expected, sourceList()) << step.what;
    EXPECT_EQ(step.activations, int(count(log, kActivating))) << step.what << "\n" << log;
    EXPECT_EQ(step.deactivations, int(count(log, kDeactivating))) << step.what << "\n" << log;
    EXPECT_EQ(step.reconfigured, configurator.reconfigured) << step.what;
    EXPECT_EQ(step.activations + step.deactivations > 0 ? 1u : 0u, count(log, kReconfiguring))
        << step.what;
    EXPECT_EQ(1u, count(log, "DEBUG: Determining components that need to be obtained from "
                             "additional repositories...\n"));
  }
  EXPECT_FALSE(main_->selected);
}

TEST_F(LazyAddonTest, ActivationLineNamesTheBuild) {
  a1_->selected = true;
  const std::string log = run(nullptr);
  EXPECT_NE(std::string::npos, log.find(kActivating + alpha_->toString() + ".\n")) << log;
  // No configurator: the sources change and nothing else happens.
  EXPECT_EQ(0u, count(log, kReconfiguring));
  // The new sources registered themselves in the repository.
  EXPECT_EQ(5u, repository_.sources().size());
}

TEST_F(LazyAddonTest, OnlyABuildDirectorySourceCountsAsSources) {
  // Alpha has an updates-directory source but no build directory source;
  // beta has the same, and nothing of beta is selected.
  sources_.sources.push_back(boost::shared_ptr<Source>(new SourceTarvo(&repository_, fetcher_, alpha_, 'u')));
  sources_.sources.push_back(boost::shared_ptr<Source>(new SourceTarvo(&repository_, fetcher_, beta_, 'u')));
  a1_->selected = true;
  RecordingConfigurator configurator;
  const std::string log = run(&configurator);
  EXPECT_EQ(1u, count(log, kActivating));
  EXPECT_EQ(0u, count(log, kDeactivating));
  EXPECT_EQ((std::vector<std::string>{"release:dist", "release:dir", "alpha:dir", "beta:dir",
                                      "alpha:dist", "alpha:dir", "alpha:dir"}),
            sourceList());
  EXPECT_EQ(1, configurator.reconfigured);
}

TEST_F(LazyAddonTest, NothingHappensWithoutApplyAndErrorsReachTheCaller) {
  a1_->selected = true;
  {
    LazyAddonProcessor processor(&repository_, &fetcher_, &sources_, nullptr);
    tree_.accept(processor);
  }
  EXPECT_EQ(2u, sources_.sources.size());

  // A build that is gone is passed over.
  RkComponent* orphan = component(release_, "orphan",
                                  boost::shared_ptr<Build>(new Build(boost::shared_ptr<Release>(), "Linux", "Debian",
                                                                     "12", "x86_64", "", "", "gone.build.inf3", "")));
  orphan->selected = true;

  RecordingConfigurator configurator;
  configurator.fail = true;
  LazyAddonProcessor processor(&repository_, &fetcher_, &sources_, &configurator);
  tree_.accept(processor);
  const auto e = thrown_error([&] { processor.apply(); });
  ASSERT_TRUE(e);
  EXPECT_EQ("reconfigure failed", e->getMessages().back());
  // The sources added before the failure stay; a second apply has nothing
  // left to do.
  EXPECT_EQ((std::vector<std::string>{"release:dist", "release:dir", "alpha:dist", "alpha:dir", "alpha:dir"}),
            sourceList());
  processor.apply();
  EXPECT_EQ(1, configurator.reconfigured);
}

}  // namespace
