#ifndef ZIRADIZI_PACKAGES_TESTS_READER_TEST_SUPPORT_H
#define ZIRADIZI_PACKAGES_TESTS_READER_TEST_SUPPORT_H

// Helpers of the package file reader tests: the system's own tools (rpm,
// md5sum, dpkg-deb) are the oracles, run through the shell.

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "core/shell_quote.h"
#include "core/tests/test_support.h"

namespace reader_test {

// The standard output of a shell command; a failing command fails the test.
inline std::string commandOutput(const std::string& command) {
  int status = 0;
  const std::string output = core_test::command_output(command, &status);
  EXPECT_EQ(status, 0) << "cannot run or failed: " << command;
  return output;
}

// The 32 hex digits that md5sum prints for a file.
inline std::string md5sumOf(const std::string& path) {
  return commandOutput("md5sum " + shell_quote(path)).substr(0, 32);
}

// What stat says about a file.
struct FileFacts {
  long long mtime;
  long long size;
};
inline FileFacts factsOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {static_cast<long long>(st.st_mtime), static_cast<long long>(st.st_size)};
}

}  // namespace reader_test

#endif
