// The web certificate file "<home>/.ziradizi/ziradizi.pem" as the check of an
// existing default certificate reads it, at a fixed moment.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "webserver/certificate/certificate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // 2024-01-01 00:00:00 UTC.
  constexpr std::time_t kNow = 1704067200;
  certificateProblem(std::string(reinterpret_cast<const char*>(data), size), kNow);
  return 0;
}
