#include "micro_updates/micro_update_manager.h"

#include <exception>

#include "catalogue/build_manager.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "core/tinybind.h"
#include "log/log.h"
#include "micro_updates/mu_installed_db.h"

MicroUpdateManager::Visitor::~Visitor() = default;

MicroUpdateManager::MicroUpdateManager(FileFetcher* fetcher, ComponentManager* componentManager,
                                       const RunSettings& settings)
    : fetcher_(fetcher), components_(componentManager), skipPatches_(settings.skipPatches) {
  if (settings.reinstallPatches) setForceReinstall();
}

MicroUpdateManager::~MicroUpdateManager() {
  LogStream(3) << "MicroUpdateManager::~MicroUpdateManager entry\n";
  // A damaged file or a failed save must not leave a destructor, which
  // often runs while an error is on its way up.
  try {
    MUInstalledDB::instance()->flush();
  } catch (const error& e) {
    LogStream(1) << "Warning: unable to save the installed micro-updates file: " << e.getText();
  } catch (const tinybind::err& e) {
    LogStream(1) << "Warning: unable to save the installed micro-updates file: " << e.text
                 << std::endl;
  } catch (const std::exception& e) {
    LogStream(1) << "Warning: unable to save the installed micro-updates file: " << e.what()
                 << std::endl;
  } catch (...) {
    LogStream(1) << "Warning: unable to save the installed micro-updates file: unknown error"
                 << std::endl;
  }
}

void MicroUpdateManager::setForceReinstall() {
  LogStream(3) << "DEBUG: set force reinstall patches flag\n";
  forceReinstall_ = true;
}

void MicroUpdateManager::cleanInstalledMUDB(const BuildManager* catalogue) {
  // Only the release visit acts: every selected release gets its entry, so
  // that the file follows the releases now installed.
  class V : public BuildManager::Visitor {
   public:
    explicit V(MUInstalledDB* db) : db_(db) {}
    void visitRelease(boost::shared_ptr<Release> release) override {
      if (!release->selected) return;
      db_->ensureProduct(release->prod()->id, release->version.getVersionPart());
    }
    void visitAddon(Addon&) override {}
    void visitBuild(Build&) override {}

   private:
    MUInstalledDB* db_;
  };
  MUInstalledDB* db = MUInstalledDB::instance();
  V visitor(db);
  catalogue->accept(visitor);
  db->flush();
}
