// The progress answer over per-release figures (a live ProductsProgress and
// given ones), the page history, and the masking of the level-3 copies.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "catalogue/build.h"
#include "catalogue/build_manager.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "components/component.h"
#include "components/component_manager.h"
#include "components/param_manager.h"
#include "core/products_progress.h"
#include "core/tests/test_support.h"
#include "core/xml_guard.h"
#include "webui/backend_protocol.h"
#include "webui/page_history.h"
#include "webui/secret_mask.h"

namespace {

using core_test::LogTail;

// Two products, three releases (one of them unselected), and a tree whose
// selected component belongs to tarvo only.
class ProgressDocument : public ::testing::Test {
 protected:
  // Every release here differs in what makes it appear without figures: tarvo_ is selected and has
  // a selected component, other_ is selected but its component is not, and unselected_ is not
  // selected at all. Change one of these flags and the expected answers below change with it.
  ProgressDocument() {
    const auto tarvoProduct = boost::make_shared<Product>("tarvo", "Tarvo");
    const auto otherProduct = boost::make_shared<Product>("other", "Other");
    tarvo_ = release(tarvoProduct, "TARVO_1", "1:1.0-2", Release::MODE_INSTALL, true);
    other_ = release(otherProduct, "OTHER_2", "2.0", Release::MODE_UPDATE, true);
    unselected_ = release(tarvoProduct, "TARVO_0", "0.9", Release::MODE_INSTALL, false);
    // The unselected release of tarvo stands first, so a walk that ignored the selected flag would
    // meet version 0.9 before 1.0.
    catalogue_ =
        std::make_unique<BuildManager>(BuildManager::ReleaseList{unselected_, tarvo_, other_});
    // The builds are made after their releases because they take them as an argument. The build is
    // what ties a component to a release, and so to a product.
    tarvoBuild_ = build(tarvo_);
    otherBuild_ = build(other_);
    auto base = boost::make_shared<RkComponent>(tarvoBuild_, "base", "Base", "",
                                                std::vector<KeyPackageSet>{});
    // Only this component is marked. The other one keeps its default, which the test without
    // figures relies on counting as unselected.
    base->selected = true;
    auto extra = boost::make_shared<RkComponent>(otherBuild_, "extra", "Extra", "",
                                                 std::vector<KeyPackageSet>{});
    // The order matters: the last test takes nodes[0] for the base component.
    components_.nodes = {base, extra};
  }

  static boost::shared_ptr<Release> release(const boost::shared_ptr<Product>& product,
                                            const std::string& id, const std::string& version,
                                            Release::UpdateMode mode, bool selected) {
    // The id is passed twice, so the name "Tarvo" in an answer can only come from the product, not
    // from the release.
    auto made = boost::make_shared<Release>(product, id, id, version, "0");
    made->actuality = Release::ACTUAL;
    made->update_mode = mode;
    made->selected = selected;
    return made;
  }
  // The platform values are the same for both builds; they differ only in the release they belong
  // to.
  static boost::shared_ptr<Build> build(const boost::shared_ptr<Release>& release) {
    return boost::make_shared<Build>(release, "Linux", "Debian", "12", "x86_64", "", "", "b", "");
  }

  // The answer's products and console, printed.
  std::string answer(const std::vector<ProductsProgress::ReleaseProgress>* entries, bool finished,
                     bool succeeded, const std::string& console = "") {
    // Each call has a protocol of its own, so a test can ask several times and no answer carries
    // products left from an earlier one.
    BackendProtocol protocol;
    protocol.startAnswer();
    // A null pointer and an empty list mean different things. Null picks the overload that looks
    // for the live ProductsProgress itself, while an empty list is passed on as figures that hold
    // nothing yet.
    if (entries != nullptr) {
      protocol.sendProgress(*entries, console, finished, succeeded, catalogue_.get(), &components_);
    } else {
      // Without a live object this call throws, and the error leaves the helper before anything is
      // printed.
      protocol.sendProgress(console, finished, succeeded, catalogue_.get(), &components_);
    }
    TiXmlPrinter printer;
    // Stream printing puts no indentation or line breaks between elements, which lets the tests
    // compare the whole answer with one string.
    printer.SetStreamPrinting();
    protocol.rootElement()->Accept(&printer);
    return printer.Str();
  }

  // The tests hand over as figures the same release objects that the catalogue holds, hence the
  // shared pointers.
  boost::shared_ptr<Release> tarvo_, other_, unselected_;
  boost::shared_ptr<Build> tarvoBuild_, otherBuild_;
  std::unique_ptr<BuildManager> catalogue_;
  ComponentManager components_;
};

// A release's `version` is its version part alone: tarvo's "1:1.0-2" loses
// the epoch and the release.
const char kTarvo[] = "<product id=\"tarvo\" name=\"Tarvo\" action=\"install\" version=\"1.0\">";
// The update mode is written as "upgrade", the install mode as "install". A version without epoch
// or release, such as 2.0, stays whole. Both constants leave the element open, and the tests
// append the progress and the closing tag.
const char kOther[] = "<product id=\"other\" name=\"Other\" action=\"upgrade\" version=\"2.0\">";

// Once the job has finished, `products` says so.
TEST_F(ProgressDocument, EntriesGiveTheirStatusWhileTheJobRunsAndTheOutcomeAfterwards) {
  struct Row {
    int state;
    bool finished;
    bool succeeded;
    std::string progress;
  };
  // While the job runs, the state alone gives the status: 0 to 3 are the steps up to "completed"
  // and -10000 is "failed". Once it has finished, only the outcome counts: -10000 with success
  // reads "completed", and 3 without success reads "failed". The percentage is never adjusted, so
  // a completed product can still show 40.
  const Row rows[] = {
      {0, false, false, "<progress status=\"waiting\" percentage=\"40\" />"},
      {1, false, false, "<progress status=\"started\" percentage=\"40\" />"},
      {2, false, false, "<progress status=\"in_progress\" percentage=\"40\" />"},
      {3, false, false, "<progress status=\"completed\" percentage=\"40\" />"},
      {-10000, false, false, "<progress status=\"failed\" percentage=\"40\" />"},
      {2, true, true, "<progress status=\"completed\" percentage=\"40\" />"},
      {-10000, true, true, "<progress status=\"completed\" percentage=\"40\" />"},
      {3, true, false, "<progress status=\"failed\" percentage=\"40\" />"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.state << " finished " << row.finished);
    // An entry is the release, its state and its percentage, in this order.
    const std::vector<ProductsProgress::ReleaseProgress> entries = {{tarvo_, row.state, 40}};
    // The finished attribute is left out while the job runs; it is not written as "false".
    EXPECT_EQ(answer(&entries, row.finished, row.succeeded, "text"),
              "<ziradizi status=\"ok\"><products" +
                  std::string(row.finished ? " finished=\"true\"" : "") + ">" + kTarvo +
                  row.progress + "</product></products><console>text</console></ziradizi>");
  }
}

// State 7 is none of the known ones. The answer still succeeds and keeps the percentage, and only
// the status is missing. The product appears although its component is unselected, so given
// figures are not filtered by the selection.
TEST_F(ProgressDocument, AnUnknownStateWritesNoStatusAndIsLogged) {
  LogTail log;
  const std::vector<ProductsProgress::ReleaseProgress> entries = {{other_, 7, 5}};
  EXPECT_EQ(answer(&entries, false, false),
            "<ziradizi status=\"ok\"><products>" + std::string(kOther) +
                "<progress percentage=\"5\" /></product></products><console></console></ziradizi>");
  EXPECT_NE(log.text().find("ERROR: Internal error: product progress state=7\n"),
            std::string::npos);
}

// Before any figures: each selected release with a selected component,
// percentage first.
TEST_F(ProgressDocument, WithoutFiguresTheSelectedReleasesWithSelectedComponentsAppear) {
  // The list is empty but not null, so the overload with figures runs and has to fall back on the
  // catalogue and the component tree.
  const std::vector<ProductsProgress::ReleaseProgress> none;
  EXPECT_EQ(answer(&none, false, false),
            "<ziradizi status=\"ok\"><products>" + std::string(kTarvo) +
                "<progress percentage=\"0\" status=\"waiting\" /></product></products>"
                "<console></console></ziradizi>");
  // A job that ends without success before any figures exist is reported as failed at 0 percent,
  // not as waiting.
  EXPECT_NE(answer(&none, true, false).find("<progress percentage=\"0\" status=\"failed\" />"),
            std::string::npos);
  // No catalogue to walk is an internal error.
  BackendProtocol protocol;
  protocol.startAnswer();
  // The empty list is what sends the call to the catalogue, so the null pointer given for it must
  // end in an error and not be followed.
  const auto failure = core_test::thrown_error(
      [&] { protocol.sendProgress(none, "", false, false, nullptr, &components_); });
  // The assertion stops the test here, since reading an empty optional on the next line would be
  // undefined.
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->getClass(), 3);
}

// The live figures of the installer's ProductsProgress: a package
// installed of two, and no live object at all.
TEST_F(ProgressDocument, TheLiveFiguresAreRead) {
  {
    // The object is not passed to the answer, which finds it by itself as long as it lives. The
    // enclosing block ends its life before the second half of the test.
    ProductsProgress progress;
    progress.add_product_package(other_, "extra-a");
    progress.add_product_package(other_, "extra-b");
    // The state is set by package name alone. One of two packages is at 3, completed, which gives
    // 1 / 2 = 50 percent, and the product stays in progress until the other one follows.
    progress.set_progress(3, "extra-a");
    EXPECT_EQ(answer(nullptr, false, false),
              "<ziradizi status=\"ok\"><products>" + std::string(kOther) +
                  "<progress status=\"in_progress\" percentage=\"50\" /></product></products>"
                  "<console></console></ziradizi>");
  }
  // The block above has destroyed the figures, so the same call now fails with class 3, like the
  // missing catalogue does.
  const auto failure = core_test::thrown_error([&] { answer(nullptr, false, false); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->getClass(), 3);
}

// The history starts with "releases" and grows at its end. The current page is the last one in the
// list, so setting "components" again leaves "params" current.
TEST(PageHistoryTest, PagesAreAddedOnceAndResetToTheReleases) {
  LogTail log;
  PageHistory pages;
  EXPECT_EQ(pages.pages(), std::vector<std::string>{"releases"});
  pages.setCurrent("components");
  pages.setCurrent("params");
  pages.setCurrent("components");  // reached before: stays where it is
  EXPECT_EQ(pages.pages(), (std::vector<std::string>{"releases", "components", "params"}));
  EXPECT_EQ(pages.current(), "params");
  EXPECT_TRUE(pages.contains("components"));
  EXPECT_FALSE(pages.contains("installation"));
  // A reset goes back to the first page and not to an empty list.
  pages.reset();
  EXPECT_EQ(pages.pages(), std::vector<std::string>{"releases"});
  const std::string text = log.text();
  // The line is logged before the page is added: the one for "params" lists only the two pages
  // reached earlier.
  EXPECT_NE(text.find("web_ui: pages: set current: params( 'releases' 'components')\n"),
            std::string::npos);
  // Both lines are searched as one string, which also proves that nothing was logged between them
  // and that the skipped page left the list unchanged.
  EXPECT_NE(text.find("web_ui: pages: set current: components( 'releases' 'components' "
                      "'params')\nweb_ui: pages: set current: components skipped ( 'releases' "
                      "'components' 'params')\n"),
            std::string::npos);
  EXPECT_NE(text.find("web_ui: pages: reset\n"), std::string::npos);
}

// Without parameters every setting's value is masked, and every password.
TEST(SecretMaskTest, PasswordsAndSettingValuesAreMasked) {
  TiXmlDocument document;
  tinybind::guardedParse(
      document,
      "<request><command value=\"set_component_params\"/><products><product id=\"tarvo\">"
      "<settings><setting id=\"admin_password\" value=\"pw1\" default=\"d\"/></settings>"
      "</product></products><proxy><auth user=\"u\" password=\"pw2\"/></proxy></request>");
  // The default is masked along with the value, while ids and the user name stay readable. The
  // mask has eight asterisks whatever it covers, so "pw1" and "d" look the same.
  EXPECT_EQ(maskedForLog(*document.RootElement(), nullptr),
            "<request><command value=\"set_component_params\" /><products><product "
            "id=\"tarvo\"><settings><setting id=\"admin_password\" value=\"********\" "
            "default=\"********\" /></settings></product></products><proxy><auth user=\"u\" "
            "password=\"********\" /></proxy></request>");
}

// A URL's password is masked in any attribute, also where it holds a blank
// that would end the URL for the log; a form's URL field ("src") also
// without its scheme.
TEST(SecretMaskTest, UrlPasswordsWithBlanksAreMaskedInEveryAttribute) {
  TiXmlDocument document;
  tinybind::guardedParse(
      document,
      "<request><command value=\"set_preferences\"/><preferences><source type=\"mirror\">"
      "<mirror src=\"us:pa ss@m.test/\"/><target path=\"/t a\"/></source>"
      "<proxy use=\"true\" host=\"http://u:p w@px\"/></preferences></request>");
  EXPECT_EQ(maskedForLog(*document.RootElement(), nullptr),
            "<request><command value=\"set_preferences\" /><preferences><source "
            "type=\"mirror\"><mirror src=\"us:***@m.test/\" /><target path=\"/t a\" />"
            "</source><proxy use=\"true\" host=\"http://u:***@px\" /></preferences></request>");
}

// With the parameters: a known plain parameter shows its value; a secret
// one (a password, a "secure" string), one of another product and an
// unknown id do not.
TEST_F(ProgressDocument, KnownPlainSettingsKeepTheirValuesInTheDebugCopies) {
  // The directory is declared before the manager that is given its path, so it is also removed
  // after it.
  core_test::TempDir home;
  ParamManager params(home.path());
  // The tree holds its nodes by a more general type, while the settings are created for an
  // RkComponent.
  RkComponent* base = dynamic_cast<RkComponent*>(components_.nodes[0].get());
  ASSERT_NE(base, nullptr);
  TiXmlDocument declarations;
  tinybind::guardedParse(declarations,
                         "<settings><setting id=\"admin_email\" type=\"email\"/>"
                         "<setting id=\"admin_password\" type=\"password\"/>"
                         "<setting id=\"api_key\" type=\"string\" behaviour=\"secure\"/>"
                         "</settings>");
  // The settings are declared through a component of tarvo, so they are known for that product
  // only.
  params.createSettings(base, tinybind::ConstElement(declarations.RootElement()));
  TiXmlDocument request;
  tinybind::guardedParse(
      request,
      "<products><product id=\"tarvo\"><settings><setting id=\"admin_email\" "
      "value=\"a@b.example\"/>"
      "<setting id=\"admin_password\" value=\"pw\"/><setting id=\"api_key\" value=\"key\"/>"
      "<setting id=\"nobody\" value=\"n\"/></settings></product><product id=\"other\">"
      "<settings><setting id=\"admin_email\" value=\"o@b.example\"/></settings></product>"
      "</products>");
  // The id admin_email occurs twice with different results: shown for tarvo, masked for the other
  // product. The lookup therefore has to use the product and the id together.
  EXPECT_EQ(maskedForLog(*request.RootElement(), &params),
            "<products><product id=\"tarvo\"><settings><setting id=\"admin_email\" "
            "value=\"a@b.example\" /><setting id=\"admin_password\" value=\"********\" />"
            "<setting id=\"api_key\" value=\"********\" /><setting id=\"nobody\" "
            "value=\"********\" /></settings></product><product id=\"other\"><settings>"
            "<setting id=\"admin_email\" value=\"********\" /></settings></product></products>");
}

}  // namespace
