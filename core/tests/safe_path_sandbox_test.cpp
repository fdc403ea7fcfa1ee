// The walk of core/safe_path.h over a tree where another user (2001) owns a
// directory and the links in it, beside root's files and links: which links
// are followed, which are refused and with which path, the failures that
// are no absence (a loop, the 41st link, as the kernel counts them), second
// names (hard links) of links and files, and what locate hands over for a
// file put by name, below "/" too. The links get their owner by lchown, so
// the tests run only in the test sandbox (tests/sandbox/run-in-sandbox).

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "core/safe_path.h"
#include "core/tests/test_support.h"

namespace {

using core_test::TempDir;
using core_test::write_file;
using safe_path::Reach;

constexpr uid_t kUser = 2001;

const char* reachName(Reach reach) {
  switch (reach) {
    case Reach::kFound: return "found";
    case Reach::kMissing: return "missing";
    case Reach::kRefused: return "refused";
    case Reach::kFailed: return "failed";
  }
  return "?";
}

// "found <inode>", "missing <errno>", "refused <link>", "failed <errno>",
// for one comparison per case; " as a second name" follows a walk marked
// so, with the name it ended at when it found something.
std::string outcome(const safe_path::Walk& walk) {
  std::string text = reachName(walk.reach);
  const std::string second = !walk.secondName                 ? std::string()
                             : walk.reach == Reach::kRefused   ? std::string(" as a second name")
                             : walk.reach == Reach::kFound     ? " as a second name at " + walk.link
                                                               : std::string(" marked a second name");
  switch (walk.reach) {
    case Reach::kFound: {
      struct stat status {};
      if (!walk.node.valid() || ::fstat(walk.node.get(), &status) != 0) return text + " without a node";
      if (status.st_ino != walk.status.st_ino) return text + " with another node than its status";
      return text + " " + std::to_string(walk.status.st_ino) + second;
    }
    case Reach::kRefused: return text + " " + walk.link + second;
    default: return text + " " + std::to_string(walk.error) + second;
  }
}

// The outcome expected for the file or directory at `path` (links not
// followed: the object itself).
std::string found(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return "missing object " + path;
  return "found " + std::to_string(status.st_ino);
}

class SafePath : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core_test::in_sandbox()) << "these tests chown to other users: run them inside "
                                            "tests/sandbox/run-in-sandbox";
    d_ = dir_.path();
    ASSERT_EQ(0, ::chmod(d_.c_str(), 0755));
    // Root's: a file, a directory with a file, links to both.
    write_file(d_ + "/root-file", "root");
    ASSERT_EQ(0, ::mkdir((d_ + "/root-dir").c_str(), 0755));
    write_file(d_ + "/root-dir/f", "f");
    link("root-dir", "/root-link-dir", 0);
    link(d_ + "/root-file", "/root-link-file", 0);
    // The user's directory, file and directory, and the user's links.
    userDir("/user");
    userFile("/user/file");
    userDir("/user/own-dir");
    userFile("/user/own-dir/f");
    link("file", "/user/to-own-file", kUser);
    link("own-dir", "/user/to-own-dir", kUser);
    link(d_ + "/root-file", "/user/to-root-file", kUser);
    link(d_ + "/root-dir", "/user/to-root-dir", kUser);
    link(d_ + "/root-link-file", "/user/via-root-link", kUser);
    link("/dev/null", "/user/to-dev-null", kUser);
    link("to-own-file", "/user/chain", kUser);
    link("to-root-file", "/user/chain-to-refused", kUser);
    link("loop", "/user/loop", kUser);
    link("gone", "/user/dangling", kUser);
    link("../root-file", "/user/root-link", 0);
    link(d_ + "/user/own-dir", "/user/absolute-own-dir", kUser);
    // Second names (hard links) that root put: of root's file, of root's
    // link to root's directory and of root's link to the user's directory in
    // the user's directory; of root's link in root's own directory; of the
    // user's file and link in the user's directory; of the user's link to
    // root's file in root's directory.
    link(d_ + "/root-dir", "/root-abs-link-dir", 0);
    link(d_ + "/user/own-dir", "/root-link-user-dir", 0);
    secondName("/root-file", "/user/second-root-file");
    secondName("/root-abs-link-dir", "/user/second-root-link-dir");
    secondName("/root-link-user-dir", "/user/second-root-link-user-dir");
    secondName("/root-abs-link-dir", "/root-abs-link-dir-again");
    secondName("/user/file", "/user/file-again");
    secondName("/user/to-own-dir", "/user/to-own-dir-again");
    secondName("/user/to-root-file", "/user-link-in-root-dir");
    link("second-root-file", "/user/root-link-to-second", 0);
    // 40 root links in a row, and 41.
    for (int i = 0; i < 40; ++i) {
      link(i == 39 ? d_ + "/root-file" : "n" + std::to_string(i + 1), "/n" + std::to_string(i), 0);
    }
    for (int i = 0; i < 41; ++i) {
      link(i == 40 ? d_ + "/root-file" : "m" + std::to_string(i + 1), "/m" + std::to_string(i), 0);
    }
  }

  void link(const std::string& target, const std::string& at, uid_t owner) {
    const std::string path = d_ + at;
    ASSERT_EQ(0, ::symlink(target.c_str(), path.c_str())) << path;
    ASSERT_EQ(0, ::lchown(path.c_str(), owner, owner)) << path;
  }
  // A second name at `at` of what `existing` names, a link itself when
  // that is one.
  void secondName(const std::string& existing, const std::string& at) {
    ASSERT_EQ(0, ::linkat(AT_FDCWD, (d_ + existing).c_str(), AT_FDCWD, (d_ + at).c_str(), 0)) << at;
  }
  void userDir(const std::string& at) {
    ASSERT_EQ(0, ::mkdir((d_ + at).c_str(), 0755));
    ASSERT_EQ(0, ::chown((d_ + at).c_str(), kUser, kUser));
  }
  void userFile(const std::string& at) {
    write_file(d_ + at, "user");
    ASSERT_EQ(0, ::chown((d_ + at).c_str(), kUser, kUser));
  }

  TempDir dir_;
  std::string d_;
};

// resolve: a path walked to its end, the link there followed as the rule
// allows. The kernel's own lookup agrees wherever the rule lets a link be.
TEST_F(SafePath, ResolveFollowsOnlyTheLinksTheRuleAllows) {
  struct Case {
    const char* what;
    std::string path;  // below d_
    std::string expected;
  };
  const Case cases[] = {
      {"no link", "/user/file", found(d_ + "/user/file")},
      {"the user's link to the user's file", "/user/to-own-file", found(d_ + "/user/file")},
      {"the user's relative link to the user's directory, on the way", "/user/to-own-dir/f",
       found(d_ + "/user/own-dir/f")},
      {"the user's absolute link to the user's directory, on the way", "/user/absolute-own-dir/f",
       found(d_ + "/user/own-dir/f")},
      {"the user's link to root's file", "/user/to-root-file", "refused " + d_ + "/user/to-root-file"},
      {"the user's link to root's directory, on the way", "/user/to-root-dir/f",
       "refused " + d_ + "/user/to-root-dir"},
      {"the user's link to a device of root's", "/user/to-dev-null", "refused " + d_ + "/user/to-dev-null"},
      {"the user's link to root's link to root's file", "/user/via-root-link",
       "refused " + d_ + "/user/via-root-link"},
      {"the user's link to the user's link to the user's file", "/user/chain", found(d_ + "/user/file")},
      {"the user's link to a refused link: the inner one is named", "/user/chain-to-refused",
       "refused " + d_ + "/user/to-root-file"},
      {"root's link in the user's directory", "/user/root-link", found(d_ + "/root-file")},
      {"root's link to root's directory, on the way", "/root-link-dir/f", found(d_ + "/root-dir/f")},
      {"a link to itself", "/user/loop", "failed " + std::to_string(ELOOP)},
      {"40 links in a row", "/n0", found(d_ + "/root-file")},
      {"41 links in a row", "/m0", "failed " + std::to_string(ELOOP)},
      {"a dangling link", "/user/dangling", "missing " + std::to_string(ENOENT)},
      {"nothing there", "/user/none", "missing " + std::to_string(ENOENT)},
      {"a file on the way", "/user/file/f", "missing " + std::to_string(ENOTDIR)},
      {"a file with a trailing slash", "/user/file/", "missing " + std::to_string(ENOTDIR)},
      {"\"..\" and \".\" on the way", "/user/own-dir/.././file", found(d_ + "/user/file")},
      {"\"..\" after a link goes up from where it led", "/user/to-own-dir/../file",
       found(d_ + "/user/file")},
      {"a second name of root's file in the user's directory", "/user/second-root-file",
       found(d_ + "/root-file") + " as a second name at " + d_ + "/user/second-root-file"},
      {"root's link to a second name of root's file: marked where that stands",
       "/user/root-link-to-second",
       found(d_ + "/root-file") + " as a second name at " + d_ + "/user/second-root-file"},
      {"a second name of root's link to root's directory, in the user's directory, on the way",
       "/user/second-root-link-dir/f", "refused " + d_ + "/user/second-root-link-dir as a second name"},
      {"a second name of root's link to the user's directory, in the user's directory",
       "/user/second-root-link-user-dir/f", found(d_ + "/user/own-dir/f")},
      {"a second name of root's link in root's directory", "/root-abs-link-dir-again/f",
       found(d_ + "/root-dir/f")},
      {"a second name of the user's file in the user's directory", "/user/file-again",
       found(d_ + "/user/file")},
      {"a second name of the user's link in the user's directory", "/user/to-own-dir-again/f",
       found(d_ + "/user/own-dir/f")},
      {"a second name of the user's link to root's file, in root's directory: still the user's",
       "/user-link-in-root-dir", "refused " + d_ + "/user-link-in-root-dir"},
  };
  const int descriptors = core_test::open_descriptor_count();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    safe_path::Walk walk;
    safe_path::resolve(d_ + c.path, walk);
    EXPECT_EQ(c.expected, outcome(walk));
    if (walk.reach == Reach::kFound) {
      struct stat kernel {};
      ASSERT_EQ(0, ::stat((d_ + c.path).c_str(), &kernel));
      EXPECT_EQ(kernel.st_ino, walk.status.st_ino);
    }
  }
  for (const char* path : {"/user/loop", "/m0"}) {
    struct stat kernel {};
    EXPECT_EQ(-1, ::stat((d_ + path).c_str(), &kernel));
    EXPECT_EQ(ELOOP, errno) << path;
  }
  EXPECT_EQ(descriptors, core_test::open_descriptor_count());
}

// locate: the directory that holds the last component and what the name
// there names; the directory's descriptor serves the *at calls.
TEST_F(SafePath, LocateGivesTheDirectoryAndWhatTheNameNames) {
  struct Case {
    const char* what;
    std::string path;  // below d_, or absolute when it starts with '!'
    std::string directory;
    std::string entry;  // "" when the directory is not found
  };
  const Case cases[] = {
      {"a new name in the user's directory", "/user/new", found(d_ + "/user"),
       "missing " + std::to_string(ENOENT)},
      {"a file through the user's link to the user's directory", "/user/to-own-dir/f",
       found(d_ + "/user/own-dir"), found(d_ + "/user/own-dir/f")},
      {"a new name through the user's link to root's directory", "/user/to-root-dir/new",
       "refused " + d_ + "/user/to-root-dir", ""},
      {"a new name through root's link to root's directory", "/root-link-dir/new",
       found(d_ + "/root-dir"), "missing " + std::to_string(ENOENT)},
      {"the user's link to root's file at the name", "/user/to-root-file", found(d_ + "/user"),
       "refused " + d_ + "/user/to-root-file"},
      {"a dangling link at the name", "/user/dangling", found(d_ + "/user"),
       "missing " + std::to_string(ENOENT)},
      {"a loop at the name", "/user/loop", found(d_ + "/user"), "failed " + std::to_string(ELOOP)},
      {"a loop on the way", "/user/loop/new", "failed " + std::to_string(ELOOP), ""},
      {"a missing directory", "/user/none/new", "missing " + std::to_string(ENOENT), ""},
      {"a file as the directory", "/user/file/new", "missing " + std::to_string(ENOTDIR), ""},
      {"a trailing slash", "/user/", "failed " + std::to_string(EISDIR), ""},
      {"\"..\" as the name", "/user/..", "failed " + std::to_string(EISDIR), ""},
      {"the root directory", "!/", "failed " + std::to_string(EISDIR), ""},
      {"a second name of root's file at the name", "/user/second-root-file", found(d_ + "/user"),
       found(d_ + "/root-file") + " as a second name at " + d_ + "/user/second-root-file"},
      {"a new name through a second name of root's link to root's directory",
       "/user/second-root-link-dir/new",
       "refused " + d_ + "/user/second-root-link-dir as a second name", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.path[0] == '!' ? c.path.substr(1) : d_ + c.path;
    safe_path::Place place;
    safe_path::locate(path, place);
    EXPECT_EQ(c.directory, outcome(place.directory));
    if (!c.entry.empty()) {
      EXPECT_EQ(c.entry, outcome(place.entry));
    }
  }

  // A file made and renamed through the directory found lands in the
  // directory the allowed link leads to.
  safe_path::Place place;
  safe_path::locate(d_ + "/user/to-own-dir/made", place);
  ASSERT_EQ(Reach::kFound, place.directory.reach);
  EXPECT_EQ("made", place.name);
  const int fd = ::openat(place.directory.node.get(), "tmp", O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_LE(0, fd);
  ::close(fd);
  ASSERT_EQ(0, ::renameat(place.directory.node.get(), "tmp", place.directory.node.get(),
                          place.name.c_str()));
  EXPECT_TRUE(core_test::lexists(d_ + "/user/own-dir/made"));
}

// locate of a name directly below "/": the directory is "/" itself, its
// descriptor serves the *at calls, and the texts of the entry's walk spell
// "/name". The test tree stands in for "/" (a child chroots into it, so
// nothing is written in the machine's own "/"), and the working directory
// is elsewhere, where the same names mean other things.
TEST_F(SafePath, LocateANameDirectlyBelowTheRootDirectory) {
  link("root-file", "/top-user-link", kUser);
  ASSERT_EQ(0, ::mkdir((d_ + "/user/user").c_str(), 0755));
  struct Case {
    const char* what;
    std::string path;
    std::string directory;
    std::string entry;
  };
  const Case cases[] = {
      {"a directory", "/user", found(d_), found(d_ + "/user")},
      {"nothing there", "/none", found(d_), "missing " + std::to_string(ENOENT)},
      {"root's link", "/root-link-dir", found(d_), found(d_ + "/root-dir")},
      {"the user's link to root's file", "/top-user-link", found(d_), "refused /top-user-link"},
  };
  int pipeFds[2];
  ASSERT_EQ(0, ::pipe(pipeFds));
  const pid_t child = ::fork();
  ASSERT_LE(0, child);
  if (child == 0) {
    ::close(pipeFds[0]);
    if (::chroot(d_.c_str()) != 0 || ::chdir("/user") != 0) ::_exit(2);
    std::string text;
    for (const Case& c : cases) {
      safe_path::Place place;
      safe_path::locate(c.path, place);
      text += outcome(place.directory) + "|" + place.name + "|" + outcome(place.entry) + "\n";
    }
    // A file made and renamed through the directory found lands in "/".
    safe_path::Place place;
    safe_path::locate("/made", place);
    const int dir = place.directory.node.get();
    const int fd = ::openat(dir, "tmp", O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || ::close(fd) != 0 || ::renameat(dir, "tmp", dir, place.name.c_str()) != 0) {
      text += "no file made\n";
    }
    const bool written = ::write(pipeFds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(written ? 0 : 3);
  }
  ::close(pipeFds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::string expected;
  for (const Case& c : cases) {
    expected += c.directory + "|" + c.path.substr(1) + "|" + c.entry + "\n";
  }
  EXPECT_EQ(expected, text);
  EXPECT_TRUE(core_test::lexists(d_ + "/made"));
  EXPECT_FALSE(core_test::lexists(d_ + "/user/made"));
}

}  // namespace
