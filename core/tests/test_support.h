#ifndef ZIRADIZI_CORE_TESTS_TEST_SUPPORT_H
#define ZIRADIZI_CORE_TESTS_TEST_SUPPORT_H

// Helpers shared by the core tests: scratch directories, file contents, the
// text the log wrote, caught errors and open descriptors.

#include <signal.h>
#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/format.hpp>

#include "core/error.h"
#include "tests/sandbox/in_sandbox.h"
#include "messages/messages.h"

namespace core_test {

// A read-only stdio stream over a copy of a text, for readers that take a
// FILE* (the package cache reader, say).
class TextStream {
 public:
  explicit TextStream(const std::string& text);
  ~TextStream();
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;

 private:
  std::string text_;

 public:
  FILE* const file;
};

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the directory.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets an environment variable (or, without a value, unsets it) for a scope
// and restores the old state afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  explicit ScopedEnv(const char* name);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

void write_file(const std::string& path, const std::string& content);
std::string read_file(const std::string& path);
// The standard output of a shell command; its wait status goes to `status`
// when given (-1 when the command could not be started).
std::string command_output(const std::string& command, int* status = nullptr);
// A text of `size` bytes that differs at every offset modulo 251, so that a
// lost or repeated block shows.
std::string pattern(std::size_t size);
// `levels` XML elements <e> nested, with `inner` inside the innermost one.
std::string nest(int levels, const std::string& inner = "");
// Permission bits of a path (links not followed).
unsigned mode_of(const std::string& path);
// Whether anything, a dangling symbolic link included, is at the path.
bool lexists(const std::string& path);

// The names in a directory, sorted, "." and ".." left out; throws when it
// cannot be read.
std::set<std::string> directory_names(const std::string& path);
// The paths of the files in `directory` whose names end in `suffix` (and are
// longer than it), sorted; throws when the directory cannot be read.
std::vector<std::string> files_ending_in(const std::string& directory, const std::string& suffix);
// The number of descriptors this process has open.
int open_descriptor_count();
// Called in a child just forked by `parent` (its pid, read before the fork):
// the child is killed once the thread that forked it ends, a crash or a kill
// of the test included, so that a helper server never outlives its test nor
// holds the pipes of CTest that it inherited. A parent already gone ends the
// child at once.
void end_with_parent(pid_t parent);
// Whether this process runs inside the test sandbox.
using sandbox::in_sandbox;
// Whether this program is built with AddressSanitizer. Its allocator keeps
// freed memory in quarantine, so tests of resident memory measure the
// sanitizer there, not the code: they run in the plain build only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// The text that the log wrote to its file since construction. The first
// LogTail of a process opens the log in a scratch directory with the file
// threshold at 3, so that debug lines are kept.
class LogTail {
 public:
  LogTail();
  std::string text() const;

 private:
  std::size_t start_;
};

// Sets the process umask for a scope and restores it afterwards.
class ScopedUmask {
 public:
  explicit ScopedUmask(unsigned mask);
  ~ScopedUmask();
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  unsigned saved_;
};

// SIGPIPE with its default action and unblocked in the calling thread for
// a scope, whatever the test program inherited, so that a write that
// raises it ends the program; restored afterwards.
class DefaultSigpipe {
 public:
  DefaultSigpipe();
  ~DefaultSigpipe();
  DefaultSigpipe(const DefaultSigpipe&) = delete;
  DefaultSigpipe& operator=(const DefaultSigpipe&) = delete;

 private:
  struct sigaction action_;
  sigset_t mask_;
};

// Sets the log file threshold for a scope and restores it afterwards.
class FileThreshold {
 public:
  explicit FileThreshold(int level);
  ~FileThreshold();
  FileThreshold(const FileThreshold&) = delete;
  FileThreshold& operator=(const FileThreshold&) = delete;

 private:
  int saved_;
};

// The error thrown by `f`, or nothing.
template <typename F>
std::optional<error> thrown_error(F&& f) {
  try {
    f();
  } catch (const error& e) {
    return e;
  }
  return std::nullopt;
}

// The four codes in the order class, retry, state, support.
inline std::vector<int> codes(const error& e) {
  return {e.getClass(), e.getRetry(), e.getSystemState(), e.getSupport()};
}

// A catalogue text filled as the code under test fills it.
template <typename... Args>
std::string catalogue(const char* key, Args&&... args) {
  boost::format format(Messages::getMessage(key));
  (void)std::initializer_list<int>{((void)(format % std::forward<Args>(args)), 0)...};
  return format.str();
}

}  // namespace core_test

#endif
