#ifndef ZIRADIZI_CONFIGURATORS_PRODUCT_REPOSITORIES_H
#define ZIRADIZI_CONFIGURATORS_PRODUCT_REPOSITORIES_H

// The product package directories that the yum and zypper configurators
// turn into repositories of the system's package tool: one per build ('b')
// and thirdparty ('t') source of the loaded builds (a `SourceTarvo`);
// update directories ('u') and every other kind of source get none.

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

class Source;

// The word of a directory kind in repository names: 'b' "dist", 't'
// "thirdparty", any other kind "unkn".
const char* repoKindSuffix(char kind);

// The id of a directory's repository: "<release id>-<kind word>".
std::string productRepositoryId(const std::string& releaseId, char kind);

struct ProductRepository {
  std::string releaseId;
  const char* kindWord;
  // productRepositoryId of the source.
  std::string id;
  // The source's directory (its first base URL and its offset), as given.
  std::string url;
};

// The product directories among `sources`, in source order; two sources
// with one id give two entries (each configurator has its rule for them).
std::vector<ProductRepository> productRepositories(
    const std::vector<boost::shared_ptr<Source>>& sources);

#endif
