// MD5 digests of files: the RFC 1321 test suite, block and padding
// boundaries against coreutils' md5sum, and unreadable files.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/md5.h"
#include "core/tests/test_support.h"

namespace {

using core_test::pattern;
using core_test::TempDir;
using core_test::write_file;

// The digest md5sum prints for a file.
std::string md5sum_of(const std::string& path) {
  // The single quotes keep the shell from splitting a path with spaces, so the path itself must
  // hold no single quote.
  const std::string command = "md5sum '" + path + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return "popen failed";
  }
  char line[256] = "";
  if (std::fgets(line, sizeof line, pipe) == nullptr) {
    line[0] = '\0';
  }
  ::pclose(pipe);
  // The digest comes first on the line, so a long path cut off by the buffer does no harm. No
  // output gives an empty string.
  return std::string(line).substr(0, 32);
}

// Feeds the bytes in pieces of `chunk`, which must not be 0 or the loop would never end. The last
// piece is the rest: 70000 bytes by 4097 make 17 full pieces and one of 351. Empty input makes no
// update at all.
std::string digest_of_bytes(const std::string& bytes, std::size_t chunk) {
  MD5Context context;
  md5_init(&context);
  for (std::size_t offset = 0; offset < bytes.size(); offset += chunk) {
    md5_update(&context, bytes.data() + offset, std::min(chunk, bytes.size() - offset));
  }
  char text[kMd5HexSize];
  // md5_hex finishes the digest itself, so md5_final is not called first. The returned text is
  // copied into the string before the local buffer goes away.
  return md5_hex(&context, text);
}

TEST(Md5File, GivesTheDigestsOfTheRfc1321Suite) {
  struct Case {
    std::string message;
    const char* digest;
  };
  // The 62-byte message leaves no room for the padding in its first block, and the 80-byte one
  // fills more than a block by itself.
  const std::vector<Case> cases = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE("message \"" + c.message + "\"");
    const std::string path = dir / "message";
    write_file(path, c.message);
    EXPECT_EQ(md5_file(path), c.digest);
    char text[kMd5HexSize];
    // With the buffer full of 'X', a missing terminating zero would show in the string comparison
    // below.
    std::memset(text, 'X', sizeof text);
    // Compares addresses, not text: the caller's own buffer must come back.
    ASSERT_EQ(md5_file(path.c_str(), text), text);
    EXPECT_STREQ(text, c.digest);
  }
}

// Sizes around the 56-byte padding limit, the 64-byte block and the
// 8192-byte read buffer, and one of several megabytes.
TEST(Md5File, MatchesMd5sumAtBlockAndPaddingBoundaries) {
  TempDir dir;
  // Padding takes at least 9 bytes, one marker and eight of length: 55 + 9 fills a block exactly,
  // while 56 needs a second one. 119 and 120 repeat this one block later.
  for (std::size_t size : {1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 127u, 128u, 8191u, 8192u,
                           8193u, 16384u, 3u * 1024u * 1024u + 17u}) {
    SCOPED_TRACE("size " + std::to_string(size));
    const std::string path = dir / ("data-" + std::to_string(size));
    write_file(path, pattern(size));
    const std::string expected = md5sum_of(path);
    // Stops on a failed md5sum_of, whose "popen failed" or empty text is not 32 characters long.
    ASSERT_EQ(expected.size(), 32u);
    EXPECT_EQ(md5_file(path), expected);
  }
}

// The block boundaries of md5_update must not depend on how the caller cuts
// the input.
TEST(Md5Update, GivesOneDigestWhateverTheChunkSizes) {
  // 70000 is 1093 blocks of 64 and 48 bytes more, so a partial block is left for the end.
  const std::string bytes = pattern(70000);
  const std::string whole = digest_of_bytes(bytes, bytes.size());
  TempDir dir;
  write_file(dir / "bytes", bytes);
  EXPECT_EQ(whole, md5_file(dir / "bytes"));
  for (std::size_t chunk : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 127u, 4097u}) {
    EXPECT_EQ(digest_of_bytes(bytes, chunk), whole) << "chunk " << chunk;
  }
}

TEST(Md5Update, CarriesTheBitCountIntoTheHighWord) {
  MD5Context context;
  md5_init(&context);
  // 2^32 - 8 bits: one more byte makes the low word wrap.
  context.count[0] = 0xfffffff8u;
  const unsigned char byte = 'x';
  md5_update(&context, &byte, 1);
  // One byte adds 8 bits: 0xfffffff8 + 8 is 2^32, which leaves 0 here and 1 in the high word.
  EXPECT_EQ(context.count[0], 0u);
  EXPECT_EQ(context.count[1], 1u);
}

TEST(Md5Final, OverwritesTheContextWithZeros) {
  MD5Context context;
  md5_init(&context);
  md5_update(&context, "some secret", 11);
  unsigned char digest[16];
  md5_final(digest, &context);
  const unsigned char* raw = reinterpret_cast<const unsigned char*>(&context);
  // Looks at the whole object, since the 11 bytes of input are less than a block and would
  // otherwise remain in the context.
  for (std::size_t i = 0; i < sizeof context; ++i) {
    ASSERT_EQ(raw[i], 0) << "byte " << i;
  }
}

TEST(Md5Hex, AllocatesTheTextWhenGivenNoBuffer) {
  MD5Context context;
  md5_init(&context);
  md5_update(&context, "abc", 3);
  // With a null buffer the text is allocated and belongs to the caller, who releases it with free.
  char* text = md5_hex(&context, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "900150983cd24fb0d6963f7d28e17f72");
  std::free(text);

  TempDir dir;
  write_file(dir / "abc", "abc");
  char* from_file = md5_file((dir / "abc").c_str(), nullptr);
  ASSERT_NE(from_file, nullptr);
  EXPECT_STREQ(from_file, "900150983cd24fb0d6963f7d28e17f72");
  std::free(from_file);
}

TEST(Md5File, GivesNothingForAFileThatCannotBeOpenedOrRead) {
  TempDir dir;
  char text[kMd5HexSize];

  // Cleared so that a value left by an earlier call cannot satisfy the check.
  errno = 0;
  EXPECT_EQ(md5_file((dir / "missing").c_str(), text), nullptr);
  EXPECT_EQ(errno, ENOENT);  // left for the caller's message
  EXPECT_EQ(md5_file(dir / "missing"), "");

  // A directory opens but every read fails: that must not pass for the
  // digest of an empty file.
  ASSERT_EQ(::mkdir((dir / "subdir").c_str(), 0755), 0);
  errno = 0;
  EXPECT_EQ(md5_file((dir / "subdir").c_str(), text), nullptr);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(md5_file(dir / "subdir"), "");
  EXPECT_EQ(md5_file((dir / "subdir").c_str(), nullptr), nullptr);
}

}  // namespace

TEST(Md5Matches, TakesEitherCaseOfTheWrittenDigestButNoOtherText) {
  const std::string abc = md5_text("abc");  // 900150983cd24fb0d6963f7d28e17f72
  struct Row {
    std::string computed, written;
    // The row with two empty strings matters because md5_file gives "" for an unreadable file,
    // which must not match an empty written digest.
    bool matches;
  } const rows[] = {
      {abc, abc, true},
      {abc, "900150983CD24FB0D6963F7D28E17F72", true},
      {abc, "900150983cD24fb0D6963F7D28E17f72", true},
      {abc, "900150983cd24fb0d6963f7d28e17f73", false},
      {abc, "900150983cd24fb0d6963f7d28e17f7", false},
      {abc, abc + " ", false},
      {abc, "", false},
      {"", "", false},
      // Only the digits a-f fold: "G" is no capital of "g".
      {"g00150983cd24fb0d6963f7d28e17f72", "G00150983cd24fb0d6963f7d28e17f72", false},
  };
  for (const Row& row : rows) EXPECT_EQ(md5_matches(row.computed, row.written), row.matches) << row.written;
}
