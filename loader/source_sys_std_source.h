#ifndef ZIRADIZI_LOADER_SOURCE_SYS_STD_SOURCE_H
#define ZIRADIZI_LOADER_SOURCE_SYS_STD_SOURCE_H

// `SourceSysStd`: the installed standard products (the control panel and
// the site builder, installed from shell-script packages) as a package
// source over the component tree.

#include <string>

#include "packages/source.h"

class Repository;
class ComponentManager;

// The installed standard products as installed packages.
class SourceSysStd : public Source {
 public:
  // The source for the components of `componentManager` (not owned; the
  // brief read fails without one), with the version files read below `root`
  // ("/": the machine's own files).
  SourceSysStd(Repository* repository, ComponentManager* componentManager,
               const std::string& root = "/");
  ~SourceSysStd() override;

  // For every component of the products "tarvo" and "pagecrafter", each
  // package whose version is not above the installed product version
  // becomes an installed package (type 's') of this source, with its own
  // provide and its architecture. No component manager: "err_no_cm" (3, 1,
  // 1, 3).
  void doGetBrief() override;
  // Nothing.
  void doGetFull() override;

  // The version files of the standard products, read at their fixed paths
  // (sources/source_sys_std.h has the forms that take a root directory).
  //
  // The installed control panel's version as "<version>-<build>", "" when
  // the panel is not installed; a version file with fewer than four values on
  // its first line raises "err_bad_prodverfile" (4, 1, 1, 3).
  static std::string getTarvoVersion();
  // The installed site builder's version, "" when it is not installed.
  static std::string getPagecrafterVersion();
  // The installed version of a standard product without its build part, ""
  // when it is not installed (arguments: product id, OS name).
  static std::string getStdProductVersion(const std::string& productId,
                                          const std::string& osName);

 private:
  ComponentManager* componentManager;
  std::string root;
};

#endif
