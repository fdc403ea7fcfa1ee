/*
 * Keeps a table of package stages that can be written and read from different threads. Each object
 * enters a process-wide set when constructed and leaves it when destroyed, and instance() finds
 * the object through that set. A package has to pass through addPackage before set_progress can
 * change its stage.
 */
#include "updates/products_progress/products_progress.h"

#include <mutex>
#include <set>
#include <sstream>

#include "common/error.h"
#include "core/log/log.h"

namespace {

const char kUnit[] = "ProductsProgress";
// Internal errors: a second live object, and destroying one not registered.
const int kSeveralInstancesLine = 40;
const int kNotRegisteredLine = 27;

// The progress mutex and the registry of live objects. Function-local so
// that they exist before any object registers.
std::mutex& progressMutex() {
  static std::mutex mutex;
  return mutex;
}

std::set<ProductsProgress*>& registry() {
  static std::set<ProductsProgress*> live;
  return live;
}

std::string addressOf(const void* object) {
  std::ostringstream out;
  out << object;
  return out.str();
}

}  // namespace

ProductsProgress::ProductsProgress() {
  // std::mutex is not recursive, so code holding this lock must not call instance(), packages() or
  // the writers.
  std::lock_guard<std::mutex> lock(progressMutex());
  registry().insert(this);
  LogStream(3) << "ProductsProgress::ProductsProgress(): _instance=" << addressOf(this) << std::endl;
}

ProductsProgress::~ProductsProgress() {
  std::lock_guard<std::mutex> lock(progressMutex());
  if (registry().erase(this) == 0) {
    // Destructors do not throw: the internal error is logged instead.
    const error e = internal_error(kUnit, kNotRegisteredLine);
    LogStream(0) << e.getText() << std::endl;
  }
  LogStream(3) << "ProductsProgress::~ProductsProgress(): this=" << addressOf(this) << std::endl;
}

ProductsProgress* ProductsProgress::instance() {
  std::lock_guard<std::mutex> lock(progressMutex());
  const std::set<ProductsProgress*>& live = registry();
  if (live.empty()) return nullptr;
  // A second object can be constructed without an error; the conflict shows only here, and lookups
  // work again once one of the two is destroyed.
  if (live.size() > 1) throw internal_error(kUnit, kSeveralInstancesLine);
  // The lock ends with this return and does not keep the object alive, so its owner must outlast
  // the caller's use of the pointer.
  return *live.begin();
}

void ProductsProgress::addPackage(const boost::shared_ptr<Release>& release,
                                  const std::string& releaseName, const std::string& package) {
  LogStream(3) << "ProductsProgress::add_product_package: '" << releaseName << "': " << package
               << std::endl;
  std::lock_guard<std::mutex> lock(progressMutex());
  packages_[package] = PackageProgress{release, 0};
}

void ProductsProgress::set_progress(int stage, const std::string& package) {
  LogStream(3) << "ProductsProgress::set_progress: " << package << " stage " << stage << std::endl;
  std::lock_guard<std::mutex> lock(progressMutex());
  const auto found = packages_.find(package);
  // Using find instead of operator[] keeps an unknown name from creating an entry with a null
  // release.
  if (found != packages_.end()) found->second.stage = stage;
}

std::map<std::string, ProductsProgress::PackageProgress> ProductsProgress::packages() const {
  std::lock_guard<std::mutex> lock(progressMutex());
  return packages_;
}
