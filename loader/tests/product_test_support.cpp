/*
 * Makes catalogue objects and scratch files for tests of package sources. loadBuild() parses one
 * description and puts a product, a release and a build around it. The UpdateSource methods write
 * below a temporary directory, and both copied and inline descriptions end in loadBuild().
 */
#include "loader/tests/product_test_support.h"

#include <cstdlib>
#include <stdexcept>

#include "catalogue/build_inf_file.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "catalogue/tests/build_owner.h"
#include "core/fileops.h"
#include "core/md5.h"
#include "core/shell_quote.h"

namespace product_test {

std::string fixtureSource() { return ZIRADIZI_FIXTURE_UPDATE_SOURCE; }

boost::shared_ptr<Build> loadBuild(const std::string& path, const std::string& config,
                                   const std::string& productId) {
  boost::shared_ptr<BuildInfFile> inf(new BuildInfFile(path, config));
  boost::shared_ptr<Product> product(new Product(productId, productId));
  boost::shared_ptr<Release> release(
      new Release(product, inf->release_id, inf->release_name, inf->release_version, "1.0"));
  boost::shared_ptr<Build> build(new Build(release, inf->os_name, inf->os_vendor, inf->os_version,
                                           inf->os_arch, inf->os_release_name, inf->environment,
                                           config, ""));
  build->build_inf = inf;
  // The base directory comes from the config path, not from the local file:
  // "tarvo/9.5.4/x.build.inf3" gives "tarvo/9.5.4" wherever the file was read from.
  build->base_dir = fileops::dirname(config);
  release->addBuild(build);
  return catalogue_test::holdingRelease(build);
}

boost::shared_ptr<Build> UpdateSource::copyBuild(const std::string& config,
                                                 const std::string& productId) {
  return writeBuild(config, core_test::read_file(fixtureSource() + "/" + config), productId);
}

boost::shared_ptr<Build> UpdateSource::writeBuild(const std::string& config,
                                                  const std::string& text,
                                                  const std::string& productId) {
  // Config paths are nested, so the directory has to exist before the file is written.
  fileops::create_directory(fileops::dirname(path(config)));
  core_test::write_file(path(config), text);
  return loadBuild(path(config), config, productId);
}

void UpdateSource::writeGzip(const std::string& rel, const std::string& text) const {
  const std::string target = path(rel);
  fileops::create_directory(fileops::dirname(target));
  core_test::write_file(target + ".plain", text);
  // With -n, gzip stores neither file name nor time, so equal text gives equal bytes. With -c it
  // writes to standard output, which lets the result carry the target's own name.
  const std::string command =
      "gzip -n -c " + shell_quote(target + ".plain") + " > " + shell_quote(target);
  // On failure the exception leaves the ".plain" file in place.
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  fileops::remove(target + ".plain");
}

std::string UpdateSource::writeFile(const std::string& rel, const std::string& content) const {
  fileops::create_directory(fileops::dirname(path(rel)));
  core_test::write_file(path(rel), content);
  return md5_file(path(rel));
}

std::string cacheBlock(const std::string& file, const std::string& name, const std::string& version,
                       const std::string& release, const std::string& arch,
                       const std::string& size, const std::string& md5) {
  std::string block = "F:" + file + "\nN:" + name + "\nV:" + version + "\nL:" + release +
                      "\nA:" + arch + "\n";
  // An empty size or MD5 drops its whole line, not just the value; the "X:" line ends the block
  // either way.
  if (!size.empty()) block += "s:" + size + "\n";
  if (!md5.empty()) block += "M:" + md5 + "\n";
  return block + "X:\n";
}

}  // namespace product_test
