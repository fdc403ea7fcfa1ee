#ifndef ZIRADIZI_CONFIGURATORS_RHN_CHECKER_H
#define ZIRADIZI_CONFIGURATORS_RHN_CHECKER_H

// `RHNChecker`: looks for a Red Hat system registered for up2date.
// This build cannot look: creating one fails with "RHNChecker is not
// available in this build.".

class RHNChecker {
 public:
  RHNChecker();

  // Ready when the vendor is RedHat and the system is registered for
  // up2date.
  bool isReady() const;
  // True on a Red Hat release before 5.
  bool isRedHatBefore5() const;
};

#endif
