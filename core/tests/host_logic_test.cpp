// The host checks that need no machine state: the choice of the local address
// from a table of interfaces, and the disk-space report and free-space counts
// over a replaced file-system query.

#include <arpa/inet.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/host_checks.h"
#include "core/tests/test_support.h"
#include "messages/messages.h"

namespace {

using ::testing::HasSubstr;

// Addresses are kept in network byte order, as inet_pton writes them. The entry starts zeroed, so
// fields not set here stay zero. A malformed literal is reported through EXPECT, since the fatal
// ASSERT forms need a function returning void; an entry is still returned.
InterfaceEntry entry(const char* name, const char* address, const char* netmask = "255.255.255.0") {
  InterfaceEntry e{};
  // Copying one byte less than the array holds leaves the zeroed last byte as terminator, so an
  // overlong name is cut but stays a valid string.
  std::strncpy(e.name, name, sizeof e.name - 1);
  in_addr value{};
  EXPECT_EQ(::inet_pton(AF_INET, address, &value), 1) << address;
  e.address = value.s_addr;
  EXPECT_EQ(::inet_pton(AF_INET, netmask, &value), 1) << netmask;
  e.netmask = value.s_addr;
  return e;
}

// Turns the name, address and netmask into text, so that a failed comparison prints readable
// values instead of raw words.
std::string describe(const InterfaceEntry& e) {
  char address[INET_ADDRSTRLEN];
  char netmask[INET_ADDRSTRLEN];
  in_addr value{};
  value.s_addr = e.address;
  ::inet_ntop(AF_INET, &value, address, sizeof address);
  value.s_addr = e.netmask;
  ::inet_ntop(AF_INET, &value, netmask, sizeof netmask);
  return std::string(e.name) + " " + address + "/" + netmask;
}

TEST(LocalAddress, IsTheLowestAddressOfTheInterfaceWhoseNameSortsFirst) {
  struct Case {
    const char* what;
    std::vector<InterfaceEntry> entries;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"two interfaces", {entry("eth0", "10.0.0.5"), entry("eth1", "192.168.1.5")}, "10.0.0.5"},
      {"listed in reverse", {entry("eth1", "10.0.0.1"), entry("eth0", "192.168.1.5")},
       "192.168.1.5"},
      {"two addresses on one name", {entry("eth0", "192.168.1.5"), entry("eth0", "10.0.0.5")},
       "10.0.0.5"},
      // Addresses compare as numbers: in network byte order 11.0.0.1 would
      // be the smaller word on a little-endian host.
      {"numeric order", {entry("eth0", "11.0.0.1"), entry("eth0", "10.0.0.200")}, "10.0.0.200"},
      {"name before address", {entry("eth0", "10.0.0.5"), entry("docker0", "172.17.0.1")},
       "172.17.0.1"},
      {"alias after its interface", {entry("eth0:1", "10.0.0.1"), entry("eth0", "10.0.0.9")},
       "10.0.0.9"},
      {"duplicates", {entry("eth0", "10.0.0.5"), entry("eth0", "10.0.0.5")}, "10.0.0.5"},
      {"none", {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(select_local_address(c.entries), c.expected) << c.what;
  }
}

TEST(LocalAddress, SortingDropsOnlyEntriesEqualInNameAddressAndNetmask) {
  std::vector<InterfaceEntry> entries = {
      entry("eth1", "10.0.0.5"),
      entry("eth0", "10.0.0.5", "255.255.255.0"),
      entry("eth0", "10.0.0.5", "255.0.0.0"),
      entry("eth0", "10.0.0.5", "255.255.255.0"),
      entry("eth1", "10.0.0.5"),
      entry("eth0", "10.0.0.4", "255.255.255.255"),
  };
  sort_interfaces(entries);
  std::vector<std::string> described;
  for (const InterfaceEntry& e : entries) {
    described.push_back(describe(e));
  }
  EXPECT_EQ(described, (std::vector<std::string>{
                           "eth0 10.0.0.4/255.255.255.255",
                           "eth0 10.0.0.5/255.0.0.0",
                           "eth0 10.0.0.5/255.255.255.0",
                           "eth1 10.0.0.5/255.255.255.0",
                       }));
  // The indices refer to the sorted vector: entries 0 and 1 differ in address, 2 and 3 in name.
  // Only the sign of the result matters.
  EXPECT_EQ(compare_interfaces(entries[0], entries[0]), 0);
  EXPECT_LT(compare_interfaces(entries[0], entries[1]), 0);
  EXPECT_GT(compare_interfaces(entries[3], entries[2]), 0);
}

// ---- Disk space over a replaced file-system query.

struct FakeFileSystem {
  // Directories whose queries return the same fsid share one group in the report, and their
  // requirements are summed.
  std::uint64_t fsid;
  std::uint64_t block_size;
  // Counted in units of block_size, so the free kilobytes are available_blocks * block_size /
  // 1024.
  std::uint64_t available_blocks;
};

// Paths map to fake file systems; any other path fails with ENOENT.
class DiskSpace : public ::testing::Test {
 protected:
  // The replacement query captures this fixture and reads file_systems_ at each call, so a test
  // may change the map between checks. The former query is kept for TearDown.
  void SetUp() override {
    previous_ = host_checks::set_file_system_query(
        [this](const std::string& path, host_checks::FileSystemStat& out) {
          const auto found = file_systems_.find(path);
          if (found == file_systems_.end()) {
            // The query returns an error number, or 0 for success; the tests expect this number's
            // strerror text in the warning.
            return ENOENT;
          }
          out = host_checks::FileSystemStat();
          out.fsid = found->second.fsid;
          out.block_size = found->second.block_size;
          out.available_blocks = found->second.available_blocks;
          return 0;
        });
  }
  // Must run before the fixture is destroyed, or the installed query would keep a dangling pointer
  // to it.
  void TearDown() override { host_checks::set_file_system_query(previous_); }

  // The report and the console text of one check.
  bool check(const std::map<std::string, int>& table, std::string& report, std::string& console) {
    // The report goes to the stream passed in and warnings go to stderr, so each can be compared
    // alone. The capture has to be ended before another one starts.
    std::ostringstream out;
    ::testing::internal::CaptureStderr();
    const bool result = check_disk_space(table, out);
    console = ::testing::internal::GetCapturedStderr();
    report = out.str();
    return result;
  }

  std::map<std::string, FakeFileSystem> file_systems_;
  host_checks::FileSystemQuery previous_;
};

// The product is formed in 64 bits and divided last: 1023 * 4096 / 1024 = 4092, and 3 * 512 / 1024
// = 1, the half kilobyte being dropped.
TEST_F(DiskSpace, FreeKilobytesAreCountedIn64BitsWithoutRoundingTheBlockSizeFirst) {
  static_assert(std::is_same_v<decltype(free_space_kb(std::string())), std::int64_t>,
                "free_space_kb must not cut the count to 32 bits");
  struct Case {
    std::uint64_t block_size;
    std::uint64_t available_blocks;
    std::int64_t expected_kb;
  };
  const std::vector<Case> cases = {
      {4096, 1023, 4092},                            // 32-bit arithmetic gave 0
      {4096, std::uint64_t{1} << 32, 17179869184},   // 16 TiB: wrapped to 0
      {512, 3, 1},                                   // 512 / 1024 first gave 0
      {1024, 0, 0},
      {65536, 1, 64},
  };
  for (const Case& c : cases) {
    file_systems_["/fs"] = {7, c.block_size, c.available_blocks};
    EXPECT_EQ(free_space_kb("/fs"), c.expected_kb)
        << c.available_blocks << " blocks of " << c.block_size << " bytes";
  }
}

// The returned zero looks the same as a full disk; only the warning tells them apart.
TEST_F(DiskSpace, AFailedQueryGivesZeroAndAConsoleWarning) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(free_space_kb("/no/such/dir"), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            Messages::getMessage("err_get_free_space") + std::strerror(ENOENT) + "\n");
}

// /a, /c and /d share fsid 1: 1024 + 0 + 512 KB make 1.50 Mb against 8192 KB, counted once and not
// per directory. /c requires nothing and gets no line. /b needs 1536 KB of 1024, so it is 0.50 Mb
// short and makes the whole check false. /missing appears only in the console warning.
TEST_F(DiskSpace, ReportGroupsDirectoriesByFileSystemInTheOrderMet) {
  file_systems_["/a"] = {1, 4096, 2048};      // 8 MiB
  file_systems_["/b"] = {2, 1024, 1024};      // 1 MiB
  file_systems_["/c"] = {1, 4096, 2048};      // the file system of /a
  file_systems_["/d"] = {1, 4096, 2048};
  std::string report;
  std::string console;
  EXPECT_FALSE(check({{"/a", 1024}, {"/b", 1536}, {"/c", 0}, {"/d", 512}, {"/missing", 10}},
                     report, console));
  EXPECT_EQ(report,
            "Following amount of diskpace required in directories:\n"
            "/a: 1.00 Mb.\n"
            "/d: 0.50 Mb.\n"
            "Total required: 1.50 Mb, available 8.00 Mb.\n"
            "\n"
            "Following amount of diskpace required in directories:\n"
            "/b: 1.50 Mb.\n"
            "Total required: 1.50 Mb, available 1.00 Mb.\n"
            "You need to free up 0.50 Mb.\n"
            "\n");
  EXPECT_EQ(console, Messages::getMessage("err_get_free_space") + std::strerror(ENOENT) + "\n");
}

// The verdict compares kilobytes, not the rounded figures: a shortage of 1 KB prints as 0.00 Mb
// and still fails. In the large sum, 2 * 2147483647 + 2048 = 4294969342 KB exceeds the free
// 4294967296 by 2046 KB, printed as 2.00 Mb.
TEST_F(DiskSpace, VerdictAtTheLimitsOfTheFreeSpace) {
  struct Case {
    const char* what;
    std::uint64_t available_blocks;  // of 1024 bytes
    std::map<std::string, int> table;
    bool expected;
    const char* need_free;  // the need-free line, or "" for none
  };
  const std::uint64_t four_tib_kb = std::uint64_t{1} << 32;
  const int max_kb = 2147483647;
  const std::vector<Case> cases = {
      {"equal is enough", 3072, {{"/x", 1024}, {"/y", 2048}}, true, ""},
      {"one kilobyte short", 3071, {{"/x", 1024}, {"/y", 2048}}, false,
       "You need to free up 0.00 Mb.\n"},
      // Free space above 4 TiB: a 32-bit count wraps to 1024 KB.
      {"more than 4 TiB free", four_tib_kb + 1024, {{"/x", 2048}}, true, ""},
      // Requirements that add up to more than 2^32 KB.
      {"sum above 32 bits", four_tib_kb, {{"/x", max_kb}, {"/y", max_kb}, {"/z", 2048}}, false,
       "You need to free up 2.00 Mb.\n"},
      {"nothing required", 0, {{"/x", 0}}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    file_systems_.clear();
    for (const auto& requirement : c.table) {
      // One fsid for every path puts the case's directories in a single group, so their sum is
      // what gets tested.
      file_systems_[requirement.first] = {9, 1024, c.available_blocks};
    }
    std::string report;
    std::string console;
    EXPECT_EQ(check(c.table, report, console), c.expected);
    if (*c.need_free != '\0') {
      EXPECT_THAT(report, HasSubstr(c.need_free));
    } else {
      EXPECT_THAT(report, ::testing::Not(HasSubstr("You need to free up")));
    }
    EXPECT_EQ(console, "");
  }
}

// Each requirement is 1 KB below 2097152 Mb and the sum 2 KB below 4194304 Mb; two decimals round
// both up. The free space is exactly 4194305 Mb.
TEST_F(DiskSpace, SumsAndFreeSpaceAbove32BitsAreReportedWhole) {
  file_systems_["/x"] = {3, 1024, (std::uint64_t{1} << 32) + 1024};
  file_systems_["/y"] = {3, 1024, (std::uint64_t{1} << 32) + 1024};
  std::string report;
  std::string console;
  // A 32-bit count of the free space wraps to 1024 KB and fails the check.
  EXPECT_TRUE(check({{"/x", 2147483647}, {"/y", 2147483647}}, report, console));
  EXPECT_EQ(report,
            "Following amount of diskpace required in directories:\n"
            "/x: 2097152.00 Mb.\n"
            "/y: 2097152.00 Mb.\n"
            "Total required: 4194304.00 Mb, available 4194305.00 Mb.\n"
            "\n");
}

// A directory whose query fails joins no group, so with no group left nothing can fall short and
// the check passes.
TEST_F(DiskSpace, ATableWithoutQueryableDirectoriesWritesNothing) {
  std::string report;
  std::string console;
  EXPECT_TRUE(check({}, report, console));
  EXPECT_EQ(report, "");
  EXPECT_EQ(console, "");

  EXPECT_TRUE(check({{"/gone1", 100}, {"/gone2", 100}}, report, console));
  EXPECT_EQ(report, "");
  const std::string warning =
      Messages::getMessage("err_get_free_space") + std::strerror(ENOENT) + "\n";
  // Each failed directory gives its own warning, even when the text is the same.
  EXPECT_EQ(console, warning + warning);
}

}  // namespace
