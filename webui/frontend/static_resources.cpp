/*
 * Finds an embedded resource by its path in a table that pairs it with content type and bytes.
 */
#include <cstring>

#include "webui/frontend/pages.h"

// The bytes of each resource, embedded at build time (CMakeLists.txt).
extern const char kResourcePrototypeJs[];
// The array is declared without a bound, so sizeof cannot supply this.
extern const std::size_t kResourcePrototypeJsSize;

const StaticResource kStaticResources[] = {
    {"/js/prototype.js", "text/javascript", kResourcePrototypeJs, kResourcePrototypeJsSize},
};
const std::size_t kStaticResourceCount = sizeof(kStaticResources) / sizeof(kStaticResources[0]);

const StaticResource* findStaticResource(const char* path) {
  for (std::size_t i = 0; i < kStaticResourceCount; ++i) {
    // The match is exact and case-sensitive.
    if (std::strcmp(kStaticResources[i].path, path) == 0) return &kStaticResources[i];
  }
  return nullptr;
}
