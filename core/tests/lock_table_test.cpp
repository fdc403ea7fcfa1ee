// The holder of a lock file's slot as a process of another user than root
// reads it from the kernel's lock table, which it can read where root's file
// is closed to it.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "core/lock.h"

namespace {

// The lock file of the cases: device 00:2a (hexadecimal in the table),
// inode 4711.
constexpr unsigned kMajor = 0x00;
constexpr unsigned kMinor = 0x2a;
constexpr unsigned long long kInode = 4711;

pid_t holder(const std::string& table, int slot) {
  return lockHolderInTable(table, kMajor, kMinor, kInode, slot);
}

struct Case {
  const char* name;
  std::string table;
  int slot;
  pid_t expected;
};

TEST(LockTable, TheFirstLockOfTheFileThatCoversTheSlotNamesTheHolder) {
  const std::vector<Case> cases = {
      {"write lock on the slot", "1: POSIX  ADVISORY  WRITE 321 00:2a:4711 0 0\n", 0, 321},
      {"read lock conflicts as well", "1: POSIX  ADVISORY  READ  321 00:2a:4711 2 2\n", 2, 321},
      {"a lock of an open file description", "1: OFDLCK ADVISORY  WRITE -1 00:2a:4711 1 1\n", 1,
       -1},
      {"a range to the end covers every slot", "1: POSIX  ADVISORY  WRITE 77 00:2a:4711 1 EOF\n",
       2, 77},
      {"a range that ends before the slot", "1: POSIX  ADVISORY  WRITE 77 00:2a:4711 0 0\n", 1,
       0},
      {"a range that starts after the slot", "1: POSIX  ADVISORY  WRITE 77 00:2a:4711 2 2\n", 1,
       0},
      {"each slot its holder",
       "1: POSIX  ADVISORY  WRITE 10 00:2a:4711 0 0\n"
       "2: POSIX  ADVISORY  WRITE 11 00:2a:4711 1 1\n"
       "3: POSIX  ADVISORY  WRITE 12 00:2a:4711 2 2\n",
       1, 11},
      {"another inode", "1: POSIX  ADVISORY  WRITE 5 00:2a:4712 0 0\n", 0, 0},
      {"another minor device", "1: POSIX  ADVISORY  WRITE 5 00:2b:4711 0 0\n", 0, 0},
      {"another major device", "1: POSIX  ADVISORY  WRITE 5 08:2a:4711 0 0\n", 0, 0},
      {"device numbers are hexadecimal", "1: POSIX  ADVISORY  WRITE 5 00:42:4711 0 0\n", 0, 0},
      {"a whole-file flock is another kind of lock", "1: FLOCK  ADVISORY  WRITE 5 00:2a:4711 0 EOF\n",
       0, 0},
      {"a waiting request holds nothing",
       "1: POSIX  ADVISORY  WRITE 8 00:2a:4711 0 0\n"
       "1: -> POSIX  ADVISORY  WRITE 9 00:2a:4711 1 1\n",
       1, 0},
      {"the holder comes before its waiter",
       "1: POSIX  ADVISORY  WRITE 8 00:2a:4711 0 0\n"
       "1: -> POSIX  ADVISORY  WRITE 9 00:2a:4711 0 0\n",
       0, 8},
      {"the lines of other files are passed over",
       "1: FLOCK  ADVISORY  WRITE 900 fd:01:131 0 EOF\n"
       "2: POSIX  ADVISORY  READ  901 fd:01:4711 0 EOF\n"
       "3: POSIX  ADVISORY  WRITE 902 00:2a:4711 0 0\n",
       0, 902},
      {"a line cut short", "1: POSIX  ADVISORY  WRITE 5 00:2a:4711 0\n", 0, 0},
      {"a file field without its inode", "1: POSIX  ADVISORY  WRITE 5 00:2a 0 0\n", 0, 0},
      {"a lease", "1: LEASE  ACTIVE    READ  5 00:2a:4711 0 EOF\n", 0, 0},
      {"a number that is not one", "1: POSIX  ADVISORY  WRITE 5x 00:2a:4711 0 0\n", 0, 0},
      {"a negative range start", "1: POSIX  ADVISORY  WRITE 5 00:2a:4711 -1 0\n", 0, 0},
      {"an empty table", "", 0, 0},
      {"the last line without its line end", "1: POSIX  ADVISORY  WRITE 6 00:2a:4711 0 0", 0, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(holder(c.table, c.slot), c.expected) << c.name;
  }
}

// Device numbers of more than two hexadecimal digits, as the kernel prints
// them for a large minor number.
TEST(LockTable, LongDeviceNumbersAreRead) {
  EXPECT_EQ(lockHolderInTable("1: POSIX  ADVISORY  WRITE 44 103:1f5:9 0 0\n", 0x103, 0x1f5, 9, 0),
            44);
}

}  // namespace
