/*
 * Builds the internal error for an absent feature and throws it by value.
 */
#include "common/not_available.h"

error not_available_error(const std::string& what) {
  error e(3, 1, 1, 3);
  e << what << " is not available in this build.";
  return e;
}

void not_available(const std::string& what) { throw not_available_error(what); }
