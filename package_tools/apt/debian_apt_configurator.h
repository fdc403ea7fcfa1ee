#ifndef ZIRADIZI_PACKAGE_TOOLS_APT_DEBIAN_APT_CONFIGURATOR_H
#define ZIRADIZI_PACKAGE_TOOLS_APT_DEBIAN_APT_CONFIGURATOR_H

// `DebianAPTConfigurator`: the configurator of APT on Debian and Ubuntu.
//
// configure points APT at the product repositories of the loaded builds for
// the run: it exports the download proxy as "http_proxy", adds one "deb"
// line per product build to "<apt>/sources.list" (a block after a backup,
// "sources.list.rk_back") or, without that file, writes the drop-in list
// "<apt>/sources.list.d/50lr_ziradizi.list", refreshes APT's index and
// checks that the system's own release repository is configured. When a
// step after the write fails, it undoes the write before the error leaves.
// restore puts the sources back (and refreshes the index after an append).
// Package look-ups ask "apt-cache policy"; the installer is `InstallDeb`.
//
// The lists are every local user's to read: a "deb" line never carries the
// user information of the update source's URL. When the URL has a login,
// APT takes it from the login file "<apt>/auth.conf.d/50lr_ziradizi.conf"
// (aptLoginFile; the login as locationLogin of sources/source_url.h reads
// it), root's alone (mode 0600, made anew without following
// what stood at its name), written before the lines and removed with them:
// by restore, by the undo of a failed configure, and when writing the lines
// fails. configure first removes such a file that an interrupted run left.
// A missing "<apt>/auth.conf.d" (an APT too old to read it) fails the write
// with the file error naming the file; nothing else is changed then.
//
// The APT directory ("/etc/apt") and the command runner are seams for the
// tests; the program uses the defaults.

#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/regexp.h"
#include "installers/run_settings.h"
#include "packages/system_specific_configurator.h"
#include "sources/downloader.h"
#include "sources/source_url.h"

class Repository;
class SourceManager;

// The three ways the APT classes run a command, mirroring the core's
// runners; the default forwards to them, the tests script them.
class AptCommandRunner {
 public:
  virtual ~AptCommandRunner();
  // executeCommand: the exit status, the merged output logged (level 0 when
  // `show`, else 2) and appended to `capture` when given.
  virtual int execute(const std::string& command, bool show, bool check,
                      std::ostringstream* capture);
  // SystemCmd: the command's standard output handed over in pieces of at
  // most 4095 bytes (a line, with its line end, or a part of a longer one);
  // its standard error goes to the log. The command is closed explicitly
  // after the last piece: with `check`, a non-zero status throws there.
  virtual void readLines(const std::string& command, bool check,
                         const std::function<void(const std::string&)>& piece);
  // getCommandOutput: the trimmed output lines of `program` + " " +
  // `arguments`; a start failure or a non-zero status throws.
  virtual std::vector<std::string> output(const std::string& program,
                                          const std::string& arguments);

  // The runner of the program (the core's runners).
  static AptCommandRunner& standard();
};

// Hands over the stream's text in the pieces that readLines promises.
void forEachAptPiece(FILE* stream, const std::function<void(const std::string&)>& piece);

// The "deb" line of one product build's APT record, for the update source
// `location` (normalised: a local absolute path or a network URL) on an OS
// of `vendor`. Logs its steps. A record with both APT fields empty, or with
// a control byte in a field, the base directory or the location, is refused
// with "err_apt_source_line" (1, 1, 1, 3).
std::string aptSourceLine(const std::string& location, const std::string& vendor,
                          const std::string& aptRepository, const std::string& aptSource,
                          const std::string& baseDir);

// The text of APT's login file for the "deb" lines: for each network URI
// among them, once, "machine <URI> login <user> password <password>" and a
// line end ("password" left out for an empty password). The URI names its
// scheme, without which APT uses a login over HTTPS only, and its path, so
// that the login goes to these repositories alone. "" without a login. A
// login that the file cannot hold, its words being split at blanks (an
// empty user name, a blank or a control byte in the user name or password,
// which the URL may carry percent-encoded), is refused with
// "err_apt_login" (2, 1, 1, 2) naming `shownLocation` with its password
// masked.
std::string aptLoginFile(const std::vector<std::string>& lines, const LocationLogin& login,
                         const std::string& shownLocation);

// The value of "http_proxy" for APT: "http://[user:password@]host:port",
// user and password percent-encoded; "" when the proxy has no host.
std::string aptHttpProxy(const Downloader::Proxy& proxy);

// What "apt-cache policy" says of the system's release repository.
struct AptPolicyRelease {
  bool found = false;
  bool cdromSeen = false;
  std::set<std::string> sections;
};

// Reads "apt-cache policy" output, one piece (a line or a part of one) at a
// time, for the OS release `version` of `vendor`; logs what it finds.
class AptPolicyReader {
 public:
  AptPolicyReader(const std::string& vendor, const std::string& version);
  void piece(const std::string& text);
  const AptPolicyRelease& result() const { return result_; }

 private:
  std::string release_;
  std::string major_;  // the number of the Debian major-version rule, or ""
  Regexp expression_;
  AptPolicyRelease result_;
};

// The end of the release check: warnings for the missing sections of the
// vendor when found, else the error "Not found source for system packages
// (release <version>) ..." (codes 0).
void reportAptPolicyRelease(const AptPolicyRelease& release, const std::string& vendor,
                            const std::string& version);

// The candidate version of "apt-cache policy <name>" output lines, "" when
// there is none ("(none)" included).
std::string aptPolicyCandidate(const std::vector<std::string>& lines);

class DebianAPTConfigurator : public SystemSpecificConfigurator {
 public:
  // `source` is the normalised update source; the component manager is
  // not used. Touches no file.
  DebianAPTConfigurator(const std::string& source, ComponentManager* componentManager,
                        SourceManager* sourceManager, Repository* repository,
                        const RunSettings& settings, const std::string& aptDirectory = "/etc/apt",
                        AptCommandRunner* runner = nullptr);

  InstallerPtr createInstaller(ComponentManager* componentManager) override;

  // The "deb" line of one APT record for this run's update source and OS.
  std::string getSourceLine(const std::string& aptRepository, const std::string& aptSource,
                            const std::string& baseDir) const;
  // Fails unless "apt-cache policy" lists the system's release repository.
  void checkSourceForCurrentRelease();

  // A "cdrom://" source was seen in the "apt-cache policy" output.
  bool cdromSourceSeen() const { return cdromSourceSeen_; }
  bool sourcesListChanged() const { return sourcesListChanged_; }
  bool aptConfDUsed() const { return apt_conf_d_used_; }
  // This configuration wrote APT's login file, which restore removes.
  bool loginFileWritten() const { return loginFileWritten_; }
  AptCommandRunner& runner() const { return *runner_; }

 protected:
  void doReconfigure() override;
  Package* findPackage(const std::string& name) override;
  void doConfigureSystem() override;
  void doRestoreSystem() override;

 private:
  void restoreSourcesList();
  void writeAptSources();
  // The lines into the sources list or the drop-in list.
  void writeSourceLines(const std::vector<std::string>& lines);
  void writeLoginFile(const std::string& text);
  // Removes the login file at its name, whoever's run wrote it.
  void removeLoginFile();
  void runAptGetUpdate(bool show);
  void setHttpProxy();
  // Undoes what this configure wrote, after a later step failed.
  void undoOwnSources() noexcept;

  std::string sourcesList() const { return aptDirectory_ + "/sources.list"; }
  std::string backup() const { return aptDirectory_ + "/sources.list.rk_back"; }
  std::string dropInDirectory() const { return aptDirectory_ + "/sources.list.d"; }
  std::string dropIn() const { return dropInDirectory() + "/50lr_ziradizi.list"; }
  std::string loginFile() const { return aptDirectory_ + "/auth.conf.d/50lr_ziradizi.conf"; }

  const RunSettings settings_;
  SourceManager* sourceManager_;
  bool sourcesListChanged_ = false;
  bool apt_conf_d_used_ = false;
  bool loginFileWritten_ = false;
  // The update source as given, and without its login, which the lines use.
  SourceUrl source_;
  LocationLogin login_;
  bool cdromSourceSeen_ = false;
  Repository* repository_;
  std::string aptDirectory_;
  AptCommandRunner* runner_;
};

#endif
