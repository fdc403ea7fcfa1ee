// The status server's request handling: the request text (up to the first
// NUL byte of the input) answered against a status record whose secure
// cookie is the rest of the input (none: requests are not checked). No
// socket and no shared status record are involved.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/progress.h"
#include "cli/status_server/request_answer.h"
#include "fuzz/fuzz_support.h"

namespace {

StatusRecord makeRecord(const std::string& cookie) {
  StatusRecord record;
  std::memset(&record, 0, sizeof record);
  record.stage = 2;
  record.last_stage = 4;
  copyToField(record.stage_id, "resolve");
  copyToField(record.stage_title, "Resolving <dependencies> & \"packages\"");
  record.step = 1;
  record.step_count = 3;
  copyToField(record.step_id, "check");
  copyToField(record.step_title, "Checking 'packages'");
  record.failed = 1;
  copyToField(record.error_text, "Package a&b < 1.0 is missing");
  copyToField(record.cookie, cookie);
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::vector<std::string> parts = fuzz::split(data, size, '\0', 2);
  const StatusRecord record = makeRecord(parts.size() > 1 ? parts[1] : std::string());
  const std::string answer = answerStatusRequest(parts[0], record);
  status_server::clearStopRequest();
  // Every client gets an answer: the progress or an error element.
  if (answer.rfind("<progress", 0) != 0 && answer.rfind("<error text=", 0) != 0) {
    std::fprintf(stderr, "unexpected answer: '%s'\n", answer.c_str());
    std::abort();
  }
  return 0;
}
