#include "log/posix_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) {  // nothing taken and no error: stop rather than spin
      errno = EIO;
      return EIO;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int write_all(int fd, const std::string& text) { return write_all(fd, text.data(), text.size()); }

std::string system_error_text(int code) { return std::strerror(code); }

namespace {

// Why the file `st` describes is not one of the effective user's own, or ""
// when it is.
std::string not_own_reason(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (st.st_nlink != 1) return "the file has more than one link";
  if (st.st_uid != ::geteuid()) return "the file belongs to another user";
  return "";
}

// Keeps the descriptor when it is an own file; otherwise closes it and says
// why.
std::string check_opened(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return system_error_text(errno);
  return not_own_reason(st);
}

// Moves `path`, a directory of another user's, out of the way: renamed onto
// a new empty directory of this process's beside it (mkdtemp picks a name
// nobody holds), so its contents stay whole and the name is free. A rename
// only ever moves a directory onto that empty one: whatever was put at the
// name in the meantime (a file, a link) fails the move. Returns the new
// name, or "" with the reason in `failure`.
std::string move_directory_aside(const std::string& path, std::string& failure) {
  std::string aside = path + ".moved-XXXXXX";
  if (::mkdtemp(&aside[0]) == nullptr) {
    failure = system_error_text(errno);
    return "";
  }
  if (::rename(path.c_str(), aside.c_str()) != 0) {
    failure = system_error_text(errno);
    ::rmdir(aside.c_str());
    return "";
  }
  return aside;
}

}  // namespace

OwnFileOpening open_own_file(const std::string& path, int flags, unsigned mode) {
  // O_NONBLOCK keeps a planted FIFO from blocking the open (without a reader
  // it fails with ENXIO); it is dropped again once the file is accepted.
  const int open_flags = flags | O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  OwnFileOpening result;
  int fd = ::open(path.c_str(), open_flags, static_cast<mode_t>(mode));
  if (fd >= 0) {
    result.replaced = check_opened(fd);
    if (result.replaced.empty()) {
      result.fd = fd;
    } else {
      ::close(fd);
    }
  } else {
    const int code = errno;
    struct stat st;
    // Nothing at the name: the directory itself is the trouble.
    if (::lstat(path.c_str(), &st) != 0) {
      result.failure = system_error_text(code);
      return result;
    }
    result.replaced = not_own_reason(st);
    if (result.replaced.empty()) {
      // An own file that cannot be opened: removing it would help nobody.
      result.failure = system_error_text(code);
      return result;
    }
    if (S_ISDIR(st.st_mode)) {
      // An own directory is left as it is; another user's cannot be
      // unlinked, so it is moved aside.
      if (st.st_uid == ::geteuid()) {
        result.replaced.clear();
        result.failure = system_error_text(code);
        return result;
      }
      const std::string aside = move_directory_aside(path, result.failure);
      if (aside.empty()) {
        result.replaced.clear();
        return result;
      }
      result.replaced = "a directory of another user, moved to " + aside;
    }
  }
  if (result.fd < 0) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      result.failure = system_error_text(errno);
      return result;
    }
    fd = ::open(path.c_str(), open_flags | O_EXCL, static_cast<mode_t>(mode));
    if (fd < 0) {
      result.failure = system_error_text(errno);
      return result;
    }
    const std::string reason = check_opened(fd);
    if (!reason.empty()) {
      ::close(fd);
      result.failure = reason;
      return result;
    }
    result.fd = fd;
  }
  const int status = ::fcntl(result.fd, F_GETFL);
  if (status >= 0) ::fcntl(result.fd, F_SETFL, status & ~O_NONBLOCK);
  return result;
}
