#include "core/safe_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace safe_path {

namespace {

// The kernel's own bound on the links that one lookup follows.
constexpr int kMaxLinks = 40;

void setFailed(Walk& walk, int err) {
  walk.node.reset();
  walk.link.clear();
  walk.secondName = false;
  walk.error = err;
  walk.reach = (err == ENOENT || err == ENOTDIR) ? Reach::kMissing : Reach::kFailed;
}

// `secondName`: found at `nameText`, a name of several in a directory of
// another owner.
void setFound(Walk& walk, Descriptor& node, const struct stat& status, bool secondName = false,
              const std::string& nameText = std::string()) {
  walk.reach = Reach::kFound;
  walk.error = 0;
  walk.secondName = secondName;
  if (secondName) {
    walk.link = nameText;
  } else {
    walk.link.clear();
  }
  walk.node.reset(node.release());
  walk.status = status;
}

void setRefused(Walk& walk, const std::string& link, bool secondName) {
  walk.node.reset();
  walk.error = 0;
  walk.link = link;
  walk.secondName = secondName;
  walk.reach = Reach::kRefused;
}

// Moves the outcome of `from` into `to`.
void take(Walk& to, Walk& from) {
  to.reach = from.reach;
  to.error = from.error;
  to.link = from.link;
  to.node.reset(from.node.release());
  to.status = from.status;
  to.secondName = from.secondName;
}

// Who put what `status` describes at its name in the directory
// `directory`: its owner, unless it is one of several names of something
// (no directory) that another user than the directory's owner owns; then
// whoever may write the directory may have put that name there, and only
// the directory's owner answers for it. A directory has several names of
// its own ("." and its entries' ".."), never a second one. False with errno
// set when the directory cannot be looked at.
bool placedBy(int directory, const struct stat& status, uid_t& placer) {
  placer = status.st_uid;
  if (S_ISDIR(status.st_mode) || status.st_nlink <= 1) return true;
  struct stat holder {};
  if (::fstat(directory, &holder) != 0) return false;
  placer = holder.st_uid;
  return true;
}

// The components of a path, without the empty and "." ones.
std::vector<std::string> componentsOf(const std::string& path) {
  std::vector<std::string> names;
  std::string::size_type begin = 0;
  while (begin <= path.size()) {
    std::string::size_type end = path.find('/', begin);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(begin, end - begin);
    if (!name.empty() && name != ".") names.push_back(name);
    begin = end + 1;
  }
  return names;
}

// The text of a link read through its own O_PATH descriptor; false with
// errno set on failure (ENAMETOOLONG for one longer than PATH_MAX).
bool readLink(int fd, std::string& text) {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t length = ::readlinkat(fd, "", buffer.data(), buffer.size());
  if (length < 0) return false;
  if (static_cast<std::size_t>(length) >= buffer.size() - 1) {
    errno = ENAMETOOLONG;
    return false;
  }
  text.assign(buffer.data(), static_cast<std::size_t>(length));
  return true;
}

// One walk's bookkeeping: the links followed so far.
class Walker {
 public:
  // Walks `path` from the directory `start` (AT_FDCWD: the working
  // directory; ignored for an absolute path), whose path the texts spell as
  // `startText`. A link at the end is followed when `followLast` says so
  // (or the path ends with '/').
  void walk(int start, const std::string& startText, const std::string& path, bool followLast,
            Walk& out);

 private:
  int links_ = 0;
};

void Walker::walk(int start, const std::string& startText, const std::string& path,
                  bool followLast, Walk& out) {
  if (path.empty()) return setFailed(out, ENOENT);
  const bool absolute = path[0] == '/';
  Descriptor current;
  std::string text = absolute ? std::string() : startText;
  if (absolute) {
    current.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  } else if (start == AT_FDCWD) {
    current.reset(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  } else {
    current.reset(::fcntl(start, F_DUPFD_CLOEXEC, 0));
  }
  if (!current.valid()) return setFailed(out, errno);

  const std::vector<std::string> names = componentsOf(path);
  const bool trailingSlash = path.back() == '/';
  struct stat status {};
  if (names.empty()) {
    if (::fstat(current.get(), &status) != 0) return setFailed(out, errno);
    return setFound(out, current, status);
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    const std::string nameText = text + "/" + names[i];
    Descriptor node(::openat(current.get(), names[i].c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!node.valid()) return setFailed(out, errno);
    if (::fstat(node.get(), &status) != 0) return setFailed(out, errno);
    bool secondName = false;
    std::string foundText = nameText;
    if (S_ISLNK(status.st_mode) && (!last || followLast || trailingSlash)) {
      if (++links_ > kMaxLinks) return setFailed(out, ELOOP);
      std::string target;
      if (!readLink(node.get(), target)) return setFailed(out, errno);
      uid_t placer = 0;
      if (!placedBy(current.get(), status, placer)) return setFailed(out, errno);
      Walk named;
      walk(current.get(), text, target, true, named);
      if (named.reach != Reach::kFound) return take(out, named);
      // The link's owner chose where it leads, and whoever put a second
      // name of it here chose that it leads from here: only what is theirs
      // (or a link of root's own) is reached through it.
      const auto allows = [&named](uid_t uid) { return uid == 0 || uid == named.status.st_uid; };
      if (!allows(status.st_uid)) return setRefused(out, nameText, false);
      if (!allows(placer)) return setRefused(out, nameText, true);
      node.reset(named.node.release());
      status = named.status;
      // What the link names was judged where it stands, by the walk of the
      // link's text.
      secondName = named.secondName;
      foundText = named.link;
    } else if (last) {
      uid_t placer = 0;
      if (!placedBy(current.get(), status, placer)) return setFailed(out, errno);
      secondName = placer != status.st_uid;
    }
    if ((!last || trailingSlash) && !S_ISDIR(status.st_mode)) return setFailed(out, ENOTDIR);
    if (last) return setFound(out, node, status, secondName, foundText);
    current.reset(node.release());
    text = nameText;
  }
}

}  // namespace

void resolve(const std::string& path, Walk& walk) {
  Walker walker;
  walker.walk(AT_FDCWD, ".", path, true, walk);
}

void locate(const std::string& path, Place& place) {
  setFailed(place.entry, ENOENT);
  const std::string::size_type slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string(".")
                                : slash == 0               ? std::string("/")
                                                           : path.substr(0, slash);
  place.name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (place.name.empty() || place.name == "." || place.name == "..") {
    return setFailed(place.directory, EISDIR);
  }
  Walker walker;
  walker.walk(AT_FDCWD, ".", directory, true, place.directory);
  if (place.directory.reach != Reach::kFound) return;
  if (!S_ISDIR(place.directory.status.st_mode)) return setFailed(place.directory, ENOTDIR);
  walker.walk(place.directory.node.get(), directory == "/" ? std::string() : directory, place.name,
              true, place.entry);
}

}  // namespace safe_path
