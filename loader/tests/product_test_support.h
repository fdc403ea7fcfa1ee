#ifndef ZIRADIZI_LOADER_TESTS_PRODUCT_TEST_SUPPORT_H
#define ZIRADIZI_LOADER_TESTS_PRODUCT_TEST_SUPPORT_H

// A scratch update source for the product package sources: build
// descriptions copied from the fixture update source (or written inline),
// loaded into builds of a release, and gzip header lists and package files
// written at test time.

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "catalogue/build.h"
#include "core/tests/test_support.h"

namespace product_test {

// The fixture update source of the catalogue tests.
std::string fixtureSource();

// A build of product `productId` whose build description is the local file
// `path`, read with the config path `config`.
boost::shared_ptr<Build> loadBuild(const std::string& path, const std::string& config,
                                   const std::string& productId = "tarvo");

// A scratch update source.
class UpdateSource {
 public:
  const std::string& root() const { return dir_.path(); }
  std::string path(const std::string& rel) const { return dir_ / rel; }

  // Copies the fixture's build description `config` to the same path here
  // and loads it.
  boost::shared_ptr<Build> copyBuild(const std::string& config,
                                     const std::string& productId = "tarvo");
  // Writes `text` as the build description `config` and loads it.
  boost::shared_ptr<Build> writeBuild(const std::string& config, const std::string& text,
                                      const std::string& productId = "tarvo");
  // Writes `text` gzip-compressed to `rel`.
  void writeGzip(const std::string& rel, const std::string& text) const;
  // Writes a file and returns its MD5 (32 lower-case digits).
  std::string writeFile(const std::string& rel, const std::string& content) const;

 private:
  core_test::TempDir dir_;
};

// A package cache block with file name, name, version, release, arch, size
// and MD5 (the last two left out when empty).
std::string cacheBlock(const std::string& file, const std::string& name, const std::string& version,
                       const std::string& release, const std::string& arch,
                       const std::string& size = "", const std::string& md5 = "");

}  // namespace product_test

#endif
