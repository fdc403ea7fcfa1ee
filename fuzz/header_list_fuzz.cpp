// A header list of a product build directory (package cache blocks with
// white space between them), decompressed, as the product sources read it.

#include <cstddef>
#include <cstdint>

#include "core/error.h"
#include "fuzz/fuzz_support.h"
#include "loader/source_tarvo.h"
#include "packages/repository.h"
#include "packages/source.h"

namespace {

// The source the packages are added as: reads nothing by itself.
class ListSource : public Source {
 public:
  explicit ListSource(Repository* repository) : Source(repository) {}
  void doGetBrief() override {}
  void doGetFull() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  Repository repository(fuzz::emptyRepository());
  {
    ListSource source(&repository);
    const fuzz::MemoryStream stream(data, size);
    const Package::type_t kind = size > 0 && (data[0] & 1) != 0 ? 'u' : 'b';
    try {
      readHeaderList(stream.get(), "tarvo.hdr.gz", kind, source);
    } catch (const error&) {
    }
  }
  return 0;
}
