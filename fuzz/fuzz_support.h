#ifndef ZIRADIZI_FUZZ_FUZZ_SUPPORT_H
#define ZIRADIZI_FUZZ_FUZZ_SUPPORT_H

// What every fuzz target shares: the process set-up, a private scratch
// directory for readers that take a path, the splitting of one input into
// several texts, and the release of the packages a reader made.
//
// A target calls fuzz::setUp() first in LLVMFuzzerTestOneInput. The targets
// never open the log file, take no lock, run no command and write only below
// the scratch directory, which is removed at exit.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class Repository;

namespace fuzz {

// Once per process: the log written nowhere (its console and file sinks
// closed to every level), XDG_CONFIG_HOME unset (the rc file is looked for
// below the scratch directory only), the scratch directory made.
void setUp();

// The process's scratch directory ("<TMPDIR or /tmp>/ziradizi-fuzz.XXXXXX").
const std::string& scratchDirectory();

// Writes the bytes to `relative` below the scratch directory (making the
// directories on the way) and returns the file's path. Aborts when that
// fails: the target could not do its work.
std::string writeScratchFile(const std::string& relative, const std::uint8_t* data,
                             std::size_t size);

// The input as texts separated by `separator` (at most `maxParts`; the last
// one keeps the rest, separators included).
std::vector<std::string> split(const std::uint8_t* data, std::size_t size, char separator,
                               std::size_t maxParts);

// A read-only stream over a copy of the bytes (fmemopen cannot take an empty
// buffer: an empty input gives a stream at its end). Close with fclose.
class MemoryStream {
 public:
  MemoryStream(const std::uint8_t* data, std::size_t size);
  ~MemoryStream();
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  FILE* get() const { return stream_; }

 private:
  std::string copy_;
  FILE* stream_;
};

// An empty repository to copy from: a new Repository allocates its large
// hash tables at once, a copy of an empty one only when it first needs them.
// It owns no package, so each copy frees the packages it read with itself.
const Repository& emptyRepository();

}  // namespace fuzz

#endif
