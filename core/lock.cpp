#include "core/lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/format.hpp>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "core/error.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "messages/messages.h"

namespace {

// The process-wide state of the lock file. `waiting` counts blocking takes in
// progress: they use the descriptor without holding the mutex, so the file
// must not be closed under them.
struct LockFile {
  std::mutex mutex;
  int fd = -1;
  unsigned live = 0;
  unsigned waiting = 0;
  lock_seam::CloseFunction close_function = nullptr;
};

LockFile& lock_file() {
  static LockFile state;
  return state;
}

error system_error(const char* key, int e_class, int retry, int state, int support,
                   const std::string& system_text) {
  error e(e_class, retry, state, support);
  e << boost::format(Messages::getMessage(key)) % Lock::kPath % system_text;
  return e;
}

bool valid_slot(int slot) { return slot >= 0 && slot < Lock::kSlots; }

error bad_slot() {
  error e(3, 1, 1, 3);
  e << Messages::getMessage("err_bad_semnum");
  return e;
}

// Why the open file may not serve as the lock file, or "" when it may: the
// checks of the log file, a regular file with a single link owned by the
// effective user.
std::string unusable_reason(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return system_error_text(errno);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (st.st_nlink != 1) return "the file has more than one link";
  if (st.st_uid != ::geteuid()) return "the file belongs to another user";
  return "";
}

// O_NOFOLLOW refuses a symbolic link, O_NONBLOCK keeps a FIFO from blocking
// the open (it fails with ENXIO without a reader); O_NONBLOCK is dropped
// again once the file is accepted.
constexpr int kOpenFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// Removes what stands at the lock file's name and creates the file anew,
// once; any failure is the open error.
int recreate_lock_file() {
  if (::unlink(Lock::kPath) != 0 && errno != ENOENT) {
    throw system_error("err_lock_file", 4, 1, 1, 2, system_error_text(errno));
  }
  int fd = ::open(Lock::kPath, kOpenFlags | O_EXCL, 0600);
  if (fd < 0) throw system_error("err_lock_file", 4, 1, 1, 2, system_error_text(errno));
  std::string reason = unusable_reason(fd);
  if (!reason.empty()) {
    ::close(fd);
    throw system_error("err_lock_file", 4, 1, 1, 2, reason);
  }
  return fd;
}

// Opens the lock file when it is not open. Called with the mutex held.
//
// root opens a predictable name in a world-writable directory, so whatever
// stands there is checked before its slots count: another user's file (whose
// owner could hold slot 0 for ever and make every run busy), a FIFO, a
// socket, a symbolic link or a second name of some other file is removed and
// the lock file created anew with O_EXCL. A directory cannot be removed
// that way and fails with EISDIR.
int open_if_needed(LockFile& state) {
  if (state.fd >= 0) return state.fd;
  int fd = ::open(Lock::kPath, kOpenFlags, 0600);
  if (fd < 0) {
    int code = errno;
    struct stat st;
    // Nothing at the name: the directory itself is the trouble.
    if (::lstat(Lock::kPath, &st) != 0) {
      throw system_error("err_lock_file", 4, 1, 1, 2, system_error_text(code));
    }
    fd = recreate_lock_file();
  } else if (!unusable_reason(fd).empty()) {
    ::close(fd);
    fd = recreate_lock_file();
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  state.fd = fd;
  return fd;
}

struct flock slot_request(short type, int slot) {
  struct flock request;
  std::memset(&request, 0, sizeof request);
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = slot;
  request.l_len = 1;
  return request;
}

// Issues `command` until it is not interrupted; returns 0 or the errno.
int set_lock(int fd, int command, struct flock request) {
  for (;;) {
    if (::fcntl(fd, command, &request) == 0) return 0;
    if (errno != EINTR) return errno;
    errno = 0;
  }
}

}  // namespace

namespace lock_seam {
void setCloseFunction(CloseFunction function) {
  LockFile& state = lock_file();
  std::lock_guard<std::mutex> guard(state.mutex);
  state.close_function = function;
}
}  // namespace lock_seam

Lock::Lock(int slot, bool wait) : slot_(slot), held_(false) {
  LockFile& state = lock_file();
  std::unique_lock<std::mutex> guard(state.mutex);
  int fd = open_if_needed(state);
  if (!valid_slot(slot)) throw bad_slot();

  struct flock request = slot_request(F_WRLCK, slot);
  if (wait) {
    // Wait without the mutex, so that other threads can take and release
    // their slots meanwhile; `waiting` keeps the descriptor open.
    ++state.waiting;
    guard.unlock();
    int failure = set_lock(fd, F_SETLKW, request);
    guard.lock();
    --state.waiting;
    if (failure != 0) throw system_error("err_lock_failed", 4, 2, 1, 2, system_error_text(failure));
  } else {
    int failure = set_lock(fd, F_SETLK, request);
    if (failure == EAGAIN || failure == EACCES) {
      error e(4, 2, 1, 1);
      e << Messages::getMessage("err_lock_locked");
      throw e;
    }
    if (failure != 0) throw system_error("err_lock_failed", 4, 2, 1, 2, system_error_text(failure));
  }
  ++state.live;
  held_ = true;
}

Lock::~Lock() {
  if (!held_) return;
  try {
    release();
  } catch (const error& e) {
    // A failed close has already been logged by release(); a failed unlock
    // (the slot still counts as held) has not.
    if (held_) {
      try {
        LogStream(1) << e.getText();
      } catch (...) {
      }
    }
  } catch (...) {
  }
}

void Lock::release() {
  if (!held_) return;
  LockFile& state = lock_file();
  std::lock_guard<std::mutex> guard(state.mutex);
  if (state.fd < 0) {
    held_ = false;
    return;
  }
  if (!valid_slot(slot_)) throw bad_slot();

  int failure = set_lock(state.fd, F_SETLK, slot_request(F_UNLCK, slot_));
  if (failure != 0) throw system_error("err_unlock_failed", 4, 1, 1, 2, system_error_text(failure));

  held_ = false;
  --state.live;
  if (state.live != 0 || state.waiting != 0) return;

  int fd = state.fd;
  // The descriptor is gone after close() even when it reports a failure
  // (Linux), so the file counts as closed either way; keeping the number
  // would later hit a descriptor reused elsewhere.
  state.fd = -1;
  int (*close_function)(int) = state.close_function ? state.close_function : ::close;
  if (close_function(fd) != 0) {
    int code = errno;
    std::string text = (boost::format(Messages::getMessage("err_lock_shutdown")) % kPath).str();
    LogStream(1) << text << system_error_text(code) << std::endl;
    error e(4, 1, 1, 1);
    e << text;
    throw e;
  }
}

pid_t Lock::test(int slot) {
  if (!valid_slot(slot)) throw bad_slot();
  LockFile& state = lock_file();
  std::lock_guard<std::mutex> guard(state.mutex);
  int fd = open_if_needed(state);
  struct flock request = slot_request(F_WRLCK, slot);
  if (::fcntl(fd, F_GETLK, &request) != 0) {
    throw system_error("err_lock_test", 4, 2, 1, 2, system_error_text(errno));
  }
  return request.l_type == F_UNLCK ? 0 : request.l_pid;
}

unsigned Lock::liveCount() {
  LockFile& state = lock_file();
  std::lock_guard<std::mutex> guard(state.mutex);
  return state.live;
}

bool Lock::fileOpen() {
  LockFile& state = lock_file();
  std::lock_guard<std::mutex> guard(state.mutex);
  return state.fd >= 0;
}
