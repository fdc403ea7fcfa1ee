#ifndef ZIRADIZI_CATALOGUE_ADDON_H
#define ZIRADIZI_CATALOGUE_ADDON_H

// `Addon`: extra software that fits certain release versions of certain
// products, with its own builds. Its compatibility entries each name a
// product id and an inclusive range of that product's release versions;
// they are tried in the order they were added.
//
// An addon's builds have no release until the build loader merges the addon
// into a release it fits.

#include <ostream>
#include <string>
#include <vector>

#include "catalogue/build_list.h"
#include "core/version.h"

class LogStream;
class Release;

class Addon {
 public:
  struct Compatibility {
    std::string product_id;
    Version from;
    Version to;
  };

  Addon(const std::string& id, const std::string& name, const std::string& version, bool lazy);

  bool hasCompatibilityInfo() const { return !compatible.empty(); }

  // Appends an entry. A version text that does not parse (an empty one)
  // throws the Version error with a newer message "Wrong addon's compat
  // info: <product id>  from <from> to <to>" and its codes unchanged; the
  // addon is left without the entry.
  void addCompatible(const std::string& productId, const std::string& fromText,
                     const std::string& toText);

  // Whether an entry for the release's product holds the release's version.
  // An addon without entries is a broken catalogue: internal error.
  bool applicableTo(const Release& release) const;

  std::string id;
  std::string name;
  std::string version;  // as written, not parsed
  // From a "lazy_addon" entry: its package sources are switched on only when
  // components of its builds are selected.
  bool lazy;
  BuildList builds;
  std::vector<Compatibility> compatible;
};

// Both write the addon's id.
std::ostream& operator<<(std::ostream& out, const Addon& addon);
void log_print(LogStream& log, const Addon& addon);

#endif
