#include "core/products_progress.h"

#include <cstddef>
#include <mutex>
#include <set>
#include <sstream>
#include <unordered_map>

#include "core/error.h"
#include "log/log.h"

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

// The only registered object, null when there is none; the progress mutex
// is held by the caller.
ProductsProgress* onlyRegistered() {
  const std::set<ProductsProgress*>& live = registry();
  if (live.empty()) return nullptr;
  if (live.size() > 1) throw internal_error(kUnit, kSeveralInstancesLine);
  return *live.begin();
}

std::string addressOf(const void* object) {
  std::ostringstream out;
  out << object;
  return out.str();
}

}  // namespace

ProductsProgress::ProductsProgress() {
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
  return onlyRegistered();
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
  if (found != packages_.end()) found->second.stage = stage;
}

std::map<std::string, ProductsProgress::PackageProgress> ProductsProgress::packages() const {
  std::lock_guard<std::mutex> lock(progressMutex());
  return packages_;
}

void ProductsProgress::get_progress(std::vector<ReleaseProgress>& list) {
  std::lock_guard<std::mutex> lock(progressMutex());
  fillProgress(list);
}

bool ProductsProgress::currentProgress(std::vector<ReleaseProgress>& list) {
  std::lock_guard<std::mutex> lock(progressMutex());
  const ProductsProgress* progress = onlyRegistered();
  if (progress == nullptr) return false;
  progress->fillProgress(list);
  return true;
}

void ProductsProgress::fillProgress(std::vector<ReleaseProgress>& list) const {
  // The units of one release, kept in the order of its first package in the
  // name-ordered table, so that the page shows the releases in the same
  // order from one call to the next. The sums are wide: `set_progress`
  // stores whatever stage it is given.
  struct Tally {
    boost::shared_ptr<Release> release;
    bool failed = false;
    long long total = 0;
    long long done = 0;
  };
  std::vector<Tally> tallies;
  std::unordered_map<const Release*, std::size_t> indexOf;
  for (const auto& entry : packages_) {
    const PackageProgress& package = entry.second;
    const auto found = indexOf.emplace(package.release.get(), tallies.size());
    if (found.second) {
      tallies.emplace_back();
      tallies.back().release = package.release;
    }
    Tally& tally = tallies[found.first->second];
    tally.total += 3;
    if (package.stage == kFailed) {
      tally.failed = true;
    } else {
      tally.done += package.stage;
    }
  }
  if (tallies.empty()) {
    LogStream(3) << "ProductsProgress::get_progress: no data for now \n";
    return;
  }

  const bool running = installRunning_;
  for (const Tally& tally : tallies) {
    ReleaseProgress* line = nullptr;
    for (ReleaseProgress& existing : list) {
      if (existing.release.get() == tally.release.get()) {
        line = &existing;
        break;
      }
    }
    if (line == nullptr) {
      list.push_back(ReleaseProgress{tally.release, kWaiting, 0});
      line = &list.back();
    }
    if (tally.failed) {
      line->state = kFailed;
    } else if (tally.done == 0) {
      line->state = running ? kStarted : kWaiting;
    } else {
      line->state = kInProgress;
    }

    const char* const warning = "WARNING: Internal error in ProductsProgress::get_progress(): ";
    if (tally.total <= 0) {
      LogStream(1) << warning << "  num_total[rel]=" << tally.total
                   << "  - percents not calculated\n";
      line->percent = 0;
    } else if (tally.done < 0) {
      LogStream(1) << warning << "num_done[rel]=" << tally.done
                   << " - percent is negative, droped\n";
      line->percent = 0;
    } else {
      long long percent = tally.done * 100 / tally.total;
      if (percent > 100) {
        LogStream(3) << "DEBUG: ProductsProgress::get_progress(): percents too big- " << percent
                     << ", strip to 100\n";
        percent = 100;
      }
      line->percent = static_cast<int>(percent);
    }
  }
}
