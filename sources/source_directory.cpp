// SourceDirectory: the packages of a local directory tree of .rpm files.

#include "sources/source_directory.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <boost/format.hpp>

#include "core/error.h"
#include "core/exec_cmd.h"
#include "core/fileops.h"
#include "core/progress.h"
#include "core/progress_step.h"
#include "core/shell_quote.h"
#include "core/system_cmd.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/package.h"
#include "packages/repository.h"

namespace {

// The placeholder file name of every block: its ".rpm" makes the cache
// reader create an RPMPackage; the real path replaces it afterwards.
const char kPlaceholder[] = "dummy_filename_in_SourceDirectory.rpm";

// The tags of one answer block, in the order the query prints them.
const char kBlockTags[] = {'F', 'N', 'E', 'V', 'L', 'A', 'f', 'B', 'X'};
constexpr std::size_t kBlockLines = sizeof kBlockTags;

error system_error(const std::string& text) {
  error e(4, 1, 1, 2);
  e << text;
  return e;
}

// Whether one line (without its end) is the tag's line of a well-formed
// block.
bool well_formed_line(char tag, const char* line, std::size_t length) {
  if (length < 2 || line[0] != tag || line[1] != ':') return false;
  const std::string value(line + 2, length - 2);
  switch (tag) {
    case 'F':
      return value == kPlaceholder;
    case 'X':
      return value.empty();
    case 'V':
      // An empty version (rpm's "(none)" is removed by the reader) fails
      // the block with a log line; asked again file by file, it fails there.
      return !value.empty() && value.find("(none)") == std::string::npos &&
             value.find_first_not_of(" \t") != std::string::npos;
    default:
      return true;
  }
}

// Closes a stdio stream on the way out.
struct StreamCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

// The whole standard output of a command. A read interrupted by a signal
// goes on unless the signal was a cancel request.
std::string read_output(FILE* file) {
  std::string output;
  std::vector<char> buffer(65536);
  const int fd = ::fileno(file);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) {
      output.append(buffer.data(), static_cast<std::size_t>(n));
    } else if (n == 0) {
      return output;
    } else if (errno == EINTR) {
      Progress::checkCancel();
    } else {
      const int err = errno;
      throw system_error("Can't read the output of rpm: " + std::string(std::strerror(err)));
    }
  }
}

}  // namespace

const char* const SourceDirectory::kQuery =
    "rpm -qp --nomanifest --queryformat 'F:dummy_filename_in_SourceDirectory.rpm\\nN:%{NAME}\\nE:%{EPOCH}\\n"
    "V:%{VERSION}\\nL:%{RELEASE}\\nA:%{ARCH}\\nf:%{INSTALLTIME}\\nB:%{BUILDTIME}\\nX:\\n' ";

SourceDirectory::SourceDirectory(Repository* repository, const std::string& directory, std::size_t batch)
    : Source(repository), directory_(directory), batch_(batch == 0 ? 1 : batch) {}

bool SourceDirectory::readQueryAnswer(const std::string& answer, std::size_t count,
                                      std::vector<std::unique_ptr<Package>>& packages) {
  if (count == 0 || answer.empty() || answer.back() != '\n') return false;
  if (answer.find('\0') != std::string::npos) return false;

  // The shape first, so that nothing is read (or logged) from an answer
  // that is not one block per file.
  std::size_t lines = 0;
  for (std::size_t start = 0; start < answer.size();) {
    const std::size_t end = answer.find('\n', start);
    if (lines == count * kBlockLines) return false;
    if (!well_formed_line(kBlockTags[lines % kBlockLines], answer.data() + start, end - start)) return false;
    ++lines;
    start = end + 1;
  }
  if (lines != count * kBlockLines) return false;

  std::unique_ptr<FILE, StreamCloser> stream(::fmemopen(const_cast<char*>(answer.data()), answer.size(), "r"));
  if (!stream) return false;
  std::vector<std::unique_ptr<Package>> read;
  read.reserve(count);
  try {
    int lineNumber = 0;
    for (std::size_t i = 0; i < count; ++i) read.emplace_back(Package::createFromCache(stream.get(), lineNumber));
  } catch (const error&) {
    // A value the package cannot take (a time that is no number): the
    // files are asked again one by one, where the failure is reported.
    return false;
  }
  for (std::unique_ptr<Package>& package : read) packages.push_back(std::move(package));
  return true;
}

void SourceDirectory::doGetBrief() {
  progressStep("read_dir_pkglist", Messages::getMessage("read_dir_pkglist") + directory_);
  if (!fileops::exists(directory_)) {
    error e(4, 1, 1, 2);
    e << (boost::format(Messages::getMessage("err_open_missingdir")) % directory_);
    throw e;
  }
  const std::vector<std::string> paths =
      getCommandOutput("find", "-H " + shell_quote(directory_) + " -type f -name '*.rpm'");

  const std::size_t base = std::strlen(kQuery);
  for (std::size_t begin = 0; begin < paths.size();) {
    // The batch: up to batch_ paths, cut short before the command line
    // grows past kQueryBatchBytes (always at least one path).
    std::size_t end = begin;
    std::size_t bytes = base;
    while (end < paths.size() && end - begin < batch_) {
      bytes += shell_quote(paths[end]).size() + 1;
      if (end > begin && bytes > kQueryBatchBytes) break;
      ++end;
    }
    bool done = false;
    if (end - begin > 1) {
      try {
        done = queryBatch(paths, begin, end);
      } catch (const error&) {
        // A cancel request stops the read; anything else is reported by
        // the file that causes it, asked about alone.
        if (Progress::cancelState() != Progress::kCancelNone) throw;
      }
    }
    if (!done) {
      for (std::size_t i = begin; i < end; ++i) queryOne(paths[i]);
    }
    begin = end;
  }
}

bool SourceDirectory::queryBatch(const std::vector<std::string>& paths, std::size_t begin, std::size_t end) {
  std::string command = kQuery;
  for (std::size_t i = begin; i < end; ++i) {
    if (i > begin) command += ' ';
    command += shell_quote(paths[i]);
  }
  SystemCmd cmd(command, SystemCmd::READ, false);
  const std::string answer = read_output(cmd.file);
  cmd.close();
  if (cmd.wait() != 0) return false;

  std::vector<std::unique_ptr<Package>> packages;
  if (!readQueryAnswer(answer, end - begin, packages)) return false;
  for (std::size_t i = 0; i < packages.size(); ++i) {
    packages[i]->setFilename(paths[begin + i]);
    packages[i]->setType('u');
    getRepository()->adoptPackage(std::move(packages[i]), this);
  }
  return true;
}

void SourceDirectory::queryOne(const std::string& path) {
  try {
    SystemCmd cmd(kQuery + shell_quote(path), SystemCmd::READ, true);
    int lineNumber = 0;
    std::unique_ptr<Package> package(Package::createFromCache(cmd.file, lineNumber));
    package->setFilename(path);
    package->setType('u');
    getRepository()->adoptPackage(std::move(package), this);
    cmd.close();
  } catch (const error& e) {
    // A cancel request is no failure of the file.
    if (Progress::cancelState() != Progress::kCancelNone) throw;
    LogStream(1) << e.getText() << "\n";
    error failure(4, 1, 1, 2);
    failure << (boost::format(Messages::getMessage("err_pkgread")) % path);
    throw failure;
  }
}

void SourceDirectory::doGetFull() {
  const std::string title = (boost::format(Messages::getMessage("read_dir_pkginfo")) % directory_).str();
  progressStep("read_dir_pkginfo", title);
  // readInfo changes no list; the repository's list is taken once.
  const Repository::pkgs_t packages = getRepository()->pkgList();
  for (Package* package : packages) {
    if (package->getSource() == this) package->readInfo();
  }
}
