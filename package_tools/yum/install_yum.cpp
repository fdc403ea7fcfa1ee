#include "package_tools/yum/install_yum.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "core/checked_pointer"
#include "core/error.h"
#include "components/component_manager.h"
#include "package_tools/yum/yum_configurator.h"
#include "core/exec_cmd.h"
#include "core/products_progress.h"
#include "core/progress.h"
#include "core/progress_step.h"
#include "core/shell_quote.h"
#include "core/utils.h"
#include "error_reports/error_report_stream.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/dependency.h"
#include "packages/repository.h"

namespace {

// One run of the helper with an empty input; its output and error output
// are collected (into one stream when both are the same) and echoed to
// standard error as they arrive. Only a normal end with status 0 has
// succeeded: a helper killed by a signal did not finish its work.
bool runHelper(const std::string& command, std::ostream& out, std::ostream& err) {
  std::istringstream input;
  ChildProcess helper(command, &input, &out, &err);
  const int status = helper.wait(true);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The error report block of a failed helper run.
void reportBlock(const char* title, const error& e, const std::string& command,
                 const std::string& output) {
  ErrorReportStream(-1) << title << "\n"
                        << "Error: " << e.getText() << "\n"
                        << "Command line: " << command << "\n"
                        << "Input:\n"
                        << "\n"
                        << "Output:\n"
                        << output << "\n";
}

}  // namespace

namespace {

// Whether the text can be a package name: not empty, and no blank or
// control character (which would make the remover's obsolete entry a
// dependency with a relation, or cut it short).
bool packageName(const std::string& text) {
  return !text.empty() && std::none_of(text.begin(), text.end(), is_blank_or_control);
}

}  // namespace

std::set<std::string> yumSolveRemovals(const std::string& answer) {
  std::set<std::string> names;
  std::istringstream lines(answer);
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, 2, "- ") != 0) continue;
    const std::string name = line.substr(2);
    if (packageName(name)) {
      names.insert(name);
    } else {
      // The line itself is not repeated: it may hold anything.
      LogStream(1) << "Warning: a removal line of the yum helper's answer names no package; "
                      "it is passed over"
                   << std::endl;
    }
  }
  return names;
}

InstallYum::InstallYum(Repository* repository, ComponentManager* componentManager,
                       SystemSpecificConfigurator* configurator, const RunSettings& settings)
    : Installer(repository, componentManager, configurator, settings) {}

void InstallYum::splitPackageNames(const cpkgs_t& packages, std::set<std::string>& install,
                                   std::set<std::string>& remove) {
  for (const Package* package : packages) {
    const Dependency* obsoleted = package->getType() == 'd' ? package->getObsolete(0) : nullptr;
    if (obsoleted != nullptr) {
      remove.insert(obsoleted->name());
    } else {
      install.insert(package->getName());
    }
  }
}

std::string yumHelperCommand(const std::set<std::string>& repoIds, const std::string& mode,
                             const std::string& logFile, const std::set<std::string>& install,
                             const std::set<std::string>& remove) {
  std::size_t size = std::strlen(YumConfigurator::kHelperPath) + mode.size() + logFile.size() + 8;
  for (const std::set<std::string>* names : {&repoIds, &install, &remove}) {
    for (const std::string& name : *names) size += name.size() + 6;
  }
  std::string command;
  command.reserve(size);
  command += YumConfigurator::kHelperPath;
  for (const std::string& id : repoIds) (command += " -e ") += shell_operand(id);
  (command += " ") += mode;
  // Without a log file "-l" would take the next option as its value.
  if (!logFile.empty()) (command += " -l ") += shell_operand(logFile);
  for (const std::string& name : install) (command += " -i ") += shell_operand(name);
  for (const std::string& name : remove) (command += " -r ") += shell_operand(name);
  return command;
}

std::string InstallYum::makeHelperCommand(const std::string& mode,
                                          const std::set<std::string>& install,
                                          const std::set<std::string>& remove) const {
  const YumConfigurator* yum = dynamic_cast<const YumConfigurator*>(
      &*checked_pointer<SystemSpecificConfigurator>(configurator));
  if (yum == nullptr) throw internal_error("InstallYum", 115);
  return yumHelperCommand(yum->repoIds(), mode, Log::getFileName(), install, remove);
}

const cpkgs_t& InstallYum::resolveAll() {
  const checked_pointer<Repository> packages(repository);
  const checked_pointer<ComponentManager> components(componentManager);
  components->getBootstrapperPackagesToInstall(bootstrapperPackages, repository);
  resolvedList.insert(resolvedList.end(), bootstrapperPackages.begin(), bootstrapperPackages.end());
  components->getPackagesToInstall(resolvedList, repository, configurator);

  std::set<std::string> install;
  std::set<std::string> remove;
  splitPackageNames(resolvedList, install, remove);
  const std::string command = makeHelperCommand("-s", install, remove);
  std::ostringstream out;
  std::ostringstream err;
  if (!runHelper(command, out, err)) {
    error failure(6, 1, 3, 3);
    failure << message("err_pkginst_yum");
    reportBlock("Yum failed to resolve packages:", failure, command, out.str() + err.str());
    throw failure;
  }
  LogStream(3) << out.str() << err.str() << "\n";

  for (const std::string& name : yumSolveRemovals(out.str())) remove.insert(name);
  for (const std::string& name : remove) {
    Package* remover = packages->addRemoverFor(name);
    LogStream(2) << "  add to remove list " << *remover << "\n";
    resolvedList.push_back(remover);
  }
  return resolvedList;
}

void InstallYum::install(bool systemOnly) {
  Progress::stage(Progress::kInst, 1);
  progressStep("install", message("installling_pkgs"));
  installPrep();
  // A failure runs the "pkgs" "rollback" actions before it passes on.
  installResolvedPackages(systemOnly);
  installPost();
}

void InstallYum::installPackages(cpkgs_t& packages, bool /*systemOnly*/) {
  std::string command;
  std::ostringstream output;
  try {
    std::set<std::string> install;
    std::set<std::string> remove;
    splitPackageNames(packages, install, remove);
    command = makeHelperCommand("-p", install, remove);
    productsProgress->setInstallRunning();
    const bool succeeded = runHelper(command, output, output);
    LogStream(3) << output.str() << "\n";
    if (!succeeded) throw error(6, 1, 3, 3) << message("err_pkginst_yum");
  } catch (error& e) {
    // A cancel stays a cancel: the user asked for it.
    if (Progress::isCancelled()) throw;
    e.pushMessage(4, 1, 1, 2) << message("err_pkginst_yum_exec");
    reportBlock("Yum failed to install packages:", e, command, output.str());
    throw;
  }
}
