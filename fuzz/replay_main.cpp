// The replay program of a fuzz target: runs LLVMFuzzerTestOneInput once for
// every file named on the command line and for every regular file of every
// directory named there (in name order), as libFuzzer runs a corpus. The
// ordinary build links it to each target, so that the test suite replays the
// seeds and the crashes found earlier without libFuzzer.
//
//   fuzz_replay_<name> PATH... [--optional PATH...]
//
// A PATH after "--optional" may be missing (a target without regressions
// yet); any other missing PATH is an error. A fault ends the program as it
// would end the fuzzer (a failed check aborts); the exit status is 0 when
// every input ran.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool readFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The inputs a path stands for; false when it is missing and not optional.
bool collect(const std::string& path, bool optional, std::vector<std::string>& inputs) {
  namespace fs = boost::filesystem;
  boost::system::error_code code;
  const fs::file_status status = fs::status(path, code);
  if (fs::is_regular_file(status)) {
    inputs.push_back(path);
    return true;
  }
  if (fs::is_directory(status)) {
    std::vector<std::string> files;
    for (fs::directory_iterator it(path, code), end; !code && it != end; it.increment(code)) {
      if (fs::is_regular_file(it->status())) files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    inputs.insert(inputs.end(), files.begin(), files.end());
    return !code;
  }
  if (optional && !fs::exists(status)) return true;
  std::fprintf(stderr, "replay: no such file or directory: %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> inputs;
  bool optional = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--optional") {
      optional = true;
      continue;
    }
    if (!collect(argument, optional, inputs)) return 2;
  }

  std::vector<std::uint8_t> bytes;
  for (const std::string& input : inputs) {
    if (!readFile(input, bytes)) {
      std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
      return 2;
    }
    std::fprintf(stderr, "replay: %s (%zu bytes)\n", input.c_str(), bytes.size());
    // A copy of exactly the input's size, so that a read past its end is a
    // read past the allocation, as under libFuzzer.
    std::vector<std::uint8_t> copy(bytes);
    LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
  }
  std::fprintf(stderr, "replay: %zu inputs ran\n", inputs.size());
  return 0;
}
