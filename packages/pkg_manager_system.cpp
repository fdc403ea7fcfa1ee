// The checks of a package about to be installed against the installed
// system (older versions of it whose requirers lose a capability, installed
// packages it obsoletes or conflicts with, installed copies of it in other
// architectures) and the special solutions they try: upgrade the installed
// package, replace it by an obsoleter, take the other architecture, or
// satisfy the broken requirement by another provider. When none helps the
// resolution stops and names the installed package the user has to remove.

#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "core/error.h"
#include "core/version.h"
#include "log/log.h"
#include "packages/dependency.h"
#include "packages/package.h"
#include "packages/pkg_manager.h"
#include "packages/repository.h"

namespace {

bool debugOn() { return FunctionTrace::wanted(3); }

// Compares the exact text, so i586 and i686 count as different. sameArchFamily answers another
// question, and the two cannot be swapped.
bool sameArchText(const Package& a, const Package& b) { return std::string(a.getArch()) == b.getArch(); }

}  // namespace

// Builds a requirement that no package declares, so that a special solution can run its candidates
// through selectBestResolvers. The manager keeps ownership, because the pointer lives on in the
// set of resolved requirements or in the deferred list after the solution returns. The text serves
// as the label in messages; the caller attaches the candidates itself.
Dependency* PkgManager::makeSyntheticRequirement(const std::string& text) {
  syntheticRequirements.emplace_back(new DependencyLogical(text, nullptr));
  return syntheticRequirements.back().get();
}

// Finds the highest version above the given package that may replace it, or null. With 1.0 given
// and 1.1, 1.2 and a black-listed 1.3 in the repository, the result is 1.2.
const Package* PkgManager::findNewerNonBlackPackage(const Package* package) {
  if (debugOn()) LogStream(3) << "findNewerNonBlackPackage: for " << *package << std::endl;
  const Package* newest = package;
  const Repository::name_range_t range = repository->getPackagesByName(package->getName());
  for (auto it = range.first; it != range.second; ++it) {
    const Package* other = it->second;
    // Only a build of the package's own architecture family replaces it:
    // an i686 build installs beside an x86_64 one and leaves it in place.
    if (!sameArchFamily(other->getArch(), package->getArch())) continue;
    if (isBlackPackage(other)) continue;
    // Strictly greater, so another build of the same version does not count as newer, and among
    // equal newest builds the first one met stays.
    if (other->getVersion().compare(newest->getVersion()) > 0) newest = other;
  }
  return newest == package ? nullptr : newest;
}

// Tries to bring in the version of newer. False means that no usable build of it exists; true
// means the requirement was either decided or deferred, so the caller treats the problem as taken
// care of. A failing selection leaves by an exception.
bool PkgManager::upgrade_mode_solution(const Package* newer) {
  const Repository::name_range_t range = repository->getPackagesByName(newer->getName());
  if (range.first == range.second) return false;
  Dependency* requirement = makeSyntheticRequirement(std::string(newer->getName()) + " >= " +
                                                     newer->getVersion().getFullVersion() +
                                                     " for upgrade_mode_solution");
  std::ostringstream listed;
  for (auto it = range.first; it != range.second; ++it) {
    const Package* candidate = it->second;
    if (isBlackPackage(candidate)) continue;
    listed << " ";
    candidate->print(listed);
    // Builds of exactly this version become candidates, although the label says ">=". Taking all
    // of them, and not just newer itself, lets cmpPriority choose among architectures and package
    // types.
    if (candidate->getVersion().compare(newer->getVersion()) == 0) {
      requirement->addResolved(candidate->getSelfProvide());
    }
  }
  if (debugOn()) LogStream(3) << "Upgrade mode solution: select from packages: " << listed.str() << "." << std::endl;
  if (requirement->getResolved(0) == nullptr) return false;
  // An undecided choice is put off, not given up: the deferred requirement keeps the candidates
  // attached above, and the solution still counts as found.
  if (!selectBestResolvers(requirement, level, true)) addDefferedDependency(requirement);
  return true;
}

// Tries to have an installed package replaced by one that obsoletes it. The results mean the same
// as in upgrade_mode_solution, so callers can try the solutions one after another until one
// returns true.
bool PkgManager::obsolete_mode_solution(const Package* package) {
  const Repository::pkg_range_t range = repository->getObsoleters(package);
  if (range.first == range.second) {
    if (debugOn()) LogStream(3) << "   try obsoleteModeSolution, select from " << "<nothing>, return false\n";
    return false;
  }
  Dependency* requirement = makeSyntheticRequirement("obsolete_mode_solution for " + std::string(package->getName()));
  std::ostringstream listed;
  bool found = false;
  for (auto it = range.first; it != range.second; ++it) {
    const Package* obsoleter = it->second;
    if (isBlackPackage(obsoleter)) continue;
    // An installed obsoleter is no replacement to install, so it is named in the trace but does
    // not become a candidate.
    if (obsoleter->getType() == 's') {
      listed << " [skip_system]";
      obsoleter->print(listed);
      continue;
    }
    listed << "  ";
    obsoleter->print(listed);
    // Only an obsoleter with an entry that the package satisfies counts: one
    // without would leave the requirement with no candidate, which fails the
    // resolution where the next solution might have found a way.
    for (std::size_t i = 0; const Dependency* obsolete = obsoleter->getObsolete(i); ++i) {
      if (satisfiedBy(*obsolete, package)) {
        // The obsoletes entry itself is attached as if it were a provide. selectBestResolvers
        // reads the owner of each attached entry, and the owner here is the obsoleter.
        requirement->addResolved(obsolete);
        found = true;
        // One matching entry is enough; attaching more would enter the same obsoleter into the
        // contest several times.
        break;
      }
    }
  }
  if (!found) {
    if (debugOn()) {
      LogStream(3) << "   try obsoleteModeSolution, select from " << listed.str()
                   << "\n   obsoleteModeSolution- none obsoleters found, false.\n";
    }
    return false;
  }
  if (debugOn()) {
    LogStream(3) << "   try obsoleteModeSolution, select from " << listed.str() << " with selectBestResolvers."
                 << std::endl;
  }
  if (!selectBestResolvers(requirement, level, true)) addDefferedDependency(requirement);
  return true;
}

// Looks for the coming package's own version in another architecture that still meets the broken
// requirement. If foo 2.0 for x86_64 is coming and foo 2.0 for i686 provides what is lost, the
// i686 build becomes a candidate as well.
bool PkgManager::arch_mode_solution(const Dependency* broken, const Package* package) {
  std::ostringstream text;
  broken->print(text);
  text << " of ";
  package->print(text);
  text << " for arch_mode_solution";
  Dependency* requirement = makeSyntheticRequirement(text.str());
  for (std::size_t i = 0; const Dependency* provide = broken->getResolved(i); ++i) {
    const Package* owner = provide->getOwner();
    if (isBlackPackage(owner)) continue;
    if (owner->getName() == package->getName() && owner->getVersion().compare(package->getVersion()) == 0 &&
        !sameArchText(*owner, *package)) {
      // The original provide is attached, not the package's self provide, so the candidate is tied
      // to the capability that would be lost.
      requirement->addResolved(provide);
    }
  }
  if (requirement->getResolved(0) == nullptr) return false;
  if (!selectBestResolvers(requirement, level, true)) addDefferedDependency(requirement);
  return true;
}

// Looks for another provider of a requirement that loses its present one. It returns false when
// none qualifies, and true once a choice is made or deferred.
bool PkgManager::replace_mode_solution(const Dependency* broken, const Package* leaving, const Package* coming) {
  // The choice runs on a clone, so the narrowed set of candidates does not alter the candidate
  // list of the requirement that the package declares.
  syntheticRequirements.emplace_back(broken->clone());
  Dependency* requirement = syntheticRequirements.back().get();
  std::ostringstream listed;
  for (std::size_t i = 0; const Dependency* provide = broken->getResolved(i); ++i) {
    const Package* owner = provide->getOwner();
    if (isBlackPackage(owner)) continue;
    bool take = true;
    // Packages of other names qualify as they are; builds of the leaving name must outlive the
    // change. With foo 1.0 leaving and foo 2.0 coming, both x86_64, foo 2.0 for i686 passes the
    // first test and foo 1.5 for x86_64 the second, while foo 1.0 itself passes neither.
    if (owner->getName() == leaving->getName()) {
      take = (owner->getVersion().compare(coming->getVersion()) == 0 && !sameArchText(*owner, *coming)) ||
             (owner->getVersion().compare(leaving->getVersion()) > 0 &&
              sameArchFamily(owner->getArch(), leaving->getArch()));
    }
    if (!take) continue;
    requirement->addResolved(provide);
    provide->print(listed);
    listed << " ";
  }
  if (requirement->getResolved(0) == nullptr) {
    if (debugOn()) {
      LogStream(3) << "   try search replace mode solution. select from " << listed.str() << "<nothing>, return false\n";
    }
    return false;
  }
  if (debugOn()) LogStream(3) << "   try search replace mode solution. select from " << listed.str() << std::endl;
  if (!selectBestResolvers(requirement, level, true)) addDefferedDependency(requirement);
  return true;
}

// Keeps builds for several architectures in step. With foo 2.0 for x86_64 coming and foo 1.0 for
// i686 installed, "i686" is collected first, and then foo 2.0 for i686 is added to the install
// list.
void PkgManager::findIndirectArch(const Package* package) {
  if (debugOn()) LogStream(3) << "  find indirect arch deps for " << *package << std::endl;
  std::set<std::string> archs;
  const Repository::name_range_t range = repository->getPackagesByName(package->getName());
  for (auto it = range.first; it != range.second; ++it) {
    const Package* installed = it->second;
    if (installed->getType() != 's') continue;
    // Only older builds matter: one already at the coming version or above needs no companion.
    if (installed->getVersion().compare(package->getVersion()) < 0 && !sameArchText(*installed, *package)) {
      archs.insert(installed->getArch());
    }
  }
  if (archs.empty()) return;
  // The lookup again: appending may restart the pass, but never changes
  // the repository.
  for (auto it = range.first; it != range.second; ++it) {
    const Package* other = it->second;
    // Matching builds are appended directly, without a contest between them. If the repository has
    // no build for a collected architecture, nothing happens and no error is raised.
    if (other->getVersion().compare(package->getVersion()) != 0 || archs.count(other->getArch()) == 0) continue;
    if (isBlackPackage(other)) continue;
    appendNecessaryPackage(other);
  }
}

bool PkgManager::ignoredConflict(const Package* package, const Package* installed) const {
  // The package is the one being installed; an installed package of its
  // name and architecture family is the one it replaces, so a conflict with
  // a capability both provide (mutually exclusive alternatives) is no
  // conflict between them.
  return installed == package ||
         (installed->getName() == package->getName() && sameArchFamily(installed->getArch(), package->getArch()));
}

// Handles installed packages that declare a conflict with the coming one. Three ways are tried in
// turn: a newer build, an obsoleter, then removal. The first that works ends the matter for that
// installed package.
void PkgManager::findIndirectBackConflicts(const Package* package) {
  if (debugOn()) LogStream(3) << "  find indirect back conflicts for " << *package << std::endl;
  const Repository::pkg_range_t range = repository->getConflictedBy(package);
  for (auto it = range.first; it != range.second; ++it) {
    const Package* installed = it->second;
    if (installed->getType() != 's' || ignoredConflict(package, installed)) continue;
    const Package* newer = findNewerNonBlackPackage(installed);
    // The newer build has to be free of the conflict itself, otherwise upgrading would leave the
    // same clash between the two packages.
    if (newer != nullptr && !repository->conflicts(package, newer) && upgrade_mode_solution(newer)) continue;
    if (obsolete_mode_solution(installed)) continue;
    // The warning appears once per package name, while the removal below is attempted each time.
    // The set is shared with findIndirectConflicts, so a name reported by one is not reported
    // again by the other.
    if (reportedConflictNames.insert(installed->getName()).second) {
      LogStream(2) << "Unresolved conflict: the other package " << *installed << " is conflicts with necessary package "
                   << *package << ". There is no upgrade or obsoleter solution," << " add to removable list "
                   << installed->getName() << std::endl;
    }
    try {
      removeModeSolution(installed);
    } catch (const error&) {
      LogStream(1) << "A dependency problem was found: the " << *installed << " package  conflicts with required package "
                   << *package << ". No upgrade or obsolete solution was found." << " Try to add "
                   << installed->getName() << " to removable list" << std::endl;
      // The handler only adds the cause to the log; the error goes on, and the remaining conflicts
      // are not examined.
      throw;
    }
  }
}

// The mirror of findIndirectBackConflicts, for conflicts that the coming package declares against
// installed ones. The order of the solutions is the same, so a change to one usually belongs in
// both.
void PkgManager::findIndirectConflicts(const Package* package) {
  if (debugOn()) LogStream(3) << "  find indirect conflicts dependency for " << *package << std::endl;
  const Repository::pkg_range_t range = repository->getConflicts(package);
  for (auto it = range.first; it != range.second; ++it) {
    const Package* installed = it->second;
    if (installed->getType() != 's' || ignoredConflict(package, installed)) continue;
    if (debugOn()) LogStream(3) << "Found conflict with " << *installed << std::endl;
    const Package* newer = findNewerNonBlackPackage(installed);
    if (newer != nullptr && !repository->conflicts(package, newer) && upgrade_mode_solution(newer)) continue;
    if (obsolete_mode_solution(installed)) continue;
    if (reportedConflictNames.insert(installed->getName()).second) {
      LogStream(2) << "Unresolved conflict: necessary package " << *package << " is conflicts with " << *installed
                   << ". There is no upgrade solution or obsoleter for " << installed->getName()
                   << ", add to removable list " << installed->getName() << std::endl;
    }
    try {
      removeModeSolution(installed);
    } catch (const error&) {
      LogStream(1) << "A dependency problem is found: required package " << *package << " conflicts with " << *installed
                   << ". No upgrade or obsolete solution was found for " << installed->getName() << ". Try to add "
                   << installed->getName() << " to removable list." << std::endl;
      throw;
    }
  }
}

// Looks after the installed packages that rely on something the coming package obsoletes. For each
// requirement the vanishing package meets, it first checks whether the problem solves itself
// through the install list, and only then tries the solutions and, last, the removal of the
// requirer.
void PkgManager::findIndirectObsoletes(const Package* package) {
  if (debugOn()) LogStream(3) << "  find indirect obsoletes dependency for " << *package << std::endl;
  const Repository::pkg_range_t obsoleted = repository->getObsoletedBy(package);
  if (obsoleted.first == obsoleted.second) {
    if (debugOn()) LogStream(3) << "    this package have no obsoletes" << std::endl;
    return;
  }
  for (auto m = obsoleted.first; m != obsoleted.second; ++m) {
    const Package* gone = m->second;
    if (gone->getType() != 's') {
      if (debugOn()) LogStream(3) << "    skip not system " << *gone << std::endl;
      continue;
    }
    if (debugOn()) LogStream(3) << "    fix all requires for " << *gone << std::endl;
    const Repository::pkg_range_t requirers = repository->getRequirers(gone);
    for (auto r = requirers.first; r != requirers.second; ++r) {
      const Package* requirer = r->second;
      if (requirer->getType() != 's') continue;
      for (std::size_t i = 0; const Dependency* requirement = requirer->getRequire(i); ++i) {
        // Requirements that the vanishing package does not meet cannot break by its leaving.
        if (!satisfiedBy(*requirement, gone)) continue;

        // Another listed package keeps the requirement met.
        bool kept = false;
        const Repository::provides_range_t providers = repository->findProviders(*requirement);
        for (auto p = providers.first; p != providers.second && !kept; ++p) {
          const Package* owner = (*p)->getOwner();
          // The provider must be in the install list, not merely in the repository, and must
          // differ from the vanishing package. matches is asked again because the lookup alone is
          // not taken as proof.
          kept = owner != gone && isListed(owner) && requirement->matches(**p);
        }
        if (kept) continue;

        // A listed obsoleter replaces the requirer.
        bool replaced = false;
        const Repository::pkg_range_t obsoleters = repository->getObsoleters(requirer);
        // The loop does not stop at the first hit, so the trace names each listed obsoleter that
        // replaces the requirer.
        for (auto e = obsoleters.first; e != obsoleters.second; ++e) {
          const Package* obsoleter = e->second;
          if (!isListed(obsoleter)) continue;
          if (obsoleter->getType() == 's') {
            if (debugOn()) LogStream(3) << " [skip-system]" << *obsoleter << std::endl;
            continue;
          }
          if (debugOn()) {
            LogStream(3) << "      There is obsoleter " << *obsoleter << " for " << *requirer << " in necessaryList\n";
          }
          replaced = true;
        }
        if (replaced) {
          if (debugOn()) LogStream(3) << "      so no need to fix " << *requirer << "\n";
          continue;
        }

        if (debugOn()) LogStream(3) << "      fix obsoleted requires '" << *requirement << "' from " << *requirer << std::endl;
        const Package* newer = findNewerNonBlackPackage(requirer);
        // A newer build that depends on nothing but the vanishing package would be broken in the
        // same way, so the upgrade is not tried for it.
        if (newer != nullptr && !dependsOnlyOn(newer, gone)) {
          LogStream(2) << "We need also install " << *newer << " because " << *package << " is obsoletes " << *gone
                       << " which is need for " << *requirer << std::endl;
          // When the upgrade finds no usable build, control falls through to the obsoleter and
          // then to another provider.
          if (upgrade_mode_solution(newer)) continue;
        }
        if (obsolete_mode_solution(requirer) || replace_mode_solution(requirement, gone, package)) continue;

        // Keyed by requirement, so each broken requirement is reported once even if several passes
        // come by here. The removal is attempted regardless.
        if (reportedObsoleteRequires.insert(requirement)) {
          LogStream(2) << "Unresolved obsoletes: necessary package " << *package << " is obsoletes package " << *gone
                       << ". After install necessary package we will have the dependency '" << *requirement
                       << "' of package " << *requirer << " is unresolved, add to removable " << requirer->getName()
                       << std::endl;
        }
        try {
          removeModeSolution(requirer);
        } catch (const error&) {
          LogStream(1) << "A dependency problem is found: the required package " << *package << " obsoletes " << *gone
                       << " package." << ". After installation the dependency '" << *requirement << "' of package "
                       << *requirer << " will be unresolved. Try to add to removable " << requirer->getName()
                       << std::endl;
          throw;
        }
      }
    }
  }
}

// Looks for packages to be installed whose requirement is met by nothing in the list except
// installed packages that the list itself obsoletes. True means a replacement was added or
// deferred, so the list has new work; false means no such requirement was found. One that cannot
// be repaired black-lists the requirer.
bool PkgManager::findObsoletedProviders() {
  // The checks of each package run when it is examined, and a provider may
  // join the list after its obsoleter was examined (or the other way
  // round); so this looks at the whole list once the pass has nothing left.
  auto listedObsoleter = [&](const Package* installed) -> const Package* {
    const Repository::pkg_range_t obsoleters = repository->getObsoleters(installed);
    for (auto e = obsoleters.first; e != obsoleters.second; ++e) {
      if (e->second->getType() != 's' && isListed(e->second)) return e->second;
    }
    return nullptr;
  };
  for (std::size_t index = 0; index < necessaryList.size(); ++index) {
    const Package* package = necessaryList[index];
    // Requirements of installed packages are covered by findIndirectObsoletes, so just the newly
    // coming ones are checked.
    if (package->getType() == 's') continue;
    for (std::size_t i = 0; const Dependency* requirement = package->getRequire(i); ++i) {
      const Package* gone = nullptr;
      const Package* obsoleter = nullptr;
      bool met = false;
      for (std::size_t k = 0; const Dependency* provide = requirement->getResolved(k); ++k) {
        const Package* owner = provide->getOwner();
        if (!isListed(owner)) continue;
        // An installed provider counts as lost if a listed package obsoletes it; a listed provider
        // that is not installed is accepted as it is.
        const Package* by = owner->getType() == 's' ? listedObsoleter(owner) : nullptr;
        if (by == nullptr) {
          met = true;
          break;
        }
        // The first lost provider and its obsoleter are remembered for the message and the repair.
        // A surviving provider found later still settles the requirement.
        if (gone == nullptr) {
          gone = owner;
          obsoleter = by;
        }
      }
      // A requirement with no listed provider at all is passed over as well; this check concerns
      // only those whose providers are being obsoleted.
      if (met || gone == nullptr) continue;
      LogStream(2) << "The dependency '" << *requirement << "' of necessary package " << *package
                   << " is resolved only by " << *gone << ", which necessary package " << *obsoleter << " obsoletes"
                   << std::endl;
      // replace_mode_solution also returns true when its choice changes nothing, for example if
      // the winner is already listed. Comparing both sizes shows whether there is real progress.
      const std::size_t listed = necessaryList.size();
      const std::size_t deferred = defferedList.size();
      // A requirement gets one attempt. Coming back here with it still unmet leads to the
      // exception below, which keeps the passes from repeating the same repair without end.
      if (obsoletedProviderTries.insert(requirement).second && replace_mode_solution(requirement, gone, obsoleter) &&
          (necessaryList.size() != listed || defferedList.size() != deferred)) {
        return true;
      }
      blackListMasterAndThrowUnhappy(requirement);
    }
  }
  return false;
}

// Finds installed packages that need an older build which the coming package is about to replace,
// and passes each to checkHardwired.
void PkgManager::findIndirectHardwired(const Package* package) {
  if (debugOn()) LogStream(3) << "  find indirect hardwired dependencies for " << *package << std::endl;
  const Repository::name_range_t range = repository->getPackagesByName(package->getName());
  for (auto it = range.first; it != range.second; ++it) {
    const Package* old = it->second;
    // Builds of another architecture family are left out, because the coming package does not
    // replace them; findIndirectArch deals with those.
    if (old->getType() != 's' || old->getVersion().compare(package->getVersion()) >= 0 ||
        !sameArchFamily(old->getArch(), package->getArch())) {
      continue;
    }
    bool examined = false;
    const Repository::pkg_range_t requirers = repository->getRequirers(old);
    for (auto r = requirers.first; r != requirers.second; ++r) {
      const Package* requirer = r->second;
      if (requirer->getType() != 's') continue;
      examined = true;
      checkHardwired(package, old, requirer);
    }
    if (!examined) LogStream(2) << "\tNo packages thas requires older version, skiped\n";
  }
}

// Checks one installed requirer for requirements that the old build meets and the coming one does
// not. Such a requirement goes through four solutions in order: the coming version in another
// architecture, a newer requirer, another provider, an obsoleter of the requirer. Removal is the
// last resort.
void PkgManager::checkHardwired(const Package* coming, const Package* old, const Package* requirer) {
  for (std::size_t i = 0; const Dependency* requirement = requirer->getRequire(i); ++i) {
    // Example: a requirement foo = 1.0 is met by the old foo 1.0 but not by the coming 2.0, so it
    // goes on to the solutions. One such as foo >= 1.0 is met by both and is skipped.
    if (!packageProvides(old, *requirement) || packageProvides(coming, *requirement)) {
      continue;
    }
    if (debugOn()) {
      LogStream(3) << "Hardwired package detected: dependency '" << *requirement << "' of package " << *requirer
                   << " is resolved by old " << *old << " but not resolved by necessary " << *coming << std::endl;
    }
    try {
      // A solution that works ends the check of this requirer; its later requirements are not
      // looked at in this call.
      if (arch_mode_solution(requirement, coming)) return;
    } catch (const error&) {
      LogStream(1) << "Upgrade of " << *requirer << " is necessary, but " << *requirement << " is resolved "
                   << " only by " << *old << " package" << std::endl;
      throw;
    }

    if (const Package* newer = findNewerNonBlackPackage(requirer)) {
      if (debugOn()) LogStream(3) << "  newer non-blacklisted found: " << *newer << std::endl;
      // Without the fitsFor test, an upgrade could bring in a newer requirer that still needs the
      // old version and meets the same problem again.
      if (fitsFor(newer, coming) && upgrade_mode_solution(newer)) return;
    }
    if (replace_mode_solution(requirement, old, coming) || obsolete_mode_solution(requirer)) return;

    if (reportedHardwiredRequires.insert(requirement)) {
      LogStream(2) << "Unresolved dependency: necessary package " << *coming << " have older version " << *old
                   << ". After upgrade we will have the dependency '" << *requirement << "' of package " << *requirer
                   << " is unresolved, add to removable list " << requirer->getName() << std::endl;
    }
    try {
      // If the removal goes through without an error, the loop carries on with the next
      // requirement of the same requirer.
      removeModeSolution(requirer);
    } catch (const error&) {
      LogStream(1) << "A dependency problem is found: an older version of required package " << *coming
                   << " is installed (" << *old << ") " << ". After upgrade procedure the dependency '" << *requirement
                   << "' of package " << *requirer << " will be unresolved. Try to add to removable list "
                   << requirer->getName() << std::endl;
      throw;
    }
  }
}

bool PkgManager::fitsFor(const Package* newer, const Package* coming) {
  // Unfit: a requirement that, black owners aside, only packages named like
  // the coming one satisfy, none of them the coming one itself (or nothing
  // at all): the newer build still needs an old version.
  for (std::size_t i = 0; const Dependency* requirement = newer->getRequire(i); ++i) {
    // Starts as true, so a requirement with no usable provider stays unfit: nothing clears it and
    // byComing remains false.
    bool onlySameName = true;
    bool byComing = false;
    for (std::size_t k = 0; const Dependency* provide = requirement->getResolved(k); ++k) {
      const Package* owner = provide->getOwner();
      if (isBlackPackage(owner)) continue;
      const DependencyLogical* logical = dynamic_cast<const DependencyLogical*>(provide);
      // The name compared is that of the provide, not of its owner. A file, or a capability under
      // another name, therefore counts as help from elsewhere and settles this requirement.
      if (logical == nullptr || logical->getName() != coming->getName()) {
        onlySameName = false;
        break;
      }
      if (owner == coming) byComing = true;
    }
    // Example with foo 2.0 coming: if the newer build needs foo = 1.0 and foo 1.0 alone provides
    // it, the result is false. If foo 2.0 is among the providers, the check moves on to the next
    // requirement.
    if (onlySameName && !byComing) return false;
  }
  return true;
}
