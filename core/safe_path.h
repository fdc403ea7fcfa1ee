#ifndef ZIRADIZI_CORE_SAFE_PATH_H
#define ZIRADIZI_CORE_SAFE_PATH_H

// The walk of a path that root takes through directories that other users
// may write (a product's tree that belongs to the product's user), so that
// nobody can steer root's changes elsewhere with a symbolic link.
//
// The path is walked one component at a time from "/" (from the working
// directory when it does not begin with '/'): each component is opened with
// O_PATH|O_NOFOLLOW below the descriptor of the directory before it and
// looked at through its own descriptor, so that nothing on the way can be
// swapped between the look and the use. Empty and "." components are
// skipped; ".." goes up from the directory reached, as the kernel's lookup
// does. A symbolic link on the way, the last component included, is read
// through its own descriptor and followed only when root owns it or when its
// owner also owns what it names (what its text reaches, walked by the same
// rule), so that a product user's link inside the product's own tree still
// works; any other link is refused and the walk stops there. As the kernel
// does, one walk follows at most 40 links: one more is ELOOP.
//
// A file's owner says who made it, not who put a name of it where it
// stands: whoever may write a directory can add there a second name (a hard
// link) of another user's file, where the system lets them. So a link or
// file that has more than one name and stands in a directory whose owner is
// not its own lends nothing: such a link is followed only when the rule
// allows it for its owner and for the directory's owner too (root's link of
// two names in a user's directory is that user's), and such a file, when
// the walk ends at it, is marked `secondName`, for the caller not to take
// its owner or mode.
//
// Nothing here logs or throws (std::bad_alloc aside).

#include <sys/stat.h>

#include <string>

#include "core/descriptor.h"

namespace safe_path {

// How far a walk came.
enum class Reach {
  kFound,    // the path names something: `node` and `status`
  kMissing,  // a component does not exist (ENOENT; a link that names nothing
             // included) or one that must be a directory is none (ENOTDIR):
             // `error`
  kRefused,  // a link that the rule does not follow: `link`, `secondName`
  kFailed,   // any other failure (ELOOP, EACCES, ENAMETOOLONG...): `error`
};

struct Walk {
  Reach reach = Reach::kFailed;
  int error = 0;
  // kRefused: the link's path as the walk spelled it; kFound with
  // `secondName`: the path of the name the walk ended at, spelled so.
  std::string link;
  Descriptor node;        // kFound: an O_PATH descriptor of what the path names
  struct stat status {};  // kFound: the status of that
  // kRefused: the link was refused for the owner of the directory holding
  // it, being one of several names of another user's link; kFound: what the
  // path names is no directory, has more than one name and stands in a
  // directory whose owner is not its own.
  bool secondName = false;
};

// Walks the whole path; a link at its end is followed as the rule allows.
void resolve(const std::string& path, Walk& walk);

// Where a file at a path is to be put by name:
// - `directory`: the directory that holds the last component, walked by the
//   rule; kFound only for a directory, whose `node` serves as the directory
//   descriptor of openat, renameat and unlinkat. A path whose last component
//   names no entry ("/", a trailing '/', "." or "..") fails here with EISDIR;
// - `name`: the last component;
// - `entry`, only when the directory is found: what the name names, a link
//   there followed as the rule allows (kMissing when nothing stands at the
//   name or a link there names nothing).
// The links followed by both walks count together towards the 40.
struct Place {
  Walk directory;
  std::string name;
  Walk entry;
};
void locate(const std::string& path, Place& place);

}  // namespace safe_path

#endif
