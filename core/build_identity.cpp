/*
 * Defines the identity constants; the included extern declarations give them external linkage.
 */
#include "core/build_identity.h"

namespace build_identity {

const char kVersion[] = "3.10.1";
const char kBuildDate[] = "2011-09-29 09:16";
const int kRevision = 303666;

}  // namespace build_identity
