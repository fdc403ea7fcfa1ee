// How a chosen package enters the install list: one version per name, no
// two conflicting packages (the loser is black-listed, which restarts the
// pass), the choice of the loser by trial resolves, and the two ends of a
// resolution that cannot go on (a requirement without any usable candidate,
// an installed package in the way).

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <boost/format.hpp>
#include <boost/make_shared.hpp>

#include "core/error.h"
#include "core/version.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/dependency.h"
#include "packages/package.h"
#include "packages/pkg_manager.h"
#include "packages/repository.h"

namespace {

bool debugOn() { return FunctionTrace::wanted(3); }

std::string printedPackage(const Package& package) {
  std::ostringstream out;
  package.print(out);
  return out.str();
}

std::string printedDependency(const Dependency& dependency) {
  std::ostringstream out;
  dependency.print(out);
  return out.str();
}

}  // namespace

void PkgManager::appendNecessaryPackage(const Package* package) {
  FunctionTrace trace(debugOn() ? "appendNecessaryPackage: " + printedPackage(*package) + " ~" + package->getType()
                                : std::string());

  // The listed packages that stop or change the addition: those of the same
  // name (the package itself among them) and those in a declared or file
  // conflict with it either way. They are handled in list order, as a walk
  // of the whole list would meet them.
  std::vector<std::size_t> positions;
  if (const std::vector<std::size_t>* sameName = listedPositions(package->getName())) {
    positions = *sameName;
  }
  auto addConflicting = [&](const Repository::pkg_range_t& range) {
    for (auto it = range.first; it != range.second; ++it) {
      const Package* other = it->second;
      // One name is handled as another version, never as a conflict.
      if (other->getName() == package->getName() || !isListed(other)) continue;
      if (const std::vector<std::size_t>* listed = listedPositions(other->getName())) {
        for (std::size_t position : *listed) {
          if (necessaryList[position] == other) positions.push_back(position);
        }
      }
    }
  };
  addConflicting(repository->getConflicts(package));
  addConflicting(repository->getConflictedBy(package));
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());

  for (std::size_t position : positions) {
    const Package* listed = necessaryList[position];
    if (listed == package) {
      if (debugOn()) LogStream(3) << " is already in list, skip." << std::endl;
      return;
    }
    if (listed->getName() == package->getName()) {
      if (package->getVersion().compare(listed->getVersion()) == 0) {
        if (std::string(listed->getArch()) == package->getArch()) {
          if (debugOn()) LogStream(3) << " skipped, same name-ver-arch is already in list." << std::endl;
          return;
        }
        // Two architectures of one version may both be listed.
        continue;
      }
      LogStream(2) << " - there is another package '" << *listed << "'" << " with same name in necessaryList"
                   << std::endl;
      const reason_ptr reason = boost::make_shared<ReasonClash>(package, listed);
      const Package* lower = package->getVersion().compare(listed->getVersion()) < 0 ? package : listed;
      appendBlackPackage(lower, reason);
      // Back here only when that package was black already: an older listed
      // one is passed over; the package itself is never added.
      if (lower == package) return;
      continue;
    }
    // Two installed packages already live together, whatever conflict the
    // data shows between them (a shared path, say): adding both to the list
    // installs and removes nothing, so there is no loser to black-list.
    if (listed->getType() == 's' && package->getType() == 's') continue;
    LogStream(2) << " - conflicts with " << *listed << " which is already in necessaryList" << std::endl;
    handleListConflict(listed, package);
    // Back here only when the loser was black already.
    if (isBlackPackage(package, true)) return;
  }

  if (debugOn()) LogStream(3) << " added." << std::endl;
  addToNecessaryList(package);
}

void PkgManager::handleListConflict(const Package* listed, const Package* incoming) {
  const reason_ptr reason = boost::make_shared<ReasonClash>(listed, incoming);
  try {
    switch (selectBlackPackage(listed, incoming, reason)) {
      case 0:
        LogStream(2) << "appendNecessaryPackage(): add to black list " << *listed << " by selectBlackPackage()."
                     << std::endl;
        appendBlackPackage(listed, reason);
        return;
      case 1:
        LogStream(2) << "appendNecessaryPackage(): add to black list " << *incoming << " by selectBlackPackage()."
                     << std::endl;
        appendBlackPackage(incoming, reason);
        return;
      default:
        LogStream(1) << "Can't select which of conflicting packages add to blacklist: " << *listed << " or "
                     << *incoming << ": adding them both." << std::endl;
        // Each call restarts the pass on its own; the second one must run
        // too, so the first restart is held back.
        try {
          appendBlackPackage(listed, reason);
        } catch (const unhappy&) {
        }
        try {
          appendBlackPackage(incoming, reason);
        } catch (const unhappy&) {
        }
        throw unhappy();
    }
  } catch (const error&) {
    LogStream(1) << "Unable to install the both " << *listed << " and " << *incoming
                 << " because they are conflict with each other." << std::endl;
    throw;
  }
}

int PkgManager::selectBlackPackage(const Package* listed, const Package* incoming, reason_ptr reason) {
  const bool listedRequested = isRequested(listed);
  const bool incomingRequested = isRequested(incoming);
  if (listedRequested && incomingRequested) {
    LogStream(1) << "selectBlackPackage: both packages is requested to be installed" << std::endl;
    return 2;
  }
  if (listedRequested) {
    if (debugOn()) LogStream(3) << "  selectBlackPackage: package " << *listed << " is requested to install" << std::endl;
    return 1;
  }
  if (incomingRequested) {
    if (debugOn()) {
      LogStream(3) << "  selectBlackPackage: package " << *incoming << " is requested to install" << std::endl;
    }
    return 0;
  }
  if (debugOn()) {
    LogStream(3) << "selectBlackPackage: " << *listed << " or " << *incoming << ": select with pre-resolving\n";
  }

  // Two nested resolutions of the start list: one without the incoming
  // package, one without the listed one.
  Statistics keepListed;
  Statistics keepIncoming;
  bool listedFailed = false;
  bool incomingFailed = false;
  {
    refreshRepositoryIndexes(listed);
    refreshRepositoryIndexes(incoming);
    cpkgs_t list1(startList);
    cpkgs_t list2(startList);
    Repository copy1(*repository);
    Repository copy2(*repository);
    PkgManager fake1(&copy1, list1, settings);
    PkgManager fake2(&copy2, list2, settings);
    prepareTrial(fake1);
    prepareTrial(fake2);
    Log::TrialDepthGuard depth;
    try {
      fake1.addBlackPackage(incoming, reason);
      fake1.findNecessaryPackages(false);
      fake1.getStatistics(keepListed);
    } catch (const error& e) {
      if (e.getClass() != 5 || limitReached()) throw;
      listedFailed = true;
      if (debugOn()) LogStream(3) << "Resolving fake1 ends with error: " << e.getText() << std::endl;
    }
    try {
      fake2.addBlackPackage(listed, reason);
      fake2.findNecessaryPackages(false);
      fake2.getStatistics(keepIncoming);
    } catch (const error& e) {
      if (e.getClass() != 5 || limitReached()) throw;
      incomingFailed = true;
      if (debugOn()) LogStream(3) << "Resolving fake2 ends with error: " << e.getText() << std::endl;
    }
  }

  if (listedFailed && incomingFailed) {
    LogStream(2) << "selectBlackPackage: both branch of resolving ends with error" << std::endl;
    return 2;
  }
  if (listedFailed) {
    if (debugOn()) LogStream(3) << "  selectBlackPackage: resolving with " << *listed << " ends with error." << std::endl;
    return 0;
  }
  if (incomingFailed) {
    if (debugOn()) {
      LogStream(3) << "  selectBlackPackage: resolving with " << *incoming << " ends with error." << std::endl;
    }
    return 1;
  }
  if (keepListed.totalRemove < keepIncoming.totalRemove) {
    if (debugOn()) LogStream(3) << "  selectBlackPackage: with " << *listed << " less packages to remove." << std::endl;
    return 1;
  }
  if (keepIncoming.totalRemove < keepListed.totalRemove) {
    if (debugOn()) {
      LogStream(3) << "  selectBlackPackage: with " << *incoming << " less packages to remove." << std::endl;
    }
    return 0;
  }
  if (keepListed.totalNew > keepIncoming.totalNew) {
    if (debugOn()) {
      LogStream(3) << "  selectBlackPackage: with " << *listed << " great packages to install." << std::endl;
    }
    return 0;
  }
  if (keepIncoming.totalNew > keepListed.totalNew) {
    if (debugOn()) {
      LogStream(3) << "  selectBlackPackage: with " << *incoming << " great packages to install." << std::endl;
    }
    return 1;
  }
  // The package made later stays: creation serials, unlike addresses, are
  // the same in every run.
  if (debugOn()) LogStream(3) << "  selectBlackPackage: compare by index." << std::endl;
  return listed->getSerial() > incoming->getSerial() ? 1 : 0;
}

void PkgManager::blackListMasterAndThrowUnhappy(const Dependency* requirement) {
  FunctionTrace trace("blackListMasterAndThrowUnhappy");
  const Package* master = requirement->getOwner();
  LogStream(2) << "selectBestResolvers(): Can't find solution for '" << *requirement << "' of " << *master << "."
               << std::endl;
  if (master->getType() == 'd') {
    throw error(5, 1, 1, 2) << "Can't find solution for '" << printedDependency(*requirement) << "' of "
                            << printedPackage(*master) << ".";
  }
  LogStream(2) << "Add " << *master << " to black list" << std::endl;
  try {
    appendBlackPackage(master, boost::make_shared<ReasonUnresolved>(requirement));
  } catch (const error&) {
    LogStream(1) << "Solution for dependency " << "'" << *requirement << "' is not available." << std::endl;
    throw;
  }
  // The owner was black already; the pass must still start again.
  throw unhappy();
}

void PkgManager::removeModeSolution(const Package* package) {
  throw error(5, 1, 1, 2) << boost::format(Messages::getMessage("err_deps_badpkg")) % printedPackage(*package);
}

bool PkgManager::conflictsWithListOrSystem(const Package* package) const {
  // Through the package's own conflict ranges: a package conflicts with
  // what is listed, or with an installed package, but never with itself nor
  // with the installed package of its name that it replaces.
  auto hits = [&](const Repository::pkg_range_t& range) {
    for (auto it = range.first; it != range.second; ++it) {
      const Package* other = it->second;
      if (other == package) continue;
      if (other->getType() == 's') {
        if (other->getName() == package->getName() && sameArchFamily(other->getArch(), package->getArch())) continue;
        return true;
      }
      if (isListed(other)) return true;
    }
    return false;
  };
  return hits(repository->getConflicts(package)) || hits(repository->getConflictedBy(package));
}
