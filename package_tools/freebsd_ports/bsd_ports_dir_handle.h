#ifndef ZIRADIZI_PACKAGE_TOOLS_FREEBSD_PORTS_BSD_PORTS_DIR_HANDLE_H
#define ZIRADIZI_PACKAGE_TOOLS_FREEBSD_PORTS_BSD_PORTS_DIR_HANDLE_H

// `DirHandle`: an open directory stream of the ports tree operations.
// Opening fails with "err_opendir" (4, 1, 1, 2) naming the path and the
// system's reason. Closing (close(), or the destructor for a handle still
// open) never throws: a failure is logged at level 1 as "Warning: can't
// close dir <path>: <reason>".

#include <dirent.h>

#include <string>

class DirHandle {
 public:
  explicit DirHandle(const std::string& path);
  ~DirHandle();
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;

  // The next entry's name, "." and ".." skipped, in directory order; false
  // at the end. A failing read throws (4, 1, 1, 2).
  bool next(std::string& name);
  void close();
  const std::string& path() const { return path_; }

 private:
  DIR* dir_;
  std::string path_;
};

#endif
