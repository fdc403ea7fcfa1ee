// The installed standard products as a package source, and the version
// readers of the standard products at their fixed paths.

#include "loader/source_sys_std_source.h"

#include <memory>
#include <utility>

#include "catalogue/build.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "components/component_manager.h"
#include "core/version.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/dependency.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "sources/source_sys_std.h"

// Trailing slashes go because the readers' paths start with one: "/mnt/" becomes "/mnt", and "/"
// becomes the empty string, which reads the machine's own files.
SourceSysStd::SourceSysStd(Repository* repository, ComponentManager* components,
                           const std::string& rootDirectory)
    : Source(repository), componentManager(components), root(rootDirectory) {
  // The version readers append their fixed absolute paths to the root.
  while (!root.empty() && root.back() == '/') root.pop_back();
}

SourceSysStd::~SourceSysStd() = default;

void SourceSysStd::doGetBrief() {
  LogStream(2) << "Checking for installed standard packages" << std::endl;
  // The constructor accepts a null manager, so the check has to come here, before the tree is
  // walked.
  if (componentManager == nullptr) {
    throw error(3, 1, 1, 3) << Messages::getMessage("err_no_cm");
  }

  // Lives only for the one walk below, so holding the root by reference and the source by plain
  // pointer is enough.
  class Collect : public ComponentManager::Visitor {
   public:
    Collect(Repository* repository, SourceSysStd* source, const std::string& root)
        : repository_(repository), source_(source), root_(root) {}

    void visit(RkComponent* component) override {
      // The product id picks the version reader; components of other products add nothing. The
      // version file is read again for each matching component.
      const std::string productId = component->getProductId();
      std::string installed;
      if (productId == "tarvo") {
        installed = std_product_version::tarvo(root_);
      } else if (productId == "pagecrafter") {
        installed = std_product_version::pagecrafter(root_);
      } else {
        return;
      }
      // An empty version means the product is not installed, so none of its packages may count as
      // installed.
      if (installed.empty()) return;
      const Version installedVersion(installed);
      for (const Package* package : component->packages) {
        // The installed version is an upper bound, not an exact match: with 9.5.4 installed, a
        // package of 9.3.0 is recorded and one of 9.6.0 is skipped.
        if (package->getVersion() > installedVersion) continue;
        // A separate package object is built because the component's own one must keep its type
        // and source.
        std::unique_ptr<Package> system(
            new Package(package->getName(), package->getVersion().getFullVersion()));
        system->addProvide(system->getSelfProvide()->clone());
        system->setArch(package->getArch());
        system->setType('s');
        // Ownership moves to the repository here, so the package must be complete before this
        // call.
        repository_->adoptPackage(std::move(system), source_);
      }
    }

   private:
    Repository* repository_;
    SourceSysStd* source_;
    const std::string& root_;
  };

  Collect collect(getRepository(), this, root);
  componentManager->accept(collect);
}

void SourceSysStd::doGetFull() {}

// The empty root equals what the constructor makes of "/".
std::string SourceSysStd::getTarvoVersion() { return std_product_version::tarvo(""); }

std::string SourceSysStd::getPagecrafterVersion() { return std_product_version::pagecrafter(""); }

std::string SourceSysStd::getStdProductVersion(const std::string& productId,
                                               const std::string& osName) {
  return std_product_version::product("", productId, osName);
}
