// The element stream (core/xml_stream.h) against the whole-document guarded
// load of the same input: the same root check, the same children with the
// same rows and columns, the same error. The input is read in whole blocks
// and again in reads of 1 to 7 bytes into blocks of 5 bytes, so that node
// boundaries fall between reads. The root name asked for and the white-space
// setting follow from the input's size. A difference aborts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/tests/xml_stream_oracle.h"
#include "core/xml_guard.h"
#include "core/xml_stream.h"
#include "fuzz/fuzz_support.h"

namespace {

tinybind::ElementStream::ReadFn reader(const std::string& text, bool pieces) {
  auto offset = std::make_shared<std::size_t>(0);
  return [text, pieces, offset](char* buf, std::size_t size) {
    std::size_t count = std::min(size, text.size() - *offset);
    if (pieces) count = std::min<std::size_t>(count, 1 + *offset % 7);
    text.copy(buf, count, *offset);
    *offset += count;
    return count;
  };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::writeScratchFile("xml_stream.xml", data, size);
  const char* const roots[] = {"", "metadata", "r"};
  const std::string root = roots[size % 3];
  std::unique_ptr<tinybind::WhiteSpaceKept> kept;
  if (size % 2 == 1) kept.reset(new tinybind::WhiteSpaceKept);
  const xml_stream_oracle::Outcome whole = xml_stream_oracle::wholeLoad(path, root);
  for (bool pieces : {false, true}) {
    tinybind::ElementStream stream(reader(text, pieces), pieces ? 5 : 4096,
                                   tinybind::kXmlMaxFileBytes);
    const std::string difference =
        xml_stream_oracle::difference(whole, xml_stream_oracle::streamed(stream, root));
    if (!difference.empty()) {
      std::fprintf(stderr, "xml_stream: %s (%s, root \"%s\")\n", difference.c_str(),
                   pieces ? "reads of 1 to 7 bytes" : "whole blocks", root.c_str());
      std::abort();
    }
  }
  return 0;
}
