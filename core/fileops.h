#ifndef ZIRADIZI_CORE_FILEOPS_H
#define ZIRADIZI_CORE_FILEOPS_H

// File-system operations shared by every subsystem.
//
// Paths are byte strings handed to the operating system as they are: nothing
// is normalised, expanded or made absolute. Operations that change the file
// system log their call at level 3 and report failures either as an `error`
// carrying a catalogue text or as the Boost.Filesystem exception
// (boost::filesystem::filesystem_error), as each declaration says.
//
// Codes of the `error`s raised here: (4, 1, 1, 2), except create_empty_file
// and copy_file_synced, which raise (4, 2, 1, 2).

#include <cstdint>
#include <cstdio>
#include <string>

namespace fileops {

// ---- Path text (pure string functions, no file-system access, no logging).

// The part after the last '/'; the whole text when it has none; "" when the
// text ends with '/'.
std::string basename(const std::string& path);
std::string get_file_name(const std::string& path);

// The part before the last '/'; "" when there is no '/' or when the only
// '/' that counts is the first character ("/a" gives "").
std::string dirname(const std::string& path);
std::string get_dir_name(const std::string& path);

// Removes every trailing `c` (the text may become empty).
void strip_trailing(std::string& text, char c);
// Appends `c` unless the text already ends with it ("" becomes "c").
void ensure_trailing(std::string& text, char c);

// ---- Queries.

// Whether the path exists (symbolic links followed). Texts that begin with
// "http://" or "ftp://" are never local and give false without touching the
// file system. Logs one level-3 line; never throws.
bool exists(const std::string& path);
// Whether the path exists and is not a directory (links followed). A
// file-system error is logged at level 3 and gives false.
bool is_file(const std::string& path);
// Whether the path is a directory (links followed). A file-system error is
// logged at level 3 and gives false.
bool is_directory(const std::string& path);
// Modification time in seconds since the epoch. Throws filesystem_error.
std::int64_t last_write_time(const std::string& path);
// Size of a regular file. Throws filesystem_error (also for a directory).
std::uint64_t file_size(const std::string& path);

// ---- Changes.

// Creates the file, or empties an existing one (mode 0600 before the umask).
// Raises "err_filewrite1" (4, 2, 1, 2).
void create_empty_file(const std::string& path);

// Renames without ever replacing an existing target: when anything exists at
// `to` (links followed) it throws filesystem_error with EEXIST and changes
// nothing. A dangling symbolic link at `to` is replaced. Other failures throw
// filesystem_error as well.
void rename(const std::string& from, const std::string& to);

// Renames in one rename(2), replacing whatever file stands at `to`, so that
// `to` is never missing in between (a backup put back over the file it
// saved). Failures throw filesystem_error, as rename does.
void replace(const std::string& from, const std::string& to);

// Creates `path` anew for this process alone and returns the descriptor,
// open for writing and close-on-exec, which the caller closes. Whatever
// entry stands at the path (an old file, or a symbolic link planted in /tmp)
// is removed first without being followed, and the file is created with
// O_CREAT|O_EXCL|O_NOFOLLOW, so the open fails when anything took the name
// meanwhile; a directory at the path stays and fails the creation. The
// mode is `mode` (0600 unless given) whatever the umask. Raises
// "err_filewrite1" (4, 1, 1, 2).
int create_private_file(const std::string& path, unsigned mode = 0600);

// create_private_file, then writes `text` and closes with a check: a failed
// write or close raises "err_filewrite2" (4, 1, 1, 2), and the file made is
// gone then (no part of a secret, no program cut short stays behind).
void write_private_file(const std::string& path, const std::string& text, unsigned mode = 0600);

// Writes `content` to a new temporary file beside `path` (mkstemp,
// "<path>.XXXXXX") with the permission bits `mode` whatever the umask,
// flushes it to the disk and renames it over `path`: the path holds its old
// content or the whole new one, never a part, and a symbolic link standing
// there is replaced, never followed. False, with errno set, on any failure;
// the temporary file is gone then and `path` untouched. Logs nothing.
bool replace_file_atomically(const std::string& path, const std::string& content,
                             unsigned mode = 0600);

// Copies a regular file as copy_file does (its errors), then gives the copy
// the owner and permission bits of `from`, so that renaming the copy back
// puts the file back as it was. When they cannot be set the copy is removed
// and "err_filewrite2" (4, 1, 1, 2) names it. The copy and its directory
// are flushed to the disk before it returns (a failure removes the copy and
// raises "[fsync] " with the "err_filewrite2" text, (4, 1, 1, 2)), so that
// the original may change at once.
void copy_file_as_backup(const std::string& from, const std::string& to);

// Removes a file or an empty directory. A missing path (a dangling symbolic
// link included) is left alone. A failed removal raises "err_rmfile2";
// a failing existence query throws filesystem_error.
void remove(const std::string& path);

// Removes the path and everything below it; returns the number of entries
// removed (0 when the path does not exist). Throws filesystem_error.
std::uintmax_t remove_all(const std::string& path);

// Copies a regular file, replacing an existing target:
//   "err_copy1"  the source does not exist;
//   "err_copy2"  the source or the target is a directory (nothing touched);
//   "err_rmfile2" the old target cannot be removed;
//   "err_copy3"  something still exists at the target after the removal;
//   "err_fileread1"/"err_filewrite1"  a file cannot be opened;
//   "err_fileread2"/"err_filewrite2"  the copy itself fails; the partial
//                target is removed.
void copy_file(const std::string& from, const std::string& to);

// Copies a file and flushes the target to the disk before returning. Raises,
// all with codes (4, 2, 1, 2): "err_fileread1", "err_filewrite1",
// "err_fileread2", "err_filewrite2", and "[fsync] " or "[close] " followed by
// the "err_filewrite2" or "err_fileread2" text. Every descriptor it opened is
// closed on every path.
void copy_file_synced(const std::string& from, const std::string& to);

// The same into a descriptor the caller opened (and keeps open): the data is
// written through it and flushed, so that nothing reopens the target by name.
// `to` names the target in the error texts only.
void copy_file_synced(const std::string& from, int toFd, const std::string& to);

// Creates the directory and its missing parents (mode 0755 before the umask).
// Returns false, doing nothing, when anything already exists at the path;
// true otherwise ("" included). A failed creation logs a level-1 line and
// raises "err_mkdir"; parents created before the failure stay.
bool create_directory(const std::string& path);

// The per-user state directory "<home>/.ziradizi", which holds the settings
// file, the web certificate and key, and the key of the web login's device
// marks; every part of the program that may create it does so here. When
// nothing stands at the path, the directory is created with mode 0700 (its
// missing parents as create_directory makes them); whatever stands there
// already is left as it is. Returns the path.
// Logs one level-3 line; a failed creation logs a level-1 line and raises
// "err_mkdir".
std::string create_state_directory(const std::string& home);

// Creates the directory with mode 0700 whatever the umask (which it does not
// touch), its missing parents as create_directory makes them. Returns false,
// doing nothing, when anything already stands at the path. A failed creation
// logs a level-1 line and raises "err_mkdir" (4, 1, 1, 2).
bool create_private_directory(const std::string& path);

// What read_own_file found.
enum class OwnFile { kRead, kMissing, kRefused, kUnreadable };

// What read_own_file does with a symbolic link at the path.
enum class AtLink {
  kFollow,  // reads the file it names
  // refuses it as not a regular file: for a name that others may plant
  // things at (a directory that another user may write), where the link's
  // target is theirs to choose
  kRefuse,
};

// Reads the whole file into `text` when it may steer this program: a
// regular file (a symbolic link followed or refused, as `link` says) owned
// by the effective user that neither its group nor others may write. A
// file of anyone else would let them choose what root does: it is refused
// with a level-0 warning naming the file and the reason, and `text` stays
// empty. A second name of the file changes nothing: nobody else may write
// it through any name. kMissing when nothing is at the path; kUnreadable,
// with errno set, when it cannot be opened or read. The checks are made on
// the opened file, so the name cannot be swapped in between; a FIFO at the
// path is refused without blocking.
OwnFile read_own_file(const std::string& path, std::string& text, AtLink link = AtLink::kFollow);

// What check_directory_owners found on the way to a directory.
struct DirectoryOwners {
  enum Verdict {
    // Nobody but root and the user can change a level of the path; or the
    // walk met a level below which nothing can be made (a file, a level
    // that cannot be looked at, too many symbolic links), where any use of
    // the directory fails as well.
    kSafe,
    // Every level up to `level`, which is missing, is safe: what is made
    // there now is the maker's.
    kMissing,
    // `level`, owned by `owner`, could be changed by someone else.
    kChangeable,
  };
  // What makes a changeable level changeable, the first that holds of:
  enum Reason {
    kOtherOwner,      // it belongs to neither root nor the user;
    kOthersWritable,  // every user may write it;
    kGroupWritable,   // its group, `group`, may write it.
  };
  Verdict verdict = kSafe;
  // The directory as an absolute path, not resolved, without a trailing '/'.
  std::string absolute;
  // The missing or changeable level: an absolute path with the symbolic
  // links before it resolved.
  std::string level;
  // The owner and the group of a changeable level, and why it is one.
  unsigned owner = 0;
  unsigned group = 0;
  Reason reason = kOtherOwner;
};

// Whether anyone but root and `user` could change a directory, and so what
// is put into it, through the directory or through one of its parents.
// `directory` is taken as an absolute path (a relative one against the
// working directory); its levels are looked at from "/" down with lstat,
// each symbolic link followed as the kernel follows it and counted as a
// level itself, so that a link of anyone else is never followed. Each
// level must belong to root or `user` (its group does not count), and a
// directory must be writable by neither its group nor others; a sticky
// directory (such as /tmp) may be, when the path goes on below it: nobody
// else can rename or remove the next level there, which must belong to root
// or `user` as any level does. The walk stops at the first missing level
// (kMissing). Logs nothing; a working directory that cannot be named
// raises "err_mkdir" (4, 1, 1, 2) with `directory`.
DirectoryOwners check_directory_owners(const std::string& directory, unsigned user);

// The name that the password database gives the user `uid`, or its number
// when it has none. Never throws.
std::string user_name(unsigned uid);

// The name that the group database gives the group `gid`, or its number
// when it has none. Never throws.
std::string group_name(unsigned gid);

// A new directory made by mkdtemp from `pattern` (ending in "XXXXXX"):
// mode 0700 and this user's, so that nobody else can put anything into it
// or change what is there; a name that stood there before is never used.
// It goes, with everything in it, when the object goes (a failed removal is
// logged at level 1). A failed creation raises "err_mkdir" (4, 1, 1, 2) with
// the pattern and the system's reason.
class PrivateDirectory {
 public:
  explicit PrivateDirectory(const std::string& pattern);
  ~PrivateDirectory();
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;

  // The directory, without a trailing '/'.
  const std::string& path() const { return path_; }
  // Leaves the directory and what it holds in place when the object goes:
  // a file kept there for the administrator to read after a failure.
  void keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

}  // namespace fileops

// An open standard stream that turns open and close failures into catalogue
// errors. The write flag selects the texts: "err_filewrite1"/"err_filewrite2"
// for writing, "err_fileread1"/"err_fileread2" for reading; codes (4, 1, 1, 2).
//
// Call close() on every normal path: it reports a failed close. The
// destructor closes a handle that is still open without throwing (an error
// may already be on its way up) and logs a failed close at level 1.
class FileHandle {
 public:
  // `mode` is the mode text of fopen ("r", "w", "wb", ...). The stream is
  // opened close-on-exec.
  FileHandle(const std::string& path, const char* mode, bool forWrite);
  ~FileHandle();
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  // The open stream; null after close().
  FILE* get() const { return file_; }
  const std::string& path() const { return path_; }
  bool forWrite() const { return forWrite_; }

  // Writes the whole text to a write handle; a short write raises
  // "err_filewrite2". A failure that only the close reveals is close()'s.
  void write(const std::string& text);

  // Closes the stream. For a write handle, an earlier write error of the
  // stream also counts as a failed close, so data lost on the way is never
  // reported as written. Closing a closed handle does nothing.
  void close();

 private:
  FILE* file_;
  std::string path_;
  bool forWrite_;
};

// The home directory of the effective user as the password database gives it
// (the variable HOME is not consulted). Without an entry for the user it is
// "/root" when that directory exists, else "/". The database is scanned once
// per process; later calls answer from the cache. Logs its steps at level 3
// ("DEBUG: get_home_dir: ..."); never throws.
std::string get_home_dir();

#endif
