#include "package_tools/freebsd_ports/install_pkg.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <boost/format.hpp>

#include "core/error.h"
#include "components/component.h"
#include "components/component_manager.h"
#include "package_tools/freebsd_ports/bsd_ports_configurator.h"
#include "core/exec_cmd.h"
#include "core/fileops.h"
#include "core/progress.h"
#include "core/progress_step.h"
#include "core/shell_quote.h"
#include "core/split.h"
#include "core/utils.h"
#include "loader/source_manager.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "messages/messages.h"
#include "packages/pkg_manager.h"
#include "packages/pkg_package.h"
#include "packages/repository.h"

namespace {

// The index fields the loader uses (1-based numbers of the format).
constexpr std::size_t kIndexFields = 13;
constexpr std::size_t kNameField = 1;
constexpr std::size_t kDirectoryField = 2;
constexpr std::size_t kRunDependsField = 12;

// Whether a text can be a package or dependency name (or a version): a
// blank would make the dependency parser read a relation ("a >= 1") or fail
// on an empty version ("a = "), and a control character has no place in a
// name.
bool plainName(const char* name, std::size_t length) {
  return std::none_of(name, name + length, is_blank_or_control);
}

bool plainName(const std::string& name) { return plainName(name.data(), name.size()); }

// The position of the last '-' of a "name-version" text, or npos when the
// text has none or begins with it (then it names no package).
std::size_t nameVersionDash(const std::string& text) {
  const std::size_t dash = text.rfind('-');
  return dash == 0 ? std::string::npos : dash;
}

// Calls each(entry, length) for every blank-separated entry of a
// run-dependency field, as split_space_separated splits it. A field without
// quotes (all real ones) is split in place, without a copy per entry; one
// with quotes goes through split_space_separated itself, whose refusal of
// a misplaced closing quote passes on.
template <typename Each>
void forEachEntry(const std::string& field, Each each) {
  if (field.find('"') != std::string::npos || field.find('\'') != std::string::npos) {
    for (const std::string& entry : split_space_separated(field)) each(entry.data(), entry.size());
    return;
  }
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  const char* p = field.data();
  const char* const end = p + field.size();
  for (;;) {
    while (p < end && blank(*p)) ++p;
    if (p == end) return;
    const char* const start = p;
    while (p < end && !blank(*p)) ++p;
    each(start, static_cast<std::size_t>(p - start));
  }
}

}  // namespace

void loadPortsIndex(std::istream& index, const std::string& portsdir, Repository& repository) {
  std::string base = portsdir;
  while (!base.empty() && base.back() == '/') base.pop_back();
  const std::string prefix = base + "/";

  // New packages stay owned here until the whole file is read, so that a
  // cancel or a failure leaves the repository unchanged; then its package
  // store takes them over.
  std::vector<std::unique_ptr<Package>> fresh;
  std::map<std::string, std::string> runDepends;

  std::string line;
  std::string name;
  std::vector<std::size_t> bars;
  for (unsigned long number = 1; index.good(); ++number) {
    Progress::checkCancel();
    if (!std::getline(index, line)) break;

    // The '|' separators up to the one that ends field 12; the count of all
    // of them only for the short-line warning.
    bars.clear();
    for (std::size_t at = line.find('|'); at != std::string::npos && bars.size() < kIndexFields - 1;
         at = line.find('|', at + 1)) {
      bars.push_back(at);
    }
    if (bars.size() < kIndexFields - 1) {
      std::size_t fields = 1;
      for (const char c : line) fields += c == '|' ? 1 : 0;
      LogStream(3) << "Warning: line " << number << " contains " << fields
                   << " fields, less than 13, skip it" << "\n";
      continue;
    }
    // field k (1-based) runs from after bar k-1 to bar k.
    const auto field = [&](std::size_t k) {
      const std::size_t begin = k == 1 ? 0 : bars[k - 2] + 1;
      return line.substr(begin, bars[k - 1] - begin);
    };
    if (base.empty()) throw internal_error("InstallPkg", 342);

    const std::string nameVersion = field(kNameField);
    const std::size_t directoryBegin = bars[kDirectoryField - 2] + 1;
    if (line.compare(directoryBegin, prefix.size(), prefix) != 0 ||
        directoryBegin + prefix.size() > bars[kDirectoryField - 1]) {
      LogStream(3) << "Warning: ports dir of " << nameVersion << " not in " << base << ", skip"
                   << "\n";
      continue;
    }
    const bool product =
        line.compare(directoryBegin + prefix.size(), 7, "lumrod/") == 0 &&
        directoryBegin + prefix.size() + 7 <= bars[kDirectoryField - 1];

    const std::size_t dash = nameVersionDash(nameVersion);
    // A blank or control byte (a NUL above all, which would cut the name
    // short once it is interned) makes no name or version of a package.
    if (dash == std::string::npos || !plainName(nameVersion)) {
      LogStream(3) << "Warning: line " << number << ": name-ver field broken: " << nameVersion
                   << ", skip" << "\n";
      continue;
    }
    name.assign(nameVersion, 0, dash);
    if (repository.findNewestPackage(name) == nullptr) {
      try {
        fresh.emplace_back(new Package(name, nameVersion.substr(dash + 1)));
      } catch (const error&) {
        // An empty version ("name-"): no package can be made of it.
        LogStream(3) << "Warning: line " << number << ": name-ver field broken: " << nameVersion
                     << ", skip" << "\n";
        continue;
      }
      fresh.back()->setType(product ? 'b' : 'u');
    }
    runDepends[name] = field(kRunDependsField);
  }

  for (std::unique_ptr<Package>& package : fresh) repository.adoptPackage(std::move(package), nullptr);
  for (const auto& recorded : runDepends) {
    // A named reference, not a structured binding: the lambda below uses it.
    const std::string& portName = recorded.first;
    const std::string& depends = recorded.second;
    Package* newest = repository.findNewestPackage(portName);
    if (newest == nullptr) throw internal_error("InstallPkg", 398);
    newest->addProvide(newest->getSelfProvide()->clone());
    forEachEntry(depends, [&](const char* entry, std::size_t length) {
      const char* dash = static_cast<const char*>(memrchr(entry, '-', length));
      const std::size_t nameLength = dash == nullptr ? 0 : static_cast<std::size_t>(dash - entry);
      if (nameLength == 0 || !plainName(entry, nameLength)) {
        LogStream(3) << "Warning: name-ver field in run-depend of " << portName
                     << " broken: " << std::string(entry, length) << ", skip" << "\n";
        return;
      }
      // A plain name: no copy of it, no parse.
      newest->addRequire(entry, nameLength);
    });
  }
}

namespace {

// portupgrade's arguments when the administrator gives none, before the
// log files' template "<directory>/rk3_port_%s::%s.log" (the "%s" are
// portupgrade's own placeholders).
const char kDefaultPortupgradeArgs[] = " --verbose --use-packages -w --log-file ";
const char kPortupgradeLogTemplate[] = "rk3_port_%s::%s.log";
// The private directory of the run's portupgrade log and results files:
// fixed names in /tmp would let another user's link or directory there
// redirect root's writes or stop the installation.
const char kPortupgradeDirectoryPattern[] = "/tmp/ziradizi_portupgrade_XXXXXX";

// The two product ports whose portupgrade build must see PACKAGE_BUILDING.
bool packageBuildingPort(const std::string& origin) {
  return origin == "lumrod/trv-tomcat-configurator" || origin == "lumrod/trv-spamassassin";
}

void setEnvironment(const char* name) {
  if (set_env(name, "yes") != 0) {
    throw error(4, 2, 2, 2) << "failed to set environment variable with setenv() call: "
                            << system_error_text(errno);
  }
}

// Hands the selected components' port options to the configurator.
class setopt : public ComponentManager::Visitor {
 public:
  explicit setopt(BSDPortsConfigurator& ports) : ports_(ports) {}
  void visit(RkComponent* component) override {
    if (!component->selected || component->portOptions.empty()) return;
    LogStream(3) << "set component specific option for " << component->name << "\n";
    ports_.setPortsOptions(component->portOptions);
  }

 private:
  BSDPortsConfigurator& ports_;
};

}  // namespace

InstallPkg::InstallPkg(Repository* repository, ComponentManager* componentManager,
                       SystemSpecificConfigurator* configurator, SourceManager* sourceManager,
                       const RunSettings& settings)
    : Installer(repository, componentManager, configurator, settings),
      bsdConfigurator(dynamic_cast<BSDPortsConfigurator*>(configurator)),
      sourceManager(sourceManager) {}

const cpkgs_t& InstallPkg::resolveAll() {
  const checked_pointer<Repository> packages(repository);
  const checked_pointer<ComponentManager> components(componentManager);
  components->getBootstrapperPackagesToInstall(bootstrapperPackages, repository);
  if (!resolvedList.empty()) throw internal_error("InstallPkg", 48);
  resolvedList.insert(resolvedList.end(), bootstrapperPackages.begin(), bootstrapperPackages.end());
  components->getPackagesToInstall(resolvedList, repository, configurator);

  setopt options(*bsdConfigurator);
  components->accept(options);
  bsdConfigurator->reindexPorts();

  progressStep("searching_need_pkgs", message("searching_need_pkgs"));
  getPackagesFromIndex();
  packages->resolveRequires();
  const std::unique_ptr<PkgManager> resolver = selectionResolver();
  try {
    resolver->blackListUnresolved();
    resolver->findNecessaryPackages(false);
  } catch (const error& e) {
    // The ports builds resolve their own dependencies: what the resolver
    // cannot settle is only noted. A cancel stays a cancel.
    if (Progress::isCancelled()) throw;
    LogStream(2) << "Warning: " << e.getText() << "\n";
  }
  return resolvedList;
}

void InstallPkg::checkPackageSet(const std::vector<std::string>& holdPatterns) {
  if (!holdPatterns.empty()) {
    LogStream(1) << "Warning: hold patterns are not applied to FreeBSD ports." << std::endl;
  }
}

void InstallPkg::getPackagesFromIndex() {
  LogStream(3) << "DEBUG: InstallPkg::getPackagesFromIndex(): entry" << "\n";
  const std::string path = bsdConfigurator->getIndexFileName();
  if (!fileops::exists(path)) {
    LogStream(3) << "DEBUG: InstallPkg::getPackagesFromIndex: index not found" << "\n";
    return;
  }
  std::ifstream index(path);
  loadPortsIndex(index, bsdConfigurator->portsdir(), *checked_pointer<Repository>(repository));
  LogStream(3) << "DEBUG: InstallPkg::getPackagesFromIndex(): out" << "\n";
}

void InstallPkg::install(bool systemOnly) {
  const checked_pointer<ComponentManager> components(componentManager);
  Progress::stage(Progress::kInst, static_cast<int>(resolvedList.size()));
  progressStep("install_start", message("install_start"));
  bsdConfigurator->cleanProductPorts();
  LogStream(0) << message("install_start") << "\n";

  // The dependencies the resolver added are left to the ports builds, and
  // the bootstrapper packages go in with installPrep.
  resolvedList.clear();
  components->getPackagesToInstall(resolvedList, repository, configurator);
  setEnvironment("BATCH");

  if (!systemOnly) installPrep();
  checked_pointer<SystemSpecificConfigurator>(configurator)->prepare();
  // A failure runs the "pkgs" "rollback" actions before it passes on.
  installResolvedPackages(systemOnly);
  if (!systemOnly) installPost();
  bsdConfigurator->cleanProductPorts();
}

bool InstallPkg::makeInstallCheck() {
  const RkComponent* main = checked_pointer<ComponentManager>(componentManager)->getMainComponent("");
  if (main->packages.empty()) throw error(0, 0, 0, 0) << "Main component is empty!";
  const std::string command = "cd " +
                              shell_operand(bsdConfigurator->portsdir() + "/" +
                                            main->packages.front()->getFilename()) +
                              " && make lr-install-check";
  int status = -1;
  try {
    status = executeCommand(command.c_str(), false, false, nullptr);
  } catch (const error& e) {
    if (Progress::isCancelled()) throw;
    LogStream(2) << "Error while make lr-install-check: " << e.getText() << "\n";
    return false;
  }
  if (status != 0) {
    LogStream(2) << "Make target lr-install-check failed" << "\n";
    return false;
  }
  LogStream(2) << "Make target lr-install-check success" << "\n";
  return true;
}

void InstallPkg::installPackages(cpkgs_t& packages, bool systemOnly) {
  const checked_pointer<Repository> known(repository);
  const bool makeWay = makeInstallCheck();
  std::unique_ptr<fileops::PrivateDirectory> files;
  std::string arguments;
  if (!makeWay) {
    files.reset(new fileops::PrivateDirectory(kPortupgradeDirectoryPattern));
    const std::string& configured = runSettings.freeBsd.portupgradeArgs;
    arguments = configured.empty() ? kDefaultPortupgradeArgs +
                                         shell_operand(files->path() + "/" + kPortupgradeLogTemplate)
                                   : configured;
  }

  for (const Package* package : packages) {
    Progress::checkCancel();
    const std::string& origin = package->getFilename();
    // Only a port origin names something to build.
    if (!is_port_origin(origin)) continue;

    std::string command;
    if (makeWay) {
      progressStep("install_install_port", message("install_install_port") + origin);
      command = "cd " + shell_operand(bsdConfigurator->portsdir() + "/" + origin) + " && make" +
                (systemOnly ? " -DSYSTEM_ONLY" : "") + " lr-install";
    } else {
      std::string results = origin;
      for (char& c : results) c = c == '/' ? '_' : c;
      command = "portupgrade " + arguments + " --results-file " +
                shell_operand(files->path() + "/rk3_portupgrade_" + results + ".log") +
                (systemOnly ? " --exclude 'lumrod/*'" : "");
      if (packageBuildingPort(origin)) setEnvironment("PACKAGE_BUILDING");
      if (known->findSystemPackage(package->getName()) != nullptr) {
        command += " ";
        progressStep("install_upgrade_port", message("install_upgrade_port") + origin);
      } else {
        command += " -N ";
        progressStep("install_install_port", message("install_install_port") + origin);
      }
      command += shell_operand(origin);
    }

    int status = -1;
    try {
      status = executeCommand(command.c_str(), true, false, nullptr);
    } catch (error& e) {
      // A cancel stays a cancel: the user asked for it.
      if (Progress::isCancelled()) throw;
      e.pushMessage(4, 1, 1, 2) << boost::format(message("err_port_inst_exec")) % origin;
      throw;
    }
    if (status != 0) {
      throw error(5, 1, 3, 2) << boost::format(message("err_port_inst")) % origin;
    }
    unset_env("PACKAGE_BUILDING");
    sourceManager->refreshSystemSource();
  }
}
