// One reading of a URL's user information through every part of the
// program that looks for a URL's login: the masking of the texts that leave
// the process, the refusal of a blank in a location's login, the directory
// name of an additional source, the login taken out of the update source's
// URL for APT, zypper's repository URL and credentials file, and the mode
// of yum's repository file.

#include <string>

#include <gtest/gtest.h>

#include "core/utils.h"
#include "log/url_mask.h"
#include "package_tools/apt/debian_apt_configurator.h"
#include "package_tools/tests/tool_test_support.h"
#include "package_tools/yum/yum_configurator.h"
#include "package_tools/zypper/zypper_configurator.h"
#include "sources/source_repodata.h"
#include "sources/source_url.h"

namespace {

TEST(UrlLogin, EveryReaderTakesTheSameUserInformation) {
  struct Case {
    const char* location;  // an update source; the products' directory is under it
    const char* user;      // nullptr: no user information
    const char* password;  // nullptr: none
    const char* without;   // the location without its user information
  };
  const Case cases[] = {
      {"http://u:pw@h:8/x", "u", "pw", "http://h:8/x"},
      {"http://u:pa/ss@h/x", "u", "pa/ss", "http://h/x"},
      {"http://u:pa/ss x@h/x", "u", "pa/ss x", "http://h/x"},
      {"ftp://u:a?b#c@h/x", "u", "a?b#c", "ftp://h/x"},
      {"http://u:p@ss@h/x", "u", "p@ss", "http://h/x"},
      {"http://u:pw@h/f,a@b", "u", "pw", "http://h/f,a@b"},
      {"http://u@h/x", "u", nullptr, "http://h/x"},
      {"http://127.0.0.1:9/my dir/a@b", nullptr, nullptr, "http://127.0.0.1:9/my dir/a@b"},
      {"http://h:8080/a:b@c", nullptr, nullptr, "http://h:8080/a:b@c"},
      {"http://h/x", nullptr, nullptr, "http://h/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    const std::string url = std::string(c.location) + "/repo/dist/";
    const std::string without = std::string(c.without) + "/repo/dist/";
    const std::string scheme = url.substr(0, url.find("://") + 3);
    const std::string password = c.password != nullptr ? c.password : "";
    const std::string rest = without.substr(scheme.size());

    // The masking shows the password as "***", and nothing else changes.
    EXPECT_EQ(c.password != nullptr ? scheme + c.user + ":***@" + rest : url,
              maskUrlPasswordsInValue(url));
    // A blank in the login, and only there, refuses the location.
    const std::string login = std::string(c.user != nullptr ? c.user : "") + password;
    EXPECT_EQ(login.find(' ') != std::string::npos, hasBlankInUserInformation(url));
    // The additional source's directory is named without the login.
    EXPECT_EQ(SourceRepodata::localDirectoryName(without), SourceRepodata::localDirectoryName(url));

    // APT's sources and the downloader: the location without the login.
    const LocationLogin split = locationLogin(url);
    EXPECT_EQ(c.user != nullptr, split.hasLogin);
    EXPECT_EQ(without, split.location);
    EXPECT_EQ(c.user != nullptr ? c.user : "", split.user);
    EXPECT_EQ(password, split.password);

    // zypper: a password goes to the credentials file alone.
    const ZypperRepositoryLogin zypper = zypperRepositoryLogin(url, "ziradizi-1");
    EXPECT_EQ(password.empty() ? url : without + "?credentials=ziradizi-1", zypper.url);
    EXPECT_EQ(password.empty() ? "" : "username=u\npassword=" + password + "\n", zypper.credentials);

    // yum: a repository file that holds a login is root's alone.
    tool_test::Sources sources;
    sources.add(c.location, "repo/x.build.inf3", tool_test::description("dist", "", ""));
    const YumRepositoryFile file = renderYumRepositoryFile(sources.manager.sources);
    EXPECT_NE(std::string::npos, file.text.find("baseurl=" + url + "\n")) << file.text;
    EXPECT_EQ(c.user != nullptr, file.credentials);
  }
}

}  // namespace
