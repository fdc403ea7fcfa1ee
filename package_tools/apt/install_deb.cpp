#include "package_tools/apt/install_deb.h"

#include <cstring>
#include <sstream>

#include "catalogue/build.h"
#include "core/checked_pointer"
#include "core/error.h"
#include "components/bootstrapper.h"
#include "components/component_manager.h"
#include "package_tools/apt/debian_apt_configurator.h"
#include "core/fileops.h"
#include "core/products_progress.h"
#include "core/progress.h"
#include "core/progress_step.h"
#include "core/shell_quote.h"
#include "core/utils.h"
#include "error_reports/error_report_stream.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/deb_package.h"
#include "packages/dependency.h"
#include "packages/intern.h"
#include "packages/repository.h"

namespace {

// The Java runtimes whose licence questions debconf must have answered.
bool isJava(const char* name) {
  for (const char* java : {"j2re1.4", "j2sdk1.4", "sun-java6-jdk", "sun-java6-jre"}) {
    if (std::strcmp(name, java) == 0) return true;
  }
  return false;
}

const char kDebconfAnswers[] =
    "j2re1.4 j2re1.4/license boolean true\n"
    "j2sdk1.4 j2sdk1.4/license boolean true\n"
    "sun-java5-jre shared/accepted-sun-dlj-v1-1 boolean true\n"
    "\n";

}  // namespace

// ---- The plan

AptPlanReader::AptPlanReader(cpkgs_t& resolved, Repository& repository,
                             std::vector<std::unique_ptr<Package>>& owned)
    : resolved_(resolved),
      repository_(repository),
      owned_(owned),
      plan_("(Inst|Conf|Remv|Purg) ([a-z0-9+.-]+) \\(([A-Za-z0-9.+:~-]+) .+\\)", true),
      // APT prints a removal with the old version in brackets only.
      removal_("(Remv|Purg) ([a-z0-9+.-]+)(:[a-z0-9-]+)? \\[", true) {
  for (const Package* package : resolved_) listed_.insert(package->getName());
}

void AptPlanReader::piece(const std::string& text) {
  const std::string line = trim(text);
  LogStream(3) << "DEBUG: output: " << line << std::endl;
  Regexp* matched = nullptr;
  if (plan_.matchSub(line)) {
    matched = &plan_;
  } else if (removal_.matchSub(line)) {
    matched = &removal_;
  } else {
    return;
  }
  const std::string action = matched->getMatch(1);
  const std::string name = matched->getMatch(2);
  LogStream(3) << "DEBUG: resolve with apt: " << action << " " << name << std::endl;
  if (action == "Inst" || action == "Conf") {
    add(name, matched->getMatch(3));
  } else {
    remove(name);
  }
}

void AptPlanReader::add(const std::string& name, const std::string& version) {
  if (listed_.count(intern(name)) != 0) return;
  // Debian's own order: an upgrade from "1.0~rc1-1" to "1.0-1" is no
  // downgrade.
  std::unique_ptr<Package> package(new DebPackage(name, version));
  package->setType('u');
  resolved_.push_back(package.get());
  listed_.insert(package->getName());
  LogStream(2) << "  add to install list " << printed(*package) << std::endl;
  owned_.push_back(std::move(package));
}

void AptPlanReader::remove(const std::string& name) {
  // APT may name one removal on several lines ("Remv" and "Purg"): the
  // list, and so every report made from it, holds it once.
  const Package* remover = repository_.addRemoverFor(name);
  if (!listed_.insert(remover->getName()).second) return;
  resolved_.push_back(remover);
  LogStream(2) << "  add to remove list " << printed(*remover) << std::endl;
}

// ---- The installer

const char InstallDeb::kAptGetPath[] = "/usr/bin/apt-get";
const char InstallDeb::kAnswersDirectoryPattern[] = "/tmp/ziradizi3_debconf_XXXXXX";
const char InstallDeb::kAnswersName[] = "ziradizi3_debconf_answ";

InstallDeb::InstallDeb(Repository* repository, ComponentManager* componentManager,
                       SystemSpecificConfigurator* configurator, const RunSettings& settings,
                       const std::string& aptGetPath, const std::string& answersDirectoryPattern,
                       AptCommandRunner* runner)
    : Installer(repository, componentManager, configurator, settings),
      apt_(dynamic_cast<DebianAPTConfigurator*>(configurator)),
      answersDirectoryPattern_(answersDirectoryPattern),
      runner_(runner != nullptr ? runner : &AptCommandRunner::standard()) {
  if (apt_ == nullptr) throw error(3, 1, 1, 3) << message("err_deb_initobj");
  if (!fileops::exists(aptGetPath)) throw error(4, 1, 1, 2) << message("err_no_apt");
}

std::string InstallDeb::getAptGetCommand() const {
  const RkComponent* main = checked_pointer<ComponentManager>(componentManager)->getMainComponent("");
  std::string release = checked_pointer<Build>(main->build.get())->os_release_name;
  // The release name comes from the update source: it stays one quoted word.
  std::string quoted;
  for (const char c : release) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  // Without a pseudo-terminal apt runs dpkg in its own process group, not
  // in a session of its own, so a cancel that ends the command's group ends
  // dpkg and the maintainer scripts as well. AllowUnauthenticated lets the
  // installation take packages whose index APT keeps without a trusted
  // signature; which indexes it keeps is APT's own configuration ("apt-get
  // update" drops an unsigned one unless that allows insecure repositories).
  return "DEBIAN_FRONTEND=noninteractive LANG=C apt-get --assume-yes --show-upgraded --purge "
         "--no-reinstall -o Dpkg::options::=--force-confdef -o Dpkg::options::=--force-confold "
         "-o Dpkg::Use-Pty=0 -o Acquire::Retries=3 -o APT::Get::AllowUnauthenticated=true  -t '" +
         quoted + "*' ";
}

std::string InstallDeb::makePackageList(const cpkgs_t& packages, bool systemOnly) {
  std::string list;
  for (const Package* package : packages) {
    std::string entry;
    if (package->getType() == 'd') {
      // A dummy stands for its first requirement; a remover for nothing.
      const Dependency* required = package->getRequire(0);
      if (required == nullptr) continue;
      entry = required->name();
    } else if (package->getType() == 'b') {
      if (systemOnly) continue;
      entry = package->getName();
      // Build packages are installed in exactly their version.
      if (package->hasVersion()) entry += "=" + package->getVersion().getFullVersion();
    } else {
      entry = package->getName();
    }
    list += shell_operand(entry) + " ";
  }
  return list;
}

const cpkgs_t& InstallDeb::resolveAll() {
  const checked_pointer<Repository> packages(repository);
  const checked_pointer<ComponentManager> components(componentManager);
  components->getBootstrapperPackagesToInstall(bootstrapperPackages, repository);
  if (!resolvedList.empty()) throw internal_error("InstallDeb", 77);
  resolvedList.insert(resolvedList.end(), bootstrapperPackages.begin(), bootstrapperPackages.end());
  components->getPackagesToInstall(resolvedList, repository, configurator);
  if (resolvedList.empty()) return resolvedList;

  progressStep("checking_deps", message("checking_deps"));
  const std::string command =
      getAptGetCommand() + " --just-print install -- " + makePackageList(resolvedList, false);
  std::string output;
  try {
    AptPlanReader plan(resolvedList, *packages, planned_);
    runner_->readLines(command, true, [&](const std::string& text) {
      output += text;
      plan.piece(text);
    });
  } catch (const error& e) {
    planningFailed(e, command, output);
  }
  return resolvedList;
}

void InstallDeb::planningFailed(const error& failure, const std::string& command,
                                const std::string& output) {
  // The report may leave the machine, and the source lines of private
  // mirrors carry passwords: the report's lines mask them (ErrorReportStream).
  ErrorReportStream(-1) << "Apt failed to resolve packages:" << std::endl;
  ErrorReportStream(-1) << "Error: " << failure.getText() << std::endl;
  ErrorReportStream(-1) << "Command line: " << command << std::endl;
  ErrorReportStream(-1) << "Output:\n" << output << std::endl;
  {
    LogStream log(0);
    log << "---X--- `apt-get` output ---------------------\n";
    if (!output.empty()) log << output;
    log << "\n"
        << "---------------------- `apt-get` output ---X---\n";
  }
  ErrorReportStream(0) << message("process_collecting_error_details") << std::endl;
  // What the report needs to explain the failure; a detail that cannot be
  // had leaves its section empty.
  const auto detail = [this](const char* title, const char* command) {
    ErrorReportStream(1) << title;
    std::ostringstream capture;
    try {
      runner_->execute(command, false, false, &capture);
    } catch (const error& e) {
      LogStream(1) << e.getText() << std::endl;
    }
    ErrorReportStream(-1) << capture.str() << std::endl;
  };
  detail("Sources list:\n", "cat /etc/apt/sources.list");
  detail("Installed in system packages:\n", "dpkg -l");
  throw error(5, 1, 1, 3) << message("err_installation_stopped");
}

void InstallDeb::install(bool systemOnly) {
  Progress::stage(Progress::kInst, 1);
  progressStep("installling_pkgs", message("installling_pkgs"));
  // Nothing to install runs no action either: prep actions (which often
  // stop services) without the post actions would leave them stopped.
  if (resolvedList.empty()) {
    LogStream(0) << message("err_no_packages") << std::endl;
    return;
  }
  if (!systemOnly) installPrep();
  installResolvedPackages(systemOnly);
  if (!systemOnly) installPost();
  LogStream(1) << "Install command execution success" << std::endl;
}

void InstallDeb::installPackages(cpkgs_t& packages, bool systemOnly) {
  {
    LogStream line(3);
    line << "DEBUG:  installing packages: ";
    if (packages.empty()) line << "(empty)";
    for (const Package* package : packages) line << printed(*package) << " ";
    line << std::endl;
  }
  if (packages.empty()) return;
  const std::string list = makePackageList(packages, systemOnly);
  if (list.empty()) return;

  std::string command;
  int status = -1;
  std::ostringstream capture;
  try {
    for (const Package* package : packages) {
      if (isJava(package->getName())) {
        setJavaDebconfSelections();
        break;
      }
    }
    const checked_pointer<DebianAPTConfigurator> apt(apt_);
    if (apt->cdromSourceSeen()) {
      LogStream(0) << "\n\n" << message("warn_apt_cdrom_in_source") << "\n\n";
    }
    // "--": the names that follow are never options.
    command = getAptGetCommand() + " install -- " + list;
    productsProgress->setInstallRunning();
    try {
      status = runner_->execute(command, true, false, &capture);
    } catch (error& e) {
      if (Progress::isCancelled()) throw;
      e.pushMessage(4, 1, 2, 2) << message("err_deb_inst_exec");
      throw;
    }
    if (status != 0) throw error(6, 1, 3, 3) << message("err_debinstall");
    LogStream(3) << "DEBUG:  installed packages: " << list << std::endl;
  } catch (const error& e) {
    if (!Progress::isCancelled()) {
      ErrorReportStream(-1) << "Apt failed to install packages:" << std::endl;
      ErrorReportStream(-1) << "Error: " << e.getText() << std::endl;
      ErrorReportStream(-1) << "Command line: " << command << std::endl;
      ErrorReportStream(-1) << "Return code: " << status << std::endl;
      ErrorReportStream(-1) << "Output:\n" << capture.str() << std::endl;
    }
    throw;
  }
}

void InstallDeb::setJavaDebconfSelections() {
  LogStream(1) << "Need to install java, set default selections for j2re1.4 and j2sdk1.4"
               << std::endl;
  fileops::PrivateDirectory directory(answersDirectoryPattern_);
  const std::string answers = directory.path() + "/" + kAnswersName;
  fileops::write_private_file(answers, kDebconfAnswers);
  int status = 0;
  try {
    status = runner_->execute("debconf-set-selections " + shell_operand(answers), false, false,
                              nullptr);
  } catch (error& e) {
    if (Progress::isCancelled()) throw;
    e.pushMessage(4, 1, 1, 2) << message("err_debconf_exec");
    throw;
  }
  if (status != 0) {
    directory.keep();
    LogStream(1) << "The debconf answers stay in " << answers << std::endl;
    throw error(4, 1, 1, 3) << message("err_deb_options");
  }
}
