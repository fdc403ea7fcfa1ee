// A micro-update patch description, read into the patch table of a manager
// for tarvo 1.0 over a local source in the scratch directory: products,
// patches, file and shell items, permissions with user and group look-ups.

#include <cstddef>
#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

#include "catalogue/build.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/tinybind.h"
#include "fuzz/fuzz_support.h"
#include "micro_updates/micro_update_manager.h"
#include "micro_updates/mu_installed_db.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  // The manager's destructor looks at the installed micro-updates file:
  // one of the scratch directory that never exists.
  static const bool once = [] {
    MUInstalledDB::setDbPath(fuzz::scratchDirectory() + "/none/microupdates.xml");
    return true;
  }();
  (void)once;
  fuzz::writeScratchFile("source/tarvo/patches/desc.xml", data, size);
  static const FileFetcher fetcher(SourceUrl(fuzz::scratchDirectory() + "/source"),
                                   fuzz::scratchDirectory() + "/target");
  boost::shared_ptr<Product> product(new Product("tarvo", "Tarvo"));
  boost::shared_ptr<Release> release(new Release(product, "TARVO_1_0", "Tarvo 1.0", "1.0", "0.1"));
  boost::shared_ptr<Build> build(
      new Build(release, "Linux", "Debian", "12", "x86_64", "", "", "1.0/x.build.inf3", ""));
  MicroUpdateManager manager(const_cast<FileFetcher*>(&fetcher), nullptr, RunSettings());
  try {
    manager.parseUrl(build, "tarvo/patches/desc.xml");
  } catch (const tinybind::err&) {
  }
  return 0;
}
