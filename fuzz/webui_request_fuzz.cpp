// The web back end's request reader (webui::FrameReader) over the bytes of
// one connection, without sockets. The input's first byte chooses the size
// of the pieces (1 to 256 bytes) in which the rest is fed, as reads of a
// connection would bring it. The same bytes fed whole must give the same
// state, document and reason; a complete frame's document must have exactly
// the announced length, never above the limit.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "webserver/transport/frame_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  if (size == 0) return 0;
  const std::size_t piece = std::size_t(data[0]) + 1;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const std::size_t length = size - 1;

  webui::FrameReader pieces;
  for (std::size_t at = 0; at < length; at += piece) {
    const std::size_t count = length - at < piece ? length - at : piece;
    const auto state = pieces.add(bytes + at, count);
    if (pieces.headerRead() && pieces.document().size() > pieces.announced()) std::abort();
    if (state == webui::FrameReader::State::kBroken) break;
  }
  webui::FrameReader whole;
  whole.add(bytes, length);

  if (pieces.state() != whole.state() || pieces.document() != whole.document() ||
      pieces.reason() != whole.reason()) {
    std::abort();
  }
  if (whole.state() == webui::FrameReader::State::kComplete &&
      (whole.document().size() != whole.announced() ||
       whole.announced() > webui::kMaxRequestBytes)) {
    std::abort();
  }
  return 0;
}
