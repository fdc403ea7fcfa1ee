// The resolver's black list: the reasons why a package cannot be part of the
// result, the test the rest of the resolver asks, and the black-listing
// that takes along every package that can no longer be installed.

#include <algorithm>
#include <sstream>
#include <unordered_set>
#include <vector>

#include <boost/format.hpp>
#include <boost/make_shared.hpp>

#include "core/error.h"
#include "core/version.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/pkg_manager.h"
#include "packages/repository.h"

namespace {


// Equality is judged on the three values and not on the pointer, so two separate Package objects,
// such as copies of one package, count as the same.
bool sameNameVersionArch(const Package* a, const Package* b) {
  return a->getName() == b->getName() && a->getArch() == b->getArch() &&
         a->getVersion().compare(b->getVersion()) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reasons

Reason::~Reason() = default;

std::ostream& ReasonUnresolved::print(std::ostream& out) const {
  out << "dependency '";
  requirement->print(out);
  return out << "' is unresolved";
}

// The order of the two matters to the reader: the first is the package that the reason speaks
// against, the second the one it lost to. blackSamePackages rebuilds a clash in this order before
// it is stored.
std::ostream& ReasonClash::print(std::ostream& out) const {
  first->print(out);
  out << " is conflicting with newly installed ";
  second->print(out);
  return out;
}

// Each text is closed by a semicolon, the last one too: "a" and "b" give "a;b;", and an empty list
// prints nothing.
std::ostream& ReasonReport::print(std::ostream& out) const {
  for (const std::string& text : texts) out << text << ";";
  return out;
}

std::ostream& operator<<(std::ostream& out, const Reason& reason) { return reason.print(out); }

// A Reason can print only to a std::ostream, so its text is gathered in a string first and handed
// to the log in one piece.
void log_print(LogStream& log, const Reason& reason) {
  std::ostringstream out;
  reason.print(out);
  log << out.str();
}

// ---------------------------------------------------------------------------
// The black list

bool PkgManager::isBlackPackage(const Package* package, bool quiet) const {
  // The answer comes from the list first and the package type second. With quiet set, a hit on
  // either is not logged; the result is the same.
  if (blackList.count(package) != 0) {
    if (!quiet && FunctionTrace::wanted(3)) LogStream(3) << " [black blacklisted] " << *package << std::endl;
    return true;
  }
  // A package of type 'z' counts as black without an entry in blackList, so code that looks up a
  // stored reason may find none for it.
  if (package->getType() == 'z') {
    if (!quiet && FunctionTrace::wanted(3)) LogStream(3) << " [black REMOVED] " << *package << std::endl;
    return true;
  }
  // Diagnostic only: the package is still reported as not black. The lookup in the unresolved map
  // is made only when tracing is on.
  if (FunctionTrace::wanted(3) && repository->unresolved().count(package) != 0) {
    LogStream(3) << " [error: non black but unresolved] " << *package << std::endl;
  }
  return false;
}

// Blackens this one package and does not follow its requirers; appendBlackPackage does that. It
// returns normally unless the package is requested, in which case it usually ends in an error.
void PkgManager::addBlackPackage(const Package* package, reason_ptr reason) {
  FunctionTrace trace("addBlackPackage ", *package);
  if (isBlackPackage(package, false)) {
    LogStream(3) << "already in blacklisted, skip" << std::endl;
    return;
  }
  blackList[package] = reason;
  // Reached only when the list has really changed, since a package that was black already has
  // returned above.
  touchEpoch();
  if (FunctionTrace::wanted(3)) {
    LogStream(3) << "addBlackPackage: " << package->getFilename() << " (" << package->getSerial() << ")"
                 << std::endl;
  }
  // For a package nobody requested the work ends here, so a null reason is tolerated for it, but
  // not for a requested one.
  if (!isRequested(package)) return;

  // A requested package that is black: the resolution cannot succeed.
  if (!reason) throw INTERNAL_ERROR();
  LogStream(1) << "The requested package \"" << package->getName() << "\" could not be installed: " << *reason
               << std::endl;
  if (const ReasonClash* clash = dynamic_cast<const ReasonClash*>(reason.get())) {
    // A clash must name the black package first and its opponent second. The test below compares
    // the opponent's version, which would mean nothing if both were the same package.
    if (clash->second == package) throw internal_error("PkgManager", 2818);
    // Requested version 1.0 that lost to 1.2 of the same name gives a comparison above zero, so it
    // stays black but no error is thrown. Against an opponent of another name, or of version 0.9,
    // the error below follows.
    if (clash->second->getName() == package->getName() &&
        clash->second->getVersion().compare(package->getVersion()) > 0) {
      // The newer package takes the requested one's place when the next pass
      // begins.
      LogStream(1) << "Allow to replace build package" << *package << "\n  with newer package " << *clash->second
                   << std::endl;
      return;
    }
  }
  LogStream(2) << "    ---- start dependency problems explanation -----" << std::endl;
  std::set<const Package*, SerialLess> visited;
  explainProblem(package, visited);
  LogStream(2) << "    ---- end dependency problems explanation -----" << std::endl;
  // Class 5 is what selectBlackPackage takes as a failed trial; errors of another class pass
  // through it.
  throw error(5, 1, 1, 3) << (boost::format(Messages::getMessage("err_deps_resolve_build")) % printed(*package));
}

// Fills newBlacks with every package of this name, version and architecture that is not black yet,
// each with a reason of its own. The package itself gets in through the same walk, not by a
// separate step, and blackList is left untouched.
void PkgManager::blackSamePackages(black_list_t& newBlacks, const Package* package, const reason_ptr& reason) {
  FunctionTrace trace("blackSamePackages for ", *package);
  if (!reason) throw INTERNAL_ERROR();
  if (FunctionTrace::wanted(3)) {
    LogStream(3) << "DEBUG: blackSamePackages " << *package << " because \"" << *reason << "\"" << std::endl;
  }
  const Repository::name_range_t same = repository->getPackagesByName(package->getName());
  for (auto entry = same.first; entry != same.second; ++entry) {
    const Package* other = entry->second;
    if (other->getArch() != package->getArch() || package->getVersion().compare(other->getVersion()) != 0) continue;
    if (newBlacks.count(other) != 0) {
      LogStream(3) << "it is already in newBlacks list, skipping." << std::endl;
      continue;
    }
    if (isBlackPackage(other, false)) {
      LogStream(3) << "it is already in blackList, skipping." << std::endl;
      continue;
    }
    if (const ReasonUnresolved* unresolved = dynamic_cast<const ReasonUnresolved*>(reason.get())) {
      if (FunctionTrace::wanted(3)) {
        LogStream(3) << "Debug: PkgManager::blackSamePackages: find " << *unresolved->requirement << " in "
                     << *other << std::endl;
      }
      // The reason must point at the requirement of the copy itself, so an identical one is
      // searched among its own. A copy without such a requirement is not added.
      const Dependency* own = nullptr;
      for (std::size_t index = 0; own == nullptr; ++index) {
        const Dependency* requirement = other->getRequire(index);
        if (requirement == nullptr) break;
        if (requirement->identical(*unresolved->requirement)) own = requirement;
      }
      if (own != nullptr) {
        newBlacks[other] = boost::make_shared<ReasonUnresolved>(own);
      } else {
        LogStream(3) << "Debug: package " << *other << " not black listed!" << std::endl;
      }
    } else if (const ReasonClash* clash = dynamic_cast<const ReasonClash*>(reason.get())) {
      // The opponent is whichever side is not the package. With the reason (foo 2, foo 1) and foo
      // 1 to be blackened, it is foo 2, and the stored reason becomes (foo 1, foo 2), the order
      // addBlackPackage relies on.
      const Package* opponent = clash->first == package ? clash->second : clash->first;
      newBlacks[other] = boost::make_shared<ReasonClash>(other, opponent);
    } else if (dynamic_cast<const ReasonReport*>(reason.get()) != nullptr) {
      newBlacks[other] = reason;
    } else {
      LogStream(2) << "DEBUG: reason is undefined type" << std::endl;
    }
  }
}

// Works through a growing queue until no package loses its last provider, then throws unhappy to
// restart the pass. A normal return means only that the package was black already, and callers
// must handle that case themselves. An error from addBlackPackage leaves at once, with the rest of
// the queue unhandled.
void PkgManager::appendBlackPackage(const Package* package, reason_ptr reason) {
  FunctionTrace trace("appendBlackPackage ", *package);
  if (isBlackPackage(package, true)) {
    LogStream(3) << " DEBUG: Hey, is something wron? " << *package << " is already in black list!" << std::endl;
    return;
  }
  black_list_t newBlacks;
  blackSamePackages(newBlacks, package, reason);
  for (const auto& entry : newBlacks) {
    if (entry.first != package) {
      LogStream(2) << "Black list package " << *entry.first << " too (same name,ver,arch)" << std::endl;
    }
  }

  while (!newBlacks.empty()) {
    const Package* black = newBlacks.begin()->first;
    const reason_ptr blackReason = newBlacks.begin()->second;
    LogStream(2) << "Migrating " << *black << " to blacklist " << std::endl;
    // Must come before the requirers are examined: their providers are tested against blackList,
    // and a package that requires itself must not be queued again.
    addBlackPackage(black, blackReason);
    newBlacks.erase(black);

    // Every requirement that only black packages (or the new black package
    // and its equals) satisfy makes its owner black as well.
    std::unordered_set<const Package*> seen;
    const Repository::pkg_range_t requirers = repository->getRequirers(black);
    for (auto entry = requirers.first; entry != requirers.second; ++entry) {
      const Package* requirer = entry->second;
      // One visit checks all the requirements of a requirer, so a repeated entry in the range
      // would only redo the work.
      if (!seen.insert(requirer).second) continue;
      for (std::size_t index = 0;; ++index) {
        const Dependency* requirement = requirer->getRequire(index);
        if (requirement == nullptr) break;
        // Requirements that this package does not satisfy cannot have been broken by its loss.
        if (!satisfiedBy(*requirement, black)) continue;
        bool stillSatisfiable = false;
        for (std::size_t k = 0;; ++k) {
          const Dependency* provide = requirement->getResolved(k);
          if (provide == nullptr) break;
          const Package* owner = provide->getOwner();
          // Equals of the black package may still wait in newBlacks and so not test as black yet;
          // without the second test they would pass as usable providers.
          if (isBlackPackage(owner, true) || sameNameVersionArch(owner, black)) continue;
          stillSatisfiable = true;
          break;
        }
        // If A and B both satisfy the requirement and only A is black, the owner stays. Should B
        // be taken from the queue later, the owner is examined again, finds no provider left and
        // is queued.
        if (stillSatisfiable || isBlackPackage(requirer, true)) continue;
        // When several requirements of one owner are broken, the last one examined remains as its
        // reason.
        newBlacks[requirer] = boost::make_shared<ReasonUnresolved>(requirement);
        LogStream(2) << "Add package " << *requirer << " to black list"
                     << " because its dependency '" << *requirement << "' resolved only by black-listed package "
                     << *black << "." << std::endl;
      }
    }
  }

  LogStream(2) << "appendBlackPackage: throw unhappy exception" << std::endl;
  logPackageList(3, necessaryList);
  throw unhappy();
}

void PkgManager::blackListUnresolved() {
  LogStream(2) << "Add packages with unresolved deps to blacklist" << std::endl;
  // A lookup brings a stale requires index (and with it the map of
  // unresolved requirements) up to date.
  repository->getRequirers(nullptr);
  // By creation serial, so that the package named first does not depend on
  // addresses.
  std::vector<std::pair<const Package*, const Dependency*>> entries(repository->unresolved().begin(),
                                                                    repository->unresolved().end());
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.first->getSerial() < b.first->getSerial(); });
  // Requirers of these packages are not followed and unhappy is not thrown here. A requested
  // package among them ends the loop with an error, so the entries after it are not added.
  for (const auto& entry : entries) {
    addBlackPackage(entry.first, boost::make_shared<ReasonUnresolved>(entry.second));
  }
}
