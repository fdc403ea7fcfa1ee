// SourceUrl: the canonical form of a typed location, and the http_error of
// the download service.

#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "core/tests/test_support.h"
#include "log/log.h"
#include "sources/downloader.h"
#include "sources/source_url.h"

namespace {

// Runs the cases from inside a scratch directory that holds a directory
// "repo" and a file "products.inf3", so that relative paths can exist.
class SourceUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char buffer[4096];
    ASSERT_NE(nullptr, getcwd(buffer, sizeof buffer));
    old_cwd_ = buffer;
    ASSERT_EQ(0, mkdir((dir_ / "repo").c_str(), 0755));
    core_test::write_file(dir_ / "products.inf3", "");
    ASSERT_EQ(0, chdir(dir_.path().c_str()));
  }
  void TearDown() override { EXPECT_EQ(0, chdir(old_cwd_.c_str())); }

  core_test::TempDir dir_;
  std::string old_cwd_;
};

TEST_F(SourceUrlTest, Normalisation) {
  const std::string d = dir_.path();
  const std::vector<std::pair<std::string, std::string> > cases = {
      {"", ""},
      {"http://", ""},
      {"ftp://", ""},
      {"updates.example.com", "http://updates.example.com/"},
      {"updates.example.com/tarvo", "http://updates.example.com/tarvo/"},
      {"http://h", "http://h/"},
      {"ftp://h/pub/", "ftp://h/pub/"},
      {"http://h/p/products.inf3", "http://h/p/products.inf3"},
      {"http://h/p/products.INF3", "http://h/p/products.INF3/"},
      {"http://h.inf3", "http://h.inf3/"},
      {"https://h/x", "https://h/x/"},
      {"HTTP://h/x", "http://h/x/"},
      {"repo", d + "/repo/"},
      {"repo/", d + "/repo/"},
      {"products.inf3", d + "/products.inf3"},
      {"missing/dir", "http://missing/dir/"},
      {"file://" + d + "/repo", d + "/repo/"},
      {"file:///no/such/dir", "/no/such/dir"},
      {d + "/repo", d + "/repo/"},
      {"/no/such/dir", "/no/such/dir"},
      {"c:\\updates", "c:\\updates"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(expected, SourceUrl(input).str()) << input;
  }
}

// A scheme is matched in any case: "FILE://" is the local road, "HTTP://"
// is http (and written so). A URL of any other scheme stays a network URL
// as typed, which the downloader refuses in the installer's words; one
// without a scheme is not refused here (the downloader's protocol options
// bound what libcurl guesses for it).
TEST_F(SourceUrlTest, SchemesInAnyCase) {
  const std::string d = dir_.path();
  struct Case {
    std::string location;
    std::string canonical;
    bool local;
    std::string scheme;   // locationScheme
    std::string refused;  // the scheme that the downloader's refusal names; "" none
  };
  const std::vector<Case> cases = {
      {"FILE://" + d + "/products.inf3", d + "/products.inf3", true, "file", ""},
      {"File://" + d + "/repo", d + "/repo/", true, "file", ""},
      {"file:///no/such/dir", "/no/such/dir", true, "file", ""},
      {"HTTP://h/x", "http://h/x/", false, "http", ""},
      {"HtTpS://U:P@h/x/products.inf3", "https://U:P@h/x/products.inf3", false, "https", ""},
      {"FTP://H/Pub", "ftp://H/Pub/", false, "ftp", ""},
      {"gopher://127.0.0.1:7777/_SET%20key%20value%0D%0A", "gopher://127.0.0.1:7777/_SET%20key%20value%0D%0A/",
       false, "gopher", "gopher"},
      {"DICT://127.0.0.1:7777/set:k:v", "DICT://127.0.0.1:7777/set:k:v/", false, "dict", "dict"},
      {"svn+ssh.x-1://h/", "svn+ssh.x-1://h/", false, "svn+ssh.x-1", "svn+ssh.x-1"},
      {"h/x", "http://h/x/", false, "", ""},
      {"1ttp://h/", "1ttp://h/", false, "", ""},
      {"a b://h/", "a b://h/", false, "", ""},
      {"://h/", "://h/", false, "", ""},
      {"dir/x://h", "dir/x://h/", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    const SourceUrl url(c.location);
    EXPECT_EQ(c.canonical, url.str());
    EXPECT_EQ(c.local, url.isLocal());
    EXPECT_EQ(c.scheme, locationScheme(c.location));
    // The downloader is handed the canonical text of a network location.
    const std::string refusal = downloadSchemeRefusalText(url.str());
    EXPECT_EQ(c.refused.empty() ? "" : core_test::catalogue("err_url_scheme", url.str(), c.refused), refusal);
  }
  // The refusal names a URL with its password masked.
  EXPECT_EQ(core_test::catalogue("err_url_scheme", "dict://u:***@h/", "dict"),
            downloadSchemeRefusalText("dict://u:hush@h/"));
}

TEST_F(SourceUrlTest, LocalityDirectoryAndFileName) {
  struct Case {
    std::string text;
    bool local;
    std::string directory;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"/srv/mirror/", true, "/srv/mirror/", ""},
      {"http://h/p/products.inf3", false, "http://h/p/", "products.inf3"},
      {"c:\\updates", false, "/", "c:\\updates"},
      {"", false, "/", ""},
  };
  for (const Case& c : cases) {
    const SourceUrl url(c.text);
    EXPECT_EQ(c.local, url.isLocal()) << c.text;
    EXPECT_EQ(c.directory, url.getDirectory()) << c.text;
    EXPECT_EQ(c.file, url.getFileName()) << c.text;
  }
}

TEST_F(SourceUrlTest, LogsTheOriginalAndTheResult) {
  core_test::LogTail log;
  SourceUrl("h/x");
  SourceUrl("");
  EXPECT_EQ(
      "SourceUrl: original source url is h/x\n"
      "fileops::exists: h/x - no\n"
      "DEBUG: SourceUrl: process as network with hope on success.\n"
      "SourceUrl: fixed url is http://h/x/\n"
      "SourceUrl: original source url is \n",
      log.text());
}

TEST_F(SourceUrlTest, APasswordInTheUrlStaysOutOfTheLog) {
  core_test::LogTail log;
  const SourceUrl url("ftp://admin:s3cret@mirror.example.com/pub");
  LogStream(2) << url << std::endl;
  EXPECT_NE(std::string::npos, url.str().find("s3cret"));
  EXPECT_EQ(std::string::npos, log.text().find("s3cret")) << log.text();
  EXPECT_NE(std::string::npos, log.text().find("ftp://admin:***@mirror.example.com/pub"));
}

// A blank or control character in the user information of a location the
// administrator gives is refused at once, the location named with its
// password masked; a local path and a blank elsewhere in a URL (after the
// authority's end) are not.
TEST_F(SourceUrlTest, ABlankInTheUserInformationIsRefusedWithTheUrlMasked) {
  struct Case {
    const char* why;
    std::string location;
    std::string shown;  // empty: accepted
  };
  const Case cases[] = {
      {"a blank in the password", "http://us:pa ss@host/p/", "http://us:***@host/p/"},
      {"a tab in the password", "ftp://u:p\tw@h/", "ftp://u:***@h/"},
      {"a line feed in the user name", "http://u\nx:pw@h/", "http://u\nx:***@h/"},
      {"a blank in a user name alone", "http://us er@h/", "http://us er@h/"},
      {"a delete character", std::string("https://u:p") + '\x7f' + "w@h/", "https://u:***@h/"},
      {"no scheme", "us:pa ss@host/tarvo", "us:***@host/tarvo"},
      {"an '@' in the path after the login", "http://u:p w@h/f,a@example.com",
       "http://u:***@h/f,a@example.com"},
      {"two '@' in the user information", "http://u:p w@x@h:8/", "http://u:***@h:8/"},
      {"a blank in the path", "http://host/a b@c/", ""},
      {"a blank in the path after a port", "http://127.0.0.1:9/my dir/a@b/", ""},
      {"a blank in the query", "http://h:9?a b@c", ""},
      {"a blank in the fragment", "http://h#a b@c", ""},
      {"a '/' in the password, before it no host and port", "http://u:a/b c@h/",
       "http://u:***@h/"},
      {"a blank after the user information", "http://u:pw@h/a b/", ""},
      {"no user information", "http://h/a b/", ""},
      {"a local path", "/srv/my repo@x/", ""},
      {"a local path by its scheme", "file:///srv/u:p w@x/", ""},
      {"an existing relative path", "repo", ""},
      {"a password without blanks", "http://u:pw@h/", ""},
  };
  // The check itself logs nothing: the location is not yet fit for the log.
  // (The catalogue's first look-up logs the locale: it is done before.)
  core_test::catalogue("err_url_userinfo_blank", "");
  const core_test::FileThreshold everything(3);
  const core_test::LogTail log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(!c.shown.empty(), hasBlankInUserInformation(c.location)) << c.location;
    const std::string text = blankInUserInformationText(c.location);
    EXPECT_EQ(c.shown.empty() ? "" : core_test::catalogue("err_url_userinfo_blank", c.shown), text);
    const std::optional<error> refusal =
        core_test::thrown_error([&] { refuseBlankInUserInformation(c.location); });
    EXPECT_EQ(!c.shown.empty(), refusal.has_value());
    if (!refusal) continue;
    EXPECT_EQ(text + "\n", refusal->getText());
    EXPECT_EQ((std::vector<int>{2, 1, 1, 2}), core_test::codes(*refusal));
  }
  EXPECT_EQ("", log.text());
}

TEST(HttpError, KeepsItsTypeAndFieldsWhenTextIsAppended) {
  try {
    throw http_error("http://h/x.inf3", 404) << "lost " << 1;
  } catch (const http_error& e) {
    EXPECT_EQ("http://h/x.inf3", e.url);
    EXPECT_EQ(404, e.code);
    EXPECT_EQ("lost 1\n", e.getText());
    EXPECT_EQ((std::vector<int>{1, 2, 1, 2}), core_test::codes(e));
  } catch (const error&) {
    ADD_FAILURE() << "sliced to error";
  }
}

// The login of a location, taken out of it (APT's lines and the zypper
// repositories get the location without it).
TEST(LocationLogin, TheUserInformationLeavesTheLocation) {
  struct Case {
    std::string location;
    std::string without;
    bool hasLogin;
    std::string user;
    std::string password;
  };
  const Case cases[] = {
      {"http://u:p%40ss%3a%2F@h:8/x/products.inf3", "http://h:8/x/products.inf3", true, "u",
       "p@ss:/"},
      {"http://u@h/", "http://h/", true, "u", ""},
      {"ftp://u:p:q@h/", "ftp://h/", true, "u", "p:q"},
      {"http://u:p@x@h/", "http://h/", true, "u", "p@x"},
      {"https://u:%zz%4@h?q", "https://h?q", true, "u", "%zz%4"},
      {"http://h/a@b/", "http://h/a@b/", false, "", ""},
      {"http://127.0.0.1:9/my dir/a@b/", "http://127.0.0.1:9/my dir/a@b/", false, "", ""},
      {"http://h#u:p@x", "http://h#u:p@x", false, "", ""},
      {"/srv/u:p@x/", "/srv/u:p@x/", false, "", ""},
      {"http://u:pa/ss@h/x/", "http://h/x/", true, "u", "pa/ss"},
  };
  for (const Case& c : cases) {
    const LocationLogin login = locationLogin(c.location);
    EXPECT_EQ(c.without, login.location) << c.location;
    EXPECT_EQ(c.hasLogin, login.hasLogin) << c.location;
    EXPECT_EQ(c.user, login.user) << c.location;
    EXPECT_EQ(c.password, login.password) << c.location;
  }
}

}  // namespace
