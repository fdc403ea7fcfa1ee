/*
 * Gets a usable yum onto the system and points it at the product directories. ensureYum either
 * installs yum from a declared catalogue or checks the one already there, and both ways compare
 * versions through `Version`. doConfigureSystem then adds the priorities plugin and lets
 * writeFiles put the rendered repository file and the helper program in place. writeFiles also
 * fills repoIds_, which the installer made by createInstaller reads when it builds a helper
 * command, so the system has to be configured before that installer runs.
 */
#include "package_tools/yum/yum_configurator.h"

#include <sstream>

#include "catalogue/build_manager.h"
#include "core/checked_pointer"
#include "core/error.h"
#include "components/component_manager.h"
#include "components/param_manager.h"
#include "package_tools/yum/install_yum.h"
#include "package_tools/rpm_repositories/rpm_tools.h"
#include "core/exec_cmd.h"
#include "core/fileops.h"
#include "core/opsys.h"
#include "core/progress.h"
#include "core/regexp.h"
#include "core/shell_quote.h"
#include "core/version.h"
#include "error_reports/error_report_stream.h"
#include "installers/install_rpm.h"
#include "loader/build_loader.h"
#include "loader/source_manager.h"
#include "log/log.h"
#include "log/url_mask.h"
#include "messages/messages.h"
#include "packages/intern.h"
#include "packages/repository.h"
#include "sources/file_fetcher.h"
#include "sources/source_sys.h"
#include "sources/source_url.h"

// The text of package_tools/yum/yum_install.py, embedded at build time.
extern const char yumInstallHelperText[];
extern const std::size_t yumInstallHelperTextSize;

namespace {

const char kPackageFileName[] = "package_from_yum_info";
// An inclusive bound: both tests in checkSystemYum ask for "lower than", so exactly 3.2.22 is
// accepted.
const char kLowestCentos5Yum[] = "3.2.22";

// Runs a command of the configurator with an empty input, its output and
// error output collected into `output` and echoed to standard error.
// Returns the raw wait status.
int runCollected(const std::string& command, std::ostringstream& output) {
  std::istringstream input;
  ChildProcess child(command, &input, &output, &output);
  return child.wait(true);
}

}  // namespace

// ---- Pure parts

YumRepositoryFile renderYumRepositoryFile(const std::vector<boost::shared_ptr<Source>>& sources) {
  YumRepositoryFile file;
  file.text =
      "\n"
      "## This is temporary appended by Holvantis from Lumrod for \n"
      "## specify source of product's packages for yum.\n";
  for (const ProductRepository& product : productRepositories(sources)) {
    // The insert is also the test for a repeated id. The skip comes before the URL is looked at,
    // so the password of a directory that is left out does not tighten the file's mode.
    if (!file.ids.insert(product.id).second) continue;
    const std::string url = (product.url.compare(0, 1, "/") == 0 ? "file://" : "") + product.url;
    // One URL with user information is enough for the whole file, because writeFiles can give the
    // file only one mode.
    file.credentials = file.credentials || urlUserInformation(url).present();
    file.text += "[" + product.id + "]\n";
    file.text += "name=Holvantis product " + product.releaseId + " " + product.kindWord + "\n";
    file.text += "baseurl=" + url + "\n";
    // The sections stay disabled so that ordinary yum runs on the system ignore them; the helper
    // enables them by id with "-e".
    file.text += "enabled=0\ngpgcheck=0\n\n";
  }
  return file;
}

// The lines "Version : 3.2.22" and "Release : 40.el5" give "3.2.22-40.el5". A field name must be a
// single word of letters, so a heading such as "Installed Packages" does not match. Later lines
// overwrite earlier ones: when yum lists an installed package and then an available one, the
// available version is the result.
std::string yumInfoVersion(const std::vector<std::string>& lines) {
  Regexp expression("^([[:alpha:]]+) *: (.+)$", true);
  std::string version;
  std::string release;
  for (const std::string& line : lines) {
    if (!expression.matchSub(line)) continue;
    const std::string field = expression.getMatch(1);
    if (field == "Version") {
      version = expression.getMatch(2);
    } else if (field == "Release") {
      release = expression.getMatch(2);
    }
  }
  // A release without a version also ends here and gives "", so the result never starts with "-".
  if (version.empty() || release.empty()) return version;
  return version + "-" + release;
}

// Unreadable text counts as lower, and checkSystemYum relies on this in two ways: an odd OS
// version leaves the CentOS 5 branch early, while an installed yum version that cannot be read
// after the update ends in the "unsupported" error.
bool versionTextBelow(const std::string& installed, const std::string& lowest) {
  if (installed.empty()) return true;
  try {
    return Version(installed) < Version(lowest);
  } catch (const error&) {
    return true;
  }
}

// The C locale keeps the field names in English. yumInfoVersion compares them with "Version" and
// "Release", so translated output would yield no version.
std::string yumInfoArguments(const std::string& name) {
  return "LANG=C LC_ALL=C yum info " + shell_operand(name) + " 2>/dev/null";
}

// ---- The configurator

const char YumConfigurator::kRepositoryFile[] = "/etc/yum.repos.d/ziradizi-sources.repo";
// writeFiles creates the program at this path and yumHelperCommand starts its command line with
// it, so both have to use this constant.
const char YumConfigurator::kHelperPath[] = "/usr/local/trv/bin/yum_install";
const char YumConfigurator::kPrioritiesConf[] = "/etc/yum/pluginconf.d/priorities.conf";
const char YumConfigurator::kYumPath[] = "/usr/bin/yum";

YumConfigurator::YumConfigurator(const std::string& source, SourceManager* sourceManager,
                                 Repository* repository, const RunSettings& settings)
    : source_(source),
      sourceManager_(sourceManager),
      repository_(repository),
      settings_(settings) {}

void YumConfigurator::doReconfigure() { doConfigureSystem(); }

InstallerPtr YumConfigurator::createInstaller(ComponentManager* componentManager) {
  const checked_pointer<Repository> repository(repository_);
  // Passing `this` matters: InstallYum::makeHelperCommand casts its configurator back to
  // YumConfigurator to read repoIds().
  return makeInstaller<InstallYum>(repository_, componentManager, this, settings_);
}

// ---- Making yum usable

void YumConfigurator::ensureYum() {
  // A minimal version is set only when a yum catalogue is to be used; with an empty text the
  // system's own yum has to do.
  if (!checked_pointer<SourceManager>(sourceManager_)->yumMinimalVersion.empty()) {
    ensureMinimalYumVersion();
  } else {
    checkSystemYum();
  }
  LogStream(2) << "Notice: seems yum is ready to use\n.";
}

void YumConfigurator::ensureMinimalYumVersion() {
  const SourceManager& sources = *checked_pointer<SourceManager>(sourceManager_);
  const Package* yum = checked_pointer<Repository>(repository_)->findSystemPackage(intern("yum"));
  // A yum equal to the minimal version is good enough. A missing one gives a null pointer, which
  // is tested first, and falls through to the installation.
  if (yum != nullptr && !(yum->getVersion() < Version(sources.yumMinimalVersion))) {
    LogStream(3) << "DEBUG: yum version is satisfied to minimal required.\n";
    return;
  }
  LogStream(3) << "DEBUG: need install/upgrade yum.\n";
  installYumFromSource(sources.yumSource);
}

void YumConfigurator::checkSystemYum() {
  if (!fileops::exists(kYumPath)) throw error(4, 1, 1, 2) << message("err_yum_not_found");
  // Only CentOS 5 gets the version test (an OS version that is no version
  // is no CentOS 5).
  const Opsys os;
  // Only versions from 5.0 up to but not including 6.0 go on: 5.11 is tested further, 6.2 returns
  // here and its yum is accepted as it is.
  if (os.getVendor() != "CentOS" || versionTextBelow(os.getVersion(), "5.0") ||
      !versionTextBelow(os.getVersion(), "6.0")) {
    return;
  }
  const Repository& repository = *checked_pointer<Repository>(repository_);
  const Package* yum = repository.findSystemPackage(intern("yum"));
  if (yum == nullptr || !(yum->getVersion() < Version(kLowestCentos5Yum))) return;
  updateSystemYum();
  // The version is asked for again because `yum` was looked up before the update and cannot show
  // its effect.
  const std::string installed = repository.getPkgVersionFromSystemDirectly("yum");
  if (versionTextBelow(installed, kLowestCentos5Yum)) {
    ErrorReportStream(2) << "Yum version " << installed << " not supported" << "\n";
    throw error(4, 1, 1, 2) << message("err_yum_version_unsupported");
  }
}

// A failed update is only a warning, since checkSystemYum measures the version afterwards and
// decides whether the run can go on.
void YumConfigurator::updateSystemYum() {
  LogStream(0) << message("process_update_yum") << "\n";
  if (executeCommand("yum -y install yum", false, false, nullptr) != 0) {
    ErrorReportStream(2) << "Warning: Attemt to update Yum utility failed.\n";
  }
}

// A private copy of the catalogue pipeline: nothing of it is shared with
// the run's own objects, which see the new yum once the installed packages
// are read again. The objects are released in the reverse order of their
// creation, as the flows release theirs.
void YumConfigurator::installYumFromSource(const std::string& yumSource) {
  LogStream(0) << message("process_update_yum") << "\n";
  const RunSettings& options = settings_;

  Repository repository;
  const SourceSysRPM installed(&repository);
  const SourceUrl source(yumSource);
  FileFetcher fetcher(SourceUrl(source.getDirectory()), options.targetDirectory);
  BuildManager catalogue(fetcher, source.getFileName(), options.selfUpgrade);
  repository.getBriefInfo();
  catalogue.checkReleasesActuality(&repository);
  catalogue.removeNotActualReleases();
  catalogue.selectRelease("yum", catalogue.getLatestReleaseId("yum"));

  ComponentManager components;
  SourceManager sources(&repository, true);
  ParamManager params;
  BuildLoader::guards_t descriptions;
  {
    // The loader ends with this block, after its commit, while `descriptions` is declared outside
    // and lives until the function returns.
    BuildLoader loader(&repository, &components, &fetcher, &sources, &params, &descriptions);
    loader.pagecrafterSelected = catalogue.isProductSelected("pagecrafter");
    loader.selfUpgradeEnabled = options.selfUpgrade;
    catalogue.accept(loader);
    loader.commit();
  }
  repository.getBriefInfo();
  {
    ComponentManager::CheckInstalled check(&repository, nullptr);
    components.accept(check);
  }
  const ComponentManager::nodes_t& nodes = components.getTopNodes();
  components.selectAll(nodes.begin(), nodes.end(), true, "");

  // No configurator is passed: this installer is what makes yum available, so it cannot depend on
  // a configured yum.
  InstallRPM installer(&repository, &components, nullptr, settings_);
  installer.resolveAll();
  installer.checkPackageSet(options.holdPatterns);
  installer.install(false);
  LogStream(0) << "Yum was successfully installed/upgraded.\n";

  // Reached only when nothing above threw. It updates the run's own source, which the private
  // objects never touched.
  checked_pointer<SourceManager>(sourceManager_)->refreshSystemSource();
}

// ---- Look-ups

Package* YumConfigurator::findPackage(const std::string& name) {
  // The lambda holds `name` by reference, so it may be called only while this call lasts.
  return lookUpToolPackage(name, "yum", kPackageFileName, [&name] {
    return yumInfoVersion(getCommandOutput("env", yumInfoArguments(name)));
  });
}

// ---- Configuration

void YumConfigurator::doConfigureSystem() {
  // This stands outside the try block: if it throws, this run has not yet written a repository
  // file that would need removing.
  installPrioritiesPlugin();
  try {
    writeFiles();
  } catch (...) {
    // The holder restores only a configured configurator: the repository
    // file of a failed first configure would stay in yum's configuration.
    if (!isConfigured()) {
      // The clean-up has its own handlers so that a failed removal is only logged and the `throw`
      // below still passes on the original error.
      try {
        fileops::remove(kRepositoryFile);
      } catch (const error& e) {
        LogStream(1) << "Warning: cannot remove " << kRepositoryFile << ": " << e.getText()
                     << std::endl;
      } catch (...) {
        LogStream(1) << "Warning: cannot remove " << kRepositoryFile << std::endl;
      }
    }
    throw;
  }
}

void YumConfigurator::installPrioritiesPlugin() {
  // The plugin's configuration file stands for the plugin itself; yum is not asked.
  if (fileops::exists(kPrioritiesConf)) {
    LogStream(3) << "Yum priorities plugin is already installed" << "\n";
    return;
  }
  std::ostringstream output;
  // The exit status is not looked at, so configuring goes on when yum cannot install the plugin.
  runCollected("yum -y install yum-priorities", output);
}

void YumConfigurator::writeFiles() {
  const YumRepositoryFile file =
      renderYumRepositoryFile(checked_pointer<SourceManager>(sourceManager_)->sources);
  // Emptied before the write and filled only after it: if the write throws, no installer can
  // enable sections that the file may not hold.
  repoIds_.clear();
  // A mirror's password stays readable by root only.
  // fileops::write_private_file leaves no part of a file it cannot write:
  // a cut helper program would still be run.
  fileops::write_private_file(kRepositoryFile, file.text, file.credentials ? 0600 : 0644);
  repoIds_ = file.ids;

  fileops::create_directory(fileops::dirname(kHelperPath));
  fileops::write_private_file(kHelperPath,
                              std::string(yumInstallHelperText, yumInstallHelperTextSize), 0700);

  // chcon gives the helper the SELinux type of rpm's own programs. Cleaning the caches makes yum
  // read the directories afresh instead of using metadata from an earlier run.
  const std::string commands[] = {
      std::string("chcon system_u:object_r:rpm_exec_t:s0 ") + shell_operand(kHelperPath),
      "yum clean all"};
  for (const std::string& command : commands) {
    std::ostringstream output;
    try {
      runCollected(command, output);
    } catch (...) {
      // Neither command is essential. A non-zero exit passes without a word and an exception is
      // logged, but a cancel must still stop the run.
      if (Progress::isCancelled()) throw;
      LogStream(1) << "doConfigureSystem: " << command << "\n" << output.str() << "\n";
    }
  }
}

void YumConfigurator::doRestoreSystem() { fileops::remove(kRepositoryFile); }
