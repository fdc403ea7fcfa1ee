/*
 * Refuses to look for a registered Red Hat system: the constructor and both queries only call
 * not_available.
 */
#include "configurators/rhn_checker.h"

#include "common/not_available.h"

RHNChecker::RHNChecker() { not_available("RHNChecker"); }

bool RHNChecker::isReady() const { not_available("RHNChecker::isReady"); }

bool RHNChecker::isRedHatBefore5() const { not_available("RHNChecker::isRedHatBefore5"); }
