/*
 * Gathers the releases ruled out by an installed product. The first visited release of a product
 * triggers one pass over the whole catalogue; matches are only recorded, so the catalogue stays
 * intact during the walk.
 */
#include "catalogue/to_remove.h"

#include "catalogue/product.h"
#include "catalogue/release.h"
#include "log/log.h"

void to_remove::visitRelease(boost::shared_ptr<Release> release) {
  const std::string& productId = release->prod()->id;
  // Marked before the version lookup, so a product that is not installed is looked up only once
  // too.
  if (!processed_.insert(productId).second) return;

  const std::string installed = catalogue_->getInstalledVersion(productId);
  if (installed.empty()) return;

  for (const boost::shared_ptr<Release>& other : catalogue_->releases) {
    if (other->prod()->id == productId) continue;
    if (!release->isIncompatibleWith(*other) && !other->isIncompatibleWith(*release)) continue;
    if (collected_.count(other) != 0) continue;
    LogStream(3) << "DEBUG: drop " << other->id << " because version " << installed
                 << " of conflicting product '" << productId << "' is allready installed.\n";
    collected_.insert(other);
  }
}
