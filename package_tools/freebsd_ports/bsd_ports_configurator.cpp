/*
 * Prepares a FreeBSD host for building the product from ports: it chooses the ports archive,
 * installs perl and portupgrade, and points make at the product's download sites. The constructor
 * settles the archive and distfiles site, overrideConfiguration may change them, and
 * configureSteps acts on them. Some shared state lies on disk: tuneMakeConf leaves a backup of
 * make.conf, and restore_make_conf renames it back into place. Configuring, reconfiguring and
 * restoring all go through that pair.
 */
#include "package_tools/freebsd_ports/bsd_ports_configurator.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <ostream>

#include <boost/filesystem.hpp>
#include <boost/format.hpp>

#include "core/checked_pointer"
#include "core/error.h"
#include "components/component.h"
#include "components/component_manager.h"
#include "package_tools/freebsd_ports/bsd_ports_dir_handle.h"
#include "package_tools/freebsd_ports/bsd_ports_support.h"
#include "package_tools/freebsd_ports/install_pkg.h"
#include "core/fileops.h"
#include "core/progress.h"
#include "core/utils.h"
#include "loader/source_manager.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "messages/messages.h"
#include "packages/intern.h"
#include "packages/repository.h"


namespace {

const char kMakeConf[] = "/etc/make.conf";
// While this file exists, make.conf holds, or is about to get, the site lines of a run not yet
// undone.
const char kMakeConfBackup[] = "/etc/make.conf.rkbackup";
const char kMakeConfNew[] = "/etc/make.conf.new";
const char kRestoreWarning[] = "Warning: Can't restore make.conf from previous ziradizi's backup";
// The line by which an old block of a former version is recognised.
const char kOldBlockError[] =
    ".error You must include /usr/local/etc/make.conf provided from Lumrod to compile software "
    "from ports with proper params";
// The first line of every block this program appends (with its trailing
// blank).
const char kBlockStart[] = "## This is appended by Ziradizi from Lumrod for ";
// This must stay equal to the include line in kIncludeBlock: tuneMakeConf looks for it before
// appending the block, and a difference would add another copy at each tuning.
const char kIncludeLine[] = ".include \"/usr/local/etc/make.conf\"";
// The .if guard lets make run while the included file does not exist yet. The block starts with
// the kBlockStart line and ends in empty lines, so makeConfWithoutOldBlocks removes it too.
const char kIncludeBlock[] =
    "\n"
    "## This is appended by Ziradizi from Lumrod for \n"
    "## make software installation from ports with proper params.\n"
    ".if exists(/usr/local/etc/make.conf)\n"
    ".include \"/usr/local/etc/make.conf\"\n"
    ".endif\n"
    "\n"
    "\n";
// doRestoreSystem compares exactly 18 characters, the length of this prefix, so both must change
// together.
const char kTmpExtractPrefix[] = "tmp_extract_ports_";

// make reads "$" as the start of a variable: a literal one is "$$".
std::string makeLiteral(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '$') out += '$';
  }
  return out;
}

// Appends `text` to the file, creating it when missing.
void appendToFile(const char* path, const std::string& text) {
  FileHandle file(path, "a", true);
  file.write(text);
  file.close();
}

// Puts `text` in place of /etc/make.conf: written to /etc/make.conf.new,
// made anew with the permission bits `mode` (whatever stood at that name
// goes first, and no link is followed), then renamed over make.conf in one
// step. make.conf is never missing or cut short, and whoever opened the old
// file reads none of the new text through it.
void replaceMakeConf(const std::string& text, unsigned mode) {
  try {
    // A failed write leaves nothing of the file behind.
    fileops::write_private_file(kMakeConfNew, text, mode);
  } catch (const error&) {
    throw error(4, 2, 1, 2) << "Can't write file " << kMakeConfNew;
  }
  try {
    fileops::replace(kMakeConfNew, kMakeConf);
  } catch (const std::exception& e) {
    ::unlink(kMakeConfNew);
    throw bsd_ports::fileSystemError(e);
  }
}

// Writes /etc/make.conf without the blocks this program appended in former
// versions; the new file keeps the old one's permission bits.
void removeOldBlocks() {
  std::string text;
  {
    std::ifstream in(kMakeConf);
    text = makeConfWithoutOldBlocks(in);
  }
  struct stat old;
  // The mask drops the file type and keeps the permission bits: a regular file's 0100640 becomes
  // 0640. 0644 serves when the old file cannot be examined.
  replaceMakeConf(text, ::stat(kMakeConf, &old) == 0 ? (old.st_mode & 07777) : 0644);
}

// The whole text of the file; a failed open or read raises "err_fileread1"
// or "err_fileread2" (4, 1, 1, 2).
std::string fileText(const char* path) {
  FileHandle file(path, "r", false);
  std::string text;
  char buffer[4096];
  // fread gives 0 both at the end of the file and on an error, so ferror must tell them apart
  // afterwards. A file of 5000 bytes arrives as 4096, then 904, then 0.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
    text.append(buffer, n);
  }
  if (std::ferror(file.get())) {
    throw error(4, 1, 1, 2) << boost::format(message("err_fileread2")) % path %
                                   system_error_text(errno);
  }
  file.close();
  return text;
}

// Removes a temporary tree; a failure is logged at `level` as the
// "err_rm_tmpdir" warning.
void removeTemporaryTree(const std::string& path, int level) {
  try {
    fileops::remove_all(path);
  } catch (const std::exception& e) {
    LogStream(level) << message("err_rm_tmpdir") << path << ": " << e.what() << std::endl;
  } catch (const error& e) {
    LogStream(level) << message("err_rm_tmpdir") << path << ": " << e.getText() << std::endl;
  }
}

}  // namespace

// A block runs from a line equal to kBlockStart up to the next empty line, which is kept, or to
// the end of the input. The lines "A=1", the start line, ".endif", "" and "B=2" give "A=1", "" and
// "B=2". A last line without a line end gets one.
std::string makeConfWithoutOldBlocks(std::istream& makeConf) {
  std::string text;
  bool inBlock = false;
  for (std::string line; std::getline(makeConf, line);) {
    if (line == kBlockStart) inBlock = true;
    if (inBlock && !line.empty()) continue;
    inBlock = false;
    text += line + "\n";
  }
  return text;
}

// Refuses to start without a configured time zone or a repository. ports_tarball_ is left unset
// where the existing tree is to stay; elsewhere it names the archive that configureSteps deploys
// later.
BSDPortsConfigurator::BSDPortsConfigurator(Repository* repository,
                                           ComponentManager* componentManager,
                                           const PortsConfiguration& ports,
                                           SourceManager* sourceManager, const FileFetcher& fetcher,
                                           const RunSettings& settings, AskFunction ask)
    : settings_(settings),
      repository_(repository),
      component_manager_(componentManager),
      source_manager_(sourceManager),
      fetcher_(fetcher) {
  if (!fileops::exists("/etc/localtime")) {
    throw error(4, 2, 1, 2) << message("err_timezone_not_configured");
  }
  if (repository_ == nullptr) throw internal_error("bsd_ports_configurator", 134);
  const checked_pointer<SourceManager> sources(source_manager_);

  portsdir_ = getPortsDir();
  build_ports_archive_ = sources->portsArchiveUrl;

  // A tree whose date equals portsArchiveDate stays, and one with another date is replaced without
  // asking. Only a tree without a date depends on the run mode: modes 1 and 2 go by tarball_mode,
  // the others ask, and there answer 203 alone keeps the tree.
  if (hasPortsMakefile()) {
    const std::string date = getExtractedPortsDate();
    LogStream(2) << ("RK_EXTRACTED_PORTS_DATE from UPDATING file: " + date) << std::endl;
    if (!date.empty()) {
      if (date != sources->portsArchiveDate) {
        LogStream(2) << "system ports version not match with current: " << sources->portsArchiveDate
                     << std::endl;
        ports_tarball_ = build_ports_archive_;
      }
    } else if (settings_.freeBsd.runMode == 1 || settings_.freeBsd.runMode == 2) {
      if (ports.tarball_mode == 2) {
        LogStream(2) << "do not touch system ports, banned from config options" << std::endl;
      } else {
        ports_tarball_ = build_ports_archive_;
      }
    } else {
      const std::string& question = message("ports_dont_touch");
      const int answer = ask ? ask(question) : bsd_ports::askQuestion(question);
      if (answer != 203) ports_tarball_ = build_ports_archive_;
    }
  } else {
    ports_tarball_ = ports.ports_tarball.empty() ? build_ports_archive_ : ports.ports_tarball;
  }

  distfiles_ = ports.distfiles;
  // With no configured site, the value make already has for this tree is taken, so that
  // tuneMakeConf writes it back instead of an empty override.
  if (distfiles_.empty()) distfiles_ = getMakeVar(portsdir_, "MASTER_SITE_OVERRIDE");
  if (!distfiles_.empty()) appendDistSubdir(distfiles_);
}

// An empty tarball leaves the constructor's choice standing, while cvsup_host_ and distfiles_ are
// overwritten even by empty values. The configured ports directory counts only when the current
// one does not exist.
void BSDPortsConfigurator::overrideConfiguration(const PortsConfiguration& ports) {
  if (!ports.ports_tarball.empty()) ports_tarball_ = ports.ports_tarball;
  cvsup_host_ = ports.cvsup_host;
  distfiles_ = ports.distfiles;
  if (!fileops::exists(portsdir_)) {
    portsdir_ = ports.portsdir;
    if (portsdir_.size() > 1) fileops::strip_trailing(portsdir_, '/');
  }
  LogStream(2) << ("Ports configuration: override configuration: ports_tarball=" + ports_tarball_ +
                   ", distfiles=" + distfiles_ + ", cvsup_host=" + cvsup_host_ +
                   ", portsdir=" + portsdir_)
               << std::endl;
}

// The first restore drops the site lines of an earlier run. tuneMakeConf restores again, but once
// the backup has been renamed away that second call does nothing.
void BSDPortsConfigurator::doReconfigure() {
  restore_make_conf();
  tuneMakeConf();
  preparePkgtoolsConf();
  const checked_pointer<SourceManager> sources(source_manager_);
  try {
    for (const std::string& name : sources->getDistributionNames()) {
      std::string& archive = product_ports_archives_[name];
      if (archive.empty()) archive = fetcher_.getFile(name, "");
      // The slot is added before the extraction, so that a directory recorded in it before a
      // failure is still removed by doRestoreSystem.
      extracted_product_.push_back(std::string());
      extractPortsArchive(archive, extracted_product_.back());
    }
  } catch (error& e) {
    bsd_ports::addContext(e, 4, 1, 1, 2, message("err_prodports_install"));
    throw;
  }
}

InstallerPtr BSDPortsConfigurator::createInstaller(ComponentManager* componentManager) {
  return makeInstaller<InstallPkg>(repository_, componentManager, this, source_manager_, settings_);
}

void BSDPortsConfigurator::doConfigureSystem() {
  try {
    configureSteps();
  } catch (...) {
    // A failed or interrupted configure leaves nothing pointing at the
    // product's sites: what restore undoes is undone here (it only logs),
    // then the failure goes on unchanged.
    doRestoreSystem();
    throw;
  }
}

void BSDPortsConfigurator::configureSteps() {
  const checked_pointer<SourceManager> sources(source_manager_);
  const checked_pointer<SystemBuildData> data(sources->systemData);

  bsd_ports::step("prep_ports");
  removePackages(data->forceRemovePackages);
  LogStream(0) << message("prep_ports") << std::endl;
  deploySystemPorts(ports_tarball_);
  set_env("PORTSDIR", portsdir_);
  const std::string date = getExtractedPortsDate();
  // A tree without a date line never counts as the build's, even for a
  // build that names no date.
  if (!date.empty() && date == sources->portsArchiveDate) sysports_from_build_ = true;
  tuneMakeConf();
  setPortsOptions(data->portOptions);

  if (installedPackage("perl") == nullptr) installPort("lang/perl5.8");
  runUsePerl();
  if (!cvsup_host_.empty() && installedPackage("cvsup-without-gui") == nullptr) {
    bsd_ports::step("install_cvsup");
    installPort("net/cvsup-without-gui");
  }
  if (!isPortupgradeInstalled()) {
    bsd_ports::step("install_portupgrade");
    installPort("lang/ruby18");
    installPort("databases/db41");
    installPort("databases/ruby-bdb");
    installPort(getPortupgradePort());
  }
  if (!cvsup_host_.empty()) {
    writeSupfile();
    runCvsup();
    // The options are set a second time because cvsup may have rewritten files in the tree since
    // the first call.
    setPortsOptions(data->portOptions);
  }
  updateSystemPortsIndex();
  checkPortupgradeVersion();
  deployProductPorts();
  reinstallPortsCommon();
  installMakeConfTemplate();
  installTarvoInstallMk();
  preparePkgtoolsConf();
}

// The first package of the main component stands for the product: both make targets run in its
// port, removing conflicts before updating system packages. A main component without packages
// fails before any port is touched.
void BSDPortsConfigurator::doPrepareSystem() {
  if (component_manager_ == nullptr) throw internal_error("bsd_ports_configurator", 261);
  const RkComponent* main = component_manager_->getMainComponent("");
  if (main->packages.empty()) throw error() << "Main component is empty!";
  cleanProductPorts();
  const std::string port = main->packages.front()->getFilename();
  LogStream(0) << "Removing conflicting packages..." << std::endl;
  runMakeTarget(port, "all-conflicts");
  LogStream(0) << "Update system packages (it can take a long time)..." << std::endl;
  runMakeTarget(port, "product-pre-cmd");
}

// This also runs inside the catch block of doConfigureSystem, where a new exception would take the
// place of the original one; hence failed steps are logged and the next one follows.
void BSDPortsConfigurator::doRestoreSystem() {
  restore_make_conf();
  if (!sysports_tmpdir_.empty()) removeTemporaryTree(sysports_tmpdir_, 0);
  for (const std::string& directory : extracted_product_) {
    if (!directory.empty()) removeTemporaryTree(directory, 0);
  }
  try {
    removePkgdbFiles();
  } catch (const error& e) {
    LogStream(0) << e.getText() << std::endl;
  } catch (const std::exception& e) {
    LogStream(0) << e.what() << std::endl;
  }
  if (portsdir_.empty() || !fileops::exists(portsdir_)) return;
  try {
    DirHandle directory(portsdir_);
    for (std::string name; directory.next(name);) {
      const std::string path = portsdir_ + "/" + name;
      // The name "tmp_extract_ports_x1" matches, while "tmp_extract" is too short. A plain file
      // with the prefix is left alone.
      if (name.compare(0, 18, kTmpExtractPrefix) != 0 || !fileops::is_directory(path)) continue;
      LogStream(1) << "Notice: remove orphaned temporary directory " << path << std::endl;
      removeTemporaryTree(path, 0);
    }
    directory.close();
  } catch (const error& e) {
    LogStream(0) << e.getText() << std::endl;
  }
}

Package* BSDPortsConfigurator::installedPackage(const std::string& name) const {
  return repository_->findSystemPackage(intern(name));
}

// ---- /etc/make.conf

void BSDPortsConfigurator::restore_make_conf() {
  LogStream(3) << "BSDPortsConfigurator::restore_make_conf: entry" << std::endl;
  try {
    // Having no backup is normal after a completed restore, so a repeated call does no harm. The
    // rename brings back the whole earlier file and drops whatever was written to make.conf since
    // the backup. Failures are only logged, and callers carry on with make.conf as it is.
    if (!fileops::exists(kMakeConfBackup)) return;
    // One rename: make.conf is never missing, whatever fails.
    try {
      fileops::replace(kMakeConfBackup, kMakeConf);
    } catch (const boost::filesystem::filesystem_error& e) {
      throw error(4, 1, 1, 2) << "Unable to put " << kMakeConfBackup << " in place of " << kMakeConf
                              << ": " << e.code().message();
    }
    LogStream(1) << "Notice: make.conf was restored from previous ziradizi's backup." << std::endl;
  } catch (const error& e) {
    LogStream(1) << kRestoreWarning << ": " << e.getText();
  } catch (...) {
    LogStream(1) << kRestoreWarning << "." << std::endl;
  }
}

// The steps depend on their order: check the values, restore, strip old blocks, ensure the include
// block, back up, append the site lines. The backup thus holds the include block but not the site
// lines, so a restore takes away just the latter and a repeated tuning does not stack them up.
void BSDPortsConfigurator::tuneMakeConf() {
  LogStream(3) << "prepare make.conf..." << std::endl;
  const checked_pointer<SourceManager> sources(source_manager_);
  const std::string indexUrl = settings_.freeBsd.portsIndexUrl;
  std::string masterSites;
  std::string masterSitesLine;
  for (const std::string& url : sources->getBuildUrls()) {
    // masterSites goes into the environment unchanged, while the copy for make.conf has each "$"
    // doubled. The blank after each entry separates it from the next.
    masterSites += url + "/distfiles/ ";
    masterSitesLine += makeLiteral(url) + "/distfiles/ ";
  }
  // make.conf is code that root's make evaluates: a value with a line end
  // of its own is refused before anything is written.
  try {
    bsd_ports::refuseControlBytes(distfiles_);
    bsd_ports::refuseControlBytes(masterSites);
    bsd_ports::refuseControlBytes(indexUrl);
  } catch (error& e) {
    e.pushMessage(4, 1, 1, 2) << message("err_mkconf_tune");
    throw;
  }

  restore_make_conf();
  if (fileops::exists(kMakeConf) && file_contains_line(kMakeConf, kOldBlockError)) {
    LogStream(3) << "trash detected in make.conf, remove" << std::endl;
    // This can remove the include block too, since it begins with the same line; the check that
    // follows then adds it again.
    removeOldBlocks();
  }

  try {
    const bool included = fileops::exists(kMakeConf) && file_contains_line(kMakeConf, kIncludeLine);
    appendToFile(kMakeConf, included ? std::string() : std::string(kIncludeBlock));
  } catch (error& e) {
    e.pushMessage(4, 1, 1, 2) << message("err_mkconf_tune");
    throw;
  }
  try {
    fileops::copy_file_as_backup(kMakeConf, kMakeConfBackup);
  } catch (error& e) {
    e.pushMessage(4, 1, 1, 2) << message("err_backup_mkconf");
    throw;
  }

  // The override and the site list are written even when empty, but the index line is left out
  // without an index URL, so any value make already has for it stands.
  std::string lines = "MASTER_SITE_OVERRIDE=" + distfiles_ + "\n";
  lines += "MASTER_SITES=" + masterSitesLine + "\n";
  if (!indexUrl.empty()) lines += "MASTER_SITE_INDEX=" + indexUrl + "\n";
  lines += "X11BASE=${LOCALBASE}\n";
  try {
    if (bsd_ports::holdsLogin(distfiles_) || bsd_ports::holdsLogin(masterSites) ||
        bsd_ports::holdsLogin(indexUrl)) {
      // Lines with a login go into a make.conf of root's alone, made anew;
      // the backup keeps the file's own mode and owner for the restore.
      replaceMakeConf(fileText(kMakeConf) + lines, 0600);
    } else {
      appendToFile(kMakeConf, lines);
    }
  } catch (error& e) {
    e.pushMessage(4, 1, 1, 2) << message("err_mkconf_tune");
    throw;
  }
  set_env("MASTER_SITES", masterSites);
  set_env("MASTER_SITE_OVERRIDE", distfiles_);
}
