// OS detection on the real machine, a Debian system without /etc/lsb-release.
// It only reads the machine's files, but like every check of fixed paths it
// runs inside tests/sandbox/run-in-sandbox.

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/opsys.h"
#include "core/tests/test_support.h"
#include "core/utils.h"

namespace {

std::string command_output(const char* command) { return trim(core_test::command_output(command)); }

TEST(OpsysMachine, DebianWithItsReleaseNumberAndUnameMachine) {
  ASSERT_FALSE(std::ifstream("/etc/lsb-release").good())
      << "this check expects a Debian machine without /etc/lsb-release";
  std::ifstream release("/etc/debian_version");
  std::string number;
  ASSERT_TRUE(std::getline(release, number)) << "no /etc/debian_version";
  const std::string machine = command_output("uname -m");
  ASSERT_FALSE(machine.empty());

  const Opsys os;
  EXPECT_EQ(os.toString(), "'Debian' 'Linux' '" + number + "' '" + machine + "'");
  EXPECT_EQ(os.getEnvironment(), "");
}

}  // namespace
