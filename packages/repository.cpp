#include "packages/repository.h"

#include "common/not_available.h"

Repository::Repository() = default;

Repository::~Repository() = default;

void Repository::getBriefInfo() { not_available("Repository::getBriefInfo"); }

const Package* Repository::findSystemPackage(const char* /*internedName*/) const {
  not_available("Repository::findSystemPackage");
}

std::string Repository::getPkgVersionFromSystemDirectly(const std::string& /*name*/) const {
  not_available("Repository::getPkgVersionFromSystemDirectly");
}
