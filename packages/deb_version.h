#ifndef ZIRADIZI_PACKAGES_DEB_VERSION_H
#define ZIRADIZI_PACKAGES_DEB_VERSION_H

// `DebVersion`: the version of a Debian package. It is built exactly like a
// `Version` from a text ([epoch:]version[-release]); only its order is
// meant to differ. For now it orders like its base; the Debian Policy order
// (tilde rule, revisions, the unsupported part comparisons) is added here by
// overriding the virtual comparisons, without changing how it is built.

#include <string>

#include "core/version.h"

class DebVersion : public Version {
 public:
  explicit DebVersion(const std::string& text) : Version(text) {}
  ~DebVersion() override;
};

#endif
