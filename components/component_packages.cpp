// The package lists of the final selection: what to install (build, key and
// bootstrapper packages), what to remove, and which unselected components
// the resolver pulled in.

#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include <boost/format.hpp>

#include "catalogue/build.h"
#include "catalogue/release.h"
#include "core/checked_pointer"
#include "core/error.h"
#include "components/component_manager.h"
#include "core/fileops.h"
#include "core/products_progress.h"
#include "core/version.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/intern.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "packages/rpm_package.h"

namespace {

// An install list with the interned names it holds beside it, so that "the
// list already holds a package of that name" stays a lookup.
class InstallList {
 public:
  explicit InstallList(cpkgs_t& list) : list_(list) {
    for (const Package* package : list_) names_.insert(package->getName());
  }
  bool holds(const char* internedName) const { return names_.count(internedName) != 0; }
  void append(const Package* package) {
    list_.push_back(package);
    names_.insert(package->getName());
  }

 private:
  cpkgs_t& list_;
  std::unordered_set<const char*> names_;
};

// True when the installed package is of the same or a newer version than
// the candidate, which then is not installed.
bool installedIsCurrent(const Package* installed, const Package* candidate) {
  if (installed == nullptr) return false;
  const Version& have = installed->getVersion();
  const Version& want = candidate->getVersion();
  return have > want || have == want;
}

// Both architectures are of the i*86 family and differ (i386 -> i686): an
// RPM upgrade then changes the architecture of the installed package.
bool changesX86Arch(const Package* installed, const Package* candidate) {
  if (dynamic_cast<const RPMPackage*>(candidate) == nullptr) return false;
  const std::string from = installed->getArch();
  const std::string to = candidate->getArch();
  return !from.empty() && !to.empty() && from != to && from[0] == 'i' && to[0] == 'i';
}

void countForProgress(ProductsProgress* progress, const RkComponent* component,
                      const Package* package) {
  if (progress != nullptr) {
    progress->add_product_package(component->build->release.lock(), package->getName());
  }
}

// The repository's package for a build package the component lists; null
// when the repository lacks it.
const Package* buildCandidate(const Package* listed, const Repository& repository) {
  return repository.findPackage(listed->getName(), listed->getVersion(), listed->getArch());
}

// Whether the install list takes the component's key packages: it has a
// key-package set, and is no FreeBSD package or port (those are installed
// by their own names only).
bool takesKeyPackages(const RkComponent* component) {
  if (component->keyPackageSets.empty()) return false;
  return component->packages.empty() || !component->isPkgBased();
}

// The package that supplies the key package `name` (the repository's copy
// when it has one); null when none is available.
const Package* keyCandidate(const RkComponent* component, const std::string& name,
                            const Repository* repository,
                            SystemSpecificConfigurator* configurator) {
  const Package* available = component->findAvailablePackage(name, repository, configurator);
  if (available == nullptr) return nullptr;
  const Package* candidate =
      repository->findPackage(available->getName(), available->getVersion(), available->getArch());
  return candidate != nullptr ? candidate : available;
}

// Appends the repository's package for each package of `packages` of the
// component.
void addComponentPackages(const RkComponent* component, const std::vector<Package*>& packages,
                          const checked_pointer<const Repository>& repository, InstallList& list) {
  ProductsProgress* progress = ProductsProgress::instance();
  for (const Package* listed : packages) {
    const Package* candidate = buildCandidate(listed, *repository);
    if (candidate == nullptr) {
      LogStream(1) << "Package " << *listed
                   << " from inf3 file not found in build headers (hdr.gz) file." << std::endl;
      throw error(1, 1, 1, 3) << boost::format(Messages::getMessage("err_misheaders")) % ".inf3" %
                                     ".hdr.gz";
    }
    if (list.holds(candidate->getName())) continue;
    const Package* installed = repository->findSystemPackage(candidate->getName());
    // A port built with the component's own options is rebuilt whatever is
    // installed.
    const bool portWithOptions = component->portOptions.count(candidate->getFilename()) != 0;
    if (!portWithOptions && installedIsCurrent(installed, candidate)) {
      LogStream(1) << "  skip package '" << *candidate << "' from component " << component->name
                   << " - there is same or newer version of this package is installed (in system "
                   << *installed << ")" << std::endl;
      continue;
    }
    if (installed != nullptr && changesX86Arch(installed, candidate)) {
      LogStream(1) << "Warning: The package architecture will be changed during upgrade: Trying "
                      "to upgrade "
                   << *installed << " to " << *candidate << std::endl;
    }
    list.append(candidate);
    LogStream(3) << "  Scheduling the following package for installation: "
                 << candidate->getFilename() << std::endl;
    countForProgress(progress, component, candidate);
  }
}

// Appends the available packages of the component's first key-package set.
void addKeyPackages(const RkComponent* component,
                    const checked_pointer<const Repository>& repository,
                    SystemSpecificConfigurator* configurator, InstallList& list) {
  if (!takesKeyPackages(component)) return;
  ProductsProgress* progress = ProductsProgress::instance();
  for (const std::string& name : component->keyPackageSets.front().present) {
    if (list.holds(intern(fileops::basename(name)))) continue;
    const Package* candidate = keyCandidate(component, name, &*repository, configurator);
    if (candidate == nullptr) {
      LogStream(1) << "Warning: key package " << name << " is not available" << std::endl;
      continue;
    }
    const Package* installed = repository->findSystemPackage(candidate->getName());
    if (installedIsCurrent(installed, candidate)) {
      LogStream(2) << "  skip  keypackage '" << *candidate << "' from component "
                   << component->name
                   << " - same or newer version of this package is already installed (in system "
                   << *installed << ")" << std::endl;
      continue;
    }
    list.append(candidate);
    LogStream(3) << "  add package from keypackage to install list: " << candidate->getFilename()
                 << std::endl;
    countForProgress(progress, component, candidate);
  }
}

// The package names a component claims: its build packages and the present
// names of every key-package set.
std::vector<std::string> namesOf(const RkComponent* component) {
  std::vector<std::string> names;
  for (const Package* package : component->packages) names.push_back(package->getName());
  for (const KeyPackageSet& set : component->keyPackageSets) {
    names.insert(names.end(), set.present.begin(), set.present.end());
  }
  return names;
}

void logInstallList(const char* title, const cpkgs_t& list) {
  LogStream line(2);
  line << title;
  if (list.empty()) line << "(empty)";
  for (const Package* package : list) line << *package << " ";
  line << "\n ----------------" << std::endl;
}

}  // namespace

void ComponentManager::getPackagesToInstall(cpkgs_t& list, const Repository* repository,
                                            SystemSpecificConfigurator* configurator) const {
  class PackagesToInstall : public Visitor {
   public:
    PackagesToInstall(cpkgs_t& list, const Repository* repository,
                      SystemSpecificConfigurator* configurator)
        : list_(list), repository_(repository), configurator_(configurator) {}
    void visit(RkComponent* component) override {
      if (!component->selected) return;
      LogStream(3) << "Get packages to installation from selected component " << component->name
                   << std::endl;
      addComponentPackages(component, component->packages, repository_, list_);
      addKeyPackages(component, repository_, configurator_, list_);
    }

   private:
    InstallList list_;
    checked_pointer<const Repository> repository_;
    SystemSpecificConfigurator* configurator_;
  };

  LogStream(2) << "\nGetting packages to installation list:" << std::endl;
  PackagesToInstall query(list, repository, configurator);
  accept(query);
  logInstallList("Following packages will be installed: ", list);
}

void ComponentManager::getBootstrapperPackagesToInstall(cpkgs_t& list,
                                                        const Repository* repository) const {
  class PackagesToInstall : public Visitor {
   public:
    PackagesToInstall(cpkgs_t& list, const Repository* repository)
        : list_(list), repository_(repository) {}
    void visit(RkComponent* component) override {
      if (!component->selected) return;
      LogStream(3) << "Get bootstrapper packages to installation from selected component "
                   << component->name << std::endl;
      addComponentPackages(component, component->bootstrapperPackages, repository_, list_);
    }

   private:
    InstallList list_;
    checked_pointer<const Repository> repository_;
  };

  LogStream(2) << "\nGetting bootstrapper packages to installation list:" << std::endl;
  PackagesToInstall query(list, repository);
  accept(query);
  logInstallList("Following bootstrapper packages will be installed: ", list);
}

std::vector<std::string> ComponentManager::getPackagesToRemove(
    const Repository* repository) const {
  class Collector : public Visitor {
   public:
    explicit Collector(const Repository* repository) : repository_(repository) {}
    void visit(RkComponent* component) override {
      if (!component->selected) return;
      for (const std::string& name : component->packagesToRemove) {
        if (repository_->findSystemPackage(intern(name)) != nullptr) names.push_back(name);
      }
    }
    std::vector<std::string> names;

   private:
    checked_pointer<const Repository> repository_;
  };

  Collector query(repository);
  accept(query);
  return query.names;
}

std::vector<std::string> ComponentManager::needAlso(const cpkgs_t& list) const {
  class NeedAlso : public Visitor {
   public:
    void visit(RkComponent* component) override {
      for (const std::string& name : namesOf(component)) {
        // A later unselected component in walk order takes the name over.
        if (component->selected) {
          claimed.insert(name);
        } else {
          offeredBy[name] = component->name;
        }
      }
    }
    std::set<std::string> claimed;
    std::map<std::string, std::string> offeredBy;
  };

  NeedAlso query;
  accept(query);
  std::set<std::string> components;
  LogStream line(2);
  line << "The following packages will be installed because they are required by the packages "
          "you selected for installation: ";
  for (const Package* package : list) {
    // Build packages, and 't' too: before resolving, the RPM installer
    // retypes to 't' the build packages that only unselected components
    // list, and those are exactly the ones the resolver pulls in for them.
    if (package->getType() != 'b' && package->getType() != 't') continue;
    const std::string name = package->getName();
    if (query.claimed.count(name) != 0) continue;
    const auto offered = query.offeredBy.find(name);
    if (offered == query.offeredBy.end()) continue;
    line << " '" << name << "'";
    components.insert(offered->second);
  }
  line << std::endl;
  return std::vector<std::string>(components.begin(), components.end());
}
