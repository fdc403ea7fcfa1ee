/*
 * Looks up the first existing program of a list and deletes leftover temporary files, where a
 * failed deletion goes to the log and not to the caller.
 */
#include "micro_updates/mu_file_support.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "core/fileops.h"
#include "log/log.h"
#include "log/posix_io.h"

std::string FixedPrograms::firstExisting() const {
  for (const std::string& path : replacement_ != nullptr ? *replacement_ : fixed_) {
    if (fileops::exists(path)) return path;
  }
  return std::string();
}

void removeTemporaryFile(const std::string& path) { removeTemporaryFile(AT_FDCWD, path, path); }

void removeTemporaryFile(int dir, const std::string& name, const std::string& path) {
  // A name that is already gone is the wanted result, so ENOENT logs nothing.
  if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) {
    LogStream(1) << "Can't remove " << path << ": " << system_error_text(errno) << std::endl;
  }
}
