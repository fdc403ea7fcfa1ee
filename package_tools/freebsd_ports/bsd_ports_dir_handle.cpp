/*
 * Wraps a POSIX directory stream so that it is closed on each way out of a scope. The constructor
 * opens it or throws, next hands out one entry name per call, and close may be called early
 * because the destructor then finds nothing left to do.
 */
#include "package_tools/freebsd_ports/bsd_ports_dir_handle.h"

#include <cerrno>
#include <ostream>

#include <boost/format.hpp>

#include "core/error.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "messages/messages.h"

DirHandle::DirHandle(const std::string& path) : dir_(::opendir(path.c_str())), path_(path) {
  if (dir_ == nullptr) {
    const int code = errno;
    throw error(4, 1, 1, 2) << boost::format(Messages::getMessage("err_opendir")) % path %
                                   system_error_text(code);
  }
}

DirHandle::~DirHandle() { close(); }

bool DirHandle::next(std::string& name) {
  if (dir_ == nullptr) return false;
  for (;;) {
    // readdir returns null both at the end and on failure, so errno is cleared first; only a
    // non-zero value afterwards means a failed read.
    errno = 0;
    const struct dirent* entry = ::readdir(dir_);
    if (entry == nullptr) {
      if (errno == 0) return false;
      const int code = errno;
      throw error(4, 1, 1, 2) << "Failed to read the directory " << path_ << ": "
                              << system_error_text(code) << ".";
    }
    name = entry->d_name;
    if (name != "." && name != "..") return true;
  }
}

void DirHandle::close() {
  if (dir_ == nullptr) return;
  DIR* dir = dir_;
  // Cleared before closedir, so a second close does nothing and next returns false from here on,
  // even if closing fails.
  dir_ = nullptr;
  if (::closedir(dir) != 0) {
    const int code = errno;
    LogStream(1) << "Warning: can't close dir " << path_ << ": " << system_error_text(code)
                 << std::endl;
  }
}
