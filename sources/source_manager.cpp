/*
 * Stands in for the package source manager in a build without package sources: the constructor and
 * the three add methods do nothing but pass their own name to `not_available`, and their
 * parameters stay unnamed because none is used.
 */
#include "sources/source_manager.h"

#include "common/not_available.h"

SourceManager::SourceManager(Repository* /*repository*/) { not_available("SourceManager"); }

SourceManager::~SourceManager() = default;

void SourceManager::addAdditionalSources(const std::vector<AdditionalSource>& /*sources*/,
                                         const std::string& /*targetDirectory*/) {
  not_available("SourceManager::addAdditionalSources");
}

void SourceManager::addBuildSources(const FileFetcher& /*fetcher*/,
                                    const boost::shared_ptr<Build>& /*build*/) {
  not_available("SourceManager::addBuildSources");
}

void SourceManager::addSystemStdSource(ComponentManager* /*components*/) {
  not_available("SourceManager::addSystemStdSource");
}
