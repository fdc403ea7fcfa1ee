#include "packages/deb_version.h"

DebVersion::~DebVersion() = default;
