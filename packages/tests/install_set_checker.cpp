// The install-set checker (see install_set_checker.h).

#include "packages/tests/install_set_checker.h"

#include <cstring>
#include <map>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "packages/dependency.h"

namespace install_set {

namespace {

// A provide with the package that lists it. Both pointers are borrowed, so the packages must
// outlive the index.
typedef std::pair<const Dependency*, const Package*> provide_t;

// The provides of a set of packages by name: logical provides by interned
// name, file provides by directory and base name. Built by the checker
// itself from the packages' own lists.
class ProvideIndex {
 public:
  // The provide lists end with null. A package's self provide is added only on request and only if
  // the package has a version: it can meet requirements, but the conflict check builds its index
  // without it.
  ProvideIndex(const std::vector<const Package*>& packages, bool withSelfProvides) {
    for (const Package* package : packages) {
      for (std::size_t i = 0; const Dependency* provide = package->getProvide(i); ++i) add(provide, package);
      if (withSelfProvides && package->hasVersion()) add(package->getSelfProvide(), package);
    }
  }

  // The provides of `dependency`'s name that it matches.
  template <typename F>
  void forMatching(const Dependency& dependency, F&& visit) const {
    // Candidates are of the same kind and name: a file dependency does not look at logical
    // provides, nor a logical one at files. matches() then decides on the condition. A package
    // with several matching provides is visited once for each, so a visitor must cope with
    // repeats.
    const std::vector<provide_t>* candidates = nullptr;
    if (const auto* file = dynamic_cast<const DependencyFile*>(&dependency)) {
      const auto at = files_.find({file->getDirectory(), file->getBaseName()});
      if (at != files_.end()) candidates = &at->second;
    } else if (const auto* logical = dynamic_cast<const DependencyLogical*>(&dependency)) {
      const auto at = names_.find(logical->getName());
      if (at != names_.end()) candidates = &at->second;
    }
    if (candidates == nullptr) return;
    for (const provide_t& candidate : *candidates) {
      if (dependency.matches(*candidate.first)) visit(candidate.second);
    }
  }

  bool satisfied(const Dependency& requirement) const {
    bool found = false;
    forMatching(requirement, [&](const Package*) { found = true; });
    return found;
  }

  const std::map<std::pair<const char*, const char*>, std::vector<provide_t>>& files() const { return files_; }

 private:
  void add(const Dependency* provide, const Package* package) {
    if (const auto* file = dynamic_cast<const DependencyFile*>(provide)) {
      files_[{file->getDirectory(), file->getBaseName()}].emplace_back(provide, package);
    } else if (const auto* logical = dynamic_cast<const DependencyLogical*>(provide)) {
      names_[logical->getName()].emplace_back(provide, package);
    }
  }

  // The keys are pointers, which works because the names, directories and base names of
  // dependencies are interned: equal text means equal pointer. The standard library has no hash
  // for std::pair, hence the ordered map for files.
  std::unordered_map<const char*, std::vector<provide_t>> names_;
  std::map<std::pair<const char*, const char*>, std::vector<provide_t>> files_;
};

bool sameName(const Package* a, const Package* b) { return a->getName() == b->getName(); }

// A package without a version makes this false, and newer() as well, so it is neither equal to nor
// newer than another.
bool equalVersions(const Package* a, const Package* b) {
  return a->hasVersion() && b->hasVersion() && a->getVersion().compare(b->getVersion()) == 0;
}

bool newer(const Package* a, const Package* b) {
  return a->hasVersion() && b->hasVersion() && a->getVersion().compare(b->getVersion()) > 0;
}

// Type 's' counts as installed even outside the given set, so such a package in the result is not
// treated as new.
bool isInstalled(const Package* package, const std::unordered_set<const Package*>& installed) {
  return package->getType() == 's' || installed.count(package) != 0;
}

// The non-installed packages of the result, each once, in result order.
std::vector<const Package*> newPackages(const Input& input, const std::unordered_set<const Package*>& installed) {
  std::vector<const Package*> fresh;
  std::unordered_set<const Package*> seen;
  for (const Package* package : input.result) {
    if (!isInstalled(package, installed) && seen.insert(package).second) fresh.push_back(package);
  }
  return fresh;
}

// Whether the file provides f (of a) and g (of b) of one path make a and b
// conflict, with the exclusions of the repository's file conflicts.
bool filesConflict(const Package* a, const DependencyFile& f, const Package* b, const DependencyFile& g) {
  // Two directories may share a path. Packages of one name are excused if they have the same
  // architecture or equal versions.
  if (f.isDirectory() && g.isDirectory()) return false;
  if (sameName(a, b) && (a->getArch() == b->getArch() || equalVersions(a, b))) return false;
  // Checksum and link target must both agree. Two regular files with different checksums conflict,
  // and so does a link with a regular file that has a checksum.
  return !(f.getMd5OrLink() == g.getMd5OrLink() && f.getLinkTarget() == g.getLinkTarget());
}

}  // namespace

std::string Verdict::text() const {
  std::string text;
  for (const std::string& problem : problems) text += problem + "\n";
  return text;
}

// Apart from equal texts, only four-character names of the form i?86 make a family: i386 and i686
// belong together, i686 and x86_64 do not.
bool sameArchFamily(const char* a, const char* b) {
  if (std::strcmp(a, b) == 0) return true;
  auto x86 = [](const char* arch) {
    return std::strlen(arch) == 4 && arch[0] == 'i' && arch[2] == '8' && arch[3] == '6';
  };
  return x86(a) && x86(b);
}


// With foo.i386 installed, a new foo.i686 takes its place, while a new foo.x86_64 is added beside
// it. A new package of another name removes an installed one by obsoleting something it provides.
// The installed packages that stay come first, then the new ones in result order.
std::vector<const Package*> finalSystem(const Input& input) {
  const std::unordered_set<const Package*> installed(input.installed.begin(), input.installed.end());
  const std::vector<const Package*> fresh = newPackages(input, installed);
  std::vector<const Package*> system;
  for (const Package* old : input.installed) {
    bool leaves = false;
    for (const Package* package : fresh) {
      if (sameName(package, old)) {
        // For equal names the architecture alone decides. Versions are not compared, so an older
        // package in the result replaces the installed one too.
        leaves = sameArchFamily(package->getArch(), old->getArch());
      } else {
        for (std::size_t i = 0; const Dependency* obsolete = package->getObsolete(i); ++i) {
          if (old->provides(*obsolete)) {
            leaves = true;
            break;
          }
        }
      }
      if (leaves) break;
    }
    if (!leaves) system.push_back(old);
  }
  system.insert(system.end(), fresh.begin(), fresh.end());
  return system;
}

// The checks do not stop at the first problem; each adds its findings to one list. Checks (1) to
// (3) look at the result as given, (4) to (6) at the system that would exist after installing it.
Verdict check(const Input& input) {
  Verdict verdict;
  auto problem = [&](const std::string& text) { verdict.problems.push_back(text); };
  const std::unordered_set<const Package*> installed(input.installed.begin(), input.installed.end());
  const std::unordered_set<const Package*> known(input.all.begin(), input.all.end());
  const std::unordered_set<const Package*> inResult(input.result.begin(), input.result.end());
  const std::unordered_set<const Package*> inStart(input.start.begin(), input.start.end());

  // (1) The start packages.
  for (const Package* start : input.start) {
    if (isInstalled(start, installed) || inResult.count(start) != 0) continue;
    bool replaced = false;
    // A missing start package is accepted if a newer one of its name is in the result, as foo-1.1
    // for foo-1.0.
    for (const Package* package : input.result) replaced = replaced || (sameName(package, start) && newer(package, start));
    if (!replaced) problem("(1) the start package " + printed(*start) + " is not in the result");
  }

  // (2) Added packages and other versions of their names.
  for (const Package* added : input.result) {
    if (inStart.count(added) != 0) continue;
    for (const Package* other : input.result) {
      // Packages of one name without versions count as different here, because equalVersions() is
      // false for them. The break keeps it to one report for each pass over an added package.
      if (other != added && sameName(other, added) && !equalVersions(other, added)) {
        problem("(2) the added package " + printed(*added) + " shares its name with " + printed(*other));
        break;
      }
    }
  }

  // (3) Black, removed or unknown result packages.
  for (const Package* package : input.result) {
    if (package->getType() == 'z') problem("(3) the result package " + printed(*package) + " is removed (type 'z')");
    if (input.black.count(package) != 0) problem("(3) the result package " + printed(*package) + " is black");
    // An empty list of known packages switches this check off. Type 'd', the type of the dummy
    // owner of ownerless dependencies, is exempt.
    if (!known.empty() && known.count(package) == 0 && package->getType() != 'd')
      problem("(3) the result package " + printed(*package) + " is none of the known packages");
  }

  const std::vector<const Package*> system = finalSystem(input);
  const ProvideIndex systemProvides(system, true);

  // (4) Requirements of the new packages.
  for (const Package* package : newPackages(input, installed)) {
    for (std::size_t i = 0; const Dependency* requirement = package->getRequire(i); ++i) {
      if (isRpmlibName(requirement->name().c_str())) continue;
      if (!systemProvides.satisfied(*requirement))
        problem("(4) the requirement '" + printed(*requirement) + "' of " + printed(*package) +
                " is met by no package of the final system");
    }
  }

  // (5) Requirements of the installed packages that stay.
  const ProvideIndex installedProvides(input.installed, true);
  for (const Package* package : system) {
    if (!isInstalled(package, installed)) continue;
    for (std::size_t i = 0; const Dependency* requirement = package->getRequire(i); ++i) {
      if (isRpmlibName(requirement->name().c_str())) continue;
      // Only a loss is reported: a requirement that the installed packages did not meet before is
      // not held against the result.
      if (installedProvides.satisfied(*requirement) && !systemProvides.satisfied(*requirement))
        problem("(5) the requirement '" + printed(*requirement) + "' of the installed " + printed(*package) +
                " was met before and is met by no package of the final system");
    }
  }

  // (6) Conflicts inside the final system.
  const std::unordered_set<const Package*> inSystem(system.begin(), system.end());
  auto excluded = [&](const Package* a, const Package* b) {
    if (a == b) return true;
    // Conflicts between two installed packages are not charged to the result.
    if (isInstalled(a, installed) && isInstalled(b, installed)) return true;
    const bool oneInstalled = isInstalled(a, installed) || isInstalled(b, installed);
    return oneInstalled && sameName(a, b) && sameArchFamily(a->getArch(), b->getArch());
  };
  std::set<std::pair<const Package*, const Package*>> reported;
  auto conflictProblem = [&](const Package* a, const Package* b, const std::string& why) {
    // Ordering the pair by address gives both directions one key, so a mutual conflict or several
    // clashing files yield a single problem, with the first reason found.
    const auto key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
    if (reported.insert(key).second)
      problem("(6) " + printed(*a) + " and " + printed(*b) + " are both in the final system, but " + why);
  };
  const ProvideIndex systemPlainProvides(system, false);
  for (const Package* package : system) {
    for (std::size_t i = 0; const Dependency* conflict = package->getConflict(i); ++i) {
      systemPlainProvides.forMatching(*conflict, [&](const Package* other) {
        if (!excluded(package, other) && inSystem.count(other) != 0)
          conflictProblem(package, other, printed(*package) + " conflicts with '" + printed(*conflict) + "'");
      });
    }
  }
  for (const auto& path : systemPlainProvides.files()) {
    const std::vector<provide_t>& owners = path.second;
    for (std::size_t i = 0; i < owners.size(); ++i) {
      // Starting after i compares each pair of entries for a path once.
      for (std::size_t j = i + 1; j < owners.size(); ++j) {
        const Package* a = owners[i].second;
        const Package* b = owners[j].second;
        if (excluded(a, b)) continue;
        // The casts hold because add() puts a provide into this map only after its dynamic_cast to
        // DependencyFile has succeeded.
        const auto& f = static_cast<const DependencyFile&>(*owners[i].first);
        const auto& g = static_cast<const DependencyFile&>(*owners[j].first);
        if (filesConflict(a, f, b, g))
          conflictProblem(a, b, "both carry " + printed(f) + " with different contents");
      }
    }
  }
  return verdict;
}

}  // namespace install_set
