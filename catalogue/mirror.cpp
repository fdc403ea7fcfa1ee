#include "catalogue/mirror.h"

#include "common/not_available.h"

Mirror::Mirror(const FileFetcher& /*fetcher*/,
               const std::vector<std::pair<std::string, std::string> >& /*builds*/) {
  not_available("Mirror");
}

Mirror::~Mirror() = default;

void Mirror::visitRelease(boost::shared_ptr<Release> /*release*/) {
  not_available("Mirror::visitRelease");
}

void Mirror::visitAddon(Addon& /*addon*/) { not_available("Mirror::visitAddon"); }

void Mirror::visitBuild(Build& /*build*/) { not_available("Mirror::visitBuild"); }

void Mirror::doMirror() { not_available("Mirror::doMirror"); }
