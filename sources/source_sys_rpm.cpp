// SourceSysRPM: installed packages from the rpm database.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include <boost/format.hpp>

#include "core/error.h"
#include "core/descriptor.h"
#include "core/exec_cmd.h"
#include "core/progress.h"
#include "core/progress_step.h"
#include "core/shell_quote.h"
#include "core/system_cmd.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "messages/messages.h"
#include "packages/repository.h"
#include "sources/source_sys.h"

const char* const SourceSysRPM::kCacheFile = "/tmp/ziradizi_system_packages.cache";

namespace {

// rpm turns each "\n" (backslash, n) of a query format into a line end. Both
// queries print package cache blocks.
const char* const kBriefQuery =
    "rpm -qa --queryformat 'F:system_installed_brief_%{NAME}-%{VERSION}-%{RELEASE}.rpm\\nN:%{NAME}\\n"
    "E:%{EPOCH}\\nV:%{VERSION}\\nL:%{RELEASE}\\nA:%{ARCH}\\nf:%{INSTALLTIME}\\nB:%{BUILDTIME}\\nX:\\n' ";

// The bracketed groups repeat once per requirement, provide, file, conflict
// and obsolete; a file gives its path, its mode, and its digest or link
// target (one of the two is empty).
const char* const kFullQuery =
    "rpm -qa --queryformat 'F:system_installed_%{NAME}-%{VERSION}-%{RELEASE}.%{ARCH}.rpm\\nN:%{NAME}\\n"
    "E:%{EPOCH}\\nV:%{VERSION}\\nL:%{RELEASE}\\nA:%{ARCH}\\nf:%{INSTALLTIME}\\nB:%{BUILDTIME}\\n"
    "[R:%{REQUIRENAME} %{REQUIREFLAGS:depflags} %{REQUIREVERSION}\\n]"
    "[P:%{PROVIDENAME} %{PROVIDEFLAGS:depflags} %{PROVIDEVERSION}\\n]"
    "[P:%{FILENAMES}\\nm:%{FILEMODES}\\n5:%{FILEMD5S}%{FILELINKTOS}\\n]"
    "[C:%{CONFLICTNAME} %{CONFLICTFLAGS:depflags} %{CONFLICTVERSION}\\n]"
    "[O:%{OBSOLETENAME} %{OBSOLETEFLAGS:depflags} %{OBSOLETEVERSION}\\n]X:\\n'";

error system_error(const std::string& text) {
  error e(4, 1, 1, 2);
  e << text;
  return e;
}

error catalogue_error(const char* key) {
  error e(4, 1, 1, 2);
  e << Messages::getMessage(key);
  return e;
}

// Makes the cache file afresh for this process alone. Whatever stands at
// the path (an old cache, a symbolic link planted by someone else) is
// removed without being followed, and the new file is created exclusively,
// so that the open cannot land on a file someone else made: writing and
// reading back then go through the one descriptor, and a file swapped in
// under the name meanwhile is never read.
int create_cache_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    const int err = errno;
    throw system_error("Can't remove the old file " + path + ": " + std::strerror(err));
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int err = errno;
    throw system_error("Can't create " + path + ": " + std::strerror(err));
  }
  // The umask may have taken bits away; the owner must keep reading and
  // writing, and no one else gets any.
  if (::fchmod(fd, 0600) != 0) {
    const int err = errno;
    ::close(fd);
    throw system_error("Can't set the mode of " + path + ": " + std::strerror(err));
  }
  return fd;
}

void write_block(int fd, const char* data, std::size_t size, const std::string& path) {
  const int err = write_all(fd, data, size);
  if (err != 0) throw system_error("Can't write " + path + ": " + system_error_text(err));
}

// Runs `command` with its standard output going into `fd`, as it streams;
// rpm's error output goes to the log. A non-zero exit status fails as a
// checked executeCommand fails. A cancel request stops the copy (closing
// the pipe ends rpm); the signal that brings it interrupts the read, which
// goes on when the signal was no cancel request.
void run_into(const std::string& command, int fd, const std::string& path) {
  SystemCmd cmd(command, SystemCmd::READ, false);
  std::vector<char> buffer(65536);
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), cmd.file);
    const bool interrupted = std::ferror(cmd.file) && errno == EINTR;
    Progress::checkCancel();
    if (n > 0) write_block(fd, buffer.data(), n, path);
    if (interrupted) {
      std::clearerr(cmd.file);
      continue;
    }
    if (n < buffer.size()) break;
  }
  if (std::ferror(cmd.file)) {
    const int err = errno;
    throw system_error("Can't read the output of rpm: " + std::string(std::strerror(err)));
  }
  cmd.close();
  const int status = cmd.wait();
  if (status == 127) {
    error e(4, 1, 0, 3);
    e << (boost::format(Messages::getMessage("err_exec_cmd_not_found")) % programName(command));
    throw e;
  }
  if (status != 0) {
    error e(0, 0, 0, 0);
    e << (boost::format("Command %s exited with non-zero status (%s).") % programName(command) % status);
    throw e;
  }
}

// Closes a stream on the way out unless the caller closed it.
struct StreamCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

// The log line of a direct version query.
void log_answer(const std::string& name, const std::string& version) {
  LogStream log(3);
  log << "DEBUG: SourceSysRPM::getPkgVersionFromSystemDirectly " << name;
  if (version.empty()) {
    log << " not installed in system" << std::endl;
  } else {
    log << " version " << version << " installed in system" << std::endl;
  }
}

}  // namespace

SourceSysRPM::SourceSysRPM(Repository* repository, const std::string& cacheFile)
    : Source(repository), cacheFile_(cacheFile) {}

void SourceSysRPM::doGetBrief() {
  progressStep("check_system_packages", Messages::getMessage("check_system_packages"));
  withdrawOnFailure([this] {
    try {
      SystemCmd cmd(kBriefQuery, SystemCmd::READ, true);
      getRepository()->addFromCache(cmd.file, 's', Repository::add_all, this);
      cmd.close();
    } catch (error& e) {
      e.pushMessage(4, 1, 1, 2) << Messages::getMessage("err_rpm_info_brief");
      throw;
    }
  });
}

void SourceSysRPM::doGetFull() {
  progressStep("read_system_packages", Messages::getMessage("read_system_packages"));
  std::unique_ptr<Descriptor> cache;
  try {
    if (cacheFile_ == kCacheFile) {
      cacheDir_.reset(new fileops::PrivateDirectory("/tmp/ziradizi_rpm_XXXXXX"));
      cacheFile_ = cacheDir_->path() + "/" + fileops::basename(kCacheFile);
    }
    LogStream(2) << ("Execute command " + std::string(kFullQuery) + "  > " + cacheFile_) << std::endl;
    cache.reset(new Descriptor(create_cache_file(cacheFile_)));
    run_into(kFullQuery, cache->get(), cacheFile_);
  } catch (error& e) {
    e.pushMessage(4, 1, 1, 2) << Messages::getMessage("err_rpm_info_full");
    throw;
  }

  LogStream(1) << "read cache file" << std::endl;
  if (::lseek(cache->get(), 0, SEEK_SET) != 0) throw catalogue_error("err_rpm_info_full_read");
  std::unique_ptr<FILE, StreamCloser> file(::fdopen(cache->get(), "r"));
  if (!file) throw catalogue_error("err_rpm_info_full_read");
  cache->release();
  getRepository()->addFromCache(file.get(), 's', Repository::replace_same_source, this);
  if (std::fclose(file.release()) != 0) throw catalogue_error("err_rpm_info_full_read_done");
}

void SourceSysRPM::refresh() {
  removePackages();
  doGetBrief();
  setReadState(true, false);
}

std::string SourceSysRPM::installedVersionOfAnswer(const std::vector<std::string>& lines) {
  // One line per installed instance; instances of several architectures
  // with one version give that version.
  bool one_version = !lines.empty() && !lines.front().empty();
  for (const std::string& line : lines) one_version = one_version && line == lines.front();
  return one_version ? lines.front() : std::string();
}

std::string SourceSysRPM::getPkgVersionFromSystemDirectly(const std::string& name) const {
  std::string version;
  try {
    // "--" ends rpm's options: a name beginning with '-' is a package name,
    // never an option such as --eval.
    version = installedVersionOfAnswer(
        getCommandOutput("rpm", "-q --queryformat '%{VERSION}\\n' -- " + shell_quote(name)));
  } catch (const error&) {
    // Not installed (rpm exits non-zero) or rpm unusable: "" all the same.
  }
  log_answer(name, version);
  return version;
}
