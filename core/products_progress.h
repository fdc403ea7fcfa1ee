#ifndef ZIRADIZI_CORE_PRODUCTS_PROGRESS_H
#define ZIRADIZI_CORE_PRODUCTS_PROGRESS_H

// `ProductsProgress`: how far each package of the running installation has
// come (registered, downloaded, installed), per package name, with the
// release the package belongs to. The package installer owns the one live
// object for its lifetime; the code that reports progress finds it through
// `ProductsProgress::instance` and reports nothing when there is none.
//
// Package stages: 0 registered, 1 downloaded, 3 installed, -10000 failed.
// Each package is worth 3 units; a stage other than -10000 is its number of
// units done.
//
// Concurrency: the installation thread writes, the web back end reads from
// its own thread. A process-wide mutex (the progress mutex) guards the
// registry of live objects and every object's package table. The writers
// log before they take the mutex; the constructor, the destructor and the
// readers of the progress log while they hold it, so the progress mutex is
// always taken before the log mutex. A reader in another thread than the
// owner's uses `currentProgress`, which holds the mutex from the look-up to
// the end of the computation, so the owner cannot destroy the object
// meanwhile.

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

class Release;

class ProductsProgress {
 public:
  // Registers the object and logs at level 3
  // "ProductsProgress::ProductsProgress(): _instance=<address>".
  ProductsProgress();
  // Unregisters it and logs at level 3
  // "ProductsProgress::~ProductsProgress(): this=<address>". An object that
  // is not registered is an internal error, logged (destructors do not
  // throw).
  ~ProductsProgress();
  ProductsProgress(const ProductsProgress&) = delete;
  ProductsProgress& operator=(const ProductsProgress&) = delete;

  // The only live object; null when there is none. More than one live
  // object is an internal error.
  static ProductsProgress* instance();

  // Registers a package of `release` at stage 0, replacing an entry of the
  // same name (release and stage alike). Logs at level 3
  // "ProductsProgress::add_product_package: '<release name>': <package>".
  // The release's name is read where the call is compiled, so this library
  // needs nothing of the catalogue.
  template <class ReleaseT>
  void add_product_package(const boost::shared_ptr<ReleaseT>& release, const std::string& package) {
    addPackage(release, release ? release->name : std::string(), package);
  }
  // Stores the stage of a registered package; an unknown name changes
  // nothing. Logs at level 3 "ProductsProgress::set_progress: <package>
  // stage <stage>".
  void set_progress(int stage, const std::string& package);

  // One package's entry.
  struct PackageProgress {
    boost::shared_ptr<Release> release;
    int stage;
  };
  // A copy of the package table, taken under the progress mutex.
  std::map<std::string, PackageProgress> packages() const;

  // Raised by an installer right before its package tool starts installing;
  // never cleared. The web back end reads it from its own thread.
  void setInstallRunning() { installRunning_ = true; }
  bool isInstallRunning() const { return installRunning_; }

  // Release states as the progress gives them.
  static const int kWaiting = 0;     // no unit done, the package tool not running yet
  static const int kStarted = 1;     // no unit done, the package tool runs
  static const int kInProgress = 2;  // some units done (also when all are)
  static const int kFailed = -10000;

  // One release's line of the progress page.
  struct ReleaseProgress {
    boost::shared_ptr<Release> release;
    int state;
    int percent;
  };

  // Fills state and percent per release of the package table. An element
  // already in the list (the same release object) keeps its place; a new
  // release is appended in the order of its first package by name. An empty
  // table leaves the list unchanged and logs at level 3
  // "ProductsProgress::get_progress: no data for now \n". For the owner of
  // the object; another thread uses `currentProgress`.
  void get_progress(std::vector<ReleaseProgress>& list);

  // `get_progress` on the one registered object, with the progress mutex
  // held across the look-up and the computation. False, the list unchanged,
  // when no object is registered; more than one is an internal error.
  static bool currentProgress(std::vector<ReleaseProgress>& list);

 private:
  void addPackage(const boost::shared_ptr<Release>& release, const std::string& releaseName,
                  const std::string& package);
  // get_progress with the progress mutex held.
  void fillProgress(std::vector<ReleaseProgress>& list) const;

  std::map<std::string, PackageProgress> packages_;
  std::atomic<bool> installRunning_{false};
};

#endif
