#ifndef ZIRADIZI_SERVICES_FACTORIES_H
#define ZIRADIZI_SERVICES_FACTORIES_H

// The choices that the three front ends (command-line flow, console wizard,
// web interface) make alike: which package installer, which configurator of
// the system's package tool and which reader of installed system packages to
// create, how an installation type or the options' release selections
// become a selection, the rebuild of the catalogue after a change of the
// update source, and the deprecated mirroring run mode. Also the failure
// record of the web command loop.
//
// Each chooser is a small policy over plain values and callables (the
// choose... and plan... functions below), so that the rules are tested with
// stand-ins; the create... functions feed them the detected OS, the options
// and the real neighbour objects.
//
// The run's settings (`RunSettings`, built once per run by runSettingsOf)
// go to every configurator and installer made here, which pass them on to
// what they make.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/build_manager.h"
#include "installers/run_settings.h"
#include "package_tools/freebsd_ports/bsd_ports_configurator.h"
#include "packages/repository.h"
#include "services/run_services.h"
#include "services/options.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"

class ComponentManager;
class Installer;
class Source;
class SourceManager;
class SystemSpecificConfigurator;

// True when the system is FreeBSD with a control panel older than 8.1; false
// at start, set by createSystemSpecificConfigurator, never cleared. The
// command-line flow then selects every component of "tarvo" as required.
extern bool freeBsdPanelBefore81;

// The kind of package the main component is made of (its first package).
enum class PackageKind { kOther, kStd, kRpm, kPkg, kDeb };

// The kind asked of a component in the order std, rpm, pkg, deb.
class Component;
PackageKind packageKindOf(const Component& component);

// ---- Run settings

// What the configurators, the installers and the micro-update manager take
// from the options (installers/run_settings.h), the FreeBSD part with the
// run mode. Each run mode builds it once from the options and hands it to
// them.
RunSettings runSettingsOf(const Options& options);

// ---- Installer

// The installer for the run: the configurator's own one first
// (`configuratorInstaller`, empty when there is no configurator), else by the
// main component's kind: shell-script packages `makeStd`, RPM packages
// `makeRpm`, anything else none. The kind is asked only when needed.
struct InstallerChoice {
  std::function<InstallerPtr()> configuratorInstaller;
  std::function<PackageKind()> mainComponentKind;
  std::function<InstallerPtr()> makeStd;
  std::function<InstallerPtr()> makeRpm;
};
InstallerPtr chooseInstaller(const InstallerChoice& choice);

// A new installer made with the run's settings, or null.
InstallerPtr createInstaller(Repository* repository, ComponentManager* components,
                             SystemSpecificConfigurator* configurator, const RunSettings& settings);

// ---- System configurator

// The major version of an OS version text: its first run of digits ("el5.5"
// 5, "es4" 4, "10" 10); 0 without digits.
int osMajorVersion(const std::string& version);

// Whether Yum is the package tool: CloudLinux always; CentOS or RedHat when
// the version text begins with a number above 5, or 5 when the rc key USE_YUM
// allows it, and when it begins with anything that sorts after the character
// '5' (Red Hat's "el5.5", "es4"; up2date is asked before this). An empty
// version text takes no Yum.
bool yumApplies(const std::string& vendor, const std::string& version, bool useYum);

// The inputs of the configurator choice. Every make... callable returns a
// new object; the chooser owns it until it returns it and deletes it when it
// drops it or when an error leaves.
struct ConfiguratorChoice {
  // The detected OS.
  std::string vendor;
  std::string version;
  std::string environment;
  // The options.
  bool allowZbAgent = true;
  bool allowUp2date = true;
  bool useYum = false;
  // Whether the loaded builds allow the system's native package managers.
  bool nativePackageManagersAllowed = false;

  std::function<SystemSpecificConfigurator*()> makeZbAgent;
  std::function<bool(SystemSpecificConfigurator*)> zbAgentUsable;
  // A Red Hat system registered for up2date, before release 5.
  std::function<bool()> registeredRedHatBefore5;
  std::function<SystemSpecificConfigurator*()> makeUp2date;
  std::function<SystemSpecificConfigurator*()> makeYum;
  std::function<void(SystemSpecificConfigurator*)> ensureYum;
  std::function<SystemSpecificConfigurator*()> makeZypper;
  std::function<void(SystemSpecificConfigurator*)> checkZypper;
  std::function<PackageKind()> mainComponentKind;
  std::function<bool()> localSource;
  // The installed control panel's version, "" when none.
  std::function<std::string()> installedPanelVersion;
  std::function<SystemSpecificConfigurator*()> makeBsdPorts;
  std::function<SystemSpecificConfigurator*()> makeDebianApt;
};

// The first configurator that applies, in this order: container agent
// (environment "zb", allowed and usable), Up2date, Yum (ensureYum retried
// once after a logged failure), Zypper (SuSE from 11.0), FreeBSD ports (a
// FreeBSD-package main component; a local source is "err_no_pkg_local_src";
// sets freeBsdPanelBefore81), Debian APT; else null. Without native package
// managers Yum and Zypper are skipped and a level-2 line says so.
SystemSpecificConfigurator* chooseConfigurator(const ConfiguratorChoice& choice);

// A new configurator made with the run's settings, owned by the caller, or
// null (the caller then uses auto_configurator::DummyConfigurator).
SystemSpecificConfigurator* createSystemSpecificConfigurator(
    Repository* repository, const FileFetcher& fetcher, const std::string& source,
    ComponentManager* components, const PortsConfiguration& ports, SourceManager* sources,
    const RunSettings& settings);

// The seam of the flow tests: while a maker is installed,
// createSystemSpecificConfigurator returns what it makes (a new object or
// null) instead of choosing by the system. An empty maker removes it.
// Returns the maker it replaces.
using ConfiguratorMaker = std::function<SystemSpecificConfigurator*()>;
ConfiguratorMaker setConfiguratorMaker(ConfiguratorMaker maker);

// ---- Source of installed system packages

enum class SystemSourceKind { kNone, kPkg, kDeb, kRpm };

// "Apple" none, "FreeBSD" FreeBSD packages, "Debian" and "Ubuntu" dpkg, any
// other vendor (also empty) rpm.
SystemSourceKind systemSourceKindFor(const std::string& vendor);

// The rule of createSystemSource over a maker of the source: with `warn` set
// and a source already remembered, logs "Warning: system reader Source is
// already allocated" at level 0 and keeps it; otherwise remembers what
// `make` returns for the vendor's kind (null for kNone, without calling it).
void chooseSystemSource(bool warn, const std::string& vendor,
                        const std::function<Source*(SystemSourceKind)>& make);

// Creates the source of installed system packages for the repository, which
// the source registers itself in and which adopts it (Repository::adoptSource:
// the source is deleted with the repository).
void createSystemSource(Repository* repository, bool warn);

// The source remembered by the last creation (not owned, and gone with its
// repository: compare it, do not use it after that), and forgetting it.
Source* currentSystemSource();
void forgetSystemSource();

// ---- Installation type

// What an installation type selects: everything, or the listed names.
struct InstallationTypePlan {
  bool everything = false;
  std::vector<std::string> names;
};

// The plan for a type name (compared in lower case): "full" everything;
// "custom" the product's custom preset, or when that is empty the
// components the main component requires (not selected, not up to date)
// followed by the main component's name; any other name that type's
// components (its error passes through).
struct InstallationTypeSource {
  std::function<std::vector<std::string>()> customPreset;
  std::function<std::vector<std::string>()> mainComponentNeeds;
  std::function<std::string()> mainComponentName;
  std::function<std::vector<std::string>(const std::string&)> typeComponents;
};
InstallationTypePlan planInstallationType(const std::string& typeName,
                                          const InstallationTypeSource& source);

// Changes the selection of the component tree by the plan for the type.
void selectComponentsByInstallationType(ComponentManager* components, const std::string& typeName,
                                        const std::string& productId);

// ---- Release selection

// The catalogue operations that the release selection uses.
struct ReleaseCatalogue {
  std::function<std::string(const std::string&)> latestReleaseId;
  std::function<std::string(const std::string&)> installedReleaseId;
  std::function<void(const std::string&, const std::string&)> selectRelease;
};

// Applies the selections in order: kind 0 the latest release, kind 1 the
// installed one ("err_rel_nocurrent" when none), kind 2 the given id. No
// catalogue is the internal error of main.cpp line 821, an unknown kind that
// of line 838.
void applyReleaseSelections(const std::vector<Options::ReleaseSelection>& selections,
                            const ReleaseCatalogue* catalogue);

// Applies the options' release selections to the catalogue.
void selectReleasesFromOptions(BuildManager* catalogue);

// ---- Catalogue reload (the wizard, after its source page)

// Builds the run's repository (with the source of installed system
// packages and their brief information) when its holder is empty, then a
// new file fetcher and a new catalogue read through it, replacing the
// previous ones. The new fetcher and catalogue replace the old pair together
// only when the catalogue was read, so the holders never keep a catalogue
// whose fetcher is gone.
void reloadProductCatalogue(const SourceUrl& source, const std::string& target, RunServices& run);

// ---- Mirroring (run mode 3, deprecated)

// Mirrors the builds (release id, OS name) of a network source into the
// target directory; a local source is "err_mirr_src" (2, 1, 1, 2).
void runMirroringFrom(const SourceUrl& source, const std::string& target,
                      const std::vector<std::pair<std::string, std::string> >& builds);

// The mirroring run mode over the options' source, target and mirror builds.
void runMirroring();

// ---- The web command loop's failure record

// An error caught while the web command loop prepared its state, kept until
// a command needs that state.
class WebUiFailure {
 public:
  // Records the reachable pages and the error's text; an empty text clears
  // the failure.
  void set(const std::vector<std::string>& pages, const std::string& text);
  // Throws (3, 1, 1, 3) with the recorded text as its only message when one
  // is recorded; otherwise does nothing.
  void rethrow() const;

  const std::vector<std::string>& getPages() const { return pages_; }
  const std::string& getText() const { return text_; }

 private:
  std::vector<std::string> pages_;
  std::string text_;
};

#endif
