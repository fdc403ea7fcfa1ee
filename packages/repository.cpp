#include "packages/repository.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "common/error.h"
#include "core/log/log.h"
#include "core/opsys.h"
#include "core/progress.h"
#include "core/version.h"
#include "messages/messages.h"
#include "packages/intern.h"
#include "packages/source.h"
#include "updates/products_progress/products_progress.h"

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

// Whether the index already holds the pair (key, value); looks at key's
// range only.
bool hasPair(const Repository::pkg_index_t& index, const Package* key, const Package* value) {
  const auto range = index.equal_range(key);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == value) return true;
  }
  return false;
}

// The checksum or link text of a file provide; a checksum of 32 zeros
// (absent) reads as no checksum, the form it takes through the cache.
std::string fileIdentity(const DependencyFile& file) {
  std::string text = file.getMd5OrLink();
  if (text == kZeroMd5) text.clear();
  return text;
}

std::string printed(const Dependency& dependency) {
  std::ostringstream out;
  dependency.print(out);
  return out.str();
}

}  // namespace

std::size_t Repository::InternedNameHash::operator()(const char* name) const {
  return std::hash<const void*>()(name);
}

Repository::Repository() : nameIndex_(kNameBuckets), providesIndex_(kProvidesBuckets) {}

Repository::Repository(const Repository& other) = default;

Repository::~Repository() {
  // Only the sources registered with this object point back at it; a copy
  // leaves them alone.
  for (Source* source : sources_) {
    if (source->repository_ == this) source->repository_ = nullptr;
  }
}

// ---------------------------------------------------------------- lookups

Repository::name_range_t Repository::getPackagesByName(const char* internedName) const {
  if (namesStale_) rebuildNames();
  return nameIndex_.equal_range(internedName);
}

Package* Repository::findSystemPackage(const char* internedName) const {
  // The highest installed version; a linear walk, because the version order
  // is not strict enough for sorting.
  Package* best = nullptr;
  const name_range_t range = getPackagesByName(internedName);
  for (auto it = range.first; it != range.second; ++it) {
    Package* candidate = it->second;
    if (candidate->getType() != 's') continue;
    if (best == nullptr || candidate->getVersion() > best->getVersion()) best = candidate;
  }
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
  return providesIndex_.equal_range(&dependency);
}

Repository::pkg_range_t Repository::getRequirers(const Package* package) const {
  if (requiresStale_) rebuildRequires();
  return requirersIndex_.equal_range(package);
}

Repository::pkg_range_t Repository::getConflicts(const Package* package) const {
  if (conflictsStale_) rebuildConflicts();
  return conflictsIndex_.equal_range(package);
}

Repository::pkg_range_t Repository::getConflictedBy(const Package* package) const {
  if (conflictsStale_) rebuildConflicts();
  return conflictedByIndex_.equal_range(package);
}

bool Repository::conflicts(const Package* a, const Package* b) const {
  if (conflictsStale_) rebuildConflicts();
  return hasPair(conflictsIndex_, a, b);
}

Repository::pkg_range_t Repository::getObsoletedBy(const Package* package) const {
  if (obsoletesStale_) rebuildObsoletes();
  return obsoletesIndex_.equal_range(package);
}

Repository::pkg_range_t Repository::getObsoleters(const Package* package) const {
  if (obsoletesStale_) rebuildObsoletes();
  return obsoletersIndex_.equal_range(package);
}

void Repository::resolveRequires() { rebuildRequires(); }

// ---------------------------------------------------------------- rebuilds

void Repository::markAllStale() {
  namesStale_ = providesStale_ = requiresStale_ = conflictsStale_ = obsoletesStale_ = true;
}

void Repository::rebuildNames() const {
  LogStream(2) << " (update package names cache) ";
  nameIndex_.clear();
  for (Package* package : pkgList_) nameIndex_.emplace(package->getName(), package);
  namesStale_ = false;
}

void Repository::rebuildProvides() const {
  LogStream(2) << "Regenerate packages provides cache." << std::endl;
  providesIndex_.clear();
  for (Package* package : pkgList_) {
    Progress::checkCancel();
    for (std::size_t i = 0; const Dependency* provide = package->getProvide(i); ++i) {
      providesIndex_.insert(provide);
    }
  }
  providesStale_ = false;
}

void Repository::rebuildRequires() const {
  LogStream(3) << "Resolve requires dependencies in repository." << std::endl;
  requiresIndex_.clear();
  requirersIndex_.clear();
  requiresStale_ = false;
  // Entries of an earlier rebuild would keep black-listing packages whose
  // requirement is met by now.
  unresolved_.clear();

  std::vector<const Dependency*> collected;
  // The requirers index was emptied above and a pair (owner, package) is
  // only ever added while `package` is handled, so the owners added for the
  // current package tell whether a pair exists. A walk of the owner's range
  // would cost as much as the owner has requirers (tens of thousands for a
  // C library) for every requirement.
  std::unordered_set<const Package*> requirersAdded;
  for (std::size_t position = 0; position < pkgList_.size(); ++position) {
    Package* package = pkgList_[position];
    Progress::checkCancel();
    requirersAdded.clear();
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
          if (package->getType() != 's') unresolved_[package] = require;
        }
      } else {
        for (const Dependency* provide : collected) {
          Package* owner = provide->getOwner();
          require->addResolved(provide);
          requiresIndex_.emplace(package, owner);
          if (requirersAdded.insert(owner).second) requirersIndex_.emplace(owner, package);
        }
      }
      ++i;
    }
  }
}

void Repository::rebuildConflicts() const {
  LogStream(2) << "(regen conflicts cache) ";
  conflictsIndex_.clear();
  conflictedByIndex_.clear();
  conflictsStale_ = false;
  for (Package* package : pkgList_) {
    indexConflicts(package);
    indexFileConflicts(package);
  }
}

void Repository::indexConflicts(Package* package) const {
  for (std::size_t i = 0; const Dependency* conflict = package->getConflict(i); ++i) {
    const provides_range_t range = findProviders(*conflict);
    for (auto it = range.first; it != range.second; ++it) {
      if (!conflict->matches(**it)) continue;
      Package* other = (*it)->getOwner();
      if (hasPair(conflictsIndex_, package, other)) continue;
      conflictsIndex_.emplace(package, other);
      conflictedByIndex_.emplace(other, package);
    }
  }
}

void Repository::indexFileConflicts(Package* package) const {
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
      if (hasPair(conflictsIndex_, package, other)) continue;
      if (fileIdentity(*file) == fileIdentity(*otherFile) &&
          file->getLinkTarget() == otherFile->getLinkTarget()) {
        continue;
      }
      LogStream(3) << "Warning: packages conflict by files detected: package " << *package
                   << "\n  conflict with package " << *other << "\n  both have file " << *file
                   << " with different md5 sum." << std::endl;
      conflictsIndex_.emplace(package, other);
      conflictedByIndex_.emplace(other, package);
    }
  }
}

void Repository::rebuildObsoletes() const {
  LogStream(2) << "(regen obsoletes cache) ";
  obsoletesIndex_.clear();
  obsoletersIndex_.clear();
  obsoletesStale_ = false;
  for (Package* package : pkgList_) indexObsoletes(package);
}

void Repository::indexObsoletes(Package* package) const {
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
      if (hasPair(obsoletesIndex_, package, other)) continue;
      obsoletesIndex_.emplace(package, other);
      obsoletersIndex_.emplace(other, package);
    }
  }
}

// ---------------------------------------------------------------- loading

void Repository::append(Package* package) {
  pkgList_.push_back(package);
  listed_.insert(package);
}

bool Repository::addPackage(Package* package, Source* source) {
  if (listed_.count(package) != 0) return false;
  append(package);
  package->setSource(source);
  markAllStale();
  return true;
}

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
      positions.reserve(pkgList_.size());
      for (std::size_t i = 0; i < pkgList_.size(); ++i) positions.emplace(pkgList_[i], i);
    }
  }

  int lineNumber = 0;
  for (;;) {
    const int c = std::getc(stream);
    if (c == EOF) break;
    Progress::checkCancel();
    if (std::isspace(c)) continue;
    std::ungetc(c, stream);
    Package* package = Package::createFromCache(stream, lineNumber);
    package->setType(type);
    package->setSource(source);

    if (mode == add_all) {
      append(package);
      markAllStale();
      continue;
    }

    Package* known = nullptr;
    name_index_t::iterator entry;
    const auto range = nameIndex_.equal_range(package->getName());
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
      append(package);
      markAllStale();
    } else if (mode == keep_existing) {
      delete package;
    } else {
      // The known package stays alive (callers and copies may hold it): it
      // leaves the list as removed, and the new one takes its place.
      const std::size_t position = positions.at(known);
      pkgList_[position] = package;
      listed_.erase(known);
      listed_.insert(package);
      entry->second = package;
      readNow.insert(package);
      positions.erase(known);
      positions.emplace(package, position);
      known->setType('z');
      removedPackages_.insert(known);
      markAllStale();
    }
  }
  markAllStale();
}

void Repository::getBriefInfo() {
  LogStream(1) << "repository: Get brief packages info for all sources" << std::endl;
  // By position: a read may register further sources.
  for (std::size_t i = 0; i < sources_.size(); ++i) sources_[i]->getBrief();
}

void Repository::getFullInfo() {
  LogStream(1) << "repository: Get full packages info for all sources" << std::endl;
  for (std::size_t i = 0; i < sources_.size(); ++i) sources_[i]->getFull();
}

void Repository::removeDeletedPackages() {
  const auto kept = std::stable_partition(pkgList_.begin(), pkgList_.end(),
                                          [](const Package* package) { return package->getType() != 'z'; });
  if (kept == pkgList_.end()) return;
  for (auto it = kept; it != pkgList_.end(); ++it) {
    removedPackages_.insert(*it);
    listed_.erase(*it);
  }
  pkgList_.erase(kept, pkgList_.end());
  // The indexes would otherwise still hand out the removed packages.
  markAllStale();
}

Package* Repository::addRemoverFor(const std::string& name) {
  const auto found = removers_.find(name);
  if (found != removers_.end()) return found->second;

  Package* dummy = new Package("dummy_obsoleter_" + name, "0.0");
  dummy->setType('d');
  dummy->setFilename("dummy_remover_for_" + name);
  dummy->addObsolete(name);
  append(dummy);
  indexObsoletes(dummy);
  LogStream(3) << "addRemoverFor: add package for obsolete " << name << std::endl;
  removers_.emplace(name, dummy);
  return dummy;
}

std::string Repository::getPkgVersionFromSystemDirectly(const std::string& name) const {
  for (const Source* source : sources_) {
    if (source->answersSystemVersionQuery()) return source->getPkgVersionFromSystemDirectly(name);
  }
  return "";
}

void Repository::downloadPackages(const cpkgs_t& packages) {
  int remote = 0;
  for (const Package* package : packages) {
    if (package->getSource() != nullptr && package->getSource()->isRemote()) ++remote;
  }
  Progress::stage(Progress::kDownload, remote);
  for (const Package* package : packages) {
    Progress::checkCancel();
    Source* source = package->getSource();
    if (source == nullptr || !source->isRemote()) continue;
    Progress::step("download", Messages::getMessage("download_file") + package->getName());
    source->downloadPackage(const_cast<Package*>(package));
    if (ProductsProgress* progress = ProductsProgress::instance()) {
      progress->set_progress(1, package->getName());
    }
  }
}

// ---------------------------------------------------------------- sources

void Repository::registerSource(Source* source) {
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void Repository::unregisterSource(Source* source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
  source->removePackages();
  // The source object is going away: nothing may reach it through the
  // packages it delivered.
  for (const Package* package : removedPackages_) {
    if (package->getSource() == source) const_cast<Package*>(package)->setSource(nullptr);
  }
}
