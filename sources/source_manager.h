#ifndef ZIRADIZI_SOURCES_SOURCE_MANAGER_H
#define ZIRADIZI_SOURCES_SOURCE_MANAGER_H

// `SourceManager`: the package sources of a run, in insertion order, over
// the run's `Repository`.
//
// This build has no package sources: creating the manager fails with
// "SourceManager is not available in this build.".

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

class Build;
class ComponentManager;
class FileFetcher;
class Repository;

class SourceManager {
 public:
  // One additional package source as the options hold it.
  struct AdditionalSource {
    std::string type;
    int priority = 0;
    std::string url;
    std::string login;
    std::string password;
  };

  explicit SourceManager(Repository* repository);
  virtual ~SourceManager();
  SourceManager(const SourceManager&) = delete;
  SourceManager& operator=(const SourceManager&) = delete;

  // Whether the system's native package managers may be used; false at
  // creation, set while the build descriptions are loaded.
  bool allowNativePackageManagers() const { return allowNativePackageManagers_; }
  void setAllowNativePackageManagers(bool allow) { allowNativePackageManagers_ = allow; }

  // Turns the options' additional sources into package sources, in order:
  // "repodata" or "repomd" a yum-metadata source, "directory" a directory
  // source; any other type is an `error` ("err_malfrm_src").
  void addAdditionalSources(const std::vector<AdditionalSource>& sources,
                            const std::string& targetDirectory);

  // Adds a build's package sources.
  void addBuildSources(const FileFetcher& fetcher, const boost::shared_ptr<Build>& build);

  // Appends the source of installed standard products.
  void addSystemStdSource(ComponentManager* components);

 private:
  bool allowNativePackageManagers_ = false;
};

#endif
