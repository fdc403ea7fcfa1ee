#ifndef ZIRADIZI_CATALOGUE_BUILD_MANAGER_H
#define ZIRADIZI_CATALOGUE_BUILD_MANAGER_H

// `BuildManager`: the product catalogue: every release read (each with its
// product and its builds per OS) and every addon, held by boost::shared_ptr,
// with the queries of the flows and reports, the user's selection of
// releases and the visitor walk.
//
// The releases of a product are the catalogue's releases whose product id
// equals the given id exactly, in catalogue order. The selection is the
// `selected` flag of each release; any number of releases may be selected.
//
// The constructor over a FileFetcher reads the whole catalogue from the
// update source (catalogue_loading.cpp): the catalogue file, then every
// product file it names, then every addon file. A catalogue of records built
// elsewhere (the tests, the benchmarks) is made with the records constructor.

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

class Addon;
class Build;
class FileFetcher;
class Opsys;
class Product;
class Release;
class SystemPackageLookup;
class TiXmlElement;

namespace tinybind {
class Document;
}

class BuildManager {
 public:
  using ReleaseList = std::vector<boost::shared_ptr<Release> >;
  using AddonList = std::vector<boost::shared_ptr<Addon> >;

  // One entry of the product list of the catalogue file: a product entry
  // names a product inf3 file, an addon entry ("addon" or "lazy_addon") an
  // addon inf3 file. `reference` is the file's path relative to the update
  // source.
  struct CatalogueEntry {
    CatalogueEntry(const std::string& id, const std::string& name, const std::string& reference)
        : id(id), name(name), reference(reference), lazy(false) {}

    std::string id;
    std::string name;
    std::string reference;
    bool lazy;  // true for a "lazy_addon" entry
    // Ids of the "incompatible_with" children, in document order (product
    // entries only).
    std::vector<std::string> incompatible_with;
  };

  // A walk of the catalogue: for each release visitRelease, visitBuild for
  // each of its builds, leaveRelease; then visitAddon for each addon. An
  // addon's builds are not visited. A visitor keeps its results in its own
  // members and must not add or remove releases, builds of the current
  // release or addons while it walks.
  class Visitor {
   public:
    virtual void visitRelease(boost::shared_ptr<Release> release) = 0;
    virtual void leaveRelease(boost::shared_ptr<Release> /*release*/) {}
    virtual void visitAddon(Addon& addon) = 0;
    virtual void visitBuild(Build& build) = 0;
    virtual ~Visitor();
  };

  // Fetches (through `fetcher`) and reads the catalogue file `catalogueFile`
  // ("" for "products.inf3", else "versions.inf3"), then the product files
  // and the addon files it names, one file at a time. The catalogue file's
  // root is a product list ("vendors"), a single product file ("product") or
  // a single build description ("build", read as a catalogue of one release
  // with one build). `selfUpgradeEnabled` is false under
  // "--disable-self-upgrade"; it is set before the first file is read.
  // Throws NeedSelfUpgrade when a file needs a newer installer,
  // other failures as `error` (an XML fault anywhere as "Can't parse <local
  // path of the catalogue file>: ..."; the fetcher's refusal of its target
  // directory, FileFetcher::requireOwnTarget, as it is, before any file is
  // asked for); no object remains then.
  BuildManager(const FileFetcher& fetcher, const std::string& catalogueFile,
               bool selfUpgradeEnabled = true);
  // A catalogue of the given records, in the given order. Every release must
  // be non-empty and hold its product; the addons must be non-empty.
  explicit BuildManager(ReleaseList releases, AddonList addons = AddonList());
  virtual ~BuildManager();
  BuildManager(const BuildManager&) = delete;
  BuildManager& operator=(const BuildManager&) = delete;

  // Walks every release, selected or not, then every addon. An exception of
  // the visitor ends the walk at once.
  void accept(Visitor& visitor) const;

  // ---- Installation state (run once the installed packages are known,
  // before any selection)

  // Release::checkActuality for every release, in catalogue order. The
  // first form uses the detected system and the machine's version files,
  // the second a given system and the version files below `versionRoot`.
  void checkReleasesActuality(const SystemPackageLookup* lookup);
  void checkReleasesActuality(const SystemPackageLookup* lookup, const Opsys& os,
                              const std::string& versionRoot);
  // Keeps, in their order, only the releases that are actual and that no
  // installed product conflicts with (to_remove). The addons stay. A release
  // that was never computed throws its isActual() error and leaves the
  // catalogue as it was.
  void removeNotActualReleases();

  // ---- Queries; ids are compared exactly.

  // The product of the product's first release; empty when there is none.
  boost::shared_ptr<Product> getProduct(const std::string& productId) const;
  // The first release with that id, of any product; empty when there is none.
  boost::shared_ptr<Release> getRelease(const std::string& releaseId) const;
  // The installed_version of the product's first release that is actual and
  // has one; "" when none. Needs the installation state: a release of the
  // product that was not computed throws the release's internal error.
  std::string getInstalledVersion(const std::string& productId) const;
  // Id of the product's first installed release (Release::isInstalled), ""
  // when none. Needs the installation state, as above.
  std::string getInstalledReleaseId(const std::string& productId) const;
  // The bare version part (no epoch, no release) of the first release of the
  // catalogue whose id is getInstalledReleaseId(productId); "" when none.
  std::string getInstalledReleaseVersion(const std::string& productId) const;
  // Id of the product's release with the highest version, the first of equal
  // ones; "" when none. A release at version "0" or lower is never chosen.
  std::string getLatestReleaseId(const std::string& productId) const;
  // Whether any release of the product is selected.
  bool isProductSelected(const std::string& productId) const;
  // Ids of the selected releases, in catalogue order.
  std::vector<std::string> getSelectedReleaseIds() const;

  // ---- Selection and removal

  // Selects release `releaseId` of product `productId` and unselects the
  // product's other releases; other products keep their selection. With an
  // empty product id every release of the catalogue is considered. Throws
  // the user error (2, 1, 1, 2) "There is no product with ID <P>" when no
  // release was considered, "There is no release with ID <I> in <P>" when
  // none matched; the flags are written before, so the product is then left
  // with no release selected.
  void selectRelease(const std::string& productId, const std::string& releaseId);
  // Unselects every release of the product.
  void unselectProduct(const std::string& productId);
  // Unselects every release.
  void unselectAll();
  // Erases the release from `releases` (by identity), keeping the order of
  // the others. A release not in the catalogue changes nothing. An expired
  // pointer throws boost::bad_weak_ptr unless the catalogue is empty.
  void removeRelease(const boost::weak_ptr<Release>& release);

  // ---- Steps of the loading constructor (catalogue_loading.cpp)

  // Reads the catalogue file at `localPath` by its root: a product list
  // ("vendors") fills `productEntries` and `addonEntries`, a product file
  // ("product") gives the one entry of the file itself (its reference is
  // the file's name), a build description ("build") is read into
  // `releases` at once (parseSingleBuild); another root throws (1, 1, 1, 3)
  // "Unsupported config file". XML faults throw tinybind::err; the required
  // installer version may throw NeedSelfUpgrade.
  void parseCatalogueFile(const std::string& localPath,
                          std::vector<CatalogueEntry>& productEntries,
                          std::vector<CatalogueEntry>& addonEntries);

  // The product list of a catalogue file whose root is "vendors": the
  // product entries, returned, and the addon entries ("addon",
  // "lazy_addon"), appended to `addonEntries`, each in document order. A
  // "vendor" without "products", an "incompatible_with" without "prod_id"
  // and a missing or other root throw tinybind::err.
  std::vector<CatalogueEntry> parseProductList(const tinybind::Document& document,
                                               std::vector<CatalogueEntry>& addonEntries);
  // Appends the "prod_id" of every "incompatible_with" child of the product
  // element to the entry's list; a missing one throws tinybind::err.
  void parseIncompatibleWith(const TiXmlElement* element, CatalogueEntry& entry);
  // The catalogue of a catalogue file that is a build description: one
  // product, one release of it and one build whose config is the file's
  // last path component, appended to `releases`.
  void parseSingleBuild(const std::string& localPath);

  // ---- Readers of the inf3 files (product_inf3.cpp, addon_inf3.cpp)

  // Reads the product file at `localPath` for `entry` and appends the
  // product's releases that have builds to `releases`. Any failure is an
  // `error` (class 1, 1, 1, 3 for the file's faults; the codes-less
  // best-with errors; the Version parse error), a tinybind::err (a text node
  // missing or not alone) or NeedSelfUpgrade.
  void parseProduct(const CatalogueEntry& entry, const std::string& localPath);
  // Reads one "release" element of a product file; appends the release to
  // `releases` when it has at least one build.
  void parseRelease(const TiXmlElement* element, const boost::shared_ptr<Product>& product,
                    const std::string& baseDir);
  // Reads one "build" element (of a product or an addon file; `release` is
  // empty for an addon's build). The build is not added anywhere.
  boost::shared_ptr<Build> parseBuild(const boost::shared_ptr<Release>& release,
                                      const TiXmlElement* element, const std::string& baseDir);
  // Reads the best-with entries of a "release" element into `release`.
  void parseBestWith(const TiXmlElement* element, const boost::shared_ptr<Release>& release);
  // Reads the addon file at `localPath` for `entry` and appends its addons to
  // `addons`. A fault of the file (an `error` or a tinybind::err) is logged
  // at level 2 and ends the reading of this file only; the addons appended
  // before it stay.
  void parseAddon(const CatalogueEntry& entry, const std::string& localPath);

  // ---- The catalogue (filled by the constructor)

  // Every release read, in reading order (after the removals made since).
  ReleaseList releases;
  // Every addon read, in reading order.
  AddonList addons;
  // Local path of the last product or addon file read (kept afterwards);
  // "" before the first.
  std::string currentFile;
  // Passed to required_installer::check_required_RK_version for every file read;
  // false under "--disable-self-upgrade".
  bool selfUpgradeEnabled = true;
};

#endif
