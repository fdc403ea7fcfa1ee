#ifndef ZIRADIZI_COMMON_NOT_AVAILABLE_H
#define ZIRADIZI_COMMON_NOT_AVAILABLE_H

// The one failure of every part of the program that this build does not
// contain yet. Each stand-in body throws through not_available(), so a search
// for "not_available(" lists every stand-in that is left.
//
// The error is internal (3, 1, 1, 3) and holds one message: the name of what
// is missing followed by " is not available in this build.", for example
// "FileFetcher is not available in this build.".

#include <string>

#include "common/error.h"

// The error itself, for callers that keep or inspect it.
error not_available_error(const std::string& what);

// Throws not_available_error(what).
[[noreturn]] void not_available(const std::string& what);

#endif
