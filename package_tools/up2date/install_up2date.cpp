/*
 * Hands the selected packages to the up2date client by name and leaves dependencies and downloads
 * to it. resolveAll must run first, and once, to fill resolvedList from the component manager.
 * installPackages then splits the list it is given by name prefix into two command lines and
 * starts the second only if the first ended with status 0. Both runs share the command, status and
 * output variables, so an error report describes the last run started.
 */
#include "package_tools/up2date/install_up2date.h"

#include <sstream>

#include "core/checked_pointer"
#include "core/error.h"
#include "components/component_manager.h"
#include "core/exec_cmd.h"
#include "core/products_progress.h"
#include "core/progress.h"
#include "core/progress_step.h"
#include "core/shell_quote.h"
#include "error_reports/error_report_stream.h"
#include "messages/messages.h"
#include "packages/repository.h"

namespace {

}  // namespace

bool isUp2dateUpdatePackage(const std::string& name) {
  // The counts 11 and 10 are the lengths of the prefixes and must change with them. A shorter or
  // empty name simply compares unequal.
  return name.compare(0, 11, "trv-updates") == 0 || name.compare(0, 10, "trv-hotfix") == 0;
}

std::string up2datePackageArguments(const cpkgs_t& packages, bool updates) {
  std::string arguments;
  arguments.reserve(packages.size() * 16);
  for (const Package* package : packages) {
    const std::string name = package->getName();
    // Each package passes for exactly one value of the flag: of "foo" and "trv-hotfix-1", false
    // takes the first and true the second.
    if (isUp2dateUpdatePackage(name) != updates) continue;
    arguments += shell_operand(name);
    arguments += ' ';
  }
  return arguments;
}

std::string up2dateCommand(const std::string& arguments) {
  // "--": the names that follow are never options.
  return "up2date-nox --nosig -- " + arguments;
}

InstallUp2date::InstallUp2date(Repository* repository, ComponentManager* componentManager,
                               SystemSpecificConfigurator* configurator,
                               const RunSettings& settings)
    : Installer(repository, componentManager, configurator, settings) {}

const cpkgs_t& InstallUp2date::resolveAll() {
  const checked_pointer<Repository> packages(repository);
  const checked_pointer<ComponentManager> components(componentManager);
  // A filled list means an earlier call, and going on would append the same packages again.
  if (!resolvedList.empty()) throw internal_error("InstallUp2date", 29);
  components->getBootstrapperPackagesToInstall(bootstrapperPackages, repository);
  resolvedList.insert(resolvedList.end(), bootstrapperPackages.begin(), bootstrapperPackages.end());
  // up2date resolves the dependencies itself.
  components->getPackagesToInstall(resolvedList, repository, configurator);
  return resolvedList;
}

void InstallUp2date::install(bool systemOnly) {
  Progress::stage(Progress::kInst, 1);
  progressStep("install", message("installling_pkgs"));
  // An exception from any step skips the ones after it, so the post actions run only once the
  // packages are installed.
  installPrep();
  installResolvedPackages(systemOnly);
  installPost();
}

void InstallUp2date::installPackages(cpkgs_t& packages, bool /*systemOnly*/) {
  std::string command;
  int status = 0;
  std::ostringstream output;
  // One run of up2date; its status, or the runner's error topped with the
  // installer's own text (a cancel too: the user learns which tool stopped).
  auto run = [&](const std::string& arguments) {
    command = up2dateCommand(arguments);
    status = 0;
    // Without this reset, a report on the second run would also show what the first one printed.
    output.str("");
    try {
      status = executeCommand(command.c_str(), true, false, &output);
    } catch (error& e) {
      e.pushMessage(4, 1, 1, 2) << message("err_pkginst_up2date_exec");
      throw;
    }
  };
  try {
    productsProgress->setInstallRunning();
    const std::string ordinary = up2datePackageArguments(packages, false);
    if (!ordinary.empty()) run(ordinary);
    // The status is also 0 when there were no ordinary packages and nothing has run yet, so a list
    // of update packages alone still gets its run.
    if (status == 0) {
      const std::string updates = up2datePackageArguments(packages, true);
      if (!updates.empty()) run(updates);
    }
    // Thrown inside the try block, so a nonzero status is reported by the same handler as an error
    // from the runner.
    if (status != 0) throw error(6, 1, 3, 3) << message("err_pkginst_up2date");
  } catch (const error& e) {
    // A cancelled run writes no report, but the error still goes on to the caller.
    if (!Progress::isCancelled()) {
      ErrorReportStream(-1) << "Up2data failed to install packages:\n"
                            << "Error: " << e.getText() << "\n"
                            << "Command line: " << command << "\n"
                            << "Return code: " << status << "\n"
                            << "Output:\n"
                            << output.str();
    }
    throw;
  }
}
