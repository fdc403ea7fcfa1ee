// The installed standard products as installed packages, over a small
// component tree and version files below a scratch root.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/build.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "catalogue/tests/build_owner.h"
#include "components/component_manager.h"
#include "components/rk_group.h"
#include "core/fileops.h"
#include "core/tests/test_support.h"
#include "loader/source_sys_std_source.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "packages/rpm_package.h"
#include "sources/source_sys.h"

namespace {

// Checks that reading a SourceSysStd turns component-tree packages into installed ones when their
// product is installed and their version is not above the installed one. The fixture builds the
// tree in SetUp, and each test writes the version files it needs below a scratch root before
// reading. The read goes through the repository, whose list packagesOf then renders as text for
// comparison, or straight to getBrief where an error is expected. The components keep bare package
// pointers, while the fixture holds ownership.
boost::shared_ptr<Build> buildOf(const std::string& productId) {
  boost::shared_ptr<Product> product(new Product(productId, productId));
  boost::shared_ptr<Release> release(new Release(product, productId + "-r", productId, "1.0", "1.0"));
  return catalogue_test::holdingRelease(boost::shared_ptr<Build>(
      new Build(release, "Linux", "Debian", "12", "x86_64", "", "", "x.build.inf3", "")));
}

class SourceSysStdTest : public ::testing::Test {
 protected:
  // A tree with a panel component at the top, a site builder component as a
  // radio-group member inside a subgroup, and a component of another
  // product, each with packages around the installed versions.
  void SetUp() override {
    boost::shared_ptr<RkComponent> panel(new RkComponent(buildOf("tarvo"), "base", "", "", {}));
    // With 9.5.4-2 installed, these sit on both sides of the limit: 9.5.4-1, 9.5.4-2 and 9.4 are
    // taken, 9.5.4-3 is not.
    panel->packages = {package("below", "9.5.4-1"), package("equal", "9.5.4-2"),
                       package("above", "9.5.4-3"), package("older", "9.4")};
    // The epoch outranks the version, so 1:9.0 counts as newer than 9.5.4-2 and stays out although
    // 9.0 alone would pass.
    panel->packages.push_back(package("epoch", "1:9.0"));
    // An RPM package with its own architecture shows that the architecture is carried over while
    // the RPM type is not.
    RPMPackage* withArch = new RPMPackage("arch", "9.0-7");
    withArch->setArch("i386");
    owned_.emplace_back(withArch);
    panel->packages.push_back(withArch);

    site_.reset(new RkComponent(buildOf("pagecrafter"), "base", "", "", {}));
    site_->packages = {package("pc", "10.1.0"), package("pc-next", "10.2")};
    boost::shared_ptr<RkRadioGroup> radio(new RkRadioGroup("r", "R", site_->build->release.lock()));
    // The group gets a bare pointer, so the component is held in site_ to outlive SetUp.
    radio->addComponent(site_.get());
    boost::shared_ptr<RkSubGroup> sub(new RkSubGroup("s", "S", site_->build->release.lock()));
    sub->children.push_back(radio);

    boost::shared_ptr<RkComponent> other(new RkComponent(buildOf("TARVO_OTHER"), "base", "", "", {}));
    // Version 0.1 lies below both installed versions, so only the product id can keep this package
    // out.
    other->packages = {package("foreign", "0.1")};

    components_.nodes = {panel, sub, other};
  }

  Package* package(const std::string& name, const std::string& version) {
    // The component lists take the returned pointer without owning it; it stays valid as long as
    // owned_ holds the package.
    owned_.emplace_back(new Package(name, version));
    return owned_.back().get();
  }

  void versionFiles(const std::string& tarvo, const std::string& pagecrafter) {
    // An empty text writes no file at all, which stands for a product that is not installed.
    if (!tarvo.empty()) {
      fileops::create_directory(root_ / "usr/local/trv");
      core_test::write_file(root_ / "usr/local/trv/version", tarvo);
    }
    if (!pagecrafter.empty()) {
      fileops::create_directory(root_ / "opt/pagecrafter");
      core_test::write_file(root_ / "opt/pagecrafter/.version", pagecrafter);
    }
  }

  // "<type> <print form> [<first provide>]" of every package of `source`.
  std::vector<std::string> packagesOf(const Repository& repository, const Source* source) {
    std::vector<std::string> lines;
    for (const Package* p : repository.pkgList()) {
      if (p->getSource() != source) continue;
      std::ostringstream line;
      line << p->getType() << " " << *p << " [";
      if (p->getProvide(0) != nullptr) p->getProvide(0)->print(line);
      line << "]";
      // At most one provide is allowed, so an extra one fails here instead of going unseen in the
      // line.
      EXPECT_EQ(nullptr, p->getProvide(1));
      lines.push_back(line.str());
    }
    return lines;
  }

  core_test::TempDir root_;
  // Declared before site_ and components_, so it is destroyed after them and their package
  // pointers do not dangle earlier.
  std::vector<std::unique_ptr<Package>> owned_;
  boost::shared_ptr<RkComponent> site_;
  ComponentManager components_;
};

TEST_F(SourceSysStdTest, PackagesUpToTheInstalledVersionBecomeInstalledPackages) {
  // The first and fourth words form the installed version, 9.5.4-2; the site builder's file holds
  // just its version.
  versionFiles("9.5.4 x y 2\n", "10.1.0\n");
  Repository repository;
  // The root ends in a slash here and has none in the other tests; both forms must find the
  // version files.
  SourceSysStd source(&repository, &components_, root_.path() + "/");
  core_test::LogTail log;
  repository.getBriefInfo();
  EXPECT_NE(std::string::npos, log.text().find("Checking for installed standard packages\n"));
  EXPECT_EQ((std::vector<std::string>{"s below-9.5.4-1.noarch [below = 9.5.4-1]",
                                      "s equal-9.5.4-2.noarch [equal = 9.5.4-2]",
                                      "s older-9.4.noarch [older = 9.4]",
                                      "s arch-9.0-7.i386 [arch = 9.0-7]",
                                      "s pc-10.1.0.noarch [pc = 10.1.0]"}),
            packagesOf(repository, &source));
  for (const Package* p : repository.pkgList()) {
    EXPECT_EQ(nullptr, dynamic_cast<const RPMPackage*>(p)) << "a plain package, whatever the kind";
  }
  // The full read adds nothing.
  repository.getFullInfo();
  // Four packages come from the panel and one from the site builder.
  EXPECT_EQ(5u, repository.pkgList().size());
}

TEST_F(SourceSysStdTest, NothingInstalledOrOtherProductsAddNothing) {
  {
    Repository repository;
    SourceSysStd source(&repository, &components_, root_.path());
    repository.getBriefInfo();
    EXPECT_TRUE(repository.pkgList().empty());
  }
  // Only the site builder installed: only its component counts.
  versionFiles("", "10.2\n");
  // A new repository and source are read after the version file exists, so nothing carries over
  // from the empty read above.
  Repository repository;
  SourceSysStd source(&repository, &components_, root_.path());
  repository.getBriefInfo();
  // The limit is inclusive: 10.2 is installed and pc-next has exactly 10.2.
  EXPECT_EQ((std::vector<std::string>{"s pc-10.1.0.noarch [pc = 10.1.0]",
                                      "s pc-next-10.2.noarch [pc-next = 10.2]"}),
            packagesOf(repository, &source));
}

TEST_F(SourceSysStdTest, MissingComponentManagerAndBadVersionFileFail) {
  Repository repository;
  // Construction accepts the null manager; the error comes only with the read.
  SourceSysStd missing(&repository, nullptr, root_.path());
  const auto e = core_test::thrown_error([&] { missing.getBrief(); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ("Internal error in SourceSysStd, line 36: ComponentManager object is missing.\n",
            e->getText());
  EXPECT_EQ((std::vector<int>{3, 1, 1, 3}), core_test::codes(*e));
  // A failed read must not count as done.
  EXPECT_FALSE(missing.isBriefRead());

  // Two words leave no fourth one for the release, so the file is refused instead of being read as
  // plain 9.5.4.
  versionFiles("9.5.4 x\n", "");
  Repository other;
  SourceSysStd source(&other, &components_, root_.path());
  const auto bad = core_test::thrown_error([&] { source.getBrief(); });
  ASSERT_TRUE(bad.has_value());
  EXPECT_EQ(core_test::catalogue("err_bad_prodverfile", root_.path() + "/usr/local/trv/version") +
                "\n",
            bad->getText());
}

}  // namespace
