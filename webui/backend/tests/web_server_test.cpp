#include "webui/backend/web_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/fileops.h"
#include "core/tests/test_support.h"

namespace {

bool onlyLowerCaseLetters(const std::string& text) {
  for (char c : text) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

TEST(WebSecretTest, SkipsTheBytesThatWouldBiasTheLetters) {
  // 234 and above are skipped; below them the byte is taken modulo 26.
  const std::vector<unsigned char> bytes = {255, 234, 0, 233, 25, 26, 51, 52, 103, 130, 207, 208,
                                            1,   2,   3, 4,   5,  6,  7,  8,  9,   10,  11,  12};
  std::size_t next = 0;
  const std::string secret = webSecretFrom([&] { return bytes.at(next++); });
  EXPECT_EQ(secret, "azzazazazabcdefghijk");
  EXPECT_EQ(next, 22u);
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
  EXPECT_EQ(useExistingCertificate(path), path);
}

}  // namespace
