#include "packages/repository.h"

#include "common/not_available.h"

Repository::Repository() { not_available("Repository"); }

Repository::~Repository() = default;

void Repository::getBriefInfo() { not_available("Repository::getBriefInfo"); }
