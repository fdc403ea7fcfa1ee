// The release and OS list reports: exact text and XML bytes over small
// catalogues built from records, with the release selections of the options
// set by each case.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "catalogue/build.h"
#include "catalogue/build_manager.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "core/tests/test_support.h"
#include "cli/releases_reporter.h"
#include "cli/tests/report_fixture.h"
#include "messages/messages.h"
#include "services/options.h"
#include "services/reporter.h"

namespace {

using core_test::codes;
using core_test::thrown_error;
using ReleaseList = BuildManager::ReleaseList;

const char kXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";
const char kTableHeader[] = "---  prod_id  release_id  (description)  ---\n";

// One release of a catalogue under construction.
struct ReleaseRow {
  const char* product;
  const char* id;
  const char* name;
  const char* version;
  Release::UpdateMode mode;
  int pending;  // 0 none, 1 micro-updates, 2 component upgrades
};

// Records made explicitly: one Product object per product id, the releases
// in the given order, no builds unless a case adds them.
class CatalogueBuilder {
 public:
  boost::shared_ptr<Release> add(const ReleaseRow& row) {
    boost::shared_ptr<Product>& product = products_[row.product];
    if (!product) product = boost::make_shared<Product>(row.product, row.product);
    auto release = boost::make_shared<Release>(product, row.id, row.name, row.version, "0");
    release->update_mode = row.mode;
    if (row.pending == 1) release->micro_updates_available = true;
    if (row.pending == 2) release->component_upgrades_available = true;
    releases_.push_back(release);
    return release;
  }

  static void addBuild(const boost::shared_ptr<Release>& release, const std::string& vendor,
                       const std::string& version, const std::string& config) {
    release->addBuild(boost::make_shared<Build>(release, "Linux", vendor, version, "x86_64", "", "",
                                                config, "false"));
  }

  const ReleaseList& releases() const { return releases_; }

 private:
  std::map<std::string, boost::shared_ptr<Product> > products_;
  ReleaseList releases_;
};

// Every case starts in text mode without a status prefix, in English, with a
// fresh process-wide options object over an empty home and no release
// selection.
class ReleasesReports : public report_test::ReportFixture {
 protected:
  ReleasesReports() { Options::instance().releaseSelections.clear(); }

  static void selectProducts(const std::vector<std::string>& products) {
    std::vector<Options::ReleaseSelection>& selections = Options::instance().releaseSelections;
    selections.clear();
    for (const std::string& product : products)
      selections.emplace_back(product, Options::ReleaseSelection::LATEST, "");
  }

  template <typename Report>
  static std::string print(const Report& report) {
    std::ostringstream out;
    report.put(out);
    return out.str();
  }
};

// ---------------------------------------------------------------------------
// Empty catalogue

TEST_F(ReleasesReports, EmptyCatalogue) {
  struct Case {
    bool xml;
    const char* prefix;
    int mode;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {false, "", ReleasesReporter::MODE_UPDATES,
       "\nThere are no updates. You have up-to-date versions of installed components\n", ""},
      {false, "", ReleasesReporter::MODE_LISTING,
       "\nERROR: There are no suitable product versions\n", ""},
      {true, "", ReleasesReporter::MODE_UPDATES,
       "<ziradizi status=\"ok\" error_message=\"There are no updates. You have up-to-date versions "
       "of installed components\" />\n",
       ""},
      {true, "", ReleasesReporter::MODE_LISTING,
       "<ziradizi status=\"error\" error_message=\"There are no suitable product versions\" />\n",
       "ERROR: There are no suitable product versions\n"},
      {true, "query_", ReleasesReporter::MODE_LISTING,
       "<ziradizi status=\"query_error\" error_message=\"There are no suitable product versions\" "
       "/>\n",
       "ERROR: There are no suitable product versions\n"},
  };
  for (const Case& c : cases) {
    resetReporter();
    Reporter::xml_output = c.xml;
    Reporter::status_prefix = c.prefix;
    BuildManager catalogue{ReleaseList()};
    const ReleasesReporter report(&catalogue, c.mode);
    ::testing::internal::CaptureStderr();
    const std::string out = print(report);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string expected = std::string(c.xml ? kXmlHead : "") + c.out;
    EXPECT_EQ(out, expected) << c.xml << " " << c.mode;
    EXPECT_EQ(err, c.err) << c.xml << " " << c.mode;
    // The report itself stays an ok report without message.
    EXPECT_EQ(report.getStatus(), Reporter::STATUS_OK);
    EXPECT_EQ(report.getMessage(), "");
  }
}

// ---------------------------------------------------------------------------
// Text form

TEST_F(ReleasesReports, TextTableIsTheSameInBothModes) {
  CatalogueBuilder builder;
  // The text form never asks for the update mode: a mode never computed and
  // one outside the defined modes print like any other.
  builder.add({"tarvo", "TARVO_9_3_0", "Tarvo 9.3.0", "9.3.0", Release::MODE_NOT_CALCULATED, 0});
  builder.add({"tarvo", "TARVO_9_5_4", "Tarvo 9.5.4", "9.5.4", Release::MODE_UP2DATE, 0});
  builder.add({"pagecrafter", "PC_10_0_0", "Pagecrafter 10.0.0", "10.0.0", Release::MODE_UP2DATE, 2});
  builder.add({"pagecrafter", "PC_10_1_0", "", "10.1.0", static_cast<Release::UpdateMode>(3), 1});
  const std::string expected = std::string(kTableHeader) +
                               "tarvo TARVO_9_3_0 (Tarvo 9.3.0)\n"
                               "tarvo TARVO_9_5_4 (Tarvo 9.5.4)\n"
                               "pagecrafter PC_10_0_0 (Pagecrafter 10.0.0)\n"
                               "pagecrafter PC_10_1_0 ()\n";
  // Named or not, every product is listed.
  const std::vector<std::vector<std::string> > selections = {{}, {"tarvo"}};
  for (const std::vector<std::string>& products : selections) {
    selectProducts(products);
    for (int mode : {ReleasesReporter::MODE_LISTING, ReleasesReporter::MODE_UPDATES}) {
      BuildManager catalogue{builder.releases()};
      EXPECT_EQ(print(ReleasesReporter(&catalogue, mode)), expected)
          << "mode " << mode << ", " << products.size() << " named";
      EXPECT_EQ(catalogue.releases.size(), 4u);
    }
  }
}

TEST_F(ReleasesReports, TextNullCatalogueFailsWhenPrinted) {
  const ReleasesReporter report(nullptr, ReleasesReporter::MODE_LISTING);
  std::ostringstream out;
  const auto e = thrown_error([&] { report.put(out); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(codes(*e), (std::vector<int>{3, 1, 0, 3}));
  EXPECT_EQ(e->getText().rfind("Try of use NULL pointer: ../core/checked_pointer:", 0), 0u)
      << e->getText();
  EXPECT_EQ(out.str(), "");
}

// ---------------------------------------------------------------------------
// XML form

// The tarvo releases cover every update mode and grade; pagecrafter is never
// computed and must never be asked.
CatalogueBuilder xmlCatalogue() {
  CatalogueBuilder builder;
  builder.add({"tarvo", "T_INSTALL", "Tarvo install", "9.0", Release::MODE_INSTALL, 0});
  builder.add({"pagecrafter", "PC_10_0_0", "Pagecrafter", "10.0", Release::MODE_NOT_CALCULATED, 0});
  builder.add({"tarvo", "T_UPDATE", "Tarvo update", "9.1", Release::MODE_UPDATE, 0});
  builder.add({"tarvo", "T_CURRENT", "Tarvo current", "9.2", Release::MODE_UP2DATE, 0});
  builder.add({"tarvo", "T_MINOR", "Tarvo minor", "9.3", Release::MODE_UP2DATE, 1});
  builder.add({"tarvo", "T_MAJOR", "Tarvo major", "9.4", Release::MODE_UP2DATE, 2});
  return builder;
}

TEST_F(ReleasesReports, XmlByModeAndSelection) {
  struct Case {
    std::vector<std::string> named;
    int mode;
    const char* payload;
  };
  const Case cases[] = {
      {{"tarvo"},
       ReleasesReporter::MODE_LISTING,
       "<releases>"
       "<release id=\"T_INSTALL\" action=\"install\"><description>Tarvo install</description></release>"
       "<release id=\"T_UPDATE\" action=\"update\"><description>Tarvo update</description></release>"
       "<release id=\"T_CURRENT\" action=\"up2date\"><description>Tarvo current</description></release>"
       "<release id=\"T_MINOR\" action=\"update\"><description>Tarvo minor</description></release>"
       "<release id=\"T_MAJOR\" action=\"update\"><description>Tarvo major</description></release>"
       "</releases>"},
      {{"tarvo"},
       ReleasesReporter::MODE_UPDATES,
       "<releases>"
       "<release id=\"T_INSTALL\" action=\"install\"><description>Tarvo install</description></release>"
       "<release id=\"T_UPDATE\" action=\"update\"><description>Tarvo update</description></release>"
       "<release id=\"T_MINOR\" action=\"update\" update_grade=\"minor\">"
       "<description>Tarvo minor</description></release>"
       "<release id=\"T_MAJOR\" action=\"update\" update_grade=\"major\">"
       "<description>Tarvo major</description></release>"
       "</releases>"},
      // No product named, or only products the catalogue does not have: an
      // empty list, status ok, no message.
      {{}, ReleasesReporter::MODE_LISTING, "<releases />"},
      {{}, ReleasesReporter::MODE_UPDATES, "<releases />"},
      {{"oskel", "Tarvo"}, ReleasesReporter::MODE_UPDATES, "<releases />"},
  };
  for (const Case& c : cases) {
    resetReporter();
    Reporter::xml_output = true;
    selectProducts(c.named);
    BuildManager catalogue{xmlCatalogue().releases()};
    EXPECT_EQ(print(ReleasesReporter(&catalogue, c.mode)),
              std::string(kXmlHead) + "<ziradizi status=\"ok\">" + c.payload + "</ziradizi>\n")
        << "mode " << c.mode << ", " << c.named.size() << " named";
  }
}

TEST_F(ReleasesReports, XmlPrefixAndEscaping) {
  Reporter::xml_output = true;
  Reporter::status_prefix = "query_";
  selectProducts({"tarvo"});
  CatalogueBuilder builder;
  builder.add({"tarvo", "T<1>", "Tarvo \"A&B\" <beta>", "9.0", Release::MODE_INSTALL, 0});
  BuildManager catalogue{builder.releases()};
  EXPECT_EQ(print(ReleasesReporter(&catalogue, ReleasesReporter::MODE_LISTING)),
            std::string(kXmlHead) +
                "<ziradizi status=\"query_ok\"><releases>"
                "<release id=\"T&lt;1&gt;\" action=\"install\">"
                "<description>Tarvo &quot;A&amp;B&quot; &lt;beta&gt;</description></release>"
                "</releases></ziradizi>\n");
}

// The product filter asks the options once per release, in list order; the
// text form does not ask.
TEST_F(ReleasesReports, XmlAsksTheOptionsPerRelease) {
  selectProducts({"tarvo"});
  CatalogueBuilder builder;
  builder.add({"tarvo", "T1", "Tarvo 1", "1", Release::MODE_INSTALL, 0});
  builder.add({"pagecrafter", "P1", "PC 1", "1", Release::MODE_NOT_CALCULATED, 0});
  builder.add({"tarvo", "T2", "Tarvo 2", "2", Release::MODE_INSTALL, 0});
  BuildManager catalogue{builder.releases()};
  const std::string asked =
      "Options::isProdIDSelected: tarvo true\n"
      "Options::isProdIDSelected: pagecrafter false\n"
      "Options::isProdIDSelected: tarvo true\n";

  const core_test::LogTail textLog;
  print(ReleasesReporter(&catalogue, ReleasesReporter::MODE_LISTING));
  EXPECT_EQ(textLog.text().find("isProdIDSelected"), std::string::npos) << textLog.text();

  Reporter::xml_output = true;
  const core_test::LogTail xmlLog;
  print(ReleasesReporter(&catalogue, ReleasesReporter::MODE_UPDATES));
  EXPECT_NE(xmlLog.text().find(asked), std::string::npos) << xmlLog.text();
}

// A release whose update mode is not known yet ("--show-all-releases"
// prints before the installed products are read) is listed without an
// action or a grade; a mode outside the defined ones fails the report
// before anything is written, whatever the mode.
TEST_F(ReleasesReports, XmlUpdateModeNotCalculatedOrInvalid) {
  struct Case {
    Release::UpdateMode mode;
    const char* name;
    // The error's text, or "" when the report is printed.
    const char* message;
  };
  const Case cases[] = {
      {Release::MODE_NOT_CALCULATED, "Tarvo 9.5.4", ""},
      {Release::MODE_NOT_CALCULATED, "", ""},
      {static_cast<Release::UpdateMode>(3), "Tarvo 9.5.4",
       "release Tarvo 9.5.4: update mode have invalid value: 3\n"},
      {static_cast<Release::UpdateMode>(-1), "X", "release X: update mode have invalid value: -1\n"},
  };
  for (const Case& c : cases) {
    for (int reportMode : {ReleasesReporter::MODE_LISTING, ReleasesReporter::MODE_UPDATES}) {
      resetReporter();
      Reporter::xml_output = true;
      selectProducts({"pagecrafter", "tarvo"});
      CatalogueBuilder builder;
      builder.add({"tarvo", "T_OK", "Tarvo 9.3.0", "9.3.0", Release::MODE_INSTALL, 0});
      builder.add({"tarvo", "TARVO_9_5_4", c.name, "9.5.4", c.mode, 2});
      BuildManager catalogue{builder.releases()};
      const ReleasesReporter report(&catalogue, reportMode);
      std::ostringstream out;
      const auto e = thrown_error([&] { report.put(out); });
      if (*c.message == '\0') {
        ASSERT_FALSE(e.has_value()) << e->getText();
        EXPECT_EQ(out.str(), std::string(kXmlHead) +
                                 "<ziradizi status=\"ok\"><releases>"
                                 "<release id=\"T_OK\" action=\"install\"><description>Tarvo 9.3.0</description>"
                                 "</release><release id=\"TARVO_9_5_4\"><description>" + c.name +
                                 "</description></release></releases></ziradizi>\n")
            << "mode " << reportMode;
        continue;
      }
      ASSERT_TRUE(e.has_value()) << c.message;
      EXPECT_EQ(codes(*e), (std::vector<int>{3, 1, 1, 3}));
      EXPECT_EQ(e->getText(), c.message);
      EXPECT_EQ(out.str(), "");
    }
  }
}

// ---------------------------------------------------------------------------
// OS list

TEST_F(ReleasesReports, OsListLines) {
  struct Case {
    const char* vendor;
    const char* version;
    const char* config;
    const char* line;
  };
  const Case cases[] = {
      {"CentOS", "5", "tarvo/9.5.4/centos-5-i386.build.inf3",
       "      CentOS5: centos-5-i386.build.inf3\n"},
      {"Debian", "12", "tarvo/9.5.4/debian-12-x86_64.build.inf3",
       "     Debian12: debian-12-x86_64.build.inf3\n"},
      // Exactly 15 columns, and longer texts printed whole.
      {"CloudLinux", "8.1", "cl.inf3", "CloudLinux8.1: cl.inf3\n"},
      {"CloudLinux", "8.10", "a/b/cl.inf3", "CloudLinux8.10: cl.inf3\n"},
      {"", "", "", "             : \n"},
      {"FreeBSD", "13", "dir/", "    FreeBSD13: \n"},
  };
  for (const Case& c : cases) {
    CatalogueBuilder builder;
    const auto release =
        builder.add({"tarvo", "T", "Tarvo", "9.5.4", Release::MODE_NOT_CALCULATED, 0});
    CatalogueBuilder::addBuild(release, c.vendor, c.version, c.config);
    release->selected = true;
    BuildManager catalogue{builder.releases()};
    EXPECT_EQ(print(OSListReporter(&catalogue)), c.line) << c.vendor << c.version;
  }
}

TEST_F(ReleasesReports, OsListOnlySelectedReleasesInOrder) {
  CatalogueBuilder builder;
  const auto first = builder.add({"tarvo", "T1", "Tarvo 1", "1", Release::MODE_NOT_CALCULATED, 0});
  CatalogueBuilder::addBuild(first, "Debian", "12", "t1/debian-12.inf3");
  CatalogueBuilder::addBuild(first, "CentOS", "7", "t1/centos-7.inf3");
  const auto second = builder.add({"tarvo", "T2", "Tarvo 2", "2", Release::MODE_NOT_CALCULATED, 0});
  CatalogueBuilder::addBuild(second, "Ubuntu", "22.04", "t2/ubuntu.inf3");
  const auto third = builder.add({"pagecrafter", "P1", "PC", "1", Release::MODE_NOT_CALCULATED, 0});
  CatalogueBuilder::addBuild(third, "Debian", "11", "p1/debian-11.inf3");
  CatalogueBuilder::addBuild(third, "Debian", "12", "p1/debian-12.inf3");
  const auto empty = builder.add({"oskel", "O1", "Oskel", "1", Release::MODE_NOT_CALCULATED, 0});

  struct Case {
    std::vector<boost::shared_ptr<Release> > selected;
    const char* text;
  };
  const Case cases[] = {
      {{}, ""},
      {{empty}, ""},
      {{second}, "  Ubuntu22.04: ubuntu.inf3\n"},
      {{first, third},
       "     Debian12: debian-12.inf3\n"
       "      CentOS7: centos-7.inf3\n"
       "     Debian11: debian-11.inf3\n"
       "     Debian12: debian-12.inf3\n"},
      {{third, empty, first},
       "     Debian12: debian-12.inf3\n"
       "      CentOS7: centos-7.inf3\n"
       "     Debian11: debian-11.inf3\n"
       "     Debian12: debian-12.inf3\n"},
  };
  for (const Case& c : cases) {
    for (const auto& release : builder.releases()) release->selected = false;
    for (const auto& release : c.selected) release->selected = true;
    BuildManager catalogue{builder.releases()};
    EXPECT_EQ(print(OSListReporter(&catalogue)), c.text) << c.selected.size();
    // The report changes nothing.
    EXPECT_EQ(catalogue.getSelectedReleaseIds().size(), c.selected.size());
  }
}

TEST_F(ReleasesReports, OsListRefusesXml) {
  CatalogueBuilder builder;
  const auto release = builder.add({"tarvo", "T", "Tarvo", "9", Release::MODE_INSTALL, 0});
  CatalogueBuilder::addBuild(release, "Debian", "12", "debian-12.inf3");
  release->selected = true;
  BuildManager full{builder.releases()};
  BuildManager empty{ReleaseList()};
  // Whatever the catalogue holds, an empty holder included.
  for (BuildManager* catalogue : {&full, &empty, static_cast<BuildManager*>(nullptr)}) {
    for (const char* prefix : {"", "query_"}) {
      resetReporter();
      Reporter::xml_output = true;
      Reporter::status_prefix = prefix;
      const OSListReporter report(catalogue);
      std::ostringstream out;
      const auto e = thrown_error([&] { report.put(out); });
      ASSERT_TRUE(e.has_value());
      EXPECT_EQ(codes(*e), (std::vector<int>{2, 1, 1, 2}));
      EXPECT_EQ(e->getText(),
                "You cannot use the options --enable-xml-output and --show-os-list at once.\n");
      EXPECT_EQ(out.str(), "");
    }
  }
}

TEST_F(ReleasesReports, OsListNullCatalogueFailsInText) {
  const OSListReporter report(nullptr);
  std::ostringstream out;
  const auto e = thrown_error([&] { report.put(out); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(codes(*e), (std::vector<int>{3, 1, 0, 3}));
  EXPECT_EQ(out.str(), "");
}

}  // namespace
