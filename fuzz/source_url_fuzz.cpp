// Locations the user types (SourceUrl): the input as one location, with
// its file name, directory and kind read back, the refusal of a blank or a
// control byte in its user information, which names it masked, and its
// scheme: lower case, and refused by the downloader unless it is a download
// scheme. The file system is only asked whether a path exists.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "sources/source_url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string location(reinterpret_cast<const char*>(data), size);
  const SourceUrl url(location);
  url.isLocal();
  url.getFileName();
  url.getDirectory();
  // A refusal comes with its text, and only then.
  if (hasBlankInUserInformation(location) == blankInUserInformationText(location).empty()) {
    std::abort();
  }
  const std::string scheme = locationScheme(location);
  for (const char c : scheme) {
    if ((c >= 'A' && c <= 'Z') || c == ':' || c == '/') std::abort();
  }
  const bool fetched = scheme.empty() || isDownloadScheme(scheme);
  if (fetched != downloadSchemeRefusalText(location).empty()) std::abort();
  // A location of a download scheme stays a network URL of that scheme,
  // written in lower case.
  if (isDownloadScheme(scheme) && !url.empty() && url.str().compare(0, scheme.size() + 3, scheme + "://") != 0) {
    std::abort();
  }
  return 0;
}
