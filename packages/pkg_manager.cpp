#include "packages/pkg_manager.h"

std::set<std::string> PkgManager::preferredPackages;
