#ifndef ZIRADIZI_INSTALLERS_RUN_SETTINGS_H
#define ZIRADIZI_INSTALLERS_RUN_SETTINGS_H

// `RunSettings`: what the installers, the configurators of the package
// tools and the micro-update manager take from the run's options. These
// libraries sit below the options and cannot read them: each run mode builds
// the value once from its options and hands it to the factories that make
// the configurators and installers and to the micro-update manager, which
// keep a copy and pass it on to what they make. Tests build the value they
// need. A default value is the options' defaults.

#include <string>
#include <vector>

// The FreeBSD ports configurator's and installer's part: the run mode and
// the rc settings FREEBSD_PORTS_INDEX_URL, FREEBSD_PKG_SITES and
// PORTUPGRADE_ARGS.
struct FreeBsdSettings {
  // The run modes, as Options numbers them.
  static constexpr int kTextUi = 0;
  static constexpr int kCommandLine = 1;
  static constexpr int kWebUi = 2;

  int runMode = kCommandLine;
  std::string portsIndexUrl;    // FREEBSD_PORTS_INDEX_URL
  std::string pkgSites;         // FREEBSD_PKG_SITES (blank-separated URLs)
  std::string portupgradeArgs;  // PORTUPGRADE_ARGS ("" for portupgrade's defaults)
};

struct RunSettings {
  // "upgrade-system-packages": every resolver of the installers follows it.
  bool upgradeSystemPackages = false;
  // The debug option ("--debug", the rc key DEBUG or TARVO_INSTALLER_DEBUG):
  // rpm, zypper and up2date commands then run verbose.
  bool debug = false;
  // "disable-major-updates": the RPM installer lists only the selected
  // components' own packages, without a resolver run.
  bool disableMajorUpdates = false;
  // "--skip-patch" and "--reinstall-patch": the micro-update manager.
  bool skipPatches = false;
  bool reinstallPatches = false;

  // What the yum configurator's installation of yum from its own catalogue
  // needs: the target directory of downloads, the hold patterns and whether
  // the catalogue may ask for a self-upgrade.
  std::string targetDirectory;
  std::vector<std::string> holdPatterns;
  bool selfUpgrade = true;

  FreeBsdSettings freeBsd;
};

#endif
