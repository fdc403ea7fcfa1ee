#include "packages/std_package.h"

#include "common/not_available.h"

StdPackage::StdPackage(const std::string& name, const std::string& versionText)
    : Package(name, versionText) {}

StdPackage::~StdPackage() = default;

void StdPackage::readInfo() { not_available("StdPackage::readInfo"); }
