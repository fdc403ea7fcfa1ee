#ifndef ZIRADIZI_PACKAGE_TOOLS_UP2DATE_UP2DATE_CONFIGURATOR_H
#define ZIRADIZI_PACKAGE_TOOLS_UP2DATE_UP2DATE_CONFIGURATOR_H

// `Up2dateConfigurator`: the configurator of up2date on registered Red Hat
// systems before release 5.
//
// configure runs the client-configuration script (written to
// "ziradizi_up2date_configure.py" in a new private directory
// "/tmp/ziradizi_up2date_XXXXXX", which goes after the run; python runs it
// without the environment's or the user's modules (up2dateConfigureCommand);
// its changes to
// "/etc/sysconfig/rhn/up2date" stay), then appends one line per build and
// thirdparty directory of the loaded builds to up2date's sources file
// "/etc/sysconfig/rhn/sources", after a backup ("sources.rkback"), or,
// when there was no sources file, after leaving the marker
// "sources.rkcreated". restore puts the file back as it was: the backup
// renamed over it in one step, or the file the run created removed. The
// constructor and reconfigure restore first, so an interrupted run is
// cleaned up as well. A configure that fails after the backup or the marker
// restores before the error leaves. A URL with a login stays whole in the
// sources file (where up2date reads it): while it holds
// one, the file is root's alone (mode 0600), made anew and renamed into
// place rather than appended to. Every failure of configure is topped
// with "Failed to configure the up2date utility." (codes that are still 0
// become (4, 1, 1, 2)). Update directories are never given to
// up2date, and up2date cannot look packages up: findPackage gives null. The
// installer is `InstallUp2date`.
//
// The source manager and the repository are not owned.

#include <cstddef>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "installers/run_settings.h"
#include "packages/system_specific_configurator.h"

class Repository;
class SourceManager;
class SourceTarvo;

// The text of the client-configuration script that the configurator writes
// (package_tools/up2date/up2date_configure.py, embedded at build time).
extern const char up2dateConfigureScript[];
extern const std::size_t up2dateConfigureScriptSize;

// The command that runs the script at the path `script`: "python -E",
// " -s" when the interpreter takes it (`userSiteFlag`), the script, then
// " skip-dummy-selinux" inside a container and " debug" with the debug
// option: no module comes from the environment or the user's site
// directory.
std::string up2dateConfigureCommand(const std::string& script, bool userSiteFlag, bool container,
                                    bool debug);

// The sources-file line of a product directory, untrimmed: the type word
// ("dir" when the update source `local`, else "yum"), the label "<release
// id>-dist-rpms" (kind 'b') or "<release id>-thirdparty-rpms" (kind 't'),
// and the directory's URL, separated by blanks. A control byte in the
// release id or the URL (a line end would add lines of its own to up2date's
// sources) is refused with (1, 1, 1, 3).
std::string up2dateSourceLine(bool local, const std::string& releaseId, char kind,
                              const std::string& directoryUrl);

// The lines of a sources file, each trimmed of white space at both ends.
std::set<std::string> readUp2dateSourcesLines(std::istream& in);

// The candidate lines, trimmed, that `existing` lacks, in their order (two
// equal new lines are both kept).
std::vector<std::string> up2dateNewLines(const std::set<std::string>& existing,
                                         const std::vector<std::string>& candidates);

// The block appended to the sources file for the new lines: an empty line,
// the two comment lines, then each line; "" when there is none.
std::string up2dateSourcesBlock(const std::vector<std::string>& lines);

class Up2dateConfigurator : public SystemSpecificConfigurator {
 public:
  static const char kSourcesPath[];
  static const char kBackupPath[];
  static const char kCreatedMarkerPath[];
  // The script runs as "<a new directory made from the pattern>/<name>".
  static const char kScriptDirectoryPattern[];
  static const char kScriptName[];

  // `source` is the normalised update source: a local path makes the lines
  // "dir" lines. Puts back what an interrupted run left (restoreSourcesFile).
  Up2dateConfigurator(const std::string& source, SourceManager* sourceManager,
                      Repository* repository, const RunSettings& settings);

  InstallerPtr createInstaller(ComponentManager* componentManager) override;

 protected:
  // restoreSourcesFile, then doConfigureSystem.
  void doReconfigure() override;
  // null: up2date cannot be asked.
  Package* findPackage(const std::string& name) override;
  void doConfigureSystem() override;
  void doRestoreSystem() override;

 private:
  // The backup renamed over the sources file, or, with the marker, the
  // sources file removed; then the marker removed. File errors pass.
  void restoreSourcesFile();
  void runConfigureScript();
  // The backup or the marker, then the new lines.
  void editSourcesFile();
  std::vector<std::string> sourceLines() const;

  bool local_;
  SourceManager* sourceManager_;
  Repository* repository_;
  const RunSettings settings_;
};

#endif
