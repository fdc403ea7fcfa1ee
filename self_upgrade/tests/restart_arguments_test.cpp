// SelfUpgrade::get_arguments_with_state: the argument vector of the wizard's
// and the web interface's restart over a small catalogue.

#include <cstdlib>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "catalogue/build_manager.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/checked_pointer"
#include "core/tests/test_support.h"
#include "self_upgrade/self_upgrade.h"
#include "sources/source_url.h"

namespace {

using Strings = std::vector<std::string>;

// These stand in for the program's own start-up arguments. They already hold a "--source" and a
// proxy password, and the expected vectors keep both untouched in front, so a restart vector here
// carries "--source" twice: "/old" first, the current source after it.
const Strings kStartup = {"/usr/local/bin/zedeviduv_ozozirovi", "--source", "/old",
                          "--proxy-password", "S3cr3t"};

// A release of `product` ("" leaves the release without a product id),
// selected or not.
boost::shared_ptr<Release> release(const boost::shared_ptr<Product>& product,
                                   const std::string& id, bool selected) {
  boost::shared_ptr<Release> record(new Release(product, id, "", "1.0", "1.0"));
  record->selected = selected;
  return record;
}

// Copies the texts up to the terminating null pointer, so a vector without that terminator would
// be read past its end. The copy matters because the array is only valid until the next
// get_arguments_with_state call.
Strings strings(char** argv) {
  Strings result;
  for (; *argv != nullptr; ++argv) result.push_back(*argv);
  return result;
}

// The start-up arguments are process-wide, so each test sets them before it builds a vector and
// empties them afterwards, leaving nothing for other tests in the same program.
class RestartArguments : public ::testing::Test {
 protected:
  void SetUp() override { SelfUpgrade::setStartupArguments(kStartup, nullptr); }
  void TearDown() override { SelfUpgrade::setStartupArguments({}, nullptr); }

  // The arguments for `releases` (no catalogue when `withCatalogue` is
  // false) over a local source and a target, without a proxy unless given.
  Strings arguments(BuildManager::ReleaseList releases, bool withCatalogue = true,
                    const Downloader::Proxy& proxy = Downloader::Proxy(),
                    const char* mode = "textUI") {
    // `releases` is the function's own copy, so moving it leaves a caller's case table intact.
    // Without a catalogue the list is dropped and the pointer holds null.
    checked_autoclean_pointer<BuildManager> catalogue(
        withCatalogue ? new BuildManager(std::move(releases)) : nullptr);
    // The vector is turned into strings within this expression, while the local catalogue and the
    // temporary SourceUrl still exist.
    return strings(SelfUpgrade::get_arguments_with_state(mode, SourceUrl(source_.path()),
                                                         "/tmp/target", proxy, catalogue));
  }

  // kStartup, the source and target options, `middle`, the ending of `mode`.
  Strings expected(const Strings& middle, const std::string& mode = "textUI") const {
    Strings all = kStartup;
    // The source is passed in as the bare directory path but is expected back with a trailing
    // slash: "/tmp/x" becomes "/tmp/x/".
    const Strings head = {"--source", source_.path() + "/", "--target", "/tmp/target"};
    all.insert(all.end(), head.begin(), head.end());
    all.insert(all.end(), middle.begin(), middle.end());
    const Strings tail = {"--disable-browser", "--set-user-interaction-mode", mode};
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  }

  core_test::TempDir source_;
  // Releases share these product objects. "tarvo" is the product a restart starts from, so its
  // releases need a product option only after another product has been named.
  const boost::shared_ptr<Product> panel_ = boost::make_shared<Product>("tarvo", "Tarvo");
  const boost::shared_ptr<Product> other_ = boost::make_shared<Product>("P2", "Other");
};

// A product option appears only where the product differs from the one before, beginning with
// "tarvo". In the first case A1 adds just its release option, the unselected A0 adds nothing, and
// B1 switches to "P2" before its own release option.
TEST_F(RestartArguments, SelectedReleasesInCatalogueOrder) {
  const core_test::ScopedEnv noPassword("ZIRADIZI_PROXY_PASSWORD");
  struct Case {
    const char* name;
    BuildManager::ReleaseList releases;
    Strings selection;
  };
  const std::vector<Case> cases = {
      {"the panel first needs no product option",
       {release(panel_, "A1", true), release(panel_, "A0", false), release(other_, "B1", true)},
       {"--select-release-id", "A1", "--select-product-id", "P2", "--select-release-id", "B1"}},
      {"the panel after another product is named",
       {release(other_, "B1", true), release(panel_, "A1", true)},
       {"--select-product-id", "P2", "--select-release-id", "B1", "--select-product-id", "tarvo",
        "--select-release-id", "A1"}},
      {"one product option for two releases of a product",
       {release(other_, "B1", true), release(other_, "B2", true), release(panel_, "A1", false)},
       {"--select-product-id", "P2", "--select-release-id", "B1", "--select-release-id", "B2"}},
      {"nothing selected", {release(panel_, "A1", false)}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expected(c.selection), arguments(c.releases)) << c.name;
  }
  // A1 is selected, yet with a null catalogue no selection options may appear. The call also shows
  // that `mode` becomes the last argument.
  EXPECT_EQ(expected({}, "webUI"), arguments({release(panel_, "A1", true)}, false,
                                             Downloader::Proxy(), "webUI"));
  EXPECT_EQ(nullptr, std::getenv("ZIRADIZI_PROXY_PASSWORD"));
}

TEST_F(RestartArguments, TheProxyPasswordTravelsInTheEnvironmentOnly) {
  const core_test::ScopedEnv noPassword("ZIRADIZI_PROXY_PASSWORD");
  Downloader::Proxy proxy;
  proxy.host = "p.example";
  proxy.port = 3128;
  // A password without a user must reach neither the vector nor the environment.
  proxy.password = "ignored without a user";
  EXPECT_EQ(expected({"--proxy-host", "p.example", "--proxy-port", "3128"}),
            arguments({}, false, proxy));
  EXPECT_EQ(nullptr, std::getenv("ZIRADIZI_PROXY_PASSWORD"));

  proxy.user = "u";
  proxy.password = "Pr0xyPass";
  // Whole vectors are compared, so a password added after the start-up arguments would fail here.
  // The "--proxy-password" inside kStartup is expected on both sides.
  EXPECT_EQ(expected({"--proxy-host", "p.example", "--proxy-port", "3128", "--proxy-user", "u"}),
            arguments({}, false, proxy));
  // Stops the test on a missing variable, since the next line builds a std::string from the
  // pointer, which must not be null.
  ASSERT_NE(nullptr, std::getenv("ZIRADIZI_PROXY_PASSWORD"));
  EXPECT_EQ("Pr0xyPass", std::string(std::getenv("ZIRADIZI_PROXY_PASSWORD")));
}

TEST_F(RestartArguments, ASelectedReleaseWithoutProductIsAnInternalError) {
  const boost::shared_ptr<Product> nameless = boost::make_shared<Product>("", "Nameless");
  // The product without an id is tried both as the first selected release and after a valid one,
  // so the error must also come once part of the selection is acceptable.
  for (const BuildManager::ReleaseList& releases :
       {BuildManager::ReleaseList{release(nameless, "X1", true)},
        BuildManager::ReleaseList{release(other_, "B1", true), release(nameless, "X1", true)}}) {
    const auto failure = core_test::thrown_error([&] { arguments(releases); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(3, failure->getClass());
    // The compared text ends at "line ", so the number that follows may change without breaking
    // the test.
    EXPECT_NE(std::string::npos,
              failure->getText().find("An internal error occured in ravel-kit, rev.303666 "
                                      "restart_arguments, line "));
  }
}

}  // namespace
