// The login of an update source's URL as the APT configurator hands it to
// APT: the input is the location; it is split into the location without its
// user information and the login, and the login file is made for the "deb"
// line of that location as the configurator makes it, and for that location
// itself as a line. The file holds one line per repository, each
// "machine", the URI, "login" and the user name (then "password" and the
// password), one word each: a login the file cannot hold is refused.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "fuzz/fuzz_support.h"
#include "package_tools/apt/debian_apt_configurator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string location(reinterpret_cast<const char*>(data), size);
  const LocationLogin login = locationLogin(location);
  // Without a login the location stays as it is; with one it loses it.
  if (!login.hasLogin && login.location != location) std::abort();
  if (login.hasLogin && login.location.size() >= location.size()) std::abort();
  std::string text;
  try {
    const std::string line = aptSourceLine(login.location, "Debian", "", "apt/debian bookworm main", "");
    text = aptLoginFile({line, "deb " + login.location + " bookworm main"}, login, location);
  } catch (const error&) {
    return 0;
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> word;
    for (std::string w; words >> w;) word.push_back(w);
    const bool withPassword = word.size() == 6;
    if ((word.size() != 4 && !withPassword) || word[0] != "machine" || word[2] != "login" ||
        word[3] != login.user || (withPassword && (word[4] != "password" || word[5] != login.password))) {
      std::abort();
    }
  }
  return 0;
}
