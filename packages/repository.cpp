#include "packages/repository.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "core/error.h"
#include "core/opsys.h"
#include "core/progress.h"
#include "core/version.h"
#include "log/log.h"
#include "packages/intern.h"
#include "packages/package_store.h"
#include "packages/repository_index.h"
#include "packages/source.h"

namespace {

const char kUnit[] = "Repository";
// A provide of a file provide's path that is not a file provide.
const int kFileProvideLine = 412;

const char kZeroMd5[] = "00000000000000000000000000000000";

// Set once per process when the detected OS is "SuSE": obsoletes then match
// packages by name only (except for dummy removers), as that system's rpm
// does. Shared by all repositories and their copies.
bool suseObsoletes = false;

void checkSuse() {
  if (suseObsoletes) return;
  if (Opsys().getOsName() == "SuSE") {
    LogStream(2) << "Warning: SuSE have patched rpm so obsoletes to virtual provides doesn't work. "
                 << "\n  Its rpm matches an obsolete only against package names (see the rpm reports "
                 << "about obsoletes of virtual provides in the SuSE and openSUSE bug trackers)."
                 << std::endl;
    suseObsoletes = true;
  }
}

// The checksum or link text of a file provide; a checksum of 32 zeros
// (absent) reads as no checksum, the form it takes through the cache.
std::string fileIdentity(const DependencyFile& file) {
  std::string text = file.getMd5OrLink();
  if (text == kZeroMd5) text.clear();
  return text;
}

}  // namespace

std::size_t Repository::InternedNameHash::operator()(const char* name) const {
  return std::hash<const void*>()(name);
}

Repository::AdoptedSources::AdoptedSources() = default;

Repository::AdoptedSources::AdoptedSources(const AdoptedSources& /*other*/) {}

Repository::AdoptedSources::~AdoptedSources() = default;

Repository::Repository() = default;

Repository::Repository(const Repository& other) = default;

Repository::~Repository() {
  // Only the sources registered with this object point back at it. Those of
  // the list that came with a copy may be gone: they are not touched.
  for (Source* source : ownSources_.list) source->repository_ = nullptr;
  // Detached first, so their destructors leave the dying lists alone.
  adoptedSources_.list.clear();
}

// ---------------------------------------------------------------- contents

const Repository::pkgs_t& Repository::pkgList() const { return list_->packages; }

const std::map<const Package*, const Dependency*>& Repository::unresolved() const { return requires_->unresolved; }

const std::set<const Package*>& Repository::removedPackages() const { return *removedPackages_; }

const std::map<std::string, Package*>& Repository::removers() const { return *removers_; }

const std::vector<Source*>& Repository::sources() const { return *sources_; }

// ---------------------------------------------------------------- lookups

Repository::name_range_t Repository::getPackagesByName(const char* internedName) const {
  if (namesStale_) rebuildNames();
  return names_->index.equal_range(internedName);
}

Package* Repository::findSystemPackage(const char* internedName) const {
  const name_range_t range = getPackagesByName(internedName);
  const NameBlock& names = *names_;
  // A type change anywhere may make a package installed or take that state
  // away (the installers set 's' and 'z'), so it drops every answer.
  const std::uint64_t typeChanges = Package::typeChanges();
  if (names.typeChanges != typeChanges) {
    names.systemPackages.clear();
    names.typeChanges = typeChanges;
  }
  const auto known = names.systemPackages.find(internedName);
  if (known != names.systemPackages.end()) return known->second;

  // The highest installed version; a linear walk, because the version order
  // is not strict enough for sorting. Kept only once it is known: a package
  // without a version throws here on every call.
  Package* best = nullptr;
  for (auto it = range.first; it != range.second; ++it) {
    Package* candidate = it->second;
    if (candidate->getType() != 's') continue;
    if (best == nullptr || candidate->getVersion() > best->getVersion()) best = candidate;
  }
  names.systemPackages.emplace(internedName, best);
  return best;
}

Package* Repository::findNewestPackage(const std::string& name) const {
  Package* best = nullptr;
  const name_range_t range = getPackagesByName(intern(name));
  for (auto it = range.first; it != range.second; ++it) {
    Package* candidate = it->second;
    if (best == nullptr || candidate->getVersion() > best->getVersion()) best = candidate;
  }
  return best;
}

Package* Repository::findPackage(const char* internedName, const Version& version,
                                 const char* arch) const {
  const name_range_t range = getPackagesByName(internedName);
  for (auto it = range.first; it != range.second; ++it) {
    Package* candidate = it->second;
    if (candidate->hasVersion() && candidate->getVersion() == version &&
        std::string(candidate->getArch()) == (arch == nullptr ? "" : arch)) {
      return candidate;
    }
  }
  return nullptr;
}

Repository::provides_range_t Repository::findProviders(const Dependency& dependency) const {
  if (providesStale_) rebuildProvides();
  return provides_->find(dependency);
}

Repository::pkg_range_t Repository::getRequirers(const Package* package) const {
  if (requiresStale_) rebuildRequires();
  return requires_->requirers.range(package);
}

Repository::pkg_range_t Repository::getConflicts(const Package* package) const {
  if (conflictsStale_) rebuildConflicts();
  return conflicts_->forward.range(package);
}

Repository::pkg_range_t Repository::getConflictedBy(const Package* package) const {
  if (conflictsStale_) rebuildConflicts();
  return conflicts_->backward.range(package);
}

bool Repository::conflicts(const Package* a, const Package* b) const {
  if (conflictsStale_) rebuildConflicts();
  return conflicts_->forward.contains(a, b);
}

Repository::pkg_range_t Repository::getObsoletedBy(const Package* package) const {
  if (obsoletesStale_) rebuildObsoletes();
  return obsoletes_->forward.range(package);
}

Repository::pkg_range_t Repository::getObsoleters(const Package* package) const {
  if (obsoletesStale_) rebuildObsoletes();
  return obsoletes_->backward.range(package);
}

void Repository::resolveRequires() { rebuildRequires(); }

void Repository::markRequiresStale() { requiresStale_ = true; }

// ---------------------------------------------------------------- rebuilds

void Repository::markAllStale() {
  namesStale_ = providesStale_ = requiresStale_ = conflictsStale_ = obsoletesStale_ = true;
}

void Repository::rebuildNames() const {
  LogStream(2) << " (update package names cache) ";
  NameBlock& names = names_.renew();
  // Room for the whole list at once instead of rehashing step by step; the
  // packages of one name keep their order through a rehash.
  names.index.reserve(list_->packages.size());
  for (Package* package : list_->packages) names.index.emplace(package->getName(), package);
  namesStale_ = false;
}

void Repository::rebuildProvides() const {
  LogStream(2) << "Regenerate packages provides cache." << std::endl;
  provides_.renew().build(list_->packages);
  providesStale_ = false;
}

void Repository::rebuildRequires() const {
  LogStream(3) << "Resolve requires dependencies in repository." << std::endl;
  // Entries of an earlier rebuild in `unresolved` would keep black-listing
  // packages whose requirement is met by now: the block starts empty.
  RequiresBlock& block = requires_.renew();
  requiresStale_ = false;

  std::vector<const Dependency*> collected;
  // The index was emptied above and a pair (owner, package) is only
  // ever added while `package` is handled, so the pairs added for the
  // current package tell whether a pair exists: they are the end of the
  // requirers' added list, from `packageStart` on. Past a few owners a
  // hash set answers instead of that walk.
  constexpr std::size_t kWalkedOwners = 32;
  std::unordered_set<const Package*> requirersAdded;
  const pkg_index_t& requirersRun = block.requirers.added();
  // Mostly one requirer pair per requirement: room for that many saves
  // growing the array step by step.
  std::size_t requirements = 0;
  for (const Package* package : list_->packages) {
    for (std::size_t i = 0; package->getRequire(i) != nullptr; ++i) ++requirements;
  }
  block.requirers.reserve(requirements);
  // Cancelled, the index keeps what was built so far.
  repository_index::fillThenSeal(block.requirers, [&] {
    for (std::size_t position = 0; position < list_->packages.size(); ++position) {
      Package* package = list_->packages[position];
      Progress::checkCancel();
      requirersAdded.clear();
      const std::size_t packageStart = requirersRun.size();
      const auto addRequirer = [&](Package* owner) {
        const std::size_t owners = requirersRun.size() - packageStart;
        if (owners < kWalkedOwners) {
          for (std::size_t at = packageStart; at < requirersRun.size(); ++at) {
            if (requirersRun[at].first == owner) return;
          }
          if (owners + 1 == kWalkedOwners) {
            for (std::size_t at = packageStart; at < requirersRun.size(); ++at) {
              requirersAdded.insert(requirersRun[at].first);
            }
            requirersAdded.insert(owner);
          }
        } else if (!requirersAdded.insert(owner).second) {
          return;
        }
        block.requirers.add(owner, package);
      };
      std::size_t i = 0;
      while (Dependency* require = package->getRequire(i)) {
        require->clearResolved();
        collected.clear();
        bool selfProvided = false;
        const provides_range_t range = findProviders(*require);
        for (auto it = range.first; it != range.second; ++it) {
          const Dependency* provide = *it;
          if (!require->matches(*provide)) continue;
          const Package* owner = provide->getOwner();
          if (owner == package) {
            selfProvided = true;
            break;
          }
          if (owner->getName() != package->getName()) collected.push_back(provide);
        }
        if (selfProvided) {
          // The list shifts: the next requirement is now at index i.
          package->removeRequire(i);
          continue;
        }
        if (collected.empty()) {
          const std::string text = printed(*require);
          if (!isIgnoredRequire(text)) {
            LogStream(1) << "Warning: unresolved requires '" << text << "' from " << *package << std::endl;
            if (package->getType() != 's') block.unresolved[package] = require;
          }
        } else {
          for (const Dependency* provide : collected) {
            Package* owner = provide->getOwner();
            require->addResolved(provide);
            addRequirer(owner);
          }
        }
        ++i;
      }
    }
  });
}

void Repository::rebuildConflicts() const {
  LogStream(2) << "(regen conflicts cache) ";
  PairBlock& conflicts = conflicts_.renew();
  conflictsStale_ = false;
  repository_index::fillThenSeal(conflicts, [&] {
    for (Package* package : list_->packages) {
      indexConflicts(package, conflicts);
      indexFileConflicts(package, conflicts);
    }
  });
}

void Repository::indexConflicts(Package* package, PairBlock& conflicts) const {
  for (std::size_t i = 0; const Dependency* conflict = package->getConflict(i); ++i) {
    const provides_range_t range = findProviders(*conflict);
    for (auto it = range.first; it != range.second; ++it) {
      if (!conflict->matches(**it)) continue;
      conflicts.insert(package, (*it)->getOwner());
    }
  }
}

void Repository::indexFileConflicts(Package* package, PairBlock& conflicts) const {
  for (std::size_t i = 0; const Dependency* provide = package->getProvide(i); ++i) {
    const DependencyFile* file = dynamic_cast<const DependencyFile*>(provide);
    if (file == nullptr || file->isDirectory()) continue;
    const provides_range_t range = findProviders(*file);
    for (auto it = range.first; it != range.second; ++it) {
      const DependencyFile* otherFile = dynamic_cast<const DependencyFile*>(*it);
      if (otherFile == nullptr) throw internal_error(kUnit, kFileProvideLine);
      Package* other = otherFile->getOwner();
      if (other->getName() == package->getName()) {
        // The package itself or another version of it on its architecture,
        // or the same version built for another architecture.
        if (other->getArch() == package->getArch()) continue;
        if (other->hasVersion() && package->hasVersion() &&
            other->getVersion() == package->getVersion()) {
          continue;
        }
      }
      if (conflicts.forward.contains(package, other)) continue;
      if (fileIdentity(*file) == fileIdentity(*otherFile) &&
          file->getLinkTarget() == otherFile->getLinkTarget()) {
        continue;
      }
      LogStream(3) << "Warning: packages conflict by files detected: package " << *package
                   << "\n  conflict with package " << *other << "\n  both have file " << *file
                   << " with different md5 sum." << std::endl;
      conflicts.insert(package, other);
    }
  }
}

void Repository::rebuildObsoletes() const {
  LogStream(2) << "(regen obsoletes cache) ";
  PairBlock& obsoletes = obsoletes_.renew();
  obsoletesStale_ = false;
  repository_index::fillThenSeal(obsoletes, [&] {
    for (Package* package : list_->packages) indexObsoletes(package, obsoletes);
  });
}

void Repository::indexObsoletes(Package* package, PairBlock& obsoletes) const {
  checkSuse();
  for (std::size_t i = 0; const Dependency* obsolete = package->getObsolete(i); ++i) {
    const DependencyLogical* logical = dynamic_cast<const DependencyLogical*>(obsolete);
    const provides_range_t range = findProviders(*obsolete);
    for (auto it = range.first; it != range.second; ++it) {
      if (!obsolete->matches(**it)) continue;
      Package* other = (*it)->getOwner();
      if (other->getName() == package->getName()) continue;
      if (suseObsoletes && package->getType() != 'd' &&
          (logical == nullptr || logical->getName() != other->getName())) {
        LogStream(2) << "Warning: ignore obsolete package " << *other << " by package " << *package
                     << " because it not supporting on this system" << std::endl;
        continue;
      }
      obsoletes.insert(package, other);
    }
  }
}

// ---------------------------------------------------------------- loading

void Repository::append(Package* package) {
  ListBlock& list = list_.edit();
  list.packages.push_back(package);
  list.listed.insert(package);
}

bool Repository::addPackage(Package* package, Source* source) {
  if (list_->listed.contains(package)) return false;
  append(package);
  package->setSource(source);
  markAllStale();
  return true;
}

Package* Repository::own(std::unique_ptr<Package> package) {
  if (!store_) store_ = std::make_shared<PackageStore>();
  return store_->adopt(std::move(package));
}

Package* Repository::adoptPackage(std::unique_ptr<Package> package, Source* source) {
  Package* adopted = own(std::move(package));
  addPackage(adopted, source);
  return adopted;
}

bool Repository::contains(const Package* package) const { return list_->listed.contains(package); }

void Repository::addFromCache(FILE* stream, Package::type_t type, dups_mode_t mode, Source* source) {
  // Duplicates are looked for among the packages known when the call
  // began: the name index as rebuilt now. Packages read by this call go to
  // the list only, and an entry this call has filled is no candidate again,
  // so two equal blocks of one stream are both kept.
  std::unordered_map<const Package*, std::size_t> positions;
  std::unordered_set<const Package*> readNow;
  if (mode != add_all) {
    rebuildNames();
    if (mode == replace_same_source) {
      const pkgs_t& packages = list_->packages;
      positions.reserve(packages.size());
      for (std::size_t i = 0; i < packages.size(); ++i) positions.emplace(packages[i], i);
    }
  }

  // The blocks of one stream repeat their condition texts a lot.
  VersionSharing sharing;
  int lineNumber = 0;
  for (;;) {
    const int c = std::getc(stream);
    if (c == EOF) break;
    Progress::checkCancel();
    if (std::isspace(c)) continue;
    std::ungetc(c, stream);
    std::unique_ptr<Package> read(Package::createFromCache(stream, lineNumber));
    read->setType(type);
    read->setSource(source);

    if (mode == add_all) {
      append(own(std::move(read)));
      markAllStale();
      continue;
    }
    Package* package = read.get();

    Package* known = nullptr;
    name_index_t::iterator entry;
    // The index rebuilt above belongs to this repository alone (a rebuild
    // never shares), so editing it copies nothing.
    NameBlock& names = names_.edit();
    const auto range = names.index.equal_range(package->getName());
    for (auto it = range.first; it != range.second; ++it) {
      Package* candidate = it->second;
      if (readNow.count(candidate) != 0) continue;
      if (mode == replace_same_source && candidate->getSource() != source) continue;
      if (candidate->hasVersion() != package->hasVersion()) continue;
      if (candidate->hasVersion() && !(candidate->getVersion() == package->getVersion())) continue;
      if (candidate->getArch() != package->getArch()) continue;
      known = candidate;
      entry = it;
      break;
    }

    if (known == nullptr) {
      append(own(std::move(read)));
      markAllStale();
    } else if (mode == keep_existing) {
      // A duplicate: it goes with `read`.
      continue;
    } else {
      own(std::move(read));
      // The known package stays alive (callers and copies may hold it): it
      // leaves the list as removed, and the new one takes its place.
      const std::size_t position = positions.at(known);
      ListBlock& list = list_.edit();
      list.packages[position] = package;
      list.listed.erase(known);
      list.listed.insert(package);
      entry->second = package;
      names.systemPackages.clear();
      readNow.insert(package);
      positions.erase(known);
      positions.emplace(package, position);
      known->setType('z');
      removedPackages_.edit().insert(known);
      markAllStale();
    }
  }
  markAllStale();
}

void Repository::getBriefInfo() {
  LogStream(1) << "repository: Get brief packages info for all sources" << std::endl;
  // By position: a read may register further sources.
  for (std::size_t i = 0; i < sources_->size(); ++i) (*sources_)[i]->getBrief();
}

void Repository::getFullInfo() {
  LogStream(1) << "repository: Get full packages info for all sources" << std::endl;
  for (std::size_t i = 0; i < sources_->size(); ++i) (*sources_)[i]->getFull();
}

void Repository::removeDeletedPackages() {
  const auto removed = [](const Package* package) { return package->getType() == 'z'; };
  // Nothing to remove leaves a shared list shared.
  if (std::none_of(list_->packages.begin(), list_->packages.end(), removed)) return;
  ListBlock& list = list_.edit();
  std::set<const Package*>& removedPackages = removedPackages_.edit();
  const auto kept = std::stable_partition(list.packages.begin(), list.packages.end(),
                                          [&](const Package* package) { return !removed(package); });
  for (auto it = kept; it != list.packages.end(); ++it) {
    removedPackages.insert(*it);
    list.listed.erase(*it);
  }
  list.packages.erase(kept, list.packages.end());
  // The indexes would otherwise still hand out the removed packages.
  markAllStale();
}

Package* Repository::addRemoverFor(const std::string& name) {
  const auto found = removers_->find(name);
  if (found != removers_->end()) return found->second;

  Package* dummy = own(std::unique_ptr<Package>(new Package("dummy_obsoleter_" + name, "0.0")));
  dummy->setType('d');
  dummy->setFilename("dummy_remover_for_" + name);
  dummy->addObsolete(name);
  append(dummy);
  // A stale index is rebuilt before any lookup reads it, so its entries do
  // not matter: an empty block saves copying a shared one.
  PairBlock& obsoletes = obsoletesStale_ ? obsoletes_.renew() : obsoletes_.edit();
  repository_index::fillThenSeal(obsoletes, [&] { indexObsoletes(dummy, obsoletes); });
  LogStream(3) << "addRemoverFor: add package for obsolete " << name << std::endl;
  removers_.edit().emplace(name, dummy);
  return dummy;
}

std::string Repository::getPkgVersionFromSystemDirectly(const std::string& name) const {
  for (const Source* source : *sources_) {
    if (source->answersSystemVersionQuery()) return source->getPkgVersionFromSystemDirectly(name);
  }
  return "";
}

// ---------------------------------------------------------------- sources

void Repository::registerSource(Source* source) {
  if (std::find(sources_->begin(), sources_->end(), source) == sources_->end()) sources_.edit().push_back(source);
  std::vector<Source*>& own = ownSources_.list;
  if (std::find(own.begin(), own.end(), source) == own.end()) own.push_back(source);
}

void Repository::adoptSource(std::unique_ptr<Source> source) {
  const std::vector<Source*>& own = ownSources_.list;
  if (source == nullptr || std::find(own.begin(), own.end(), source.get()) == own.end())
    throw INTERNAL_ERROR();
  adoptedSources_.list.push_back(std::move(source));
}

void Repository::unregisterSource(Source* source) {
  if (std::find(sources_->begin(), sources_->end(), source) != sources_->end()) {
    std::vector<Source*>& sources = sources_.edit();
    sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end());
  }
  std::vector<Source*>& own = ownSources_.list;
  own.erase(std::remove(own.begin(), own.end(), source), own.end());
  source->removePackages();
  // The source object is going away: nothing may reach it through the
  // packages it delivered.
  for (const Package* package : *removedPackages_) {
    if (package->getSource() == source) const_cast<Package*>(package)->setSource(nullptr);
  }
}
