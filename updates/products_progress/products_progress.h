#ifndef ZIRADIZI_UPDATES_PRODUCTS_PROGRESS_PRODUCTS_PROGRESS_H
#define ZIRADIZI_UPDATES_PRODUCTS_PROGRESS_PRODUCTS_PROGRESS_H

// `ProductsProgress`: how far each package of the running installation has
// come (registered, downloaded, installed), per package name, with the
// release the package belongs to. The package installer owns the one live
// object for its lifetime; the code that reports progress finds it through
// `ProductsProgress::instance` and reports nothing when there is none.
//
// Package stages: 0 registered, 1 downloaded, 3 installed, -10000 failed.
//
// Concurrency: the installation thread writes, the web back end reads from
// its own thread. A process-wide mutex (the progress mutex) guards the
// registry of live objects and every object's package table. The writers
// log before they take the mutex; the constructor and destructor log while
// they hold it, so the progress mutex is always taken before the log mutex.

#include <atomic>
#include <map>
#include <string>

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

 private:
  void addPackage(const boost::shared_ptr<Release>& release, const std::string& releaseName,
                  const std::string& package);

  std::map<std::string, PackageProgress> packages_;
  std::atomic<bool> installRunning_{false};
};

#endif
