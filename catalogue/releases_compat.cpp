/*
 * Compares each visited release with the other selected releases of the catalogue and collects
 * conflicts and version advice as text and records. visitRelease() filters the candidates and
 * passes each remaining pair to two independent tests: reportIncompatible() writes to the error
 * text, while isBestWith() opens the way to reportBest(), which writes the warning text and the
 * records. Findings pile up in the checker over all visits, so results are complete only after the
 * whole catalogue has been walked, and a fresh check needs a new checker.
 */
#include "catalogue/releases_compat.h"

#include <boost/format.hpp>

#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "core/version.h"
#include "log/log.h"
#include "messages/messages.h"

namespace {

// The version that stands for "no recommendation".
const Version& noVersion() {
  // A function-local static is built on first use, not during program start. A best-with entry of
  // version 0.0 equals this mark and so never leads to advice.
  static const Version none("0.0");
  return none;
}

}  // namespace

ReleasesCompatibilityChecker::ReleasesCompatibilityChecker(const BuildManager* catalogue,
                                                           const Repository* repository)
    : catalogue_(catalogue), repository_(repository) {
  LogStream(3) << "DEBUG: Checking selected releases for compatibility with each others.\n";
}

ReleasesCompatibilityChecker::~ReleasesCompatibilityChecker() = default;

void ReleasesCompatibilityChecker::visitAddon(Addon& /*addon*/) {}

void ReleasesCompatibilityChecker::visitBuild(Build& /*build*/) {}

// The collected text is itself the state: there is no separate flag to keep in step with it.
bool ReleasesCompatibilityChecker::isError() const { return !error_.str().empty(); }

bool ReleasesCompatibilityChecker::isWarning() const { return !warning_.str().empty(); }

void ReleasesCompatibilityChecker::visitRelease(boost::shared_ptr<Release> release) {
  const Release& a = *release;
  // Throws if the release's actuality was never computed, so checkActuality() has to come before
  // the visit.
  if (!a.isActual()) {
    LogStream(3) << a.name << " not actual, skip check\n";
    return;
  }
  if (a.isInstalled()) {
    LogStream(3) << a.name << " is currently installed, skip check\n";
    return;
  }
  if (!a.selected) {
    LogStream(3) << a.displayName() << " not checked, skip check\n";
    return;
  }
  LogStream(3) << "ReleasesCompatibilityChecker: check " << a.name << "\n";

  const BuildManager::ReleaseList& releases = catalogue_->releases;
  for (std::size_t i = 0; i < releases.size(); ++i) {
    const Release& b = *releases[i];
    // Two releases of one product are alternatives, not neighbours. The test also keeps
    // isBestWith() from throwing its internal error for such a pair.
    if (b.prod()->id == a.prod()->id) continue;
    if (b.isInstalled()) {
      LogStream(3) << "  secondary " << b.name << " is current, skip\n";
      continue;
    }
    if (!b.selected) {
      LogStream(3) << "  secondary " << b.name << " is not checked for install, skip\n";
      continue;
    }
    LogStream(3) << "  secondary is " << b.name << " checked and current, check it\n";
    // The pair is judged from a's side; b's own declarations count when b is visited. Two products
    // that name each other therefore give two error lines if both releases are visited. The tests
    // are independent, so one pair can yield both an error and advice.
    if (a.isIncompatibleWith(b)) reportIncompatible(a, b);
    if (isBestWith(a, b)) reportBest(a, b);
  }
}

void ReleasesCompatibilityChecker::reportIncompatible(const Release& a, const Release& b) {
  if (!error_.str().empty()) error_ << "\n";
  error_ << (boost::format(Messages::getMessage("err_incompatible_products")) % a.prod()->name %
             b.prod()->name)
                .str();
}

bool ReleasesCompatibilityChecker::isBestWith(const Release& a, const Release& b) const {
  LogStream log(3);
  log << "  debug: ReleasesCompatibilityChecker::isBestWith: have products " << a.displayName()
      << " and " << b.displayName() << " any best with link?... ";
  const std::string& productId = a.prod()->id;
  if (productId == b.prod()->id) throw internal_error("ReleasesCompatibilityChecker", 98, 3, 1, 1, 3);

  // Looks at every release of a's product, selected or not, while reportBest() reads a's own
  // entries. A true result can thus end without any advice, when just a sibling release names b's
  // product.
  for (const boost::shared_ptr<Release>& release : catalogue_->releases) {
    if (release->prod()->id != productId) continue;
    if (release->best_with.count(b.prod()->id) != 0) {
      log << "yes \n";
      return true;
    }
  }
  log << "no \n";
  return false;
}

void ReleasesCompatibilityChecker::reportBest(const Release& a, const Release& b) {
  LogStream(3) << "  ReleasesCompatibilityChecker::reportBest: here I need report that "
               << a.displayName() << " fit to " << b.displayName() << "\n";
  Version best = noVersion();
  LogStream(3) << "    ReleasesCompatibilityChecker::reportBest: iterate by " << a.displayName()
               << " best_with records \n";
  // Finds the highest named version, whatever the order of entries. If a names 1.2 and 1.4 and b
  // is 1.3, best ends as 1.4 and advice is given.
  for (const auto& entry : a.best_with) {
    LogStream(3) << "   iter: " << entry.first << " - " << entry.second << "\n";
    if (entry.first != b.prod()->id) continue;
    const Version current(entry.second);
    LogStream(3) << "    check: currVersion=" << current.getFullVersion() << "\n";
    // An exact match ends the method before anything is written, even when a higher version was
    // already seen: with 1.4 and 1.2 named and b at 1.2, there is no advice.
    if (current == b.version) {
      LogStream(3) << "   currVersion == b->ver() == " << b.version.getFullVersion()
                   << " - bestMatch set to true \n";
      return;
    }
    if (best == noVersion()) {
      best = current;
      LogStream(3) << "     bestVersion is None, = currVersion, " << best.getFullVersion() << "\n";
    }
    if (current > best) {
      best = current;
      LogStream(3) << "     currVersion > bestVersion, bestVersion = currVersion, "
                   << best.getFullVersion() << "\n";
    }
  }
  // Still the mark when a names no version of b's product, so there is nothing to recommend.
  if (best == noVersion()) return;

  const std::string message = a.name + " works better with " + b.prod()->name + " " +
                              best.getFullVersion() + ", but " + b.name + " was selected";
  LogStream(3) << message << "\n";
  warning_ << "\n" << message;
  // The reference points into records_ and a later append there may invalidate it, so it is used
  // at once and not kept.
  BestWithRecord& record =
      bestWithRecordFor(a.prod()->id, a.prod()->name, a.version.getVersionPart());
  record.entries.push_back(BestWithEntry{b.prod()->id, b.prod()->name, best.getVersionPart(),
                                         b.version.getVersionPart()});
}

ReleasesCompatibilityChecker::BestWithRecord& ReleasesCompatibilityChecker::bestWithRecordFor(
    const std::string& productId, const std::string& productName, const std::string& version) {
  // Matches by product id alone; a record found keeps the name and version it was created with,
  // and the arguments passed now are ignored.
  for (BestWithRecord& record : records_) {
    if (record.productId == productId) return record;
  }
  records_.push_back(BestWithRecord{productId, productName, version, {}});
  return records_.back();
}
