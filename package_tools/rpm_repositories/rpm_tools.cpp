/*
 * Turns loaded product sources into repository records for the RPM package tools, and a tool's
 * version look-up into a package. No state is kept between calls; kind words and ids both come
 * from repoKindSuffix, so they agree.
 */
#include "package_tools/rpm_repositories/rpm_tools.h"

#include <memory>

#include "core/error.h"
#include "core/progress.h"
#include "loader/source_tarvo.h"
#include "log/log.h"
#include "packages/rpm_package.h"
#include "packages/source.h"

const char* repoKindSuffix(char kind) {
  return kind == 'b' ? "dist" : kind == 't' ? "thirdparty" : "unkn";
}

std::string productRepositoryId(const std::string& releaseId, char kind) {
  return releaseId + "-" + repoKindSuffix(kind);
}

std::vector<ProductRepository> productRepositories(
    const std::vector<boost::shared_ptr<Source>>& sources) {
  std::vector<ProductRepository> repositories;
  for (const boost::shared_ptr<Source>& source : sources) {
    // The cast gives null for a source of another class and for an empty pointer alike, so the
    // test below passes over both.
    const SourceTarvo* product = dynamic_cast<const SourceTarvo*>(source.get());
    if (product == nullptr || product->getKind() == 'u') continue;
    repositories.push_back({product->getReleaseId(), repoKindSuffix(product->getKind()),
                            productRepositoryId(product->getReleaseId(), product->getKind()),
                            product->getDirectoryUrl()});
  }
  return repositories;
}

Package* lookUpToolPackage(const std::string& name, const char* tool, const char* fileName,
                           const std::function<std::string()>& version) {
  try {
    const std::string text = version();
    if (text.empty()) {
      LogStream(2) << "Package " << name << " is not found in " << tool << " repos" << "\n";
      return nullptr;
    }
    // Owned here until release(), so an error thrown by a setter frees the package before the
    // handler below returns null; an error from the constructor ends there as well.
    std::unique_ptr<Package> package(new RPMPackage(name, text));
    package->setFilename(fileName);
    package->setType('u');
    return package.release();
  } catch (const error& e) {
    // A cancel is the user's, not a failed look-up.
    if (Progress::isCancelled()) throw;
    LogStream(2) << "Error: " << e.getText() << "\n";
    return nullptr;
  }
}
