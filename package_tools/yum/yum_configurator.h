#ifndef ZIRADIZI_PACKAGE_TOOLS_YUM_YUM_CONFIGURATOR_H
#define ZIRADIZI_PACKAGE_TOOLS_YUM_YUM_CONFIGURATOR_H

// `YumConfigurator`: the configurator of yum on CentOS, Red Hat and
// CloudLinux.
//
// ensureYum (run by the chooser right after construction) makes a usable
// yum available: from the yum catalogue that a build description declares
// (installed through a private catalogue pipeline and `InstallRPM`), or by
// checking the system's own yum (and updating an old one on CentOS 5).
//
// configure installs the yum priorities plugin when it is missing, writes
// the repository file "/etc/yum.repos.d/ziradizi-sources.repo" with one
// disabled section per product build and thirdparty directory
// (`repoIds`), writes the yum helper program "/usr/local/trv/bin/yum_install"
// (the text of package_tools/yum/yum_install.py, mode 0700) and cleans yum's
// caches. A first configure that fails removes the repository file before
// the error leaves. reconfigure does it all again. restore removes the
// repository file; the helper and the plugin stay. Package look-ups ask
// "yum info"; the installer is `InstallYum`, which enables exactly the
// sections of `repoIds`.
//
// The source manager and the repository are not owned.

#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "installers/run_settings.h"
#include "packages/system_specific_configurator.h"

class Repository;
class Source;
class SourceManager;

// The repository file's text over `sources`: the three header lines, then
// one disabled section per product directory (the first source of an id
// wins; a local directory gets "file://" in front). `ids` receives the
// section ids; `credentials` tells whether a URL written carries user
// information.
struct YumRepositoryFile {
  std::string text;
  std::set<std::string> ids;
  bool credentials = false;
};
YumRepositoryFile renderYumRepositoryFile(const std::vector<boost::shared_ptr<Source>>& sources);

// The version text that "yum info" output lines give: the last "Version"
// value, followed by "-" and the last "Release" value when there is one;
// "" without a "Version" line.
std::string yumInfoVersion(const std::vector<std::string>& lines);

// Whether the version text is lower than `lowest` (both as `Version`
// values); a text that is no version (an installed version that rpm did not
// give, an OS version left empty) counts as lower.
bool versionTextBelow(const std::string& installed, const std::string& lowest);

// The look-up's arguments after "env" (its program), the name quoted.
std::string yumInfoArguments(const std::string& name);

class YumConfigurator : public SystemSpecificConfigurator {
 public:
  static const char kRepositoryFile[];
  static const char kHelperPath[];
  static const char kPrioritiesConf[];
  static const char kYumPath[];

  // `source` (the update source) is kept, not used. Touches nothing.
  // Of the run's settings, installYumFromSource reads the target directory
  // of downloads, the hold patterns and whether the catalogue may ask for a
  // self-upgrade, and its RPM installer the installers' part; the yum
  // installer gets them too.
  YumConfigurator(const std::string& source, SourceManager* sourceManager, Repository* repository,
                  const RunSettings& settings);

  InstallerPtr createInstaller(ComponentManager* componentManager) override;
  // Makes a usable yum available or throws an `error`: "err_yum_not_found"
  // or "err_yum_version_unsupported" (4, 1, 1, 2), or the error of the
  // installation from the declared yum catalogue, unchanged.
  void ensureYum();

  // The section ids that the last configure wrote, in ascending order.
  const std::set<std::string>& repoIds() const { return repoIds_; }

 protected:
  void doReconfigure() override;
  Package* findPackage(const std::string& name) override;
  void doConfigureSystem() override;
  void doRestoreSystem() override;

 private:
  void installPrioritiesPlugin();
  void checkSystemYum();
  void updateSystemYum();
  void ensureMinimalYumVersion();
  void installYumFromSource(const std::string& yumSource);
  // Writes the repository file and the helper, then runs chcon and "yum
  // clean all".
  void writeFiles();

  std::string source_;
  SourceManager* sourceManager_;
  Repository* repository_;
  const RunSettings settings_;
  std::set<std::string> repoIds_;
};

#endif
