#ifndef ZIRADIZI_PACKAGE_TOOLS_RPM_REPOSITORIES_RPM_TOOLS_H
#define ZIRADIZI_PACKAGE_TOOLS_RPM_REPOSITORIES_RPM_TOOLS_H

// What the configurators of the RPM systems' package tools (yum, zypper)
// share: the product package directories that they turn into repositories
// of the tool, one per build ('b') and thirdparty ('t') source of the
// loaded builds (a `SourceTarvo`; update directories ('u') and every other
// kind of source get none), and the package that a look-up in the tool's
// repositories gives.

#include <functional>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

class Package;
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

// A look-up of `name` in the tool's repositories: the version text that
// `version` gives (it runs the tool; "" when the tool lists no version)
// becomes a new RPMPackage of type 'u' with the file name `fileName`, which
// the caller owns. Without a version: null, after the level-2 line
// "Package <name> is not found in <tool> repos". An `error` of `version`:
// null, after the level-2 line "Error: " and its text; a cancel passes on.
Package* lookUpToolPackage(const std::string& name, const char* tool, const char* fileName,
                           const std::function<std::string()>& version);

#endif
