#include "core/fileops.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <boost/filesystem.hpp>
#include <boost/format.hpp>
#include <boost/system/error_code.hpp>

#include "core/error.h"
#include "core/descriptor.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "messages/messages.h"

namespace fs = boost::filesystem;

namespace {

// Copies move data in blocks of this size.
constexpr std::size_t kCopyBlock = 128 * 1024;

// The text of a system error number (thread-safe, unlike strerror).
std::string system_message(int err) {
  char buffer[256];
  return ::strerror_r(err, buffer, sizeof buffer);
}

bool starts_with(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// An error with a catalogue text filled with a path and a system message.
error path_error(int e_class, int retry, int state, int support, const char* key,
                 const std::string& path, int err) {
  error e(e_class, retry, state, support);
  e << boost::format(Messages::getMessage(key)) % path % system_message(err);
  return e;
}

// Codes of most errors here: system, no retry advice, stable, support maybe.
error file_error(const char* key, const std::string& path, int err) {
  return path_error(4, 1, 1, 2, key, path, err);
}

int open_file(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Where a data copy failed, with the errno of the failing call.
struct CopyFailure {
  enum Side { kNone, kRead, kWrite } side = kNone;
  int err = 0;
};

CopyFailure copy_data(int in, int out) {
  std::unique_ptr<char[]> buffer(new char[kCopyBlock]);
  CopyFailure failure;
  for (;;) {
    ssize_t n = ::read(in, buffer.get(), kCopyBlock);
    if (n < 0) {
      if (errno == EINTR) continue;
      failure.side = CopyFailure::kRead;
      failure.err = errno;
      return failure;
    }
    if (n == 0) return failure;
    int err = write_all(out, buffer.get(), static_cast<std::size_t>(n));
    if (err != 0) {
      failure.side = CopyFailure::kWrite;
      failure.err = err;
      return failure;
    }
  }
}

bool is_directory_path(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A symbolic link whose target does not exist.
bool is_dangling_link(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  return ::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

[[noreturn]] void throw_rename_error(const std::string& from, const std::string& to, int err) {
  throw fs::filesystem_error("boost::filesystem::rename", fs::path(from), fs::path(to),
                             boost::system::error_code(err, boost::system::system_category()));
}

}  // namespace

namespace fileops {

std::string basename(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string get_file_name(const std::string& path) { return basename(path); }

std::string dirname(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return std::string();
  return path.substr(0, slash);
}

std::string get_dir_name(const std::string& path) { return dirname(path); }

void strip_trailing(std::string& text, char c) {
  std::string::size_type keep = text.find_last_not_of(c);
  text.erase(keep == std::string::npos ? 0 : keep + 1);
}

void ensure_trailing(std::string& text, char c) {
  if (text.empty() || text.back() != c) text += c;
}

bool exists(const std::string& path) {
  if (starts_with(path, "http://") || starts_with(path, "ftp://")) {
    LogStream(3) << "fileops::exists: " << path << "no (not local)" << std::endl;
    return false;
  }
  // Query first and log afterwards, so that the log is not held during I/O.
  bool found = false;
  std::string failure;
  try {
    found = fs::exists(fs::path(path));
  } catch (const fs::filesystem_error& e) {
    failure = e.what();
  }
  LogStream log(3);
  log << "fileops::exists: " << path;
  if (!failure.empty()) {
    log << " -  " << failure << std::endl;
  } else {
    log << (found ? " - yes" : " - no") << std::endl;
  }
  return found;
}

bool is_file(const std::string& path) {
  try {
    fs::file_status st = fs::status(fs::path(path));
    return fs::exists(st) && !fs::is_directory(st);
  } catch (const fs::filesystem_error& e) {
    LogStream(3) << e.what() << std::endl;
    return false;
  }
}

bool is_directory(const std::string& path) {
  try {
    return fs::is_directory(fs::path(path));
  } catch (const fs::filesystem_error& e) {
    LogStream(3) << e.what() << std::endl;
    return false;
  }
}

std::int64_t last_write_time(const std::string& path) {
  return static_cast<std::int64_t>(fs::last_write_time(fs::path(path)));
}

std::uint64_t file_size(const std::string& path) {
  return static_cast<std::uint64_t>(fs::file_size(fs::path(path)));
}

void create_empty_file(const std::string& path) {
  Descriptor fd(open_file(path, O_WRONLY | O_CREAT | O_TRUNC, 0600));
  if (!fd.valid()) throw path_error(4, 2, 1, 2, "err_filewrite1", path, errno);
  if (int err = fd.close()) throw path_error(4, 2, 1, 2, "err_filewrite2", path, err);
}

void rename(const std::string& from, const std::string& to) {
  LogStream(3) << "fileops::rename(" << from << ", " << to << ")" << std::endl;
  // Anything that a status query sees at the target blocks the rename; the
  // query's own failure passes to the caller.
  if (fs::exists(fs::path(to))) throw_rename_error(from, to, EEXIST);
  // The check above leaves a window; RENAME_NOREPLACE closes it.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  int err = errno;
  if (err == EEXIST && is_dangling_link(to)) {
    // A dangling symbolic link counts as absent and is replaced.
    if (::rename(from.c_str(), to.c_str()) == 0) return;
    err = errno;
  } else if (err == EINVAL || err == ENOSYS) {
    // A file system without RENAME_NOREPLACE (NFS, for one): fall back to
    // the checked plain rename.
    if (::rename(from.c_str(), to.c_str()) == 0) return;
    err = errno;
  }
  throw_rename_error(from, to, err);
}

void replace(const std::string& from, const std::string& to) {
  LogStream(3) << "fileops::replace(" << from << ", " << to << ")" << std::endl;
  if (::rename(from.c_str(), to.c_str()) != 0) throw_rename_error(from, to, errno);
}

void remove(const std::string& path) {
  LogStream(3) << "fileops::remove(" << path << ")" << std::endl;
  if (!fs::exists(fs::path(path))) return;
  boost::system::error_code ec;
  fs::remove(fs::path(path), ec);
  if (ec) {
    throw error(4, 1, 1, 2) << boost::format(Messages::getMessage("err_rmfile2")) % path % ec.message();
  }
}

std::uintmax_t remove_all(const std::string& path) {
  LogStream(3) << "fileops::remove_all(" << path << ")" << std::endl;
  return fs::remove_all(fs::path(path));
}

void copy_file(const std::string& from, const std::string& to) {
  LogStream(3) << "fileops::copy_file(" << from << ", " << to << ")" << std::endl;
  if (!exists(from)) {
    throw error(4, 1, 1, 2) << boost::format(Messages::getMessage("err_copy1")) % from;
  }
  // Refused before anything is removed: a directory is never replaced by a
  // file, and a directory is not copied as if it were one.
  if (is_directory(from) || is_directory(to)) {
    throw error(4, 1, 1, 2) << boost::format(Messages::getMessage("err_copy2")) % from % to;
  }
  auto taken = [&] {
    return error(4, 1, 1, 2) << boost::format(Messages::getMessage("err_copy3")) % from % to;
  };
  // Copying a file onto itself (the same name, or another link to the same
  // file) would remove the only copy before reading it.
  struct stat from_st, to_st;
  if (::stat(from.c_str(), &from_st) == 0 && ::stat(to.c_str(), &to_st) == 0 &&
      from_st.st_dev == to_st.st_dev && from_st.st_ino == to_st.st_ino) {
    throw taken();
  }
  remove(to);
  if (exists(to)) throw taken();

  Descriptor in(open_file(from, O_RDONLY));
  if (!in.valid()) throw file_error("err_fileread1", from, errno);
  // O_EXCL: the target was just removed, so whatever is there now (another
  // writer, or a dangling symbolic link that would be followed) is refused
  // instead of being written through.
  Descriptor out(open_file(to, O_WRONLY | O_CREAT | O_EXCL, 0666));
  if (!out.valid()) {
    int err = errno;
    if (err == EEXIST) throw taken();
    throw file_error("err_filewrite1", to, err);
  }

  // From here on a failure removes the incomplete target, so that a cut-short
  // copy is never taken for the file.
  CopyFailure failure = copy_data(in.get(), out.get());
  if (failure.side == CopyFailure::kNone) {
    if (int err = out.close()) {
      failure.side = CopyFailure::kWrite;
      failure.err = err;
    } else if (int err2 = in.close()) {
      failure.side = CopyFailure::kRead;
      failure.err = err2;
    }
  }
  if (failure.side != CopyFailure::kNone) {
    if (out.valid()) out.close();
    ::unlink(to.c_str());
    if (failure.side == CopyFailure::kRead) throw file_error("err_fileread2", from, failure.err);
    throw file_error("err_filewrite2", to, failure.err);
  }
}

int create_private_file(const std::string& path, unsigned mode) {
  LogStream(3) << "fileops::create_private_file(" << path << ")" << std::endl;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(path.c_str());
  Descriptor fd(open_file(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode & 07777));
  if (!fd.valid()) throw file_error("err_filewrite1", path, errno);
  // The umask may have taken bits away that the caller asked for.
  if (::fchmod(fd.get(), mode & 07777) != 0) {
    const int err = errno;
    fd.close();
    ::unlink(path.c_str());
    throw file_error("err_filewrite1", path, err);
  }
  return fd.release();
}

void write_private_file(const std::string& path, const std::string& text, unsigned mode) {
  Descriptor fd(create_private_file(path, mode));
  int err = write_all(fd.get(), text);
  const int closed = fd.close();
  if (err == 0) err = closed;
  if (err != 0) {
    // The file at the path is the one made above: nobody else may open it.
    ::unlink(path.c_str());
    throw file_error("err_filewrite2", path, err);
  }
}

bool replace_file_atomically(const std::string& path, const std::string& content,
                             unsigned mode) {
  std::string name = path + ".XXXXXX";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const std::string temporary(buffer.data());
  bool ok = ::fchmod(fd, mode & 07777) == 0 && write_all(fd, content) == 0 && ::fsync(fd) == 0;
  int saved_errno = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved_errno = errno;
  }
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    saved_errno = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    errno = saved_errno;
  }
  return ok;
}

namespace {

// Flushes the file or directory at `path` to the disk; 0 or the errno of the
// failing call.
int sync_path(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return errno;
  const int err = ::fsync(fd) != 0 ? errno : 0;
  ::close(fd);
  return err;
}

}  // namespace

void copy_file_as_backup(const std::string& from, const std::string& to) {
  copy_file(from, to);
  struct stat st;
  if (::stat(from.c_str(), &st) != 0 || ::chown(to.c_str(), st.st_uid, st.st_gid) != 0 ||
      ::chmod(to.c_str(), st.st_mode & 07777) != 0) {
    const int err = errno;
    ::unlink(to.c_str());
    throw file_error("err_filewrite2", to, err);
  }
  // The original changes next, and a restore renames the backup over it:
  // the backup and its name must be on the disk first, or a power cut
  // could leave an empty backup to restore.
  std::string directory = dirname(to);
  if (directory.empty()) directory = to.compare(0, 1, "/") == 0 ? "/" : ".";
  int err = sync_path(to, 0);
  if (err == 0) err = sync_path(directory, O_DIRECTORY);
  if (err != 0) {
    ::unlink(to.c_str());
    error e(4, 1, 1, 2);
    e << "[fsync] " << boost::format(Messages::getMessage("err_filewrite2")) % to % system_message(err);
    throw e;
  }
}

namespace {

// Copies `in` (named `from`) into `out` (named `to`) and flushes it.
void copy_and_sync(Descriptor& in, int out, const std::string& from, const std::string& to) {
  CopyFailure failure = copy_data(in.get(), out);
  if (failure.side == CopyFailure::kRead) {
    throw path_error(4, 2, 1, 2, "err_fileread2", from, failure.err);
  }
  if (failure.side == CopyFailure::kWrite) {
    throw path_error(4, 2, 1, 2, "err_filewrite2", to, failure.err);
  }
  if (::fsync(out) != 0) {
    error e(4, 2, 1, 2);
    e << "[fsync] " << boost::format(Messages::getMessage("err_filewrite2")) % to % system_message(errno);
    throw e;
  }
}

void close_source(Descriptor& in, const std::string& from) {
  if (int err = in.close()) {
    error e(4, 2, 1, 2);
    e << "[close] " << boost::format(Messages::getMessage("err_fileread2")) % from % system_message(err);
    throw e;
  }
}

}  // namespace

void copy_file_synced(const std::string& from, const std::string& to) {
  Descriptor in(open_file(from, O_RDONLY));
  if (!in.valid()) throw path_error(4, 2, 1, 2, "err_fileread1", from, errno);
  Descriptor out(open_file(to, O_WRONLY | O_CREAT | O_TRUNC, 0666));
  if (!out.valid()) throw path_error(4, 2, 1, 2, "err_filewrite1", to, errno);
  copy_and_sync(in, out.get(), from, to);
  if (int err = out.close()) {
    error e(4, 2, 1, 2);
    e << "[close] " << boost::format(Messages::getMessage("err_filewrite2")) % to % system_message(err);
    throw e;
  }
  close_source(in, from);
}

void copy_file_synced(const std::string& from, int toFd, const std::string& to) {
  Descriptor in(open_file(from, O_RDONLY));
  if (!in.valid()) throw path_error(4, 2, 1, 2, "err_fileread1", from, errno);
  copy_and_sync(in, toFd, from, to);
  close_source(in, from);
}

bool create_directory(const std::string& path) {
  LogStream(3) << "fileops::create_directory(" << path << ")" << std::endl;
  if (exists(path)) return false;
  // Every prefix that ends before a '/' (a leading '/' aside) or at the end of
  // the text, from the left.
  for (std::string::size_type end = 1; end <= path.size(); ++end) {
    if (end < path.size() && path[end] != '/') continue;
    const std::string prefix = path.substr(0, end);
    if (is_directory_path(prefix)) continue;
    if (::mkdir(prefix.c_str(), 0755) == 0) continue;
    int err = errno;
    // Another process may have created it meanwhile; that is not a failure.
    if (err == EEXIST && is_directory_path(prefix)) continue;
    const std::string reason = system_message(err);
    LogStream(1) << "Can't create directory " << path << ": error in create " << prefix << ": " << reason
                 << std::endl;
    throw error(4, 1, 1, 2) << boost::format(Messages::getMessage("err_mkdir")) % path % reason;
  }
  return true;
}

std::string create_state_directory(const std::string& home) {
  const std::string path = home + "/.ziradizi";
  LogStream(3) << "fileops::create_state_directory(" << path << ")" << std::endl;
  // Only its owner may read the settings, the certificate and its key.
  create_private_directory(path);
  return path;
}

bool create_private_directory(const std::string& path) {
  if (exists(path)) return false;
  create_directory(dirname(path));
  // mkdir's own mode, which the umask can only narrow: the process-wide umask
  // stays as it is, since other threads may create files meanwhile.
  if (::mkdir(path.c_str(), 0700) != 0) {
    int err = errno;
    if (err == EEXIST && is_directory_path(path)) return false;
    const std::string reason = system_message(err);
    LogStream(1) << "Can't create directory " << path << ": " << reason << std::endl;
    throw error(4, 1, 1, 2) << boost::format(Messages::getMessage("err_mkdir")) % path % reason;
  }
  return true;
}

OwnFile read_own_file(const std::string& path, std::string& text, AtLink link) {
  text.clear();
  const int noFollow = link == AtLink::kRefuse ? O_NOFOLLOW : 0;
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | noFollow));
  const char* why = nullptr;
  struct stat st;
  if (!fd.valid()) {
    if (errno == ENOENT) return OwnFile::kMissing;
    // O_NOFOLLOW fails with ELOOP on a symbolic link at the path.
    if (errno != ELOOP || noFollow == 0) return OwnFile::kUnreadable;
    why = "file_not_regular";
  } else if (::fstat(fd.get(), &st) != 0) {
    return OwnFile::kUnreadable;
  } else {
    why = !S_ISREG(st.st_mode)         ? "file_not_regular"
          : st.st_uid != ::geteuid()    ? "file_owned_by_other"
          : (st.st_mode & 022) != 0     ? "file_writable_by_others"
                                        : nullptr;
  }
  if (why != nullptr) {
    LogStream(0) << (boost::format(Messages::getMessage("warn_file_not_read")) % path %
                     Messages::getMessage(why))
                        .str()
                 << std::endl;
    return OwnFile::kRefused;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got == 0) return OwnFile::kRead;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      text.clear();
      ::close(fd.release());
      errno = err;
      return OwnFile::kUnreadable;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

namespace {

// The most symbolic links a walk follows, as the kernel does (ELOOP).
constexpr int kMaxLinks = 40;

// The segments of a path in reverse order, to be taken from the back.
void push_segments(const std::string& path, std::vector<std::string>& pending) {
  std::vector<std::string> segments;
  std::string::size_type start = 0;
  while (start < path.size()) {
    std::string::size_type end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) segments.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  pending.insert(pending.end(), segments.rbegin(), segments.rend());
}

std::string child_of(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

std::string parent_of(const std::string& directory) {
  const std::string::size_type slash = directory.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : directory.substr(0, slash);
}

bool writable_by_others(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// The target of the symbolic link at `path`, whose lstat size was `size`
// (0 on file systems that do not tell); false when it cannot be read.
bool read_link(const std::string& path, std::size_t size, std::string& text) {
  std::vector<char> buffer(size < 256 ? 256 : size + 1);
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      text.assign(buffer.data(), static_cast<std::size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

DirectoryOwners check_directory_owners(const std::string& directory, unsigned user) {
  DirectoryOwners found;
  found.absolute = directory;
  if (directory.empty() || directory[0] != '/') {
    std::vector<char> cwd(4096);
    while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
      if (errno != ERANGE) throw file_error("err_mkdir", directory, errno);
      cwd.resize(cwd.size() * 2);
    }
    found.absolute = child_of(cwd.data(), directory);
  }
  // Shown in messages: "/tmp/x/" reads as "/tmp/x".
  while (found.absolute.size() > 1 && found.absolute.back() == '/') found.absolute.pop_back();
  const auto trusted = [user](const struct stat& st) { return st.st_uid == 0 || st.st_uid == user; };
  const auto changeable = [&found, &trusted](const std::string& level, const struct stat& st) {
    found.verdict = DirectoryOwners::kChangeable;
    found.level = level;
    found.owner = st.st_uid;
    found.group = st.st_gid;
    if (!trusted(st)) {
      found.reason = DirectoryOwners::kOtherOwner;
    } else if ((st.st_mode & S_IWOTH) != 0) {
      found.reason = DirectoryOwners::kOthersWritable;
    } else {
      found.reason = DirectoryOwners::kGroupWritable;
    }
    return found;
  };
  // `current` is the directory reached so far, every level to it checked,
  // and `st` its status.
  std::string current = "/";
  struct stat st;
  if (::lstat(current.c_str(), &st) != 0) return found;
  if (!trusted(st)) return changeable(current, st);
  std::vector<std::string> pending;
  push_segments(found.absolute, pending);
  int links = 0;
  while (!pending.empty()) {
    const std::string name = pending.back();
    pending.pop_back();
    if (name == ".") continue;
    if (name == "..") {
      current = parent_of(current);
      if (::lstat(current.c_str(), &st) != 0) return found;
      continue;
    }
    // Going below `current`: others may write it only when it is sticky.
    if (writable_by_others(st) && (st.st_mode & S_ISVTX) == 0) return changeable(current, st);
    const std::string next = child_of(current, name);
    struct stat nextSt;
    if (::lstat(next.c_str(), &nextSt) != 0) {
      if (errno != ENOENT) return found;
      found.verdict = DirectoryOwners::kMissing;
      found.level = next;
      return found;
    }
    if (!trusted(nextSt)) return changeable(next, nextSt);
    if (S_ISLNK(nextSt.st_mode)) {
      if (++links > kMaxLinks) return found;
      std::string text;
      if (!read_link(next, static_cast<std::size_t>(nextSt.st_size), text)) return found;
      if (!text.empty() && text[0] == '/') {
        current = "/";
        if (::lstat(current.c_str(), &st) != 0) return found;
      }
      push_segments(text, pending);
      continue;
    }
    if (!S_ISDIR(nextSt.st_mode)) return found;
    current = next;
    st = nextSt;
  }
  // The directory itself holds what is put into it: sticky or not, nobody
  // else may write it.
  if (writable_by_others(st)) return changeable(current, st);
  return found;
}

namespace {

// The name that a database entry of `id` gives (`lookup` being getpwuid_r
// or getgrgid_r), or the number when there is none.
template <typename Entry, typename Id>
std::string database_name(unsigned id, int (*lookup)(Id, Entry*, char*, size_t, Entry**),
                          char* Entry::*name) {
  std::vector<char> buffer(4096);
  Entry entry;
  Entry* result = nullptr;
  while (lookup(static_cast<Id>(id), &entry, buffer.data(), buffer.size(), &result) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (result == nullptr || result->*name == nullptr || *(result->*name) == '\0') return std::to_string(id);
  return result->*name;
}

}  // namespace

std::string user_name(unsigned uid) { return database_name(uid, &::getpwuid_r, &passwd::pw_name); }

std::string group_name(unsigned gid) { return database_name(gid, &::getgrgid_r, &group::gr_name); }

PrivateDirectory::PrivateDirectory(const std::string& pattern) : path_(pattern) {
  if (::mkdtemp(&path_[0]) == nullptr) {
    const int err = errno;
    throw error(4, 1, 1, 2) << boost::format(Messages::getMessage("err_mkdir")) % pattern % system_message(err);
  }
}

PrivateDirectory::~PrivateDirectory() {
  if (kept_) return;
  try {
    remove_all(path_);
  } catch (const std::exception& e) {
    LogStream(1) << "Can't remove the directory " << path_ << ": " << e.what() << std::endl;
  }
}

}  // namespace fileops

// ---- FileHandle

namespace {

// The mode with glibc's close-on-exec flag: commands run by the installer
// must not inherit its open files.
std::string close_on_exec_mode(const char* mode) {
  std::string result = mode ? mode : "";
  if (result.find('e') == std::string::npos) result += 'e';
  return result;
}

// Closes the stream; 0 or the errno that makes the close a failure. A write
// stream whose earlier writes failed (the error flag) also fails.
int close_stream(FILE* file, bool forWrite) {
  const bool write_failed = forWrite && std::ferror(file) != 0;
  errno = 0;
  if (std::fclose(file) != 0) return errno != 0 ? errno : EIO;
  return write_failed ? EIO : 0;
}

}  // namespace

FileHandle::FileHandle(const std::string& path, const char* mode, bool forWrite)
    : file_(nullptr), path_(path), forWrite_(forWrite) {
  file_ = std::fopen(path.c_str(), close_on_exec_mode(mode).c_str());
  if (file_ == nullptr) {
    throw file_error(forWrite_ ? "err_filewrite1" : "err_fileread1", path_, errno);
  }
}

FileHandle::~FileHandle() {
  if (file_ == nullptr) return;
  int err = close_stream(file_, forWrite_);
  file_ = nullptr;
  if (err == 0) return;
  // An error may be propagating right now: log instead of throwing.
  try {
    LogStream(1) << file_error(forWrite_ ? "err_filewrite2" : "err_fileread2", path_, err).getMessages().back()
                 << std::endl;
  } catch (...) {
  }
}

void FileHandle::write(const std::string& text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
    throw file_error("err_filewrite2", path_, errno != 0 ? errno : EIO);
  }
}

void FileHandle::close() {
  if (file_ == nullptr) return;
  int err = close_stream(file_, forWrite_);
  file_ = nullptr;
  if (err != 0) throw file_error(forWrite_ ? "err_filewrite2" : "err_fileread2", path_, err);
}

// ---- Home directory

namespace {

// One pass over the password database for the effective user.
std::string find_home_dir() {
  const uid_t uid = ::geteuid();
  LogStream(3) << "DEBUG: get_home_dir: myUID=" << static_cast<unsigned long>(uid) << std::endl;

  // The direct lookup is only logged; the answer comes from the scan below.
  errno = 0;
  const struct passwd* by_id = ::getpwuid(uid);
  const int lookup_err = errno;
  LogStream(3) << "DEBUG: get_home_dir: myPWD=" << (by_id ? "yes" : "no") << std::endl;
  if (by_id == nullptr) {
    LogStream(3) << "DEBUG: get_home_dir: Can't get getpwuid: " << system_message(lookup_err) << std::endl;
  }

  std::string answer;
  bool found = false;
  std::vector<char> buffer(4096);
  struct passwd entry;
  ::setpwent();
  for (;;) {
    struct passwd* line = nullptr;
    int rc = ::getpwent_r(&entry, buffer.data(), buffer.size(), &line);
    if (rc == ERANGE) {
      // An entry longer than the buffer: grow it and read that entry again.
      buffer.resize(buffer.size() * 2);
      continue;
    }
    LogStream(3) << "DEBUG: get_home_dir: passwdLine=" << (line ? "yes" : "no") << std::endl;
    if (rc != 0 || line == nullptr) break;
    if (line->pw_uid == uid) {
      answer = line->pw_dir ? line->pw_dir : "";
      // A path must fit PATH_MAX with its terminator.
      if (answer.size() > 4095) answer.resize(4095);
      LogStream(3) << "DEBUG: get_home_dir: passwdLine not NULL, get value " << answer << std::endl;
      found = true;
      break;
    }
  }
  ::endpwent();

  if (!found) {
    if (fileops::exists("/root")) {
      LogStream(3) << "DEBUG: get_home_dir: passwdLine is NULL, return /root" << std::endl;
      answer = "/root";
    } else {
      LogStream(3) << "DEBUG: get_home_dir: passwdLine is NULL, return /" << std::endl;
      answer = "/";
    }
  }
  LogStream(3) << "DEBUG: get_home_dir: return " << answer << std::endl;
  return answer;
}

}  // namespace

std::string get_home_dir() {
  // Initialised once, thread-safely, on the first call.
  static const std::string home = [] {
    try {
      return find_home_dir();
    } catch (...) {
      // Only the log can throw here (out of memory); answer as for a user
      // without an entry rather than fail.
      return std::string("/");
    }
  }();
  return home;
}
