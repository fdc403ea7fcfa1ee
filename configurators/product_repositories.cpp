/*
 * Picks the product directories out of a mixed source list and derives the names of their
 * repositories. The kind word and the id both come from repoKindSuffix, so the two cannot
 * disagree.
 */
#include "configurators/product_repositories.h"

#include "packages/source.h"
#include "sources/product/source_tarvo.h"

// Returns string literals, so the pointer kept in ProductRepository::kindWord stays valid for the
// whole run.
const char* repoKindSuffix(char kind) {
  return kind == 'b' ? "dist" : kind == 't' ? "thirdparty" : "unkn";
}

// For example, release id "R1" with kind 't' gives "R1-thirdparty".
std::string productRepositoryId(const std::string& releaseId, char kind) {
  return releaseId + "-" + repoKindSuffix(kind);
}

std::vector<ProductRepository> productRepositories(
    const std::vector<boost::shared_ptr<Source>>& sources) {
  std::vector<ProductRepository> repositories;
  for (const boost::shared_ptr<Source>& source : sources) {
    const SourceTarvo* product = dynamic_cast<const SourceTarvo*>(source.get());
    // A null entry in the list also ends up here, because dynamic_cast of a null pointer yields
    // null.
    if (product == nullptr || product->getKind() == 'u') continue;
    repositories.push_back({product->getReleaseId(), repoKindSuffix(product->getKind()),
                            productRepositoryId(product->getReleaseId(), product->getKind()),
                            product->getDirectoryUrl()});
  }
  return repositories;
}
