#ifndef ZIRADIZI_LOG_POSIX_IO_H
#define ZIRADIZI_LOG_POSIX_IO_H

// The small POSIX helpers that every library shares. They live in the bottom
// library because the log itself writes through them. write_all logs,
// throws and allocates nothing, so a forked child may call it.

#include <cstddef>
#include <string>

// Writes the whole block to `fd`: a write that a signal interrupts before it
// wrote anything (EINTR) is repeated, and one that wrote part of the block
// goes on with the rest. Returns 0 when every byte is written, else the errno
// of the failed write (EIO when the descriptor took no byte at all), which
// errno then holds as well. Callers that cannot report a failure (the log's
// sinks, a child's last words) ignore the result.
int write_all(int fd, const char* data, std::size_t size);
int write_all(int fd, const std::string& text);

// The system's text for an errno value, as strerror gives it.
std::string system_error_text(int code);

// What an open of OpenOwnFile found at the name.
struct OwnFileOpening {
  int fd = -1;           // the descriptor, -1 on failure
  std::string failure;   // why there is no descriptor ("" when there is one)
  std::string replaced;  // why what stood at the name was replaced, or ""
};

// Six letters or digits that nobody can foretell, for a new name beside a
// fixed one; false when the system gives no random bytes.
bool random_suffix(char (&suffix)[7]);

// A new name beside `path` that nobody can foretell, "<path>.moved-XXXXXX"
// (random_suffix): where a node is made before it takes the fixed name, and
// where another user's directory found at the name then stands. False, with
// errno set, when the system gives no random bytes.
bool name_beside(const std::string& path, std::string& name);

// What put_in_place found at the name.
struct NodePlacing {
  std::string failure;   // why the node is not at the name ("" when it is)
  std::string replaced;  // why what stood at the name was replaced, or ""
};

// Puts the node that the caller made at `made` (a name_beside of `path`,
// such as a socket bound there) at `path` in one step, whatever stands
// there, as open_own_file puts its new file: a free name is taken (a rename
// that replaces nothing), anything else is replaced by one rename, never
// followed or opened, and another user's directory changes places with the
// node (RENAME_EXCHANGE) and stands at `made` with what it holds. A node of
// the effective user's own of `type` (S_IFSOCK, say: an old one of an
// earlier run) is replaced without a word; for anything else `replaced`
// says what stood there, as open_own_file's does ("not a socket", "a
// directory of another user, moved to ..."). What changes between the look
// and the step is looked at again, a bounded number of times. A directory of
// the effective user's own is left alone and fails with EISDIR's text in
// `failure`, as any other failure fails with the system's text; the node
// then stays at `made`.
NodePlacing put_in_place(const std::string& made, const std::string& path, unsigned type);

// Opens `path` for writing as a file of the effective user's own, at a name
// that others may plant things at (a world-writable directory): `flags` are
// added to O_WRONLY | O_NOFOLLOW | O_CLOEXEC. What stands at the name is
// used as it is only when it is a regular file with a single link owned by
// the effective user. The name never stands free between a removal and a
// creation: a new file is made beside it ("<path>.moved-XXXXXX", exclusive
// create, `mode` less the umask) and put in place with one rename, which
// takes a free name and replaces, never follows or opens, anything else (a
// symbolic link, a FIFO, a socket, a second name of some other file,
// another user's file); `replaced` then says what stood there ("a symbolic
// link", "not a regular file", "the file has more than one link", "the file
// belongs to another user"). Another user's directory cannot be replaced
// that way: it changes places with the new file in one step
// (renameat2 RENAME_EXCHANGE; a file system without it fails with the
// system's text) and stands, with what it holds, at the new file's former
// name, which `replaced` gives ("a directory of another user, moved to
// ..."). What changes between the look at the name and the step is looked
// at again, a bounded number of times. A directory of the effective user's
// own, an own file that cannot be opened, a name that cannot be replaced
// (for an unprivileged user another user's file in a sticky directory) or a
// new file given a second name before it stood at the name fails with the
// system's text (or the reason) in `failure`, and nothing is opened. The
// open never blocks on a FIFO; the descriptor is left blocking.
OwnFileOpening open_own_file(const std::string& path, int flags, unsigned mode);

#endif
