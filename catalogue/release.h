#ifndef ZIRADIZI_CATALOGUE_RELEASE_H
#define ZIRADIZI_CATALOGUE_RELEASE_H

// `Release`: one release of a product, with its builds (one per OS) and its
// installation state.
//
// The state (installed_version, actuality, update_mode) is written by
// checkActuality(), which the catalogue runs for every release once the
// installed packages are known. Until then isActual(), isInstalled() and the
// operations built on isInstalled() throw an internal error (3, 1, 1, 3)
// "release <name> installation state not checked yet".
//
// Update modes and their names:
//   mode  meaning                            report name   web name
//   1     install: product not installed     "install"     "install"
//   2     update: replaces another version   "update"      "upgrade"
//   4     up2date: this is the installed one "up2date", or "update" while a
//                                            pending flag is set (both)
//
// In log lines a release shows as its name, or its id when the name is empty
// (displayName()).

#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "catalogue/build_list.h"
#include "catalogue/product.h"
#include "core/version.h"

class Build;
class LogStream;
class Opsys;
class SystemPackageLookup;

class Release {
 public:
  enum Actuality { NOT_CHECKED = 0, NOT_ACTUAL = 1, ACTUAL = 2 };
  enum UpdateMode : int { MODE_NOT_CALCULATED = 0, MODE_INSTALL = 1, MODE_UPDATE = 2, MODE_UP2DATE = 4 };

  // Both version texts are parsed as Version; an empty one throws the
  // Version parse error ("err_empty_version").
  Release(const boost::shared_ptr<Product>& product, const std::string& id, const std::string& name,
          const std::string& versionText, const std::string& upgradeAllowedFromText);

  const boost::shared_ptr<Product>& prod() const { return product_; }

  // The name, or the id when the name is empty.
  const std::string& displayName() const { return name.empty() ? id : name; }

  void addBuild(const boost::shared_ptr<Build>& build);
  // BuildList::getBuild over the release's builds.
  boost::shared_ptr<Build> getBuild(const std::string& fileName) const;

  // The best build of the release for `os` (BuildList::getBestBuild), empty
  // when none fits.
  boost::shared_ptr<Build> selectBestBuild(const Opsys& os) const;
  // Whether the best build for `os` exists and is not deprecated. A
  // deprecated best build makes the release inactive even when another
  // suitable build is not deprecated.
  bool hasActiveBuild(const Opsys& os) const;

  // ---- Installation state

  // The installed version of the release's product: the version (epoch and
  // version part, no release part) of the first installed key package,
  // groups and names in order. When none is installed, on "MacOS", "FreeBSD"
  // and "Windows-server" the version from the product's own version file,
  // elsewhere "". `lookup` must not be null.
  //
  // The first form uses the detected system and the machine's version
  // files; the second a given system and the version files below
  // `versionRoot` ("" for the machine's own).
  std::string calculate_current_release(const SystemPackageLookup* lookup) const;
  std::string calculate_current_release(const SystemPackageLookup* lookup, const Opsys& os,
                                        const std::string& versionRoot) const;

  // Computes installed_version, actuality and update_mode. The release is
  // not actual when it is older than the installed version, when the
  // installed version is older than upgrade_allowed_from, or when no build
  // suits the system; a release found not actual keeps its update mode.
  // A bad installed version text throws the Version parse error. The two
  // forms choose the system as calculate_current_release does.
  void checkActuality(const SystemPackageLookup* lookup);
  void checkActuality(const SystemPackageLookup* lookup, const Opsys& os,
                      const std::string& versionRoot);

  // The update mode of an actual release. A release found not actual throws
  // the internal error of "Release, line 360"; one never computed throws
  // isActual()'s error.
  UpdateMode getUpdateMode() const;
  // The mode's name for reports and for the web interface (table above),
  // whatever the actuality. Mode 0 throws the internal error (3, 1, 1, 3)
  // "release <name>: update mode is not calculated."; a value outside the
  // table "release <name>: update mode have invalid value: <n>".
  std::string getUpdateModeName() const;
  std::string getUpdateModeWebName() const;

  // details_url with its macros expanded for the current language
  // ("[LOCALE]" becomes "de-DE" for German, for example).
  std::string getLocalizedDetailsUrl() const;

  // actuality == ACTUAL.
  bool isActual() const;
  // An installed version that equals `version` (epoch, version and release
  // parts). A release found not actual may still be the installed one.
  bool isInstalled() const;

  // When the release is installed and up to date (MODE_UP2DATE), note the
  // pending updates. Both return isInstalled(); neither flag is ever cleared.
  bool markMicroUpdatesAvailable();
  bool markComponentUpdatesAvailable();
  // Records a component of the installed release that is not installed;
  // does nothing when the release is not installed.
  void addNotInstalledComponent(const std::string& component);
  // 2 component upgrades pending, 1 only micro-updates, 0 none.
  int pendingUpdates() const;

  // Whether this release's product declares the other release's product
  // incompatible. One-way: callers that need both directions ask both.
  bool isIncompatibleWith(const Release& other) const;

  // Versions of other products this release is best installed with, by
  // product id; several entries of one id stay in reading order.
  std::multimap<std::string, std::string> best_with;
  std::string id;
  std::string name;  // may be empty
  Version version;
  // The lowest installed version of the product this release may replace.
  Version upgrade_allowed_from;
  std::string details_url;  // may hold macros ("[LOCALE]")
  Actuality actuality = NOT_CHECKED;
  UpdateMode update_mode = MODE_NOT_CALCULATED;
  std::string installed_version;  // "" when the product is not installed
  BuildList builds;
  bool selected = false;
  std::vector<std::string> not_installed_components;
  bool component_upgrades_available = false;
  bool micro_updates_available = false;

 private:
  [[noreturn]] void throwNotChecked() const;
  // The names of update_mode: `update` is the name of mode 2.
  std::string updateModeName(const char* update) const;

  boost::shared_ptr<Product> product_;
};

#endif
