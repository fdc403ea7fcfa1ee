// make's OPTIONS value of a port, which the BSD ports configurator reads as
// the port's default options before it writes the options file. Only the
// word-count refusal and the list splitter's refusal may leave the reader;
// every option it gives is a name of the value with a lower-case default
// taken from the value.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "core/error.h"
#include "package_tools/freebsd_ports/bsd_ports_configurator.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::map<std::string, std::string> options;
  try {
    options = parseDefaultPortOptions(text, "/usr/ports/misc/port");
  } catch (const error& e) {
    const std::string message = e.getText();
    if (message.find("Failed to retrieve default port option values for the port "
                     "/usr/ports/misc/port") == std::string::npos &&
        message.find("you should separate the values with white spaces") == std::string::npos) {
      std::abort();
    }
    return 0;
  }
  if (options.size() * 3 > text.size() + 3) std::abort();
  for (const auto& option : options) {
    for (char c : option.second) {
      if (std::isupper(static_cast<unsigned char>(c))) std::abort();
    }
  }
  return 0;
}
