/*
 * Decides whether up2date can serve this system, from the detected vendor, the version text and
 * the presence of the registration file. The constructor settles readiness once, while the release
 * check detects the system anew at each call.
 */
#include "package_tools/up2date/rhn_checker.h"

#include <cctype>

#include "core/error.h"
#include "core/fileops.h"
#include "core/opsys.h"
#include "log/log.h"

bool redHatVersionBefore5(const std::string& version) {
  if (version.compare(0, 2, "el") != 0) return false;
  std::string::size_type end = 2;
  while (end < version.size() && std::isdigit(static_cast<unsigned char>(version[end]))) ++end;
  if (end == 2) return false;
  // Leading zeros aside, a number below 5 has one digit: no long run of
  // digits is ever converted.
  const std::string::size_type first = version.find_first_not_of('0', 2);
  if (first >= end) return true;  // all zeros
  // For "el4", end is 3 and first is 2, leaving the one digit '4', so the answer is true. "el10"
  // leaves two digits and is refused; "el04" passes like "el4".
  return end - first == 1 && version[first] < '5';
}

const char RHNChecker::kSystemIdPath[] = "/etc/sysconfig/rhn/systemid";

RHNChecker::RHNChecker() {
  try {
    const Opsys os;
    if (os.getVendor() != "RedHat") {
      LogStream(3) << "DEBUG: RHNChecker: os vendor not RedHat: " << os.getVendor() << "\n";
      return;
    }
    if (fileops::exists(kSystemIdPath)) {
      LogStream(2) << "Notice: seems up2date is configured and ready to use.\n";
      ready_ = true;
    } else {
      LogStream(2) << "Notice: seems up2date is not configured: absent " << kSystemIdPath << "\n";
    }
  } catch (const error& e) {
    LogStream(2) << "Error in check RedHat Network up2date configuration: " << e.getText() << "\n";
    ready_ = false;
  }
}

bool RHNChecker::isRedHatBefore5() const {
  const Opsys os;
  return os.getVendor() == "RedHat" && redHatVersionBefore5(os.getVersion());
}
