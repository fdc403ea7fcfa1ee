/*
 * Gives the fuzz targets their shared process state and turns raw input bytes into what a reader
 * accepts: a file, several texts or a stdio stream. setUp() has to run first, because it fills the
 * scratch path that writeScratchFile() builds on. A failed system call here ends the process
 * through fail().
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <boost/filesystem.hpp>

#include "log/log.h"
#include "packages/repository.h"

namespace fuzz {
namespace {

std::string& scratch() {
  static std::string path;
  return path;
}

void removeScratch() {
  if (scratch().empty()) return;
  boost::system::error_code ignored;
  boost::filesystem::remove_all(scratch(), ignored);
}

// Call it straight after the failing call, since the reason printed comes from errno.
[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz support: %s: %s\n", what.c_str(), std::strerror(errno));
  std::abort();
}

}  // namespace

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;

  Log::setConsoleThreshold(-1);
  Log::setFileThreshold(-1);
  ::unsetenv("XDG_CONFIG_HOME");

  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                        "/ziradizi-fuzz.XXXXXX";
  if (::mkdtemp(&pattern[0]) == nullptr) fail("cannot make a scratch directory");
  scratch() = pattern;
  // The string inside scratch() was built before this registration, and exit work runs in reverse
  // order, so removeScratch() still finds the path alive.
  std::atexit(removeScratch);
}

const std::string& scratchDirectory() { return scratch(); }

std::string writeScratchFile(const std::string& relative, const std::uint8_t* data,
                             std::size_t size) {
  const boost::filesystem::path path = boost::filesystem::path(scratch()) / relative;
  boost::system::error_code code;
  boost::filesystem::create_directories(path.parent_path(), code);
  if (code) fail("cannot make " + path.parent_path().string());
  // A new file each time: truncating one that holds data makes ext4 write
  // it back at close, which would cost milliseconds per input.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) fail("cannot remove " + path.string());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) fail("cannot write " + path.string());
  // write() may take only part of the bytes, so the loop advances by what was taken; empty input
  // skips it and leaves an empty file.
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("cannot write " + path.string());
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  ::close(fd);
  return path.string();
}

std::vector<std::string> split(const std::uint8_t* data, std::size_t size, char separator,
                               std::size_t maxParts) {
  std::vector<std::string> parts;
  const char* text = reinterpret_cast<const char*>(data);
  std::size_t start = 0;
  // One slot stays free for the rest: "a\nb\nc" split at '\n' with maxParts 2 gives "a" and
  // "b\nc", while "a\n" gives "a" and an empty text.
  while (parts.size() + 1 < maxParts) {
    const void* found = size > start ? std::memchr(text + start, separator, size - start) : nullptr;
    if (found == nullptr) break;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - text);
    parts.emplace_back(text + start, at - start);
    start = at + 1;
  }
  parts.emplace_back(text + start, size - start);
  return parts;
}

MemoryStream::MemoryStream(const std::uint8_t* data, std::size_t size)
    : copy_(reinterpret_cast<const char*>(data), size), stream_(nullptr) {
  // The stream reads from copy_'s own buffer, so copy_ must stay unchanged until the destructor
  // closes the stream.
  stream_ = copy_.empty() ? std::fopen("/dev/null", "re")
                          : ::fmemopen(&copy_[0], copy_.size(), "r");
  if (stream_ == nullptr) fail("cannot open a memory stream");
}

MemoryStream::~MemoryStream() { std::fclose(stream_); }

const Repository& emptyRepository() {
  // Never deleted, so the reference stays valid through process exit.
  static const Repository* empty = new Repository;
  return *empty;
}

}  // namespace fuzz
