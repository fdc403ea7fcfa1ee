// File digests by their yum metadata names, against the coreutils tools as
// oracles, across the read-block boundary, and for names and files that give
// no digest.

#include <string>

#include <gtest/gtest.h>

#include "core/checksum.h"
#include "core/tests/test_support.h"

namespace {

using core_test::command_output;
using core_test::pattern;
using core_test::TempDir;
using core_test::write_file;

struct Tool {
  const char* type;
  const char* command;  // the coreutils program that prints the same digest
};

const Tool kTools[] = {
    {"md5", "md5sum"},       {"sha", "sha1sum"},       {"sha1", "sha1sum"},
    {"sha224", "sha224sum"}, {"sha256", "sha256sum"}, {"sha384", "sha384sum"},
    {"sha512", "sha512sum"},
};

std::string tool_digest(const char* command, const std::string& path) {
  const std::string line = command_output(std::string(command) + " '" + path + "'");
  return line.substr(0, line.find(' '));
}

// Every name on sizes around the 256 KiB read block: a lost, repeated or
// cut block changes the digest.
TEST(FileChecksum, EveryTypeMatchesItsCoreutilsToolAcrossBlockBoundaries) {
  TempDir dir;
  const std::size_t block = 256 * 1024;
  for (std::size_t size : {std::size_t(0), std::size_t(1), block - 1, block, block + 1, 3 * block + 17}) {
    const std::string path = dir / ("f" + std::to_string(size));
    write_file(path, pattern(size));
    for (const Tool& tool : kTools) {
      const std::string expected = tool_digest(tool.command, path);
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(expected, file_checksum(path, tool.type)) << tool.type << " size " << size;
      EXPECT_TRUE(is_checksum_type(tool.type));
    }
  }
}

TEST(FileChecksum, UnknownTypesAndUnreadableFilesGiveNothing) {
  TempDir dir;
  const std::string path = dir / "f";
  write_file(path, "data\n");
  for (const char* type : {"", "crc32", "SHA256", "sha-256", "md4", "sha3-256"}) {
    EXPECT_EQ("", file_checksum(path, type)) << type;
    EXPECT_FALSE(is_checksum_type(type)) << type;
  }
  EXPECT_EQ("", file_checksum(dir / "missing", "sha256"));
  EXPECT_EQ("", file_checksum(dir.path(), "sha256"));
}

}  // namespace
