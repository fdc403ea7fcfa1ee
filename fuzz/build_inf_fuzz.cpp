// A build description (BuildInfFile): OS, product, components with their
// package elements, groups, installation types, updates, thirdparty and
// ports data. The installer-version requirement is only logged
// (--disable-self-upgrade), so that the reader goes on past it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "catalogue/build_inf_file.h"
#include "core/error.h"
#include "core/tinybind.h"
#include "fuzz/fuzz_support.h"
#include "self_upgrade/self_upgrade.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string config = "tarvo/9.5.4/debian-12-x86_64.build.inf3";
  const std::string path = fuzz::writeScratchFile(config, data, size);
  try {
    const BuildInfFile description(path, config, false);
  } catch (const error&) {
  } catch (const tinybind::err&) {
  } catch (const SelfUpgrade::NeedSelfUpgrade&) {
  }
  return 0;
}
