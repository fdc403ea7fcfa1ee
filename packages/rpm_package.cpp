#include "packages/rpm_package.h"

#include "common/not_available.h"

RPMPackage::RPMPackage(const std::string& name, const std::string& versionText)
    : Package(name, versionText) {}

RPMPackage::~RPMPackage() = default;

void RPMPackage::readInfo() { not_available("RPMPackage::readInfo"); }
