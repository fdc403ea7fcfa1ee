// The segment comparison runs for every resolver and catalogue decision, so
// it must not allocate. This test program replaces the global allocation
// functions with counting ones and compares texts long enough that any copy
// into a std::string would reach the heap (no short-string buffer).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/version.h"
#include "core/tests/counting_allocator.h"


namespace {

TEST(VersionAllocation, ComparisonsAllocateNothing) {
  // Pairs that between them take every branch of the segment comparison.
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"1.0.0.20110929.build.snapshot", "1.0.0.20110929.build.snapshot"},  // identical
      {"00000000000000000000001.2.3", "1.2.3.000000000000000000000"},      // zeros, leftovers
      {"12345678901234567890.alpha", "12345678901234567890.beta"},         // letters decide
      {"18446744073709551616.final", "18446744073709551615.final"},        // length equal, digits
      {"1.0~rc1+deb10u1.long.suffix", "1.0.rc1.deb10u1.long.suffix."},     // separators
      {"release.candidate.number.1", "release.candidate.number.a"},        // number vs letters
      {"release.candidate.number.a", "release.candidate.number.1"},
      {"trailing.separator.text....", "trailing.separator.text___"},
      {"", "a.nonempty.version.text.here"},
  };
  std::vector<Version> versions;
  for (const auto& [a, b] : texts) {
    versions.emplace_back("1:" + a + "-" + b);
    versions.emplace_back("2:" + b + "-" + a);
  }
  const Version& probe = versions.front();

  const long before = counting_allocator::count();
  int checksum = 0;
  for (const auto& [a, b] : texts) {
    checksum += probe.compareStrings(a.c_str(), b.c_str());
    checksum += probe.compareStrings(b.c_str(), a.c_str());
  }
  for (const Version& x : versions) {
    for (const Version& y : versions) {
      checksum += x.compare(y) + x.compareEpoch(y) + x.compareVersion(y) + x.compareRelease(y);
      checksum += (x == y) + (x < y) + (x > y);
    }
  }
  const long after = counting_allocator::count();

  EXPECT_EQ(after - before, 0);
  // The comparisons ran (and their result is used, so none is dropped).
  EXPECT_NE(checksum, 0);
  // The counter itself works: a Version with a long text allocates.
  const Version counted(std::string(40, '7'));
  EXPECT_EQ(counted.getVersionPart().size(), 40u);
  EXPECT_GT(counting_allocator::count(), after);
}

}  // namespace
