#ifndef ZIRADIZI_TESTS_SANDBOX_IN_SANDBOX_H
#define ZIRADIZI_TESTS_SANDBOX_IN_SANDBOX_H

// Whether this process runs inside the test sandbox (tests/sandbox/
// run-in-sandbox), recognised by its overlay on /etc and fresh tmpfs on
// /tmp, which the machine has neither of. Tests and benchmarks that mount,
// edit /etc or use the fixed lock file, segment key or ports check it first.

#include <fstream>
#include <sstream>
#include <string>

namespace sandbox {

inline bool in_sandbox() {
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  bool etc_overlay = false;
  bool tmp_tmpfs = false;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mount_point, field, type;
    fields >> id >> parent >> device >> root >> mount_point;
    while (fields >> field && field != "-") {
    }
    fields >> type;
    // The mount made last on a point is listed last, and it is the one seen.
    if (mount_point == "/etc") etc_overlay = type == "overlay";
    if (mount_point == "/tmp") tmp_tmpfs = type == "tmpfs";
  }
  return etc_overlay && tmp_tmpfs;
}

}  // namespace sandbox

#endif
