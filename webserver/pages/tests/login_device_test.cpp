// The login device marks: bound to the login and to this installation's
// key, which the state directory keeps for its owner alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "core/tests/test_support.h"
#include "webserver/pages/login_device.h"

namespace {

using core_test::LogTail;
using core_test::TempDir;

class LoginDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { setLoginDeviceKeyForTesting(""); }
  void TearDown() override { setLoginDeviceKeyForTesting(""); }
};

TEST_F(LoginDeviceTest, AMarkHoldsOnlyForItsLoginAndUnchanged) {
  setLoginDeviceKeyForTesting(std::string(48, 'k'));
  const std::string mark = newLoginDeviceMark("root");
  ASSERT_EQ(mark.size(), kDeviceIdLength + kDeviceMacLength);
  EXPECT_EQ(provenLoginDevice(mark, "root"), mark.substr(0, kDeviceIdLength));
  EXPECT_NE(newLoginDeviceMark("root").substr(0, kDeviceIdLength), mark.substr(0, kDeviceIdLength));
  auto changed = [&](std::size_t at) {
    std::string other = mark;
    other[at] = other[at] == 'a' ? 'b' : 'a';
    return other;
  };
  struct Case {
    const char* what;
    std::string mark;
    std::string login;
  } cases[] = {
      {"another login", mark, "admin"},
      {"an identifier letter changed", changed(0), "root"},
      {"a check letter changed", changed(mark.size() - 1), "root"},
      {"cut short", mark.substr(0, mark.size() - 1), "root"},
      {"one letter more", mark + "a", "root"},
      {"empty", "", "root"},
  };
  for (const Case& c : cases) EXPECT_EQ(provenLoginDevice(c.mark, c.login), "") << c.what;
  // Another installation's key does not know it.
  setLoginDeviceKeyForTesting(std::string(48, 'j'));
  EXPECT_EQ(provenLoginDevice(mark, "root"), "");
}

TEST_F(LoginDeviceTest, TheKeyIsKeptForItsOwnerAloneAndReadAgain) {
  TempDir dir;
  const std::string path = dir / "web-login.key";
  loadLoginDeviceKey(path);
  EXPECT_EQ(core_test::mode_of(path), 0600u);
  const std::string kept = core_test::read_file(path);
  EXPECT_EQ(kept.size(), 49u);
  const std::string mark = newLoginDeviceMark("root");
  // The next run of the web interface reads the same key.
  setLoginDeviceKeyForTesting("");
  loadLoginDeviceKey(path);
  EXPECT_EQ(core_test::read_file(path), kept);
  EXPECT_NE(provenLoginDevice(mark, "root"), "");
}

TEST_F(LoginDeviceTest, AKeyOthersMayReadOrAFileWithoutOneIsReplaced) {
  struct Case {
    const char* what;
    std::string content;
    unsigned mode;
  } cases[] = {
      {"readable by the group", std::string(48, 'q') + "\n", 0640},
      {"readable by others", std::string(48, 'q') + "\n", 0604},
      {"no key in it", "not a key\n", 0600},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir / "web-login.key";
    core_test::write_file(path, c.content);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    LogTail log;
    setLoginDeviceKeyForTesting("");
    loadLoginDeviceKey(path);
    EXPECT_NE(core_test::read_file(path), c.content) << c.what;
    EXPECT_EQ(core_test::mode_of(path), 0600u) << c.what;
    EXPECT_NE(log.text().find("Warning: the login device key " + path + " is not used"), std::string::npos)
        << c.what;
  }
}

TEST_F(LoginDeviceTest, AKeyThatCannotBeKeptHoldsForThisProcess) {
  TempDir dir;
  const std::string path = dir / "missing/web-login.key";
  LogTail log;
  loadLoginDeviceKey(path);
  EXPECT_NE(log.text().find("Warning: cannot keep the login device key in " + path), std::string::npos);
  const std::string mark = newLoginDeviceMark("root");
  EXPECT_NE(provenLoginDevice(mark, "root"), "");
}

}  // namespace
