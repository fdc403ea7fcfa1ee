// The kernel's lock table as a process of another user than root reads it
// (lockHolderInTable) for the lock file of device 00:2a, inode 4711. A
// holder it names is a number of the text; a line of another file put in
// front changes nothing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/lock.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string table(reinterpret_cast<const char*>(data), size);
  const std::string other = "9: POSIX  ADVISORY  WRITE 7 00:2b:4711 0 EOF\n";
  for (int slot = 0; slot < Lock::kSlots; ++slot) {
    const pid_t holder = lockHolderInTable(table, 0x00, 0x2a, 4711, slot);
    if (holder != 0 && table.find(std::to_string(holder)) == std::string::npos) std::abort();
    if (lockHolderInTable(other + table, 0x00, 0x2a, 4711, slot) != holder) std::abort();
  }
  return 0;
}
