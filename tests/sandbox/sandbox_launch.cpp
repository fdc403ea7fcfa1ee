// sandbox-launch: the compiled half of run-in-sandbox, which finds it in the
// build tree and starts it as
//
//   sandbox-launch ENV_FD SCRIPT COMMAND [ARGS...]
//
// ENV_FD is a descriptor on the caller's environment block as the kernel
// keeps it (/proc/PID/environ of run-in-sandbox, which stays alive as this
// program's parent), SCRIPT the path of run-in-sandbox itself (its
// repository is the source tree). Everything run-in-sandbox promises holds
// here: namespaces, the fresh root, overlays, fresh tmpfs mounts, the fresh
// /dev, the rest of the machine read-only, the trees bound back writable,
// the loopback, PID 1 in between, the exit status, 125 and a reason when
// the sandbox cannot be built. It is all done with system calls in this one
// process and its PID 1 child, without a shell tool.
//
// The package tools' state (dpkg's and APT's directories) is not the live
// one: a snapshot of it, taken once per state of the machine while dpkg's
// locks are free and kept beside this program, is the lower layer there.

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

const char kProg[] = "run-in-sandbox";
constexpr int kFailedStatus = 125;

// Directories replaced by an overlay over the real one, and by an empty tmpfs
// (/var/tmp on top of the overlay of /var: other programs of the machine
// write there while a sandbox runs).
const std::vector<std::string> kOverlaidDirs = {"/etc", "/var", "/usr", "/opt", "/root", "/home"};
const std::vector<std::string> kFreshDirs = {"/tmp", "/var/tmp", "/run", "/dev/shm"};
// Where the machine's root stays, in the sandbox's root, while the sandbox
// is built.
const char kMachineRoot[] = "/.ziradizi-machine-root";
// Trees that would uncover a sandboxed directory if bound back writable.
const std::vector<std::string> kNoTreeDirs = {"/", "/dev", "/proc", "/sys"};

// The devices of the sandbox's /dev, bound from the machine's: what programs
// open by name. The machine's other devices (disks, consoles, the kernel's
// log) stay out, since a write to a device reaches the machine whatever the
// mount. The bindings are read-only, so that the machine's nodes keep their
// mode, owner and times. Pseudo-terminals come from a devpts of the
// sandbox's own.
const std::vector<std::string> kDeviceNodes = {"null", "zero", "full", "random", "urandom", "tty"};
const std::vector<std::pair<std::string, std::string>> kDeviceLinks = {{"fd", "/proc/self/fd"},
                                                                       {"stdin", "/proc/self/fd/0"},
                                                                       {"stdout", "/proc/self/fd/1"},
                                                                       {"stderr", "/proc/self/fd/2"},
                                                                       {"ptmx", "pts/ptmx"}};

// What of the fresh /proc is read-only, as container runtimes have it: the
// kernel's settings and the hardware's, which are the machine's. The PID
// namespace's own counter of the last PID stays writable.
const std::vector<std::string> kProcReadOnly = {"/proc/sys", "/proc/sysrq-trigger", "/proc/irq", "/proc/bus",
                                                "/proc/fs"};
const char kProcWritable[] = "/proc/sys/kernel/ns_last_pid";

// The package tools' state: inside, each is an overlay over a snapshot.
const std::vector<std::string> kPackageStateDirs = {"/var/lib/dpkg", "/var/lib/apt",
                                                    "/var/cache/apt", "/etc/apt"};
// Downloaded package files are a cache, not state: left out of the snapshot.
const char kDownloadCache[] = "/var/cache/apt/archives";
// The locks dpkg and APT hold while they change that state, in the order
// APT takes them.
const std::vector<std::string> kPackageLocks = {"/var/lib/dpkg/lock-frontend", "/var/lib/dpkg/lock",
                                                "/var/lib/apt/lists/lock",
                                                "/var/cache/apt/archives/lock"};
// How long a sandbox waits for those locks when it has no snapshot to use.
constexpr auto kPackageLockWait = std::chrono::seconds(60);

// The signals passed on to the command when a process sends them (the
// terminal sends its own to the whole process group, the command included).
const std::vector<int> kForwardedSignals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2};

constexpr long kOverlayMagic = 0x794c7630;

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "%s: cannot build the sandbox: %s\n", kProg, why.c_str());
  _exit(kFailedStatus);
}

std::string errnoText() { return std::strerror(errno); }

// PATH is DIR or lies below it.
bool under(const std::string& path, const std::string& dir) {
  return path == dir || dir == "/" ||
         (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/');
}

bool underAny(const std::string& path, const std::vector<std::string>& dirs) {
  return std::any_of(dirs.begin(), dirs.end(), [&](const std::string& dir) { return under(path, dir); });
}

bool inList(const std::string& word, const std::vector<std::string>& list) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

std::string parentOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string realPath(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

std::string fdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// mkdir -p: false with errno set when a part cannot be made.
bool makeDirs(const std::string& path, mode_t mode = 0755) {
  for (std::string::size_type at = 1; at != std::string::npos;) {
    at = path.find('/', at + 1);
    std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
  }
  return isDirectory(path) || (errno = ENOTDIR, false);
}

int openOrDie(const std::string& path, int flags) {
  int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0) die("cannot open '" + path + "'");
  return fd;
}

// -------------------------------------------------------------------------
// The snapshot of the package tools' state.

// Each snapshot is a directory named after the state it holds, beside this
// program: the directories of kPackageStateDirs at their paths below it.
// A sandbox holds a shared lock on the one it uses for as long as it runs;
// one no sandbox uses is removed once a newer one is made. Makers take
// turns through the lock file "lock" there.
class PackageState {
 public:
  explicit PackageState(std::string root) : root_(std::move(root)) {
    for (const std::string& dir : kPackageStateDirs) {
      if (isDirectory(dir)) present_.push_back(dir);
    }
  }

  bool needed() const { return !present_.empty(); }

  // The snapshot of the machine's state as it is, or, while the package
  // tools are at work, the last one taken. Its directory stays open (and
  // locked) in the returned descriptor.
  int take() {
    if (!makeDirs(root_)) die("cannot keep the package state in '" + root_ + "': " + errnoText());
    int guard = openOrDie(root_ + "/lock", O_RDWR | O_CREAT);
    auto deadline = std::chrono::steady_clock::now() + kPackageLockWait;
    for (;;) {
      std::string key = stateKey();
      int fd = use(key);
      if (fd >= 0) return closeAnd(guard, fd);
      if (flock(guard, LOCK_EX | LOCK_NB) == 0) {
        fd = use(key);
        if (fd >= 0) return closeAnd(guard, fd);
        std::vector<int> locks = packageLocks();
        if (!locks.empty() || allLocksAbsent()) {
          key = stateKey();  // as it is now that nobody changes it
          if (!exists(root_ + "/" + key)) make(key);
          for (int lock : locks) close(lock);
          fd = use(key);
          prune(key);
          if (fd >= 0) return closeAnd(guard, fd);
        } else {
          std::string last = newest();
          fd = last.empty() ? -1 : use(last);
          if (fd >= 0) return closeAnd(guard, fd);
        }
        flock(guard, LOCK_UN);
      }
      if (std::chrono::steady_clock::now() > deadline) {
        die("the package tools held dpkg's lock for " + std::to_string(kPackageLockWait.count()) +
            " s and there is no earlier snapshot of the package state");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  // The directory that stands for DIR inside, below the snapshot SNAPSHOT_FD
  // (-1 if the snapshot has none).
  static int dirIn(int snapshot_fd, const std::string& dir) {
    return openat(snapshot_fd, dir.c_str() + 1, O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  }

 private:
  static int closeAnd(int to_close, int result) {
    close(to_close);
    return result;
  }

  // A name for the state: every entry's path, type, mode and owner, and a
  // file's size and time of change. Inode numbers and the times of
  // directories are left out (what a directory's time tells, its entries
  // tell too), so that the same files seen through an overlay (a
  // container's root) give the same name.
  std::string stateKey() const {
    std::vector<std::string> lines;
    for (const std::string& dir : present_) collect(AT_FDCWD, dir.c_str(), dir, lines);
    std::sort(lines.begin(), lines.end());
    std::uint64_t hash = 1469598103934665603ull;
    for (const std::string& line : lines) {
      for (unsigned char c : line) hash = (hash ^ c) * 1099511628211ull;
      hash = (hash ^ '\n') * 1099511628211ull;
    }
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name;
  }

  static bool isPackageFile(const std::string& name) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".deb") == 0;
  }

  // Adds the entry `name` of the directory open at `dir` (AT_FDCWD for a
  // whole path), which is `path`, and what lies below it. Each entry is
  // looked at relative to its directory, not by its whole path again, and a
  // downloaded package file is passed over on its directory entry's type,
  // unlooked at: a launch walks some five thousand entries.
  static void collect(int dir, const char* name, const std::string& path, std::vector<std::string>& lines) {
    struct stat st;
    if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || leftOut(path, st)) return;
    char line[160];
    std::snprintf(line, sizeof line, "\t%o %u %u", static_cast<unsigned>(st.st_mode),
                  static_cast<unsigned>(st.st_uid), static_cast<unsigned>(st.st_gid));
    if (!S_ISDIR(st.st_mode)) {
      std::snprintf(line + std::strlen(line), sizeof line - std::strlen(line), " %lld %lld.%09ld",
                    static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                    st.st_mtim.tv_nsec);
      lines.push_back(path + line);
      return;
    }
    lines.push_back(path + line);
    const int fd = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    DIR* stream = fdopendir(fd);
    if (!stream) {
      close(fd);
      return;
    }
    const bool isDownloadCache = path == kDownloadCache;
    for (const auto& [entryName, type] : typedEntries(stream)) {
      if (isDownloadCache && type == DT_REG && isPackageFile(entryName)) continue;
      collect(dirfd(stream), entryName.c_str(), path + "/" + entryName, lines);
    }
    closedir(stream);
  }

  static bool leftOut(const std::string& path, const struct stat& st) {
    return S_ISREG(st.st_mode) && parentOf(path) == kDownloadCache && isPackageFile(path);
  }

  // The entries of an open directory but "." and "..", each with its type as
  // the directory tells it (DT_UNKNOWN where it does not).
  static std::vector<std::pair<std::string, unsigned char>> typedEntries(DIR* stream) {
    std::vector<std::pair<std::string, unsigned char>> found;
    while (dirent* entry = readdir(stream)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") found.emplace_back(std::move(name), entry->d_type);
    }
    return found;
  }

  static std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    DIR* stream = opendir(dir.c_str());
    if (!stream) return names;
    for (auto& entry : typedEntries(stream)) names.push_back(std::move(entry.first));
    closedir(stream);
    return names;
  }

  // Write locks on every lock file of the package tools there is, or none
  // if one of them is held.
  static std::vector<int> packageLocks() {
    std::vector<int> held;
    for (const std::string& path : kPackageLocks) {
      int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
      if (fd < 0) continue;
      struct flock lock = {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      held.push_back(fd);
      if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        for (int fd_held : held) close(fd_held);
        return {};
      }
    }
    return held;
  }

  static bool allLocksAbsent() {
    return std::none_of(kPackageLocks.begin(), kPackageLocks.end(),
                        [](const std::string& path) { return exists(path); });
  }

  // The snapshot NAME, opened and locked shared; -1 if it is not there (or
  // was removed meanwhile).
  int use(const std::string& name) const {
    std::string path = root_ + "/" + name;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return -1;
    struct stat opened, named;
    if (flock(fd, LOCK_SH) != 0 || fstat(fd, &opened) != 0 || stat(path.c_str(), &named) != 0 ||
        opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
      close(fd);
      return -1;
    }
    return fd;
  }

  static bool isSnapshotName(const std::string& name) {
    return name.size() == 16 && name.find_first_not_of("0123456789abcdef") == std::string::npos;
  }

  std::string newest() const {
    std::string best;
    struct timespec best_time = {};
    for (const std::string& name : entries(root_)) {
      struct stat st;
      if (!isSnapshotName(name) || stat((root_ + "/" + name).c_str(), &st) != 0) continue;
      if (best.empty() || st.st_mtim.tv_sec > best_time.tv_sec ||
          (st.st_mtim.tv_sec == best_time.tv_sec && st.st_mtim.tv_nsec > best_time.tv_nsec)) {
        best = name;
        best_time = st.st_mtim;
      }
    }
    return best;
  }

  void make(const std::string& key) const {
    std::string scratch = root_ + "/new." + std::to_string(getpid());
    removeTree(scratch);
    try {
      for (const std::string& dir : present_) {
        if (!makeDirs(scratch + parentOf(dir), 0755)) {
          throw std::runtime_error("cannot create '" + scratch + parentOf(dir) + "': " + errnoText());
        }
        copyTree(dir, scratch + dir);
      }
    } catch (const std::exception& e) {
      removeTree(scratch);
      die(std::string("cannot take a snapshot of the package state: ") + e.what());
    }
    if (rename(scratch.c_str(), (root_ + "/" + key).c_str()) != 0) {
      int error = errno;
      removeTree(scratch);
      if (error != EEXIST && error != ENOTEMPTY) {
        die("cannot keep the snapshot of the package state: " + std::string(std::strerror(error)));
      }
    }
  }

  // Every other snapshot that no sandbox uses, and what a maker that died
  // left behind.
  void prune(const std::string& keep) const {
    for (const std::string& name : entries(root_)) {
      std::string path = root_ + "/" + name;
      if (name.compare(0, 4, "new.") == 0 || name.compare(0, 4, "old.") == 0) {
        removeTree(path);
        continue;
      }
      if (!isSnapshotName(name) || name == keep) continue;
      int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
      if (fd < 0) continue;
      std::string gone = root_ + "/old." + name;
      if (flock(fd, LOCK_EX | LOCK_NB) == 0 && rename(path.c_str(), gone.c_str()) == 0) removeTree(gone);
      close(fd);
    }
  }

  static void copyTree(const std::string& from, const std::string& to) {
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) throw std::runtime_error("cannot read '" + from + "': " + errnoText());
    if (mkdir(to.c_str(), 0700) != 0) throw std::runtime_error("cannot create '" + to + "': " + errnoText());
    for (const std::string& name : entries(from)) {
      std::string source = from + "/" + name, target = to + "/" + name;
      struct stat entry;
      if (lstat(source.c_str(), &entry) != 0 || leftOut(source, entry)) continue;
      if (S_ISDIR(entry.st_mode)) {
        copyTree(source, target);
      } else if (S_ISREG(entry.st_mode)) {
        copyFile(source, target, entry);
      } else if (S_ISLNK(entry.st_mode)) {
        char link[PATH_MAX];
        ssize_t length = readlink(source.c_str(), link, sizeof link - 1);
        if (length < 0) throw std::runtime_error("cannot read '" + source + "': " + errnoText());
        link[length] = '\0';
        if (symlink(link, target.c_str()) != 0 || lchown(target.c_str(), entry.st_uid, entry.st_gid) != 0) {
          throw std::runtime_error("cannot create '" + target + "': " + errnoText());
        }
      }
    }
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (chown(to.c_str(), st.st_uid, st.st_gid) != 0 || chmod(to.c_str(), st.st_mode & 07777) != 0 ||
        utimensat(AT_FDCWD, to.c_str(), times, 0) != 0) {
      throw std::runtime_error("cannot set up '" + to + "': " + errnoText());
    }
  }

  static void copyFile(const std::string& from, const std::string& to, const struct stat& st) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) throw std::runtime_error("cannot read '" + from + "': " + errnoText());
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool ok = out >= 0;
    char buffer[65536];
    while (ok) {
      ssize_t got = read(in, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        ok = got == 0;
        break;
      }
      for (ssize_t done = 0; ok && done < got;) {
        ssize_t put = write(out, buffer + done, got - done);
        if (put < 0 && errno == EINTR) continue;
        ok = put > 0;
        done += put;
      }
    }
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ok = ok && fchown(out, st.st_uid, st.st_gid) == 0 && fchmod(out, st.st_mode & 07777) == 0 &&
         futimens(out, times) == 0;
    std::string why = errnoText();
    close(in);
    if (out >= 0) close(out);
    if (!ok) throw std::runtime_error("cannot copy '" + from + "': " + why);
  }

  static void removeTree(const std::string& path) {
    nftw(path.c_str(), [](const char* entry, const struct stat*, int, struct FTW*) { return remove(entry), 0; },
         16, FTW_DEPTH | FTW_PHYS);
  }

  std::string root_;
  std::vector<std::string> present_;
};

// -------------------------------------------------------------------------
// What the sandbox is made of.

struct Plan {
  std::string src, build, cwd;
  std::vector<std::string> environment;
  char** command = nullptr;
  // The package state's snapshot (kept open, and so locked, while the
  // sandbox runs; the command has no copy), or -1: the live one.
  int snapshot_fd = -1;
  int alive_fd = -1;      // the read end of a pipe the launcher holds open
  sigset_t original_mask;
  std::vector<struct sigaction> original_actions;  // by signal number
};

// overlay LOWER on TARGET with its upper and work directories in LAYER.
void overlay(const std::string& lower, const std::string& target, const std::string& layer) {
  if (!makeDirs(layer + "/upper") || !makeDirs(layer + "/work")) die("cannot create the overlay layers");
  std::string options = "lowerdir=" + lower + ",upperdir=" + layer + "/upper,workdir=" + layer + "/work";
  if (mount("ziradizi-overlay", target.c_str(), "overlay", 0, options.c_str()) == 0) return;
  std::string why = errnoText();
  struct statfs fs;
  if (statfs(lower.c_str(), &fs) == 0 && fs.f_type == kOverlayMagic) {
    // Seen with the sandbox nested twice in a container on overlayfs.
    why += " (" + lower + " is on overlayfs already, and the kernel stacks overlays"
           " at most two deep: is this a sandbox in a sandbox on an overlay root?)";
  }
  die("cannot mount an overlay on " + target + ": " + why);
}

void mountTmpfs(const char* name, const char* target, const char* options, unsigned long flags) {
  if (mount(name, target, "tmpfs", flags, options) != 0) {
    die(std::string("cannot mount a tmpfs on ") + target + ": " + errnoText());
  }
}

// Every mount point of the mount table in its order (parents before
// children, a mount made later on the same point after the earlier one),
// octal escapes such as \040 decoded.
std::vector<std::string> mountPoints() {
  std::vector<std::string> points;
  FILE* info = std::fopen("/proc/self/mountinfo", "re");
  if (!info) die("cannot read the mount table");
  char* line = nullptr;
  size_t size = 0;
  while (getline(&line, &size, info) > 0) {
    char escaped[PATH_MAX];
    if (std::sscanf(line, "%*s %*s %*s %*s %4095s", escaped) != 1) continue;
    std::string point;
    for (const char* c = escaped; *c; ++c) {
      if (c[0] == '\\' && c[1] >= '0' && c[1] <= '3' && c[2] >= '0' && c[2] <= '7' && c[3] >= '0' &&
          c[3] <= '7') {
        point += static_cast<char>((c[1] - '0') * 64 + (c[2] - '0') * 8 + (c[3] - '0'));
        c += 3;
      } else {
        point += *c;
      }
    }
    points.push_back(point);
  }
  std::free(line);
  std::fclose(info);
  return points;
}

// The mount points below the overlaid directories (a container's /etc/hosts
// and /etc/resolv.conf, a separate /home/someone, ...), which the overlay
// would hide: it shows only the directory's own filesystem.
std::vector<std::string> mountsBelowOverlays(const std::vector<std::string>& skip) {
  std::vector<std::string> found;
  for (const std::string& point : mountPoints()) {
    if (std::count(point.begin(), point.end(), '/') < 2 || point.back() == '/') continue;
    if (!underAny(point, kOverlaidDirs) || inList(point, kOverlaidDirs) || inList(point, found) ||
        underAny(point, skip)) {
      continue;
    }
    struct stat st;
    if (stat(point.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) found.push_back(point);
  }
  return found;
}

// Binds SOURCE (a path, or the /proc/self/fd link of a descriptor opened
// while it was still reachable) on TARGET, with what is mounted below it if
// RECURSIVE. The new mount is as writable as the one it comes from.
void bind(const std::string& source, const std::string& target, bool recursive) {
  if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND | (recursive ? MS_REC : 0), nullptr) != 0) {
    die("cannot bind '" + target + "' into the sandbox: " + errnoText());
  }
}

// Makes the mount on top at PATH read-only, its other flags kept. This
// changes the sandbox's own view of the mount only, never the machine's.
void makeReadOnly(const std::string& path) {
  struct statvfs fs;
  if (statvfs(path.c_str(), &fs) != 0) die("cannot make '" + path + "' read-only: " + errnoText());
  unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY;
  const std::pair<unsigned long, unsigned long> kept[] = {
      {ST_NOSUID, MS_NOSUID},   {ST_NODEV, MS_NODEV},           {ST_NOEXEC, MS_NOEXEC},
      {ST_NOATIME, MS_NOATIME}, {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME}};
  for (const auto& [statFlag, mountFlag] : kept) {
    if (fs.f_flag & statFlag) flags |= mountFlag;
  }
  if (mount(nullptr, path.c_str(), nullptr, flags, nullptr) != 0) {
    die("cannot make '" + path + "' read-only: " + errnoText());
  }
}

void loopbackUp() {
  int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  struct ifreq request = {};
  std::strcpy(request.ifr_name, "lo");
  bool ok = sock >= 0 && ioctl(sock, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags |= IFF_UP;
  ok = ok && ioctl(sock, SIOCSIFFLAGS, &request) == 0;
  std::string why = errnoText();
  if (sock >= 0) close(sock);
  if (!ok) die("cannot bring up the loopback interface: " + why);
}

[[noreturn]] void exitLike(int status) {
  _exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
}

// The sandbox's /dev, made on STAGING (a directory of the layers' tmpfs)
// while the machine's devices are still reachable by name, then moved onto
// /dev: a fresh tmpfs with the devices of kDeviceNodes, the usual links, and
// the directories on which the pseudo-terminals, the shared memory and the
// message queues are mounted later.
void buildDev(const std::string& staging) {
  if (mkdir(staging.c_str(), 0755) != 0) die("cannot create the sandbox's /dev: " + errnoText());
  mountTmpfs("ziradizi-dev", staging.c_str(), "mode=0755", MS_NOSUID | MS_NODEV);
  for (const std::string& name : kDeviceNodes) {
    const std::string device = "/dev/" + name, node = staging + "/" + name;
    struct stat st;
    if (stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
    int fd = open(node.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) die("cannot create " + device + " in the sandbox: " + errnoText());
    close(fd);
    bind(device, node, false);
    makeReadOnly(node);
  }
  for (const auto& [name, target] : kDeviceLinks) {
    if (symlink(target.c_str(), (staging + "/" + name).c_str()) != 0) {
      die("cannot create /dev/" + name + " in the sandbox: " + errnoText());
    }
  }
  std::vector<std::string> dirs = {"pts", "shm"};
  if (isDirectory("/dev/mqueue")) dirs.push_back("mqueue");
  for (const std::string& dir : dirs) {
    if (mkdir((staging + "/" + dir).c_str(), 0755) != 0) {
      die("cannot create /dev/" + dir + " in the sandbox: " + errnoText());
    }
  }
  if (mount(staging.c_str(), "/dev", nullptr, MS_MOVE, nullptr) != 0) {
    die("cannot mount the sandbox's /dev: " + errnoText());
  }
}

// The machine's settings in the fresh /proc (kProcReadOnly) made read-only,
// the PID namespace's own writable one bound back over them.
void protectProc() {
  int own = open(kProcWritable, O_PATH | O_CLOEXEC);
  for (const std::string& path : kProcReadOnly) {
    if (!exists(path)) continue;
    bind(path, path, false);
    makeReadOnly(path);
  }
  if (own >= 0) {
    bind(fdPath(own), kProcWritable, false);
    close(own);
  }
}

// The sandbox's root directory: a fresh tmpfs holding the machine's
// top-level entries, each directory and file bound there with what is
// mounted below it, each symbolic link copied, /tmp and /proc as empty
// directories for the fresh mounts. It becomes the root with pivot_root,
// the machine's root staying at kMachineRoot until the trees are bound
// back from it. What is made in / itself lands in the tmpfs; what is
// bound is made read-only once the fresh /proc shows the mount table.
void enterNewRoot() {
  const std::string staging = "/tmp";
  mountTmpfs("ziradizi-root", staging.c_str(), "mode=0755", 0);
  DIR* root = opendir("/");
  if (!root) die("cannot read the root directory: " + errnoText());
  std::vector<std::string> names;
  while (dirent* entry = readdir(root)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(root);
  for (const std::string& name : names) {
    const std::string machine = "/" + name, here = staging + machine;
    struct stat st;
    if (lstat(machine.c_str(), &st) != 0) continue;
    bool made = true;
    if (S_ISLNK(st.st_mode)) {
      char link[PATH_MAX];
      ssize_t length = readlink(machine.c_str(), link, sizeof link - 1);
      if (length < 0) die("cannot read '" + machine + "': " + errnoText());
      link[length] = '\0';
      made = symlink(link, here.c_str()) == 0;
    } else if (machine == "/tmp" || machine == "/proc") {
      made = mkdir(here.c_str(), 0755) == 0;
    } else if (S_ISDIR(st.st_mode)) {
      made = mkdir(here.c_str(), 0755) == 0;
      if (made) bind(machine, here, true);
    } else if (S_ISREG(st.st_mode)) {
      int fd = open(here.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      made = fd >= 0 && close(fd) == 0;
      if (made) bind(machine, here, false);
    }
    if (!made) die("cannot put '" + machine + "' into the sandbox's root: " + errnoText());
  }
  if (mkdir((staging + kMachineRoot).c_str(), 0700) != 0) {
    die("cannot make a place for the machine's root: " + errnoText());
  }
  if (chdir(staging.c_str()) != 0 || syscall(SYS_pivot_root, ".", kMachineRoot + 1) != 0 || chdir("/") != 0) {
    die("cannot make the sandbox's root (pivot_root): " + errnoText() +
        " (the root directory must be a mount point: is this a chroot into a plain directory?)");
  }
}

// Makes read-only every mount at or below one of DIRS, but for what lies
// at or below one of SPARED, each mount on top at its mount point once. The
// root directory's own tmpfs is never one of them.
void makeReadOnlyBelow(const std::vector<std::string>& dirs, const std::vector<std::string>& spared) {
  std::vector<std::string> done;
  for (const std::string& point : mountPoints()) {
    if (point == "/" || !underAny(point, dirs) || underAny(point, spared) || inList(point, done)) continue;
    done.push_back(point);
    // A mount point that is gone (deleted on the machine) leads nowhere.
    if (exists(point)) makeReadOnly(point);
  }
}

// Builds the sandbox's file system as PID 1 of the new namespaces.
void buildFileSystem(const Plan& plan) {
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    die("cannot make the mounts private: " + errnoText());
  }

  // What has to be bound back at its real path once the sandbox mounts are
  // in place: the trees, writable, wherever they are (all around them
  // becomes read-only or is covered); the current directory, read-only,
  // where it would otherwise vanish (below a fresh tmpfs).
  std::vector<std::string> trees;
  for (const std::string& path : {plan.src, plan.build}) {
    if (!path.empty()) trees.push_back(path);
  }
  std::vector<std::string> wanted = trees;
  std::vector<std::string> read_only;
  if (underAny(plan.cwd, kFreshDirs) && !inList(plan.cwd, kFreshDirs) && !underAny(plan.cwd, trees)) {
    wanted.push_back(plan.cwd);
    read_only.push_back(plan.cwd);
  }
  // Parents before children. What lies inside a tree comes along with it; a
  // tree inside the current directory is bound on top of it.
  std::stable_sort(wanted.begin(), wanted.end(),
                   [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  std::vector<std::string> targets, tree_targets;
  std::vector<int> target_fds;
  for (const std::string& path : wanted) {
    if (underAny(path, tree_targets)) continue;
    // Opened now, while the real directory is still reachable by name.
    target_fds.push_back(openOrDie(path, O_PATH | O_DIRECTORY));
    targets.push_back(path);
    if (inList(path, trees)) tree_targets.push_back(path);
  }

  enterNewRoot();
  if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
    die("cannot mount a fresh /proc: " + errnoText());
  }
  // All that came from the machine, read-only: the entries of the root
  // directory (/srv, /mnt, /media, /boot, ...) with every mount below them
  // (a separate /work, /sys, ...). Overlays, fresh tmpfs mounts and the
  // trees go on top; whatever of it they cover stays read-only underneath.
  // The machine's root itself stays writable for a moment: the trees are
  // bound back from it.
  makeReadOnlyBelow({"/"}, {"/proc", kMachineRoot});

  // The package state's directories that the snapshot has.
  std::vector<std::string> state_dirs;
  std::vector<int> state_fds;
  if (plan.snapshot_fd >= 0) {
    for (const std::string& dir : kPackageStateDirs) {
      int fd = PackageState::dirIn(plan.snapshot_fd, dir);
      if (fd < 0) continue;
      state_dirs.push_back(dir);
      state_fds.push_back(fd);
    }
  }

  // What is mounted below a fresh directory goes under its tmpfs anyway.
  std::vector<std::string> skip = targets;
  skip.insert(skip.end(), state_dirs.begin(), state_dirs.end());
  skip.insert(skip.end(), kFreshDirs.begin(), kFreshDirs.end());
  std::vector<std::string> sub_paths = mountsBelowOverlays(skip);
  std::vector<int> sub_fds;
  for (const std::string& path : sub_paths) sub_fds.push_back(openOrDie(path, O_RDONLY));

  // The overlays' upper and work directories live on a tmpfs mounted for a
  // moment on /tmp: nothing is written to the machine's disks, and once the
  // overlays hold it the tmpfs is detached again (each overlay keeps its own
  // reference), so neither the sandbox's /tmp nor its mount table shows the
  // layers.
  mountTmpfs("ziradizi-layers", "/tmp", "mode=0700", 0);
  for (const std::string& dir : kOverlaidDirs) {
    // The lower layer is the real directory itself.
    overlay(dir, dir, "/tmp" + dir);
  }
  for (size_t i = 0; i < state_dirs.size(); ++i) {
    overlay(fdPath(state_fds[i]), state_dirs[i], "/tmp/state" + std::to_string(i));
    close(state_fds[i]);
  }
  for (size_t i = 0; i < sub_paths.size(); ++i) {
    const std::string& path = sub_paths[i];
    struct stat original, now;
    if (fstat(sub_fds[i], &original) != 0) die("cannot read '" + path + "'");
    if (S_ISDIR(original.st_mode)) {
      overlay(fdPath(sub_fds[i]), path, "/tmp/sub" + std::to_string(i));
    } else {
      // Never write the original: that would go to the machine.
      if (stat(path.c_str(), &now) == 0 && now.st_dev == original.st_dev && now.st_ino == original.st_ino) {
        die("'" + path + "' is not covered by an overlay");
      }
      int out = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      char buffer[65536];
      ssize_t got = 0;
      bool ok = out >= 0;
      while (ok && (got = read(sub_fds[i], buffer, sizeof buffer)) > 0) ok = write(out, buffer, got) == got;
      if (!ok || got < 0) die("cannot copy the mounted file '" + path + "' into the sandbox");
      close(out);
    }
    close(sub_fds[i]);
  }
  buildDev("/tmp/dev");
  umount2("/tmp", MNT_DETACH);

  mountTmpfs("ziradizi-tmp", "/tmp", "mode=1777", MS_NOSUID | MS_NODEV);
  mountTmpfs("ziradizi-shm", "/dev/shm", "mode=1777", MS_NOSUID | MS_NODEV);
  if (!isDirectory("/var/tmp") && !makeDirs("/var/tmp")) die("cannot create /var/tmp: " + errnoText());
  mountTmpfs("ziradizi-var-tmp", "/var/tmp", "mode=1777", MS_NOSUID | MS_NODEV);
  // /run as after a boot: empty but for the lock directory and, where the
  // machine has it, the old shm link.
  char run_shm[PATH_MAX];
  ssize_t run_shm_length = readlink("/run/shm", run_shm, sizeof run_shm - 1);
  mountTmpfs("ziradizi-run", "/run", "mode=0755", MS_NOSUID | MS_NODEV);
  if (mkdir("/run/lock", 0755) != 0 || chmod("/run/lock", 01777) != 0) die("cannot create /run/lock");
  if (run_shm_length > 0) {
    run_shm[run_shm_length] = '\0';
    if (symlink(run_shm, "/run/shm") != 0) die("cannot create /run/shm");
  }
  if (isDirectory("/dev/mqueue") &&
      mount("ziradizi-mqueue", "/dev/mqueue", "mqueue", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
    die("cannot mount the message queue filesystem: " + errnoText());
  }
  if (mount("ziradizi-devpts", "/dev/pts", "devpts", MS_NOSUID | MS_NOEXEC,
            "newinstance,ptmxmode=0666,mode=0620") != 0) {
    die("cannot mount a devpts on /dev/pts: " + errnoText());
  }
  protectProc();

  loopbackUp();

  // Bind the trees back, with whatever is mounted inside them, from the
  // descriptors opened above: their names now lead into the sandbox. The
  // mounts they come from are still writable.
  for (size_t i = 0; i < targets.size(); ++i) {
    if (!makeDirs(targets[i])) die("cannot create '" + targets[i] + "'");
    bind(fdPath(target_fds[i]), targets[i], true);
    close(target_fds[i]);
  }
  if (umount2(kMachineRoot, MNT_DETACH) != 0 || rmdir(kMachineRoot) != 0) {
    die("cannot let go of the machine's root: " + errnoText());
  }
  makeReadOnlyBelow(read_only, tree_targets);

  if (chdir(plan.cwd.c_str()) != 0) die("the current directory '" + plan.cwd + "' is not there");
}

void noteSignal(int) {}

// PID 1 of the sandbox: builds it, runs COMMAND as its child (PID 1 ignores
// the signals it has no handler for, which is not what a program under test
// expects), reaps whatever is left to it, passes on the signals processes
// send it, and ends with COMMAND's status. Whatever COMMAND left running
// dies with it, and every mount goes away with the mount namespace.
[[noreturn]] void init(const Plan& plan) {
  // Killed with the launcher, should it die now or later.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  struct pollfd alive = {plan.alive_fd, POLLIN, 0};
  if (poll(&alive, 1, 0) != 0) _exit(kFailedStatus);
  close(plan.alive_fd);
  if (getpid() != 1) die("the sandbox init is not PID 1 of a new PID namespace");

  buildFileSystem(plan);

  // The signals wait, blocked, for sigwaitinfo; a PID 1 must have handlers
  // for them all the same, or the kernel drops them on the way.
  sigset_t handled;
  sigemptyset(&handled);
  struct sigaction note = {};
  note.sa_handler = noteSignal;
  std::vector<int> signals = kForwardedSignals;
  signals.push_back(SIGCHLD);
  for (int sig : signals) {
    sigaddset(&handled, sig);
    sigaction(sig, &note, nullptr);
  }
  sigprocmask(SIG_BLOCK, &handled, nullptr);

  std::vector<char*> environment;
  for (const std::string& entry : plan.environment) environment.push_back(const_cast<char*>(entry.c_str()));
  environment.push_back(nullptr);

  pid_t command = fork();
  if (command < 0) die("cannot start the command: " + errnoText());
  if (command == 0) {
    for (int sig : signals) sigaction(sig, &plan.original_actions[sig], nullptr);
    sigprocmask(SIG_SETMASK, &plan.original_mask, nullptr);
    // Always a program, found by the PATH of the caller's environment.
    environ = environment.data();
    execvp(plan.command[0], plan.command);
    int error = errno;
    std::fprintf(stderr, "%s: %s: %s\n", kProg, plan.command[0], std::strerror(error));
    _exit(error == ENOENT ? 127 : 126);
  }
  for (;;) {
    siginfo_t info;
    int sig = sigwaitinfo(&handled, &info);
    if (sig == SIGCHLD) {
      int status;
      for (pid_t done; (done = waitpid(-1, &status, WNOHANG)) > 0;) {
        if (done == command) exitLike(status);
      }
    } else if (sig > 0 && (info.si_code == SI_USER || info.si_code == SI_QUEUE)) {
      kill(command, sig);
    }
  }
}

// The caller's environment, entries without a name left out.
std::vector<std::string> readEnvironment(int fd) {
  std::string block;
  char buffer[65536];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      die("cannot read the environment");
    }
    block.append(buffer, got);
  }
  close(fd);
  std::vector<std::string> entries;
  for (std::string::size_type at = 0; at < block.size();) {
    std::string::size_type end = block.find('\0', at);
    if (end == std::string::npos) end = block.size();
    std::string entry = block.substr(at, end - at);
    if (entry.find('=', 1) != std::string::npos) entries.push_back(entry);
    at = end + 1;
  }
  return entries;
}

// The source tree: the repository holding SCRIPT.
std::string sourceTree(const std::string& script) {
  std::string self = realPath(script);
  if (self.empty()) die("cannot locate " + script);
  std::string dir = parentOf(self);
  for (std::string src = dir; src != "/"; src = parentOf(src)) {
    if (exists(src + "/.git")) return src;
  }
  std::string src = realPath(dir + "/../..");
  if (src.empty()) die("cannot find the source tree");
  return src;
}

// The build tree: as told, else the CMake build tree around DIR, if any.
std::string buildTree(const std::string& cwd) {
  if (const char* told = std::getenv("ZIRADIZI_BUILD_DIR"); told && *told) {
    std::string build = realPath(told);
    if (build.empty() || !isDirectory(build)) {
      die(std::string("ZIRADIZI_BUILD_DIR='") + told + "' is not a directory");
    }
    return build;
  }
  for (std::string dir = cwd;; dir = parentOf(dir)) {
    struct stat st;
    if (stat((dir == "/" ? std::string() : dir).append("/CMakeCache.txt").c_str(), &st) == 0 &&
        S_ISREG(st.st_mode)) {
      return dir;
    }
    if (dir == "/") return std::string();
  }
}

}  // namespace

int main(int argc, char** argv) {
  pid_t parent = getppid();
  // Killed with run-in-sandbox (as by timeout(1) or CTest), the launcher
  // takes PID 1 and so the whole sandbox with it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) return kFailedStatus;

  if (argc < 4) {
    std::fprintf(stderr, "usage: %s COMMAND [ARGS...]\n", kProg);
    return kFailedStatus;
  }
  if (geteuid() != 0) die("it needs root (running as uid " + std::to_string(geteuid()) + ")");

  Plan plan;
  char* end = nullptr;
  long env_fd = std::strtol(argv[1], &end, 10);
  if (*argv[1] == '\0' || *end != '\0' || env_fd < 0 || env_fd > INT_MAX) die("no environment descriptor");
  plan.environment = readEnvironment(static_cast<int>(env_fd));
  plan.src = sourceTree(argv[2]);
  plan.command = argv + 3;

  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) die("the current directory is not accessible");
  plan.cwd = cwd;
  plan.build = buildTree(plan.cwd);

  // Refuse to punch a hole that would uncover a whole sandboxed directory.
  for (const std::string& tree : {plan.src, plan.build}) {
    if (inList(tree, kOverlaidDirs) || inList(tree, kFreshDirs) || inList(tree, kNoTreeDirs)) {
      die("the tree '" + tree + "' is itself a sandboxed directory");
    }
  }

  if (unshare(CLONE_NEWNS | CLONE_NEWIPC | CLONE_NEWNET | CLONE_NEWPID | CLONE_NEWUTS) != 0) {
    die("unshare cannot create the namespaces: " + errnoText());
  }

  // The snapshot lives in the build tree of this program (named by the path
  // run-in-sandbox ran it by: in a chroot, /proc/self/exe may lead outside).
  std::string self = realPath(std::strchr(argv[0], '/') ? argv[0] : "/proc/self/exe");
  if (self.empty()) die("cannot locate the launcher");
  PackageState state(parentOf(self) + "/package-state");
  if (state.needed()) plan.snapshot_fd = state.take();

  // Signals sent to the launcher by a process go to PID 1, which passes
  // them on; those of the terminal reach the command by themselves.
  sigset_t waited;
  sigemptyset(&waited);
  plan.original_actions.resize(NSIG);
  std::vector<int> signals = kForwardedSignals;
  signals.push_back(SIGCHLD);
  for (int sig : signals) {
    sigaction(sig, nullptr, &plan.original_actions[sig]);
    sigaddset(&waited, sig);
  }
  sigprocmask(SIG_BLOCK, &waited, &plan.original_mask);
  // Children to wait for, whatever the caller did with SIGCHLD.
  struct sigaction child_default = {};
  child_default.sa_handler = SIG_DFL;
  sigaction(SIGCHLD, &child_default, nullptr);

  int alive[2];
  if (pipe2(alive, O_CLOEXEC) != 0) die("cannot create a pipe: " + errnoText());
  plan.alive_fd = alive[0];
  pid_t pid1 = fork();
  if (pid1 < 0) die("cannot start PID 1 of the sandbox: " + errnoText());
  if (pid1 == 0) {
    close(alive[1]);
    init(plan);
  }
  close(alive[0]);
  for (;;) {
    siginfo_t info;
    int sig = sigwaitinfo(&waited, &info);
    if (sig == SIGCHLD) {
      int status;
      if (waitpid(pid1, &status, WNOHANG) == pid1) exitLike(status);
    } else if (sig > 0 && (info.si_code == SI_USER || info.si_code == SI_QUEUE)) {
      kill(pid1, sig);
    }
  }
}
