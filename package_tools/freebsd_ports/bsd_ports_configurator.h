#ifndef ZIRADIZI_PACKAGE_TOOLS_FREEBSD_PORTS_BSD_PORTS_CONFIGURATOR_H
#define ZIRADIZI_PACKAGE_TOOLS_FREEBSD_PORTS_BSD_PORTS_CONFIGURATOR_H

// `BSDPortsConfigurator`: the configurator of FreeBSD, whose products are
// ports of the maker's category "lumrod" inside the ports tree.
//
// configure brings the machine into the state the product ports expect: it
// removes the packages the build wants gone, deploys the build's system
// ports snapshot (or keeps the system's own tree), tunes "/etc/make.conf"
// (a permanent include block plus four temporary variable lines, with a
// backup in "/etc/make.conf.rkbackup"; root's alone while those lines carry
// a login), sets the port options of the build,
// installs the utility ports (perl, cvsup, ruby, portupgrade), updates the
// ports index, deploys the product ports archives and writes
// "/usr/local/etc/make.conf", "/usr/share/mk/tarvo.install.mk" and the
// pkgtools configuration from the product's templates. A configure that
// fails undoes what restore undoes before its error leaves. prepare (called
// by the installer) cleans the product ports and runs the main port's
// "all-conflicts" and "product-pre-cmd" targets. restore puts the make.conf
// backup back and removes the temporary directories and package databases;
// it never throws.
//
// Look-ups take port paths ("category/port"); the installer is `InstallPkg`,
// which calls back into the port operations below.
//
// The repository, component manager and source manager are not owned. The
// environment variables PORTSDIR, MASTER_SITES, MASTER_SITE_OVERRIDE,
// PKGTOOLS_CONF and PACKAGESITE, once set, stay set for the process.

#include <ctime>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "installers/run_settings.h"
#include "packages/system_specific_configurator.h"
#include "sources/file_fetcher.h"

class ComponentManager;
class Repository;
class SourceManager;

// The FreeBSD ports settings that the web interface may override: tarball
// mode (0 the ports snapshot of the build, 1 a custom archive URL, 2 keep the
// system's own ports), the archive URL, the distribution-file sites, the
// cvsup host and the ports directory. The command-line flow passes an empty
// record.
struct PortsConfiguration {
  int tarball_mode = 0;
  std::string ports_tarball;
  std::string distfiles;
  std::string cvsup_host;
  std::string portsdir;

  // The web interface's setters (package_tools/freebsd_ports/ports_configuration.cpp).
  // setPortsTarball stores the mode, and the archive only with mode 1;
  // setPortsDir stores the directory only while the one held does not exist
  // on disk (an empty one never does).
  void setDistfiles(const std::string& sites);
  void setCvsupHost(const std::string& host);
  void setPortsTarball(int mode, const std::string& archive);
  void setPortsDir(const std::string& directory);
};

// The text of /etc/make.conf without the blocks that former versions of
// this program appended: a block runs from its first line ("## This is
// appended by Ziradizi from Lumrod for ", with the trailing blank) up to
// the next empty line, which stays. Every other line is kept, each ended
// with "\n".
std::string makeConfWithoutOldBlocks(std::istream& makeConf);

// The default options in make's OPTIONS value of a port: blank-separated
// (name, description, default) triples, each default lower-cased, a later
// name replacing an earlier one. A word count that is not a multiple of
// three throws "err_portopt_get" (1, 1, 1, 2) naming `directory`; a quote
// closed inside a word throws the list splitter's error.
std::map<std::string, std::string> parseDefaultPortOptions(const std::string& value,
                                                           const std::string& directory);

class BSDPortsConfigurator : public SystemSpecificConfigurator {
 public:
  // An option name to "on" or "off".
  typedef std::map<std::string, std::string> options_t;
  // The strong yes/no question: the question's text in, 203 (yes) or 204
  // (no) out.
  typedef std::function<int(const std::string&)> AskFunction;

  // Decides which ports archive configure deploys and the distribution-file
  // sites (see the .cpp). Throws "err_timezone_not_configured" (4, 2, 1, 2)
  // without "/etc/localtime", an internal error for a null repository.
  // `ask` answers the question about keeping a ports tree of unknown date
  // (text-mode run only); empty: the process-wide confirmation hook.
  BSDPortsConfigurator(Repository* repository, ComponentManager* componentManager,
                       const PortsConfiguration& ports, SourceManager* sourceManager,
                       const FileFetcher& fetcher, const RunSettings& settings,
                       AskFunction ask = AskFunction());

  // The web interface's settings, applied before configure.
  void overrideConfiguration(const PortsConfiguration& ports);

  InstallerPtr createInstaller(ComponentManager* componentManager) override;

  // What the web interface shows of the current ports preferences.
  const std::string& ports_tarball() const { return ports_tarball_; }
  const std::string& distfiles() const { return distfiles_; }
  const std::string& cvsup_host() const { return cvsup_host_; }
  // The ports directory, without a trailing '/'.
  const std::string& portsdir() const { return portsdir_; }
  bool sysports_from_build() const { return sysports_from_build_; }
  bool ports_common_installed() const { return ports_common_installed_; }
  const std::vector<std::string>& extracted_product() const { return extracted_product_; }
  const std::string& sysports_tmpdir() const { return sysports_tmpdir_; }

  // ---- /etc/make.conf

  // Puts a backup left by an earlier tuning back in place (one rename);
  // only logs its failures.
  void restore_make_conf();
  // Removes an old block of a former version, appends the include block
  // when missing, takes the backup, then appends the four variable lines
  // and sets MASTER_SITES and MASTER_SITE_OVERRIDE. Lines that carry a
  // login go into a make.conf made anew, root's alone (0600), which the
  // restore replaces by the backup, with the file's own mode and owner.
  void tuneMakeConf();

  // ---- The ports tree (bsd_ports_tree.cpp)

  // make's value of `variable` in `directory` ("/" when empty or missing);
  // "" when make fails (logged).
  std::string getMakeVar(const std::string& directory, const std::string& variable);
  // $PORTSDIR, else make's PORTSDIR, else "/usr/ports"; no trailing '/'.
  std::string getPortsDir();
  bool hasPortsMakefile() const;
  // The date of the last "RK_EXTRACTED_PORTS_DATE: " line of UPDATING, or "".
  std::string getExtractedPortsDate() const;
  // Each blank-separated site gets "/${DIST_SUBDIR}/" unless it holds it.
  static void appendDistSubdir(std::string& sites);
  // The once-per-hour markers "/tmp/ziradizi_last_<name>", whose time says
  // when the work was last done. A marker is a regular file of the
  // effective user's with a single link, looked at without following a
  // link; anything else at the name counts as no marker (expired) and is
  // never opened. The touch
  // opens it as the log file is opened (open_own_file: a new file is made
  // exclusively and put in place, what else stands there is replaced, never
  // followed or changed, another user's directory is moved aside whole to
  // "<name>.moved-XXXXXX") and sets its time through the descriptor. A
  // marker never fails the run: what cannot be written is a warning line in
  // the log, and the work is done again next time.
  void touchLastRunMarker(const std::string& name);
  bool lastRunMarkerExpired(const std::string& name, long seconds);
  // Deploys the system ports archive (a local path or a URL); "" does
  // nothing.
  void deploySystemPorts(const std::string& archive);
  // Unpacks `archive` into a new "<portsdir>/tmp_extract_ports_XXXXXX"
  // (stored into `tmpdir` at once) and merges its ports tree into portsdir.
  void extractPortsArchive(const std::string& archive, std::string& tmpdir);
  // Extracts the build's product ports archives, unless the same archives
  // were extracted less than an hour ago into the tree that is still in
  // place (a system ports tree deployed by this configurator always gets
  // them again, whatever the marker says): their names stand in the file
  // LAST_PRODUCT_PORTS_URLS_FILE of the working directory, which counts
  // only as a file of this user's own that nobody else may write, and is
  // written as a new file renamed onto the name (nothing planted there is
  // followed or written through).
  void deployProductPorts();
  // "make clean" in the product category; failures are only logged.
  void cleanProductPorts();
  void updateSystemPortsIndex();
  // indexProductPorts, then updateBinaryIndex.
  void reindexPorts();
  void indexProductPorts();
  void updateBinaryIndex();
  // The full path of the ports index, the one found last in the process,
  // or "".
  std::string getIndexFileName();
  void removePkgdbFiles();

  // ---- Templates and generated files (bsd_ports_templates.cpp)

  // The full path of the template at `relative` (beginning with '/').
  std::string getTemplatePath(const std::string& relative);
  void writeSupfile();
  void runCvsup();
  void installMakeConfTemplate();
  void installTarvoInstallMk();
  // The pkgtools file, made anew: root's alone (0600) while one of its
  // sites carries a login, else 0644.
  void preparePkgtoolsConf();
  // The system's own binary package sites from pkgtools; none on failure.
  std::vector<std::string> readPkgtoolsPkgSites();
  // A backslash before every '&', '/' and '\'.
  static void escapeForSed(std::string& text);

  // ---- Ports and packages (bsd_ports_operations.cpp)

  void removePackages(const std::vector<std::string>& names);
  // A binary package first, else a build from source.
  void installPort(const std::string& port);
  void reinstallPortsCommon();
  void runUsePerl();
  bool isPortupgradeInstalled();
  std::string getPortupgradePort() const;
  void checkPortupgradeVersion();
  // The port's default options (make's OPTIONS) into `options`; failures
  // are only logged.
  void readDefaultPortOptions(const std::string& directory, options_t& options);
  // Writes each existing port's options file: its defaults, then the
  // configured values. A failing port is only logged.
  void setPortsOptions(const std::map<std::string, options_t>& ports);
  // "make <target>" in the port; a non-zero status is only logged.
  void runMakeTarget(const std::string& port, const std::string& target);

 protected:
  void doReconfigure() override;
  // A port path ("category/port") read from the ports tree; null for any
  // other name.
  Package* findPackage(const std::string& name) override;
  void doConfigureSystem() override;
  void doPrepareSystem() override;
  void doRestoreSystem() override;

 private:
  void configureSteps();
  // Copies the template at `relative` to `target` unless it is the target
  // itself; a failure gets the context of `contextKey` naming the target.
  void installTemplate(const std::string& relative, const char* target, const char* contextKey);
  // The system's package of that name (the newest installed), or null.
  Package* installedPackage(const std::string& name) const;

  const RunSettings settings_;
  Repository* repository_;
  std::string ports_tarball_;
  std::string distfiles_;
  std::string cvsup_host_;
  std::string portsdir_;
  std::string build_ports_archive_;
  std::string sysports_tmpdir_;
  std::vector<std::string> extracted_product_;
  std::map<std::string, std::string> product_ports_archives_;
  bool ports_common_installed_ = false;
  bool sysports_from_build_ = false;
  // deploySystemPorts put a tree in place after the product ports were
  // last deployed by this configurator.
  bool redeploy_product_ports_ = false;
  ComponentManager* component_manager_;
  SourceManager* source_manager_;
  FileFetcher fetcher_;
};

// Seams for the tests; the program never sets them.
namespace bsd_ports_testing {

// The clock of the once-per-hour markers (time() when empty).
void setClock(std::function<std::time_t()> now);

}  // namespace bsd_ports_testing

#endif
