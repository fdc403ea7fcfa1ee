#include "log/posix_io.h"

#include <fcntl.h>
#include <sys/random.h>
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

// How many times the name is looked at again when what stands there changed
// between the look and the step that acts on it (a planter at work).
constexpr int kAttempts = 100;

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

// The new file made beside the name ("<path>.moved-XXXXXX", exclusive
// create) before it is put in place with one rename. Until then it is
// removed when the opening ends.
class NewFile {
 public:
  ~NewFile() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(name_.c_str());
  }

  // Makes the file once; returns false with errno set when it cannot.
  bool make(const std::string& path, int flags, unsigned mode) {
    if (fd_ >= 0) return true;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      char suffix[7];
      if (!random_suffix(suffix)) return false;
      name_ = path + ".moved-" + suffix;
      fd_ = ::open(name_.c_str(), flags | O_CREAT | O_EXCL, static_cast<mode_t>(mode));
      if (fd_ >= 0) return true;
      if (errno != EEXIST) return false;
    }
    return false;
  }

  const std::string& name() const { return name_; }

  // The file stands at the name now: the descriptor is the caller's.
  int take() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
  std::string name_;
};

// Puts `from` at `to` when nothing stands there, failing with EEXIST when
// something came meanwhile. A file system without that kind of rename gets a
// plain one, which replaces what came.
int rename_to_free_name(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return -1;
  return ::rename(from.c_str(), to.c_str());
}

// Settles the opening with the system's text for `code`.
int fail(OwnFileOpening& result, int code) {
  result.failure = system_error_text(code);
  return 0;
}

// One look at the name and the step it calls for. Returns 0 when the opening
// is settled (`result` holds the descriptor or the failure), else the errno
// of a step that found the name changed since the look.
int open_once(const std::string& path, int open_flags, unsigned mode, NewFile& made,
              OwnFileOpening& result) {
  const int fd = ::open(path.c_str(), open_flags);
  const int code = fd < 0 ? errno : 0;
  if (fd >= 0) {
    if (check_opened(fd).empty()) {
      result.fd = fd;
      return 0;
    }
    ::close(fd);
  }
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return fail(result, errno);
    if (!made.make(path, open_flags, mode)) return fail(result, errno);
    if (rename_to_free_name(made.name(), path) != 0) {
      return errno == EEXIST ? EEXIST : fail(result, errno);
    }
    result.fd = made.take();
    return 0;
  }
  const std::string reason = not_own_reason(st);
  if (reason.empty()) {
    // An own file that came after the open is looked at again; one that
    // cannot be opened stays, as replacing it would help nobody.
    return fd >= 0 || code == ENOENT ? ENOENT : fail(result, code);
  }
  // A directory of one's own is left as it is.
  if (S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) return fail(result, EISDIR);
  if (!made.make(path, open_flags, mode)) return fail(result, errno);
  if (!S_ISDIR(st.st_mode)) {
    // Replaced by one rename, never followed or opened.
    if (::rename(made.name().c_str(), path.c_str()) != 0) {
      return errno == EISDIR ? EISDIR : fail(result, errno);
    }
    result.fd = made.take();
    result.replaced = reason;
    return 0;
  }
  // Another user's directory cannot be removed: it changes places with the
  // new file in one step and stands beside the name with what it holds.
  if (::renameat2(AT_FDCWD, made.name().c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) {
    return errno == ENOENT ? ENOENT : fail(result, errno);
  }
  const std::string aside = made.name();
  result.fd = made.take();
  struct stat moved;
  if (::lstat(aside.c_str(), &moved) != 0) {
    result.replaced = reason;
  } else if (S_ISDIR(moved.st_mode)) {
    result.replaced = "a directory of another user, moved to " + aside;
  } else {
    // Something else came at the name meanwhile: it goes, as a rename over
    // it would have removed it.
    result.replaced = not_own_reason(moved);
    ::unlink(aside.c_str());
  }
  return 0;
}

}  // namespace

bool random_suffix(char (&suffix)[7]) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  for (std::size_t i = 0; i < sizeof bytes; ++i) suffix[i] = kLetters[bytes[i] % (sizeof kLetters - 1)];
  suffix[6] = '\0';
  return true;
}

OwnFileOpening open_own_file(const std::string& path, int flags, unsigned mode) {
  // O_NONBLOCK keeps a planted FIFO from blocking the open (without a reader
  // it fails with ENXIO); it is dropped again once the file is accepted.
  // There is no O_CREAT: a file is made beside the name and renamed onto it,
  // so that the name never stands free for a planter between a removal and
  // a creation.
  const int open_flags = flags | O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  OwnFileOpening result;
  NewFile made;
  int changed = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    changed = open_once(path, open_flags, mode, made, result);
    if (changed == 0) break;
  }
  // A name that never held still for a step.
  if (changed != 0) result.failure = system_error_text(changed);
  if (result.fd >= 0) {
    const std::string reason = check_opened(result.fd);
    if (!reason.empty()) {
      // A second name given to the new file before it stood at the name.
      ::close(result.fd);
      result.fd = -1;
      result.failure = reason;
    }
  }
  if (result.fd < 0) {
    result.replaced.clear();
    return result;
  }
  const int status = ::fcntl(result.fd, F_GETFL);
  if (status >= 0) ::fcntl(result.fd, F_SETFL, status & ~O_NONBLOCK);
  return result;
}
