#include "error_reports/error_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>

#include <boost/filesystem.hpp>

#include "core/descriptor.h"
#include "core/exec_cmd.h"
#include "core/fileops.h"
#include "core/shell_quote.h"
#include "error_reports/feedback_allowed.h"
#include "log/log.h"
#include "log/url_mask.h"

// The image of the tool, generated at build time from the built
// send_error_report program.
extern const char kSendErrorReportImage[];
extern const std::size_t kSendErrorReportImageSize;

namespace {

const char kToolPath[] = "/usr/local/trv/admin/bin/send-error-report";
const char kSecondName[] = "/usr/local/trv/admin/sbin/send-error-report";
const char kSecondNameTarget[] = "../bin/send-error-report";
const char kConsentDirectory[] = "/var/holvantis";

// What the flows set once at start-up and the senders read later, possibly
// from another thread; and the paths the tests may redirect.
struct ReportState {
  std::mutex mutex;
  std::string banner;
  std::vector<std::string> arguments;
  std::string toolPath = kToolPath;
  std::string secondName = kSecondName;
  std::string image;  // empty: the carried one
  std::string consentDirectory = kConsentDirectory;
};

ReportState& state() {
  static ReportState instance;
  return instance;
}

// The tool is written at most once per process: installErrorReportTool (the
// installation thread) and sendErrorReport (any thread) share the write.
std::mutex& toolMutex() {
  static std::mutex mutex;
  return mutex;
}
bool g_toolWritten = false;  // guarded by toolMutex()

std::atomic<bool> g_agreed{false};

std::string toolPath() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().toolPath;
}

std::string secondName() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().secondName;
}

std::string toolImage() {
  std::lock_guard<std::mutex> lock(state().mutex);
  if (!state().image.empty()) return state().image;
  return std::string(kSendErrorReportImage, kSendErrorReportImageSize);
}

std::string consentMarker(const char* name) {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().consentDirectory + "/" + name;
}

std::string banner() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().banner;
}

// Refuses to start whatever stands at the tool's path unless it is the
// carried tool, root's, in a root-owned directory that only root can
// change: otherwise the report would be piped, as root, into a program that
// someone else put there.
void checkToolIsOurs(const std::string& path, const std::string& image) {
  const std::runtime_error refusal("the error-report tool at " + path +
                                   " is not the one this installer carries; not started");
  struct stat directory;
  const std::string parent = fileops::dirname(path);
  if (::stat(parent.empty() ? "/" : parent.c_str(), &directory) != 0 ||
      !S_ISDIR(directory.st_mode) || directory.st_uid != 0 || (directory.st_mode & 022) != 0) {
    throw refusal;
  }
  // Opened without following a link, and the opened file itself examined.
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat file;
  if (!fd.valid() || ::fstat(fd.get(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != 0 ||
      (file.st_mode & 022) != 0 || static_cast<std::size_t>(file.st_size) != image.size()) {
    throw refusal;
  }
  std::string content(image.size(), '\0');
  std::size_t got = 0;
  while (got < content.size()) {
    const ssize_t n = ::read(fd.get(), &content[got], content.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got != content.size() || content != image) throw refusal;
}

}  // namespace

void setVersionBanner(const std::string& version, const std::string& buildDate, int revision) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().banner = "Ziradizi " + version + " (built on " + buildDate + " svn rev. " +
                   std::to_string(revision) + ")";
}

void setCommandLine(const std::vector<std::string>& arguments) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().arguments = arguments;
}

std::string getCommandLineText() {
  std::lock_guard<std::mutex> lock(state().mutex);
  std::string text;
  for (const std::string& argument : state().arguments) {
    text += argument;
    text += ' ';
  }
  return text;
}

std::string writeErrorReportTool() {
  const std::string path = toolPath();
  std::lock_guard<std::mutex> lock(toolMutex());
  if (g_toolWritten) return path;
  const std::string parent = fileops::dirname(path);
  if (!parent.empty()) boost::filesystem::create_directories(parent);
  // A private file renamed over the path: a link planted there is replaced,
  // never followed, and the path never holds a partial tool.
  if (!fileops::replace_file_atomically(path, toolImage(), 0700)) {
    const int err = errno;
    LogStream(3) << "DEBUG: the error-report tool " << path
                 << " was not written: " << std::strerror(err) << std::endl;
  }
  // The panel runs the tool itself, which SELinux allows only with this
  // type; where there is no SELinux the command fails, which is fine.
  executeCommand(("chcon system_u:object_r:bin_t:s0 " + shell_operand(path)).c_str(), false, false,
                 nullptr);
  g_toolWritten = true;
  return path;
}

void installErrorReportTool() {
  // The tool's failures must not stop the installation that follows.
  try {
    writeErrorReportTool();
    const std::string link = secondName();
    const std::string parent = fileops::dirname(link);
    if (!parent.empty()) boost::filesystem::create_directories(parent);
    // A name that is missing or cannot be replaced only costs the panel the
    // second name.
    ::unlink(link.c_str());
    if (::symlink(kSecondNameTarget, link.c_str()) != 0) {
      LogStream(3) << "DEBUG: symlink " << link << ": " << std::strerror(errno) << std::endl;
    }
  } catch (const std::exception& e) {
    LogStream(2) << "Error occured while trying to install error report utility: " << e.what()
                 << "\n";
  } catch (...) {
    LogStream(2) << "Unknown error occured while trying to install error report utility."
                 << "\n";
  }
}

void sendErrorReport(const std::string& summary) {
  // Emptied whatever follows: the next failure of this process reports only
  // the lines written after this one.
  const std::string lines = takeErrorReportText();
  try {
    if (!canSendErrorReports() || lines.empty()) return;
    const std::string path = writeErrorReportTool();
    checkToolIsOurs(path, toolImage());
    // The summary and the command line come from the caller: masked here
    // like the lines, which were masked piece by piece.
    const std::string report = maskUrlPasswords(summary + "\n" + banner() + "\n" +
                                                getCommandLineText() + "\n" + "\n" + lines);
    runInBackground(shell_operand(path) + " install", &report);
  } catch (const std::exception& e) {
    LogStream(2) << "Error occured while trying to analyse error report: " << e.what() << "\n";
  } catch (...) {
    LogStream(2) << "Unknown error occured while trying to analyse error report." << "\n";
  }
}

void setFeedbackAgreed() { g_agreed = true; }

void setFeedbackEnabled(bool enable) {
  std::string directory;
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    directory = state().consentDirectory;
  }
  if (!fileops::exists(directory)) fileops::create_directory(directory);
  const std::string enabled = consentMarker("feedback-enabled");
  const std::string disabled = consentMarker("feedback-disabled");
  if (enable) {
    fileops::remove(disabled);
    fileops::write_private_file(enabled, "");
  } else {
    fileops::write_private_file(disabled, "");
    fileops::remove(enabled);
  }
}

int getFeedbackState() {
  if (fileops::exists(consentMarker("feedback-disabled"))) return kFeedbackDisabled;
  if (fileops::exists(consentMarker("feedback-enabled"))) return kFeedbackEnabled;
  return kFeedbackUnknown;
}

bool isFeedbackStateUnknown() { return getFeedbackState() == kFeedbackUnknown; }

bool isFeedbackEnabled() { return getFeedbackState() == kFeedbackEnabled; }

bool canSendErrorReports() {
  if (!isFeedbackAllowed()) return false;
  const int feedback = getFeedbackState();
  return feedback == kFeedbackEnabled || (feedback == kFeedbackUnknown && g_agreed);
}

namespace error_report_testing {

void setToolPaths(const std::string& tool, const std::string& second) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().toolPath = tool.empty() ? kToolPath : tool;
  state().secondName = second.empty() ? kSecondName : second;
}

void setToolImage(const std::string& image) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().image = image;
}

void setConsentDirectory(const std::string& directory) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().consentDirectory = directory.empty() ? kConsentDirectory : directory;
}

void resetProcessState() {
  {
    std::lock_guard<std::mutex> lock(toolMutex());
    g_toolWritten = false;
  }
  g_agreed = false;
}

}  // namespace error_report_testing
