#ifndef ZIRADIZI_LOADER_SOURCE_MANAGER_H
#define ZIRADIZI_LOADER_SOURCE_MANAGER_H

// `SourceManager`: the package sources a run adds to its `Repository`
// besides the source of installed system packages (the installed standard
// products, the build, updates and thirdparty directories of every loaded
// build, the additional sources of the options), in insertion order. It also
// gathers from the loaded build descriptions what the system configurators
// need (the yum requirement, whether the products' repositories carry yum
// metadata, the FreeBSD ports archive) and answers their lookups over its
// sources. `SystemBuildData`, owned by the manager, collects the packages to
// remove, the FreeBSD port options and the container OS template name.
//
// One manager per run of a flow, used on that flow's thread only; no lock.
// Destroying it releases its sources (each leaves the repository with its
// packages when its last holder lets it go).

#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

class Build;
class ComponentManager;
class FileFetcher;
class Repository;
class Source;

class SystemBuildData {
 public:
  typedef std::map<std::string, std::string> options_t;

  // Appends the name unless it is listed already.
  void addForceRemovePackage(const std::string& name);
  // Stores a port's options. A port stored already keeps its first options;
  // when the new ones differ, a level-1 warning names both.
  void addPortOptions(const std::string& port, const options_t& options);
  // Stores the first name; the same name again changes nothing; another
  // name throws (1, 1, 1, 2) "OS template name is already defined as <old>
  // (try set name <new>)".
  void setOsTemplateName(const std::string& name);
  // The stored name; without one a name made from the detected system
  // ("<vendor>-<version>-<x86_64|x86>", vendor in lower case, "fedoracore"
  // written "fedora-core"), not stored, after a level-1 warning.
  std::string getOsTemplateName() const;

  std::vector<std::string> forceRemovePackages;
  std::map<std::string, options_t> portOptions;
  std::string osTemplateName;
};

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

  // What the Debian APT configurator needs of one build.
  struct AptSource {
    std::string aptRepository;
    std::string aptSource;
    std::string osReleaseName;
    std::string baseDir;
  };

  // The manager of `repository` (not owned; it must outlive the manager).
  // `useProductUpdates` is the options' use-updates flag
  // ("--disable-tarvo-sys-updates", "USE_TARVO_UPDATES"): without it no
  // source of a build's updates directory is created.
  SourceManager(Repository* repository, bool useProductUpdates);
  ~SourceManager();
  SourceManager(const SourceManager&) = delete;
  SourceManager& operator=(const SourceManager&) = delete;

  // ---- Filling, in the order a run calls them.

  // Appends the sources of one loaded build (its build description must be
  // loaded): the build directory's `SourceDistTarvo`, then a `SourceTarvo`
  // of kind 'u' when the build has an updates directory and the use-updates
  // flag is on, then one of kind 't' when it has a thirdparty directory.
  void addBuildSources(const FileFetcher& fetcher, const boost::shared_ptr<Build>& build);
  // Keeps the ports archive with the newest date: the pair replaces the
  // stored one when the stored date is empty or not greater (byte-wise)
  // than `date`.
  void setPortsArchive(const std::string& url, const std::string& date);
  // Appends the source of installed standard products over the component
  // tree.
  void addSystemStdSource(ComponentManager* components);
  // Appends one source per entry of the options' additional sources, in
  // order: a `SourceRepodata` for the types "repodata" and "repomd" (exact
  // case), with the entry's login and password, reading its metadata into
  // targetDirectory + "/" + the URL's local name (the URL without user
  // information, every character other than an ASCII letter, a digit, '-'
  // and '_' made '_'; a name an earlier entry of this call took gets "_"
  // and the entry's 1-based position); a `SourceDirectory` over the URL
  // text as written for "directory". The priority reaches no source.
  // Any other type logs "Incorrect additional source type: <type>" at level
  // 1 and throws (2, 1, 1, 2) "err_malfrm_src"; a source that fails to
  // construct throws its error. Either way the entries before stay added
  // and the later ones are not handled.
  void addAdditionalSources(const std::vector<AdditionalSource>& additional,
                            const std::string& targetDirectory);
  // Removes the product sources of `build` ("DEBUG: drop <name>" at level
  // 3 for each); the other sources keep their order.
  void dropBuildSources(const boost::weak_ptr<Build>& build);

  // ---- Lookups.

  // Reads the installed packages again through the first registered source
  // of the repository that is a `SourceSysPkg` or a `SourceSysRPM`; nothing
  // without one.
  void refreshSystemSource();
  // The directory URLs of the build ('b') respectively updates ('u')
  // sources, in list order. None: the internal error of SourceManager, line
  // 129 respectively 145.
  std::vector<std::string> getBuildUrls() const;
  std::vector<std::string> getUpdatesUrls() const;
  // The ports archive paths of every build directory source, each once.
  // None: the internal error of SourceManager, line 171.
  std::vector<std::string> getDistributionNames() const;
  // One entry per build directory source. None: the internal error of
  // SourceManager, line 198.
  std::vector<AptSource> getAptSources() const;

  // Whether the products' repositories may be used by the system's own
  // package manager (`repodata`).
  bool allowNativePackageManagers() const { return repodata; }
  void setAllowNativePackageManagers(bool allow) { repodata = allow; }

  // ---- Fields, read and (by the build loader) written directly.

  // The yum element of the build description with the highest yum minimal
  // version: its "source" and "minimal_version"; empty when none names yum.
  std::string yumSource;
  std::string yumMinimalVersion;
  Repository* repository;
  SystemBuildData* systemData;
  std::string portsArchiveUrl;
  std::string portsArchiveDate;
  bool repodata;
  std::vector<boost::shared_ptr<Source>> sources;

 private:
  bool useProductUpdates_;
};

#endif
