#ifndef ZIRADIZI_PACKAGE_TOOLS_UP2DATE_RHN_CHECKER_H
#define ZIRADIZI_PACKAGE_TOOLS_UP2DATE_RHN_CHECKER_H

// `RHNChecker`: whether this is a Red Hat system whose up2date client is
// registered with the vendor's network ("/etc/sysconfig/rhn/systemid"
// exists), and whether its release is older than 5. The configurator
// chooser builds the up2date configurator only when both hold.

#include <string>

// Whether an OS version text names a Red Hat release before 5: "el"
// followed by at least one digit, and the number those digits make is
// below 5 ("el4", "el3.9"; not "el5", "el10", "el" or "4.8").
bool redHatVersionBefore5(const std::string& version);

class RHNChecker {
 public:
  static const char kSystemIdPath[];

  // Looks at the detected OS and the registration file; logs what it finds.
  // Never throws: a failure is logged and leaves the checker not ready.
  RHNChecker();

  // The vendor is exactly "RedHat" and the registration file exists.
  bool isReady() const { return ready_; }
  // The detected vendor is exactly "RedHat" and its version text passes
  // redHatVersionBefore5.
  bool isRedHatBefore5() const;

 private:
  bool ready_ = false;
};

#endif
