// The identity of the next build: the product's own program, one version
// ahead. Linked in place of core/build_identity.cpp, whose definitions the
// linker then never takes from the library.

#include "core/build_identity.h"

namespace build_identity {

const char kVersion[] = "3.10.2";
const char kBuildDate[] = "2011-09-29 09:16";
const int kRevision = 303666;

}  // namespace build_identity
