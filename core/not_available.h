#ifndef ZIRADIZI_CORE_NOT_AVAILABLE_H
#define ZIRADIZI_CORE_NOT_AVAILABLE_H

// The one failure of every part of the program that this build does not
// contain yet. Each stand-in body throws through not_available() (or, where
// its callers must go on, logs through log_not_available()), so a search for
// "not_available(" lists every stand-in that is left.
//
// The error is internal (3, 1, 1, 3) and holds one message: the name of what
// is missing followed by " is not available in this build.", for example
// "FileFetcher is not available in this build.".

#include <string>

#include "core/error.h"

// The error itself, for callers that keep or inspect it.
error not_available_error(const std::string& what);

// Throws not_available_error(what).
[[noreturn]] void not_available(const std::string& what);

// The companion for stand-ins whose callers go on without the missing part:
// logs the same message followed by an end of line at `level` (0 to 3)
// instead of throwing.
void log_not_available(int level, const std::string& what);

#endif
