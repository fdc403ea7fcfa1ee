// The additional-source reports: exact columns and XML, by vendor.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/opsys.h"
#include "cli/source_reports.h"
#include "services/options.h"
#include "services/reporter.h"

namespace {

// Checks the printed form of two reports, the source types that can be added and the sources
// already configured, by comparing whole output strings. The fixture puts the process-wide Opsys
// and Reporter state into a known start before each test, and its print helper captures what a
// report's put writes. A test then sets the vendor or the XML flag and only afterwards prints,
// because both are global settings and not arguments of the reports. Since whole strings are
// compared, a change in padding, attribute order or the final newline fails a test.
const char kXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";
// The first two columns are 16 characters wide and the last is 20: "Authentification" fills 16 and
// still has four spaces after it, and "possible" is followed by twelve.
const char kTypesHeader[] = "Typename        Type of URL     Authentification    \n";
const char kTypesRows[] =
    "repomd          network         possible            \n"
    "directory       local           impossible          \n";

// Every case detects the OS afresh from an empty root (no release file: an
// empty vendor) and starts in text mode; the vendor comes from the override.
class SourceReports : public ::testing::Test {
 protected:
  SourceReports() {
    Opsys::resetProcessState();
    Opsys::setDetectionSource("/nonexistent-os-root", [] {
      return Opsys::KernelNames{"Linux", "x86_64"};
    });
    Reporter::xml_output = false;
    Reporter::status_prefix.clear();
  }
  // The state is static and outlives the fixture, so a vendor override or XML mode left set would
  // reach later tests in the same process.
  ~SourceReports() override {
    Opsys::resetProcessState();
    Reporter::xml_output = false;
  }

  template <typename Report>
  static std::string print(const Report& report) {
    std::ostringstream out;
    report.put(out);
    return out.str();
  }
};

TEST_F(SourceReports, TypesByVendor) {
  struct Case {
    const char* vendor;  // nullptr: no override (the detected, empty vendor)
    bool rows;
  };
  // Vendor names match exactly: "debian" and "Debian " with a trailing space still get the rows,
  // as does the unlisted "Apple".
  const Case cases[] = {
      {nullptr, true},   {"CentOS", true},  {"RedHat", true},   {"SuSE", true},
      {"Debian", false}, {"Ubuntu", false}, {"FreeBSD", false}, {"MacOS", false},
      {"debian", true},  {"Apple", true},   {"Debian ", true},
  };
  for (const Case& c : cases) {
    // The fixture's constructor runs once per test, not per case, so the loop repeats its reset;
    // otherwise one case's override would still be there in the next.
    Opsys::resetProcessState();
    Opsys::setDetectionSource("/nonexistent-os-root", [] {
      return Opsys::KernelNames{"Linux", "x86_64"};
    });
    if (c.vendor != nullptr) Opsys::setOverrideVendor(c.vendor);
    std::string expected = kTypesHeader;
    if (c.rows) expected += kTypesRows;
    EXPECT_EQ(print(AddSourceTypesReporter()), expected) << (c.vendor ? c.vendor : "(empty)");
  }
}

TEST_F(SourceReports, TypesAsXml) {
  Reporter::xml_output = true;
  Opsys::setOverrideVendor("CentOS");
  EXPECT_EQ(print(AddSourceTypesReporter()),
            std::string(kXmlHead) +
                "<ziradizi status=\"ok\"><sources>"
                "<source type=\"repomd\" url_type=\"network\" auth=\"possible\" />"
                "<source type=\"directory\" url_type=\"local\" auth=\"impossible\" />"
                "</sources></ziradizi>\n");

  // Drops the CentOS override but leaves XML mode on, which belongs to Reporter. With no types to
  // list, the element stays and is written as an empty tag.
  Opsys::resetProcessState();
  Opsys::setOverrideVendor("Debian");
  EXPECT_EQ(print(AddSourceTypesReporter()),
            std::string(kXmlHead) + "<ziradizi status=\"ok\"><sources /></ziradizi>\n");
}

// The priorities are out of order (500, 20, -7, 10), so the expected texts also show that reports
// keep the list's order.
std::vector<Options::AdditionalSource> sample_sources() {
  std::vector<Options::AdditionalSource> sources(4);
  sources[0].type = "directory";
  sources[0].priority = 500;
  sources[0].url = "/srv/pkgs";
  sources[1].type = "repomd";
  sources[1].priority = 20;
  sources[1].url = "http://mirror.example.com/repo/";  // longer than its column
  sources[1].login = "user-login";
  sources[1].password = "pass-word";
  sources[2].type = "repository-type-x";  // longer than its column
  sources[2].priority = -7;
  sources[2].url = "u";
  sources[2].login = "second-login";
  sources[2].password = "second-password";
  sources[3].type = "repomd";
  sources[3].priority = 10;
  sources[3].url = "ftp://zz:S3cr/et@m/r/";  // a password in the URL, with a raw '/'
  return sources;
}

TEST_F(SourceReports, SourcesAsText) {
  const std::vector<Options::AdditionalSource> none;
  EXPECT_EQ(print(AddSourcesReporter(&none)), "Type            Priority        URL             \n");

  const std::vector<Options::AdditionalSource> sources = sample_sources();
  const std::string text = print(AddSourcesReporter(&sources));
  // Long values are neither cut nor separated: the 17-character type overruns its 16 columns, so
  // "-7" follows it directly. The URL password is masked up to the '@', past its own '/', while
  // the user name stays.
  EXPECT_EQ(text,
            "Type            Priority        URL             \n"
            "directory       500             /srv/pkgs       \n"
            "repomd          20              http://mirror.example.com/repo/\n"
            "repository-type-x-7              u               \n"
            "repomd          10              ftp://zz:***@m/r/\n");
  for (const char* secret : {"user-login", "pass-word", "second-login", "second-password", "S3cr"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
}

TEST_F(SourceReports, SourcesAsXml) {
  Reporter::xml_output = true;
  const std::vector<Options::AdditionalSource> sources = sample_sources();
  const std::string text = print(AddSourcesReporter(&sources));
  EXPECT_EQ(text,
            std::string(kXmlHead) +
                "<ziradizi status=\"ok\"><sources>"
                "<source type=\"directory\" priority=\"500\" url=\"/srv/pkgs\" />"
                "<source type=\"repomd\" priority=\"20\" url=\"http://mirror.example.com/repo/\" />"
                "<source type=\"repository-type-x\" priority=\"-7\" url=\"u\" />"
                "<source type=\"repomd\" priority=\"10\" url=\"ftp://zz:***@m/r/\" />"
                "</sources></ziradizi>\n");
  // The bare words "login" and "password" also rule out attributes of those names, not just the
  // values.
  for (const char* secret : {"login", "pass-word", "password", "S3cr"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }

  const std::vector<Options::AdditionalSource> none;
  EXPECT_EQ(print(AddSourcesReporter(&none)),
            std::string(kXmlHead) + "<ziradizi status=\"ok\"><sources /></ziradizi>\n");
}

TEST_F(SourceReports, MissingSourceListFailsWhenPrinted) {
  // Constructed outside the try block: a null list must be accepted here and fail only in put.
  AddSourcesReporter report(nullptr);
  try {
    print(report);
    FAIL() << "no error";
  } catch (const error& e) {
    EXPECT_EQ(e.getClass(), 3);
    EXPECT_NE(e.getText().find("Try of use NULL pointer"), std::string::npos);
  }
}

}  // namespace
