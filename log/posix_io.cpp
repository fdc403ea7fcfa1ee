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

// Why the node `st` describes is not one of the effective user's own of
// `type` (S_IFREG, S_IFSOCK), or "" when it is.
std::string not_own_reason(const struct stat& st, mode_t type = S_IFREG) {
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if ((st.st_mode & S_IFMT) != type) return type == S_IFSOCK ? "not a socket" : "not a regular file";
  if (st.st_nlink != 1) return "the file has more than one link";
  if (st.st_uid != ::geteuid()) return "the file belongs to another user";
  return "";
}

// A directory of the effective user's own: never moved aside.
bool own_directory(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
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
      if (!name_beside(path, name_)) return false;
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

// The step that puts the new node `made` at `path` over what the look found
// there (`found`, nullptr when nothing stood there; never a directory of
// one's own), which is not kept: `reason` says why. Returns 0 when the step
// is settled, with `failure` set when it failed for good; else the errno of
// a step that found the name changed since the look.
int put_once(const std::string& made, const std::string& path, const struct stat* found,
             const std::string& reason, mode_t type, std::string& replaced,
             std::string& failure) {
  if (found == nullptr) {
    if (rename_to_free_name(made, path) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    failure = system_error_text(errno);
    return 0;
  }
  if (!S_ISDIR(found->st_mode)) {
    // Replaced by one rename, never followed or opened.
    if (::rename(made.c_str(), path.c_str()) == 0) {
      replaced = reason;
      return 0;
    }
    if (errno == EISDIR) return EISDIR;
    failure = system_error_text(errno);
    return 0;
  }
  // Another user's directory cannot be removed: it changes places with the
  // new node in one step and stands beside the name with what it holds.
  if (::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno == ENOENT) return ENOENT;
    failure = system_error_text(errno);
    return 0;
  }
  struct stat moved;
  if (::lstat(made.c_str(), &moved) != 0) {
    replaced = reason;
  } else if (S_ISDIR(moved.st_mode)) {
    replaced = "a directory of another user, moved to " + made;
  } else {
    // Something else came at the name meanwhile: it goes, as a rename over
    // it would have removed it.
    replaced = not_own_reason(moved, type);
    ::unlink(made.c_str());
  }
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
  const struct stat* found = &st;
  std::string reason;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return fail(result, errno);
    found = nullptr;
  } else {
    reason = not_own_reason(st);
    if (reason.empty()) {
      // An own file that came after the open is looked at again; one that
      // cannot be opened stays, as replacing it would help nobody.
      return fd >= 0 || code == ENOENT ? ENOENT : fail(result, code);
    }
    // A directory of one's own is left as it is.
    if (own_directory(st)) return fail(result, EISDIR);
  }
  if (!made.make(path, open_flags, mode)) return fail(result, errno);
  const int changed = put_once(made.name(), path, found, reason, S_IFREG, result.replaced,
                               result.failure);
  if (changed == 0 && result.failure.empty()) result.fd = made.take();
  return changed;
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

bool name_beside(const std::string& path, std::string& name) {
  char suffix[7];
  if (!random_suffix(suffix)) return false;
  name = path + ".moved-" + suffix;
  return true;
}

NodePlacing put_in_place(const std::string& made, const std::string& path, unsigned type) {
  NodePlacing result;
  int changed = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    struct stat st;
    const struct stat* found = &st;
    std::string reason;
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        result.failure = system_error_text(errno);
        return result;
      }
      found = nullptr;
    } else if (own_directory(st)) {
      result.failure = system_error_text(EISDIR);
      return result;
    } else {
      reason = not_own_reason(st, static_cast<mode_t>(type));
    }
    changed = put_once(made, path, found, reason, static_cast<mode_t>(type), result.replaced,
                       result.failure);
    if (changed == 0) return result;
  }
  // A name that never held still for a step.
  result.failure = system_error_text(changed);
  return result;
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
