#ifndef ZIRADIZI_CATALOGUE_RELEASES_COMPAT_H
#define ZIRADIZI_CATALOGUE_RELEASES_COMPAT_H

// `ReleasesCompatibilityChecker`: whether the selected releases of different
// products may be installed together. Run it over the catalogue with
// BuildManager::accept once the releases' actuality is computed and the
// user's releases are selected, then read:
//   - errorText: one line per selected release whose product declares the
//     product of another selected release incompatible ("\n" between
//     lines, none before the first or after the last);
//   - warningText: one line per selected release and other selected
//     product for which the release names better versions of that product
//     (its best_with entries), none the selected one; each line is preceded
//     by "\n";
//   - bestWithRecords: the same advice as data, one record per advising
//     product, for the wizard and the web interface.
// Only actual, not installed, selected releases take part, and two releases
// of one product are never compared. The checker raises nothing for its
// findings and changes nothing in the catalogue; the callers decide.

#include <sstream>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "catalogue/build_manager.h"

class Release;
class Repository;

class ReleasesCompatibilityChecker : public BuildManager::Visitor {
 public:
  // One other product the advising release would rather be installed with.
  struct BestWithEntry {
    std::string productId;
    std::string productName;
    // The version part of the highest recommended version.
    std::string version;
    // The version part of the selected release of that product.
    std::string insteadOf;
  };

  // The advice of one product's selected release.
  struct BestWithRecord {
    std::string productId;
    std::string productName;
    // The version part of the advising release.
    std::string version;
    std::vector<BestWithEntry> entries;
  };

  // `catalogue` is scanned for the other releases; `repository` is kept and
  // not consulted. Neither is owned.
  ReleasesCompatibilityChecker(const BuildManager* catalogue, const Repository* repository);
  ~ReleasesCompatibilityChecker() override;

  // Checks one release against every other selected release.
  void visitRelease(boost::shared_ptr<Release> release) override;
  void visitAddon(Addon& addon) override;
  void visitBuild(Build& build) override;

  bool isError() const;
  bool isWarning() const;
  std::string errorText() const { return error_.str(); }
  std::string warningText() const { return warning_.str(); }
  const std::vector<BestWithRecord>& bestWithRecords() const { return records_; }

  // Whether some release of a's product names b's product in its best_with
  // entries. Two releases of one product are the internal error of line 98.
  bool isBestWith(const Release& a, const Release& b) const;
  // Reports the highest version of b's product that a itself names, unless
  // a names b's very version.
  void reportBest(const Release& a, const Release& b);
  void reportIncompatible(const Release& a, const Release& b);
  // The record of that product, appended with no entries when there is
  // none yet.
  BestWithRecord& bestWithRecordFor(const std::string& productId, const std::string& productName,
                                    const std::string& version);

 private:
  std::ostringstream warning_;
  std::vector<BestWithRecord> records_;
  std::ostringstream error_;
  const BuildManager* catalogue_;
  // Kept from the constructor; the check does not consult it.
  [[maybe_unused]] const Repository* repository_;
};

#endif
