#include "core/lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <boost/format.hpp>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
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

// Opens the lock file when it is not open. Called with the mutex held.
//
// root opens a predictable name in a world-writable directory, so whatever
// stands there is checked before its slots count: another user's file (whose
// owner could hold slot 0 for ever and make every run busy), a FIFO, a
// socket, a symbolic link or a second name of some other file is replaced by
// a new lock file in one step (open_own_file); another user's directory
// changes places with it. One warning line in the log says so. A directory
// of root's own is left alone and fails with EISDIR.
int open_if_needed(LockFile& state) {
  if (state.fd >= 0) return state.fd;
  OwnFileOpening opening = open_own_file(Lock::kPath, 0, 0600);
  if (opening.fd < 0) throw system_error("err_lock_file", 4, 1, 1, 2, opening.failure);
  state.fd = opening.fd;
  if (!opening.replaced.empty()) {
    LogStream(1) << "Warning: the lock file " << Lock::kPath << " was made anew (" << opening.replaced
                 << ")." << std::endl;
  }
  return state.fd;
}

// Parses the whole of `text` as an unsigned number in `base`.
bool parse_number(const std::string& text, int base, unsigned long long& value) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtoull(text.c_str(), &end, base);
  return errno == 0 && end == text.c_str() + text.size();
}

// The kernel's lock table, read whole.
const char kLockTable[] = "/proc/locks";

std::string read_lock_table() {
  int fd = ::open(kLockTable, O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw system_error("err_lock_test", 4, 2, 1, 2, system_error_text(errno));
  std::string table;
  char block[16384];
  for (;;) {
    ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int code = errno;
      ::close(fd);
      throw system_error("err_lock_test", 4, 2, 1, 2, system_error_text(code));
    }
    if (n == 0) break;
    table.append(block, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return table;
}

// Lock::test in a process that does not own the shared state: it looks at
// root's file from outside. The name is only examined (lstat), so nothing is
// opened, created or followed.
pid_t test_from_outside(int slot) {
  struct stat st;
  if (::lstat(Lock::kPath, &st) != 0) {
    if (errno == ENOENT) return 0;
    throw system_error("err_lock_test", 4, 2, 1, 2, system_error_text(errno));
  }
  // Only root's lock file can be held by a run of root's: whatever else
  // stands there, root's next run replaces it before it takes a slot.
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != 0) return 0;
  return lockHolderInTable(read_lock_table(), major(st.st_dev), minor(st.st_dev),
                           static_cast<unsigned long long>(st.st_ino), slot);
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

// Whether the lock file's name still leads to the file open as `fd`.
bool name_leads_to(int fd) {
  struct stat opened;
  struct stat named;
  return ::fstat(fd, &opened) == 0 && ::lstat(Lock::kPath, &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// How often a take starts over when the name no longer leads to the file it
// locked.
constexpr int kTakeAttempts = 10;

}  // namespace

bool ownsSharedState() { return ::geteuid() == 0; }

// A line of the table, as the kernel writes it:
//   "<id>: [-> ]<kind> <ADVISORY|MANDATORY> <READ|WRITE> <pid> <major>:<minor>:<inode> <start> <end|EOF>"
// with the device numbers in hexadecimal.
pid_t lockHolderInTable(const std::string& table, unsigned major, unsigned minor,
                        unsigned long long inode, int slot) {
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string id, kind, mode, access, pid, file, start, end;
    if (!(fields >> id >> kind)) continue;
    if (kind == "->") continue;  // a request that waits holds nothing
    if (!(fields >> mode >> access >> pid >> file >> start >> end)) continue;
    if (kind != "POSIX" && kind != "OFDLCK") continue;
    if (access != "READ" && access != "WRITE") continue;

    const std::size_t first = file.find(':');
    const std::size_t second = first == std::string::npos ? first : file.find(':', first + 1);
    if (second == std::string::npos) continue;
    unsigned long long line_major, line_minor, line_inode, from, to;
    if (!parse_number(file.substr(0, first), 16, line_major) ||
        !parse_number(file.substr(first + 1, second - first - 1), 16, line_minor) ||
        !parse_number(file.substr(second + 1), 10, line_inode)) {
      continue;
    }
    if (line_major != major || line_minor != minor || line_inode != inode) continue;
    if (!parse_number(start, 10, from)) continue;
    if (end == "EOF") {
      to = ~0ULL;
    } else if (!parse_number(end, 10, to)) {
      continue;
    }
    const unsigned long long byte = static_cast<unsigned long long>(slot);
    if (byte < from || byte > to) continue;

    char* rest = nullptr;
    errno = 0;
    const long holder = std::strtol(pid.c_str(), &rest, 10);
    if (errno != 0 || pid.empty() || *rest != '\0') continue;
    return static_cast<pid_t>(holder);
  }
  return 0;
}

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
  for (int attempt = 1;; ++attempt) {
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
    // The slot counts only on the file that the name leads to, the one
    // every later run tests: a file that another run of root's replaced
    // (two runs that made it at one moment) or that a cleaner removed since
    // this process opened it is given up and the name opened again. While
    // this process holds other slots of its file, the file stays, as
    // closing it would drop them.
    if (state.live != 0 || state.waiting != 0 || name_leads_to(fd)) break;
    state.fd = -1;
    ::close(fd);
    if (attempt == kTakeAttempts) {
      throw system_error("err_lock_failed", 4, 2, 1, 2, system_error_text(EAGAIN));
    }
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
  if (!ownsSharedState()) return test_from_outside(slot);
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
