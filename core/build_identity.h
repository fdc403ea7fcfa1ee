#ifndef ZIRADIZI_CORE_BUILD_IDENTITY_H
#define ZIRADIZI_CORE_BUILD_IDENTITY_H

// The fixed identity of this build, shown in the start banner and the
// version answers, compared by the self-upgrade and named by internal errors.
//
// The values are defined in build_identity.cpp, a file that holds nothing
// else: a program that links an object of its own defining these three names
// (the test-only next build, tests/next_build/) never pulls that file from
// the library, so it differs from the product in its identity alone.
namespace build_identity {

extern const char kVersion[];
extern const char kBuildDate[];
extern const int kRevision;

}  // namespace build_identity

#endif
