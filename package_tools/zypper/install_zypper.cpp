/*
 * Resolves and installs the selection with two zypper runs. resolveAll gathers the packages, lets
 * runDryRun store zypper's XML answer in a private directory, and has readDryRun hand the summary
 * to ZypperSummaryMerger, which adds zypper's own installs and removals to resolvedList. install
 * then gives that completed list to a real run. resolvedList holds bare pointers, and the packages
 * made from the summary are owned by summarized_. The flag installed_ tells the destructor whether
 * the stored answer is still of use.
 */
#include "package_tools/zypper/install_zypper.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include <boost/format.hpp>

#include "core/checked_pointer"
#include "core/error.h"
#include "components/bootstrapper.h"
#include "components/component_manager.h"
#include "core/exec_cmd.h"
#include "core/fileops.h"
#include "core/products_progress.h"
#include "core/progress.h"
#include "core/progress_step.h"
#include "core/shell_quote.h"
#include "core/system_cmd.h"
#include "core/xml_guard.h"
#include "error_reports/error_report_stream.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/dependency.h"
#include "packages/intern.h"
#include "packages/repository.h"

namespace {


// All text nodes of the element joined: zypper may send a message without
// text, and its message is worth more than a complaint about its form.
std::string joinedText(const TiXmlElement& element) {
  std::string text;
  // Only direct children count: ToText gives null for nested elements and comments, which are
  // passed over.
  for (const TiXmlNode* node = element.FirstChild(); node != nullptr; node = node->NextSibling()) {
    if (const TiXmlText* piece = node->ToText()) text += piece->ValueStr();
  }
  return text;
}

// One write may take only part of the data: if 40000 of 65536 bytes go out, the loop continues
// with the remaining 25536. A call interrupted by a signal is simply repeated.
void writeChunk(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      // errno is saved first because building the error may make calls that change it.
      const int err = errno;
      throw error(4, 2, 1, 2) << "Unable to write data to file: " << std::strerror(err);
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Closes the descriptor once, whatever happens on the way.
class OutputFile {
 public:
  // The file is made anew (0600), never through a link
  // (fileops::create_private_file).
  explicit OutputFile(const std::string& path)
      : path_(path), fd_(fileops::create_private_file(path)) {}
  // Acts only when close() was not reached, which is the case when an exception is on its way; a
  // failure to close is therefore not reported here.
  ~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would hold the same descriptor and close it a second time.
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  int fd() const { return fd_; }
  void close() {
    const int fd = fd_;
    // Given up before the call, so that the destructor does not close the number again when
    // ::close fails; by then it could belong to another file.
    fd_ = -1;
    if (::close(fd) != 0) {
      const int err = errno;
      throw error(4, 1, 1, 2) << boost::format(message("err_filewrite2")) % path_ %
                                     std::strerror(err);
    }
  }

 private:
  std::string path_;
  int fd_;
};

// Child elements of zypper's "install-summary". The names must match the XML exactly, since
// collectSolvables quietly skips a list it does not find.
const char* const kSummaryLists[] = {
    "to-install",   "to-remove",
    "to-upgrade",   "to-downgrade",
    "to-upgrade-change-arch", "to-downgrade-change-arch",
    "to-reinstall", "to-change-arch",
};

}  // namespace

// ---- The summary

ZypperSummaryMerger::ZypperSummaryMerger(cpkgs_t& resolved, Repository& repository,
                                         std::vector<std::unique_ptr<Package>>& owned)
    : resolved_(resolved), repository_(repository), owned_(owned) {
  listed_.reserve(resolved_.size());
  // Seeded with the requested packages, which zypper names again in its summary; without this each
  // of them would be listed twice.
  for (const Package* package : resolved_) listed_.insert(package->getName());
}

// Upgrades, downgrades, reinstallations and architecture changes all count as installs, because
// zypper is later given just the package name for them. Only "to-remove" needs a remover.
void ZypperSummaryMerger::merge(const tinybind::ConstElement& summary) {
  for (const char* list : kSummaryLists) {
    collectSolvables(summary, list,
                     std::strcmp(list, "to-remove") == 0 ? kRemove : kInstall);
  }
}

void ZypperSummaryMerger::collectSolvables(const tinybind::ConstElement& summary,
                                           const std::string& list, int mode) {
  const TiXmlElement* entries = summary.require().FirstChildElement(list.c_str());
  if (entries == nullptr) return;
  for (tinybind::ConstElement solvable : tinybind::children(entries, "solvable")) {
    // A summary can also name patterns, patches or products, which have no place in a list of
    // packages.
    if (tinybind::attribute(solvable, "type") != "package") continue;
    const std::string name = tinybind::attribute(solvable, "name");
    if (mode == kRemove) {
      // A name the summary repeats, or a removal the list holds already,
      // stays one entry.
      const Package* remover = repository_.addRemoverFor(name);
      if (!listed_.insert(remover->getName()).second) continue;
      resolved_.push_back(remover);
      LogStream(2) << "  add to remove list " << printed(*remover) << "\n";
    } else if (mode == kInstall) {
      // This covers names that were requested and names met in an earlier list: a package under
      // both "to-upgrade" and "to-change-arch" is added once.
      if (listed_.count(intern(name)) != 0) continue;
      std::unique_ptr<Package> package(new Package(name, tinybind::attribute(solvable, "edition")));
      package->setType('u');
      // The list gets the bare pointer, while ownership moves to owned_ below. The move leaves the
      // object where it is, so the pointer stays valid for as long as owned_ keeps the package.
      resolved_.push_back(package.get());
      listed_.insert(package->getName());
      LogStream(2) << "  add to install list " << printed(*package) << "\n";
      owned_.push_back(std::move(package));
    } else {
      // merge passes only the two modes handled above, so any other value is a programming error.
      throw internal_error("InstallZypper", 189);
    }
  }
}

// Texts come in document order, which keeps zypper's explanation and the question that follows it
// together. A prompt without a description adds nothing, and other elements are ignored.
std::vector<std::string> zypperAnswerMessages(const tinybind::ConstElement& stream) {
  std::vector<std::string> texts;
  for (tinybind::ConstElement child : tinybind::children(stream, "")) {
    const std::string& name = child->ValueStr();
    if (name == "message") {
      texts.push_back(joinedText(*child.get()));
    } else if (name == "prompt") {
      if (const TiXmlElement* description = child->FirstChildElement("description")) {
        texts.push_back(joinedText(*description));
      }
    }
  }
  return texts;
}

// ---- The installer

const char InstallZypper::kOutputDirectoryPattern[] = "/tmp/rk3_zypper_XXXXXX";
const char InstallZypper::kOutputName[] = "rk3_zypper_output.xml";

InstallZypper::InstallZypper(Repository* repository, ComponentManager* componentManager,
                             SystemSpecificConfigurator* configurator, const RunSettings& settings)
    : Installer(repository, componentManager, configurator, settings) {}

// Without a successful install the XML answer may explain what went wrong, so its directory is
// kept and the log says where it is. If no dry run was made there is nothing to keep.
InstallZypper::~InstallZypper() {
  if (!outputDirectory_ || installed_) return;
  outputDirectory_->keep();
  LogStream(1) << "The zypper output stays in the file " << outputPath_ << std::endl;
}

// A leading "-" tells zypper to remove a name. A package foo, a remover that obsoletes bar and the
// removal baz give the operands foo, -bar and -baz, each followed by a space. With both lists
// empty the result is "", which runInstall tests for.
std::string InstallZypper::packageArguments(const cpkgs_t& packages,
                                            const std::vector<std::string>& removals) {
  std::string arguments;
  arguments.reserve(packages.size() * 16 + removals.size() * 16);
  for (const Package* package : packages) {
    // A 'd' package without an obsolete entry has no name to remove and is treated like an
    // ordinary package.
    const Dependency* obsoleted = package->getType() == 'd' ? package->getObsolete(0) : nullptr;
    if (obsoleted != nullptr) {
      arguments += shell_operand("-" + obsoleted->name());
    } else {
      arguments += shell_operand(package->getName());
    }
    arguments += ' ';
  }
  for (const std::string& name : removals) {
    arguments += shell_operand("-" + name);
    arguments += ' ';
  }
  return arguments;
}

// The "--" is needed because removals start with "-" and would otherwise be read as options.
// --xmlout makes the answer readable for readDryRun, and as a global option it has to stand before
// "install".
std::string InstallZypper::dryRunCommand(const std::string& arguments, bool debug) {
  return std::string("zypper ") + (debug ? "--verbose " : "") +
         "--non-interactive --no-gpg-checks --xmlout install --dry-run --force-resolution -- " +
         arguments;
}

// Nobody can answer a licence question in a non-interactive run, hence the automatic agreement.
// The output is not parsed here, so --xmlout is left out.
std::string InstallZypper::installCommand(const std::string& arguments, bool debug) {
  return std::string("zypper ") + (debug ? "--verbose " : "") +
         "--non-interactive --no-gpg-checks install --auto-agree-with-licenses "
         "--force-resolution -- " +
         arguments;
}

const cpkgs_t& InstallZypper::resolveAll() {
  const checked_pointer<Repository> packages(repository);
  const checked_pointer<ComponentManager> components(componentManager);
  components->getBootstrapperPackagesToInstall(bootstrapperPackages, repository);
  resolvedList.insert(resolvedList.end(), bootstrapperPackages.begin(), bootstrapperPackages.end());
  components->getPackagesToInstall(resolvedList, repository, configurator);
  // With nothing selected zypper is not started, and no output directory comes into being.
  if (resolvedList.empty()) return resolvedList;

  progressStep("searching_need_pkgs", message("searching_need_pkgs"));
  // The components' removals go to zypper as arguments only; they enter resolvedList through the
  // "to-remove" list of its answer.
  const std::string command =
      dryRunCommand(packageArguments(resolvedList, components->getPackagesToRemove(repository)),
                    runSettings.debug);
  // A non-zero status is returned, not thrown, because the reasons for it are in the XML that
  // readDryRun opens next.
  const int status = runDryRun(command);
  readDryRun(command, status);
  return resolvedList;
}

int InstallZypper::runDryRun(const std::string& command) {
  // A new directory for each dry run; an earlier one's goes.
  outputDirectory_.reset();
  outputDirectory_.reset(new fileops::PrivateDirectory(kOutputDirectoryPattern));
  outputPath_ = outputDirectory_->path() + "/" + kOutputName;
  OutputFile out(outputPath_);
  int status = 0;
  try {
    SystemCmd dryRun(command, SystemCmd::READ, false);
    std::vector<char> buffer(64 * 1024);
    std::size_t got;
    // The output is read to its end before the wait: a child that still has output to deliver
    // could block on a full pipe and never finish.
    while ((got = std::fread(buffer.data(), 1, buffer.size(), dryRun.file)) > 0) {
      writeChunk(out.fd(), buffer.data(), got);
    }
    status = dryRun.wait();
    dryRun.close();
  } catch (const error& e) {
    // A cancel stays a cancel: the user asked for it.
    if (Progress::isCancelled()) throw;
    // The detailed error goes to the report here, because the caller receives only the general
    // "stopped" message thrown below.
    ErrorReportStream(0) << "Error: " << e.getText() << "\n";
    LogStream(1) << "See zypper output in the file " << outputPath_ << "\n";
    throw error(5, 1, 1, 3) << message("err_installation_stopped");
  }
  // Closed explicitly so that a late write error is thrown, and before readDryRun opens the file
  // by its path.
  out.close();
  return status;
}

void InstallZypper::readDryRun(const std::string& command, int status) {
  if (status != 0) ErrorReportStream(2) << "zypper exited with code " << status << "\n";
  // The messages keep their line breaks and spacing; the setting returns to
  // what it was once the file is read.
  std::unique_ptr<tinybind::Document> answer;
  {
    const tinybind::WhiteSpaceKept kept;
    answer.reset(new tinybind::Document(outputPath_));
  }
  // The document is parsed whatever the status was: on failure its messages are shown to the user,
  // on success its summary is merged.
  const tinybind::ConstElement stream = answer->root("stream");
  if (status != 0) {
    ErrorReportStream(0) << "\n";
    for (const std::string& text : zypperAnswerMessages(stream)) {
      ErrorReportStream(0) << text << "\n";
    }
    ErrorReportStream(0) << "\n";
    ErrorReportStream(-1) << "Zypper failed to resolve packages:\n"
                          << "Command line: " << command << "\n"
                          << "Return code: " << status << "\n";
    throw error(5, 1, 1, 3) << message("err_installation_stopped");
  }
  const TiXmlElement* summary = stream->FirstChildElement("install-summary");
  // Having exited with 0, zypper must have given a summary; going on without one would hide its
  // removals from later checks.
  if (summary == nullptr) throw internal_error("InstallZypper", 135);
  ZypperSummaryMerger(resolvedList, *checked_pointer<Repository>(repository), summarized_)
      .merge(tinybind::ConstElement(summary));
}

void InstallZypper::install(bool /*systemOnly*/) {
  Progress::stage(Progress::kInst, 1);
  progressStep("install", message("installling_pkgs"));
  installPrep();
  try {
    // installPrep and installPost stand outside this try block, so the failure actions of the
    // packages run only for an error of the zypper run itself.
    runInstall(resolvedList, true);
  } catch (const error&) {
    LogStream(3) << "DEBUG: Bootstrapper::performPkgsFailureActions\n";
    Bootstrapper::performPkgsFailureActions(*checked_pointer<ComponentManager>(componentManager));
    throw;
  }
  installPost();
}

// Installs just the given packages: the components' removals are added only on the way through
// install.
void InstallZypper::installPackages(cpkgs_t& packages, bool /*systemOnly*/) {
  runInstall(packages, false);
}

void InstallZypper::runInstall(const cpkgs_t& packages, bool withRemovals) {
  // Declared outside the try block for the report at the end. An error thrown before zypper has
  // ended is reported with return code 0, and with an empty command line if it came before the
  // command was built.
  std::string command;
  int status = 0;
  try {
    std::vector<std::string> removals;
    if (withRemovals) {
      removals = checked_pointer<ComponentManager>(componentManager)->getPackagesToRemove(repository);
    }
    const std::string arguments = packageArguments(packages, removals);
    // zypper without a package argument only complains ("Too few
    // arguments").
    if (arguments.empty()) {
      LogStream(2) << "Info: nothing for zypper to install or remove\n";
      return;
    }
    command = installCommand(arguments, runSettings.debug);
    productsProgress->setInstallRunning();
    try {
      status = executeCommand(command.c_str(), true, false, nullptr);
    } catch (error& e) {
      // Only a command that could not be run gets the extra message; a non-zero exit is thrown
      // after this inner block and carries its own.
      if (Progress::isCancelled()) throw;
      e.pushMessage(4, 1, 1, 2) << message("err_pkginst_zypper_exec");
      throw;
    }
    if (status != 0) throw error(6, 1, 3, 3) << message("err_pkginst_zypper");
    // From here on the destructor lets the dry run's output go. The early return for empty
    // arguments does not set it.
    installed_ = true;
  } catch (const error& e) {
    // A cancel is passed on without a report, as it is no failure of zypper.
    if (!Progress::isCancelled()) {
      ErrorReportStream(-1) << "Zypper failed to install packages:\n"
                            << "Error: " << e.getText() << "\n"
                            << "Command line: " << command << "\n"
                            << "Return code: " << status << "\n";
    }
    throw;
  }
}
