#include "webserver/certificate/certificate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/tests/param_fixture.h"
#include "core/fileops.h"
#include "core/tests/test_support.h"
#include "webserver/certificate/web_secret.h"

namespace {

bool onlyLowerCaseLetters(const std::string& text) {
  for (char c : text) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

TEST(WebSecretTest, FreshSecretsAreTwentyLettersAndDiffer) {
  const std::string first = newWebSecret();
  const std::string second = newWebSecret();
  EXPECT_EQ(first.size(), 20u);
  EXPECT_EQ(second.size(), 20u);
  EXPECT_TRUE(onlyLowerCaseLetters(first)) << first;
  EXPECT_TRUE(onlyLowerCaseLetters(second)) << second;
  EXPECT_NE(first, second);
}

TEST(WebSecretTest, GenerateReplacesTheEnvironmentVariable) {
  ::setenv("WEB_SECRET", "previous", 1);
  generateWebSecret();
  const char* value = std::getenv("WEB_SECRET");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(std::string(value).size(), 20u);
  EXPECT_TRUE(onlyLowerCaseLetters(value)) << value;
  ::unsetenv("WEB_SECRET");
}

TEST(CertificatePathTest, CreatesTheStateDirectoryOnce) {
  core_test::TempDir home;
  const std::string path = certificatePathUnder(home.path());
  EXPECT_EQ(path, home.path() + "/.ziradizi/ziradizi.pem");
  EXPECT_TRUE(fileops::is_directory(home.path() + "/.ziradizi"));
  EXPECT_FALSE(certificateExists(path));

  core_test::write_file(path, "");
  EXPECT_EQ(certificatePathUnder(home.path()), path);
  EXPECT_TRUE(certificateExists(path));
}

// "<home>/.ziradizi" holds the settings and the web certificate and key:
// every part of the program that creates it makes it owner-only, whatever
// the process's umask, and leaves an existing directory as it is.
TEST(StateDirectoryTest, EveryCreatorMakesItOwnerOnly) {
  struct Creator {
    const char* name;
    std::function<void(const std::string& home)> create;
  };
  const std::vector<Creator> creators = {
      {"the file operation", [](const std::string& home) { fileops::create_state_directory(home); }},
      {"the web certificate path", [](const std::string& home) { certificatePathUnder(home); }},
      {"the settings file",
       [](const std::string& home) {
         const std::unique_ptr<RkComponent> owner = param_test::componentOf("tarvo");
         ParamManager manager(home);
         param_test::declare(manager, owner.get(),
                             R"(<settings><setting id="x" type="string"/></settings>)");
         manager.params[0]->setValue("v");
         manager.saveToFile();
         EXPECT_TRUE(fileops::is_file(home + "/.ziradizi/options.ini"));
       }},
  };
  for (const Creator& creator : creators) {
    for (const mode_t umask : {mode_t(022), mode_t(077)}) {
      char shown[8];
      std::snprintf(shown, sizeof shown, "%03o", static_cast<unsigned>(umask));
      SCOPED_TRACE(std::string(creator.name) + ", umask " + shown);
      core_test::TempDir home;
      const mode_t saved = ::umask(umask);
      creator.create(home.path());
      ::umask(saved);
      EXPECT_EQ(0700u, core_test::mode_of(home / ".ziradizi"));
    }
    SCOPED_TRACE(std::string(creator.name) + ", existing directory");
    core_test::TempDir home;
    ASSERT_EQ(0, ::mkdir((home / ".ziradizi").c_str(), 0755));
    ASSERT_EQ(0, ::chmod((home / ".ziradizi").c_str(), 0755));
    creator.create(home.path());
    EXPECT_EQ(0755u, core_test::mode_of(home / ".ziradizi"));
  }
}

}  // namespace
