#ifndef ZIRADIZI_COMMON_BUILD_IDENTITY_H
#define ZIRADIZI_COMMON_BUILD_IDENTITY_H

// The fixed identity of this build, shown in the start banner and the
// version answers and named by internal errors.
namespace build_identity {

inline constexpr const char* kVersion = "3.10.1";
inline constexpr const char* kBuildDate = "2011-09-29 09:16";
inline constexpr int kRevision = 303666;

}  // namespace build_identity

#endif
