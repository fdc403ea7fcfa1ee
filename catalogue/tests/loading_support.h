#ifndef ZIRADIZI_CATALOGUE_TESTS_LOADING_SUPPORT_H
#define ZIRADIZI_CATALOGUE_TESTS_LOADING_SUPPORT_H

// Shared by the catalogue loading tests: where the fixture update source
// lies and a compact text form of a loaded catalogue.

#include <string>
#include <vector>

#include "catalogue/addon.h"
#include "catalogue/build.h"
#include "catalogue/build_manager.h"
#include "catalogue/product.h"
#include "catalogue/release.h"

#ifndef ZIRADIZI_FIXTURE_UPDATE_SOURCE
#error "ZIRADIZI_FIXTURE_UPDATE_SOURCE must name tests/fixtures/update-source"
#endif

namespace catalogue_test {

inline std::string fixtureSource() { return ZIRADIZI_FIXTURE_UPDATE_SOURCE; }

// One line per release ("<product id> <release id> (<name>)") followed by
// its builds' config paths, then one line per addon with its builds.
inline std::vector<std::string> outline(const BuildManager& catalogue) {
  std::vector<std::string> lines;
  for (const auto& release : catalogue.releases) {
    lines.push_back(release->prod()->id + " " + release->id + " (" + release->name + ")");
    for (const auto& build : release->builds) lines.push_back("  " + build->config);
  }
  for (const auto& addon : catalogue.addons) {
    lines.push_back("addon " + addon->id + (addon->lazy ? " lazy" : ""));
    for (const auto& build : addon->builds) lines.push_back("  " + build->config);
  }
  return lines;
}

// The outline of the fixture update source.
inline std::vector<std::string> fixtureOutline() {
  return {"tarvo TARVO_9_3_0 (Tarvo 9.3.0)",
          "  tarvo/9.3.0/debian-12-x86_64.build.inf3",
          "  tarvo/9.3.0/centos-5-i386.build.inf3",
          "tarvo TARVO_9_5_4 (Tarvo 9.5.4)",
          "  tarvo/9.5.4/debian-12-x86_64.build.inf3",
          "  tarvo/9.5.4/centos-5-i386.build.inf3",
          "  tarvo/9.5.4/freebsd-8-i386.build.inf3",
          "pagecrafter PC_10_0_0 (Pagecrafter 10.0.0)",
          "  pagecrafter/10.0.0/debian-12-x86_64.build.inf3",
          "pagecrafter PC_10_1_0 (Pagecrafter 10.1.0)",
          "  pagecrafter/10.1.0/debian-12-x86_64.build.inf3",
          "addon backup-1.0",
          "  addons/backup/1.0/debian-12-x86_64.build.inf3"};
}

}  // namespace catalogue_test

#endif
