// The micro-update manager's walk over its patch table and the
// installation of the due patches, with MUPatch::apply: the part of the
// manager that needs the component tree, the installers and the progress of
// the run.

#include <string>
#include <vector>

#include "catalogue/build.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "components/component.h"
#include "components/component_manager.h"
#include "core/exec_cmd.h"
#include "core/fileops.h"
#include "core/products_progress.h"
#include "core/shell_quote.h"
#include "installers/installer.h"
#include "log/log.h"
#include "messages/messages.h"
#include "micro_updates/micro_update_manager.h"
#include "micro_updates/mu_file_support.h"
#include "micro_updates/mu_installed_db.h"
#include "micro_updates/mu_patch.h"
#include "packages/repository.h"

namespace {

// The function-local static is built on the first call and lasts until the program ends, so a list
// set through setPanelScripts stays in force for every later manager, not just one.
FixedPrograms& panelScripts() {
  static FixedPrograms scripts({"/etc/init.d/trv", "/usr/local/etc/rc.d/trv.sh"});
  return scripts;
}

// The release of the build a component comes from.
boost::shared_ptr<Release> releaseOf(const RkComponent* component) {
  // The build refers to its release weakly. lock() gives the caller shared ownership, so the
  // release stays alive while the returned pointer is held; a release already gone ends in
  // internal_error.
  boost::shared_ptr<Release> release = component->build->release.lock();
  if (!release) throw internal_error("MicroUpdateManager", __LINE__);
  return release;
}

}  // namespace

// ---- MUPatch::apply

void MUPatch::apply(RkComponent* component, const Installer* installer,
                    const Repository* repository) {
  // Through the container agent the packages may lag behind the release
  // loaded: a patch goes only onto the product version it was made for.
  if (installer != nullptr && installer->isContainerAgent()) {
    const Product::GetPkgVerDirectlyFromSystem lookup(repository);
    const std::string installed = releaseOf(component)->prod()->detectInstalledVersion(lookup);
    // An exact match of the two texts is required, stricter than accept, which compares Version
    // objects.
    if (installed != productVersion_) {
      LogStream(2) << "INFO: skip applying patch " << *this << " because currently in system"
                   << " installed product version " << installed << std::endl;
      // Leaves before setInstalled, so the patch is not recorded and stays due for a later walk.
      // The caller is not told: installPatches still returns true.
      return;
    }
    LogStream(3) << "DEBUG: MUPatch::apply: version of patch and installed into system product"
                 << " is match (" << installed << "), apply patch.\n";
  }

  int applied = 0;
  int skipped = 0;
  for (const boost::shared_ptr<MUEntity>& entity : entities_) {
    try {
      // Items run in the order of entities_. The first failure ends the loop: items already
      // applied are not undone here, and the patch is not recorded. An `error` gains the patch's
      // name and is rethrown as the same object; other exceptions pass unchanged.
      entity->apply();
    } catch (error& e) {
      e.pushMessage(0, 0, 0, 0) << "can't apply patch " << *this;
      throw;
    }
    // Any state but APPLIED counts as skipped, and skipped items do not keep the patch from being
    // recorded: with three items, one of them skipped, the log says 2 applied and 1 skipped, and
    // setInstalled still follows.
    if (entity->state() == MUEntity::APPLIED) {
      ++applied;
    } else {
      ++skipped;
    }
  }
  LogStream(1) << "Patch " << *this << " installation summary: " << applied << " items applied, "
               << skipped << " items skipped." << std::endl;
  // Reached only when no item threw. The manager flushes the record after the whole walk, or in
  // its destructor when a later patch fails.
  MUInstalledDB::instance()->setInstalled(*this);
}

// ---- The walk

void MicroUpdateManager::setPanelScripts(const std::vector<std::string>* paths) {
  panelScripts().replace(paths);
}

void MicroUpdateManager::accept(Visitor& visitor) const {
  LogStream(3) << "DEBUG: MicroUpdateManager::accept entry: iterate patches\n";
  if (components_ == nullptr) throw internal_error("MicroUpdateManager", __LINE__);
  for (const ProductEntry& entry : table_) {
    const std::string product = entry.productId + "-" + entry.productVersion;
    // Looked up by product id alone, so the component found may be of another release; the version
    // test below settles that.
    RkComponent* main = components_->findMainComponent(entry.productId);
    if (main == nullptr) {
      LogStream(3) << "Skipping installation of patches for the product " << product
                   << "because components for this product is not loaded.\n";
      continue;
    }
    const boost::shared_ptr<Release> release = releaseOf(main);
    // The entry holds the description's own text, so it is turned into a Version before comparing
    // instead of being matched as a string.
    if (!(release->version == Version(entry.productVersion))) {
      LogStream(2) << "Skip patches for product " << product
                   << "because loaded components for release version " << release->version
                   << std::endl;
      continue;
    }
    LogStream(3) << "DEBUG: MicroUpdateManager::accept: iterate patches for " << product << std::endl;
    // From here on an entry must hold a patch; an empty one is an internal error. More than one is
    // only logged, and all of them are visited in ascending version order.
    if (entry.patches.empty()) throw internal_error("MicroUpdateManager", __LINE__);
    if (entry.patches.size() > 1) {
      LogStream(3) << "DEBUG: Warning: product " << product << " contains "
                   << static_cast<unsigned long>(entry.patches.size())
                   << " patches, must be only one.\n";
    }
    for (const boost::shared_ptr<MUPatch>& patch : entry.patches) {
      // The tests above used the entry's id and version, while MUPatch::apply compares the patch's
      // own version, so the two must agree to the letter.
      if (patch->productId() != entry.productId || patch->productVersion() != entry.productVersion) {
        throw internal_error("MicroUpdateManager", __LINE__);
      }
      // The record is asked anew on every walk, so a patch recorded by one walk is passed over by
      // the next unless the reinstall flag is set.
      if (MUInstalledDB::instance()->isInstalled(patch)) {
        if (!forceReinstall_) {
          LogStream(3) << "DEBUG: patch " << *patch << " is allready installed, skip it.\n";
          continue;
        }
        LogStream(3) << "DEBUG: accept patch " << *patch << " because force_reinstall flag.\n";
      } else {
        LogStream(3) << "DEBUG: patch " << *patch << " not installed, accept.\n";
      }
      visitor.visit(patch, main);
    }
  }
}

// Runs the full walk with a visitor that only raises a flag. It does not stop at the first due
// patch, and accept's internal errors come through here too.
bool MicroUpdateManager::needsPatch() const {
  class Check : public Visitor {
   public:
    void visit(const boost::shared_ptr<MUPatch>&, RkComponent*) override { found = true; }
    bool found = false;
  };
  LogStream(3) << "DEBUG: MicroUpdateManager::needsPatch entry\n";
  Check check;
  accept(check);
  LogStream(3) << "DEBUG: MicroUpdateManager::needsPatch: exited with " << check.found << std::endl;
  return check.found;
}

void MicroUpdateManager::markComponentsWithMicroUpdates() const {
  class Mark : public Visitor {
   public:
    void visit(const boost::shared_ptr<MUPatch>&, RkComponent* main) override {
      LogStream(3) << "DEBUG: MicroUpdateManager::markComponentsWithMicroUpdates: mark " << main->name
                   << " " << main->description << std::endl;
      main->setMicroUpdateAvailable();
    }
  };
  LogStream(3) << "DEBUG: MicroUpdateManager::markComponentsWithMicroUpdates entry\n";
  if (table_.empty()) LogStream(3) << "No any patches\n";
  Mark mark;
  // Only sets marks: a component without a due patch is not touched, so a mark it already has
  // stays.
  accept(mark);
  LogStream(3) << "DEBUG: MicroUpdateManager::markComponentsWithMicroUpdates exit\n";
}

// Makes accept's product and release tests but ignores the installed record, which lets
// installPatches tell "already applied" from "no patches available".
bool MicroUpdateManager::hasPatchesForLoadedReleases() const {
  if (components_ == nullptr) throw internal_error("MicroUpdateManager", __LINE__);
  for (const ProductEntry& entry : table_) {
    const RkComponent* main = components_->findMainComponent(entry.productId);
    if (main == nullptr) continue;
    if (releaseOf(main)->version == Version(entry.productVersion)) return true;
  }
  return false;
}

bool MicroUpdateManager::installPatches(Installer* installer, Repository* repository) {
  if (components_ == nullptr) throw internal_error("MicroUpdateManager", __LINE__);
  const RkComponent* main = components_->getMainComponent("");
  const std::string installed = main->getInstalledVersion();
  const std::string available = main->getAvailableVersion();
  // An unselected main component at another version than the available
  // one stays as it is: its patches are for the available release.
  const bool patchable = main->selected || installed == available;
  LogStream(3) << "DEBUG: " << main->name << " v." << installed << " was installed, and we "
               << (main->selected ? "did" : "did not") << " upgraded to v." << available
               << std::endl;

  if (skipPatches_) {
    LogStream(1) << "Patch will not be installed since --skip-patch option was specified."
                 << std::endl;
    return false;
  }
  // needsPatch is not asked when the component is not patchable, so that case falls through to the
  // choice of message below.
  if (patchable && needsPatch()) {
    apply(installer, repository);
    return true;
  }
  // Nothing is installed from here on; only the reason is chosen. The version reason comes first,
  // even if the patches are also recorded as installed.
  if (hasPatchesForLoadedReleases()) {
    if (!patchable) {
      LogStream(1) << "Patch will not be installed since " << main->name << " is not upgraded to v."
                   << available << "." << std::endl;
    } else {
      LogStream(1) << "Patch will not be installed since it is already applied." << std::endl;
    }
    return false;
  }
  LogStream(1) << "Patch will not be installed since there are no patches available." << std::endl;
  return false;
}

void MicroUpdateManager::apply(const Installer* installer, const Repository* repository) {
  class Prepare : public Visitor {
   public:
    void visit(const boost::shared_ptr<MUPatch>& patch, RkComponent*) override { patch->prepare(); }
  };
  class Apply : public Visitor {
   public:
    Apply(const Installer* installer, const Repository* repository)
        : installer_(installer), repository_(repository) {}
    void visit(const boost::shared_ptr<MUPatch>& patch, RkComponent* main) override {
      const std::string name = main->name + " patches";
      if (ProductsProgress* progress = ProductsProgress::instance()) {
        // The step is registered under the same name that set_progress uses after the patch.
        // Without a progress instance both calls are left out.
        progress->add_product_package(releaseOf(main), name);
      }
      // An exception here ends the walk, so the patches after this one, the flush and the panel
      // restart in MicroUpdateManager::apply are not reached.
      patch->apply(main, installer_, repository_);
      if (ProductsProgress* progress = ProductsProgress::instance()) progress->set_progress(3, name);
    }

   private:
    const Installer* installer_;
    const Repository* repository_;
  };

  LogStream(0) << Messages::getMessage("process_install_patches") << std::endl;
  // Every due patch is fetched before anything on the system changes.
  Prepare prepare;
  accept(prepare);
  Apply applying(installer, repository);
  // Must stay a second, separate walk: it records patches as it goes, and a recorded patch is no
  // longer visited without the reinstall flag.
  accept(applying);
  // Saved before the restart, so the record is already written when the panel's service comes
  // back; a failed save throws and leaves the panel running as it was.
  MUInstalledDB::instance()->flush();
  restartPanel();
  LogStream(0) << Messages::getMessage("process_patches_installed") << std::endl;
}

void MicroUpdateManager::restartPanel() {
  // Only one script is run, even if several exist; an empty result means none was found and the
  // restart is left out.
  const std::string script = panelScripts().firstExisting();
  if (script.empty()) return;
  // Its output reaches only the log; a failed restart does not fail the
  // installation.
  const std::string command = shell_operand(script) + " restart";
  executeCommand(command.c_str(), false, false, nullptr);
}
