#ifndef ZIRADIZI_CATALOGUE_TO_REMOVE_H
#define ZIRADIZI_CATALOGUE_TO_REMOVE_H

// `to_remove`: the walk that collects the releases of products that conflict
// with an installed product, and the predicate that keeps the others.
//
// For the first release of each product P met in the walk: when P has an
// installed version (BuildManager::getInstalledVersion, so P must still have
// an actual release), every release of another product Q is collected when
// P declares Q incompatible or Q declares P incompatible, whatever that
// release's own state. Each collected release is logged once at level 3:
//   DEBUG: drop <Q release id> because version <v> of conflicting product '<P>' is allready installed.
// Releases of one product never remove each other.
//
// Used after the walk as a predicate: true keeps the release. Copies share
// nothing.

#include <set>
#include <string>

#include <boost/shared_ptr.hpp>

#include "catalogue/build_manager.h"

class to_remove : public BuildManager::Visitor {
 public:
  // The catalogue is not owned and must outlive the visitor.
  explicit to_remove(const BuildManager& catalogue) : catalogue_(&catalogue) {}

  void visitRelease(boost::shared_ptr<Release> release) override;
  void visitAddon(Addon& /*addon*/) override {}
  void visitBuild(Build& /*build*/) override {}

  // Whether the walk did not collect `release`.
  bool operator()(const boost::shared_ptr<Release>& release) const {
    return collected_.count(release) == 0;
  }

  const std::set<boost::shared_ptr<Release> >& collected() const { return collected_; }

 private:
  const BuildManager* catalogue_;
  // Ordered by the identity of the release.
  std::set<boost::shared_ptr<Release> > collected_;
  std::set<std::string> processed_;
};

#endif
