#include "packages/deb_package.h"

#include <memory>

#include "common/not_available.h"

DebPackage::DebPackage(const std::string& name, DebVersion* version) : Package(name, version) {}

DebPackage::DebPackage(const std::string& name, const std::string& versionText)
    : Package(name, std::make_unique<DebVersion>(versionText).release()) {}

DebPackage::~DebPackage() = default;

void DebPackage::readInfo() { not_available("DebPackage::readInfo"); }
