// The command line: the input split at NUL bytes into the arguments after
// the program name, parsed into a defaults-only options record. Nothing is
// run: the run mode and command are only recorded. The parser reports every
// fault by throwing `error`.
//
// The process-wide values the parser sets are put back after each input, so
// that one input does not change how the next one is read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "fuzz/fuzz_support.h"
#include "services/options.h"
#include "services/reporter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  std::vector<std::string> words;
  if (size > 0) words = fuzz::split(data, size, '\0', size + 1);
  words.insert(words.begin(), "zedeviduv_ozozirovi");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);

  const bool xmlOutput = Reporter::xml_output;
  const std::string statusPrefix = Reporter::status_prefix;
  const bool noClear = wizardNoClear;
  Options options(fuzz::scratchDirectory());
  try {
    options.parseCommandLine(static_cast<int>(words.size()), argv.data());
  } catch (const error&) {
  }
  Reporter::xml_output = xmlOutput;
  Reporter::status_prefix = statusPrefix;
  wizardNoClear = noClear;
  return 0;
}
