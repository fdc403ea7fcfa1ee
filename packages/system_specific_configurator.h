#ifndef ZIRADIZI_PACKAGES_SYSTEM_SPECIFIC_CONFIGURATOR_H
#define ZIRADIZI_PACKAGES_SYSTEM_SPECIFIC_CONFIGURATOR_H

// `SystemSpecificConfigurator`: the abstract configurator of the system's
// package tool. It points the tool at the product sources (configure, once),
// looks packages up in the system's repositories once configured
// (getPackage), may offer an installer of its own, and puts the tool's
// configuration back (restore). `auto_configurator` holds the active
// configurator of a flow and restores it when the flow ends.
//
// The concrete configurators live in package_tools/, above the installers;
// this base needs nothing of them, so the component layer can use it.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "packages/package.h"

class ComponentManager;
class Installer;

// An installer, owned by whoever holds it. This layer only names the type,
// so the deleter comes with the installer from its maker (makeInstaller of
// installers/installer.h); an empty one has none.
using InstallerPtr = std::unique_ptr<Installer, void (*)(Installer*)>;

class SystemSpecificConfigurator {
 public:
  SystemSpecificConfigurator() = default;
  virtual ~SystemSpecificConfigurator();
  SystemSpecificConfigurator(const SystemSpecificConfigurator&) = delete;
  SystemSpecificConfigurator& operator=(const SystemSpecificConfigurator&) = delete;

  // Re-applies the configuration after the set of active package sources
  // changed (doReconfigure). The tool's earlier answers to getPackage are
  // forgotten first: they may name packages of sources now gone, or miss
  // those of sources just added.
  void reconfigure();
  // The configurator's own installer, or null.
  virtual InstallerPtr createInstaller(ComponentManager* componentManager) = 0;

  // Runs doConfigureSystem once; the configurator counts as configured only
  // when it returned normally. A second call is an internal error.
  void configure();
  // Runs doPrepareSystem once, right before packages are installed; the
  // configurator counts as prepared only when it returned normally. A second
  // call is an internal error.
  void prepare();
  // Runs doRestoreSystem when configured, else nothing; configured stays
  // set, so a second call restores again. The tool's earlier answers are
  // forgotten, as by reconfigure.
  void restore();
  // The system tool's package of that name, or null. Before configure it is
  // the error "err_sysconf_init" (3, 1, 1, 3). Lookup failures pass on and
  // are not remembered. While the tool's sources stay as they are, each name
  // is asked of the tool once and the answer (null too) is given again;
  // reconfigure and restore end those answers. Every package the tool
  // returned stays owned by the configurator, and valid, for its lifetime.
  Package* getPackage(const std::string& name);
  bool isConfigured() const { return configured_; }
  bool isPrepared() const { return prepared_; }

 protected:
  // Points the tool at the package sources as they are now.
  virtual void doReconfigure() = 0;
  // The system tool's package of that name, or null. A package returned is
  // new and passes to the configurator, which keeps it for getPackage.
  virtual Package* findPackage(const std::string& name) = 0;
  virtual void doConfigureSystem() = 0;
  // Work that must happen right before packages are installed; nothing by
  // default.
  virtual void doPrepareSystem();
  virtual void doRestoreSystem() = 0;

 private:
  bool configured_ = false;
  bool prepared_ = false;
  // The tool's answers by name for its sources as they are, null answers
  // included.
  std::map<std::string, Package*> answers_;
  // Every package the tool returned, current answer or not: a caller may
  // still hold one.
  std::vector<std::unique_ptr<Package>> packages_;
};

// Holder of the active configurator. It never holds null: an empty request
// installs a DummyConfigurator. When it ends it restores the held
// configurator (when restoreOnExit is set), swallowing every failure with a
// level-1 warning, and deletes it.
class auto_configurator {
 public:
  // The configurator that changes nothing, has no installer and knows no
  // package.
  class DummyConfigurator : public SystemSpecificConfigurator {
   public:
    InstallerPtr createInstaller(ComponentManager* componentManager) override;

   protected:
    void doReconfigure() override;
    Package* findPackage(const std::string& name) override;
    void doConfigureSystem() override;
    void doRestoreSystem() override;
  };

  // Holds a new DummyConfigurator.
  explicit auto_configurator(bool restoreOnExit);
  ~auto_configurator();
  auto_configurator(const auto_configurator&) = delete;
  auto_configurator& operator=(const auto_configurator&) = delete;

  // Holds `next` (a new DummyConfigurator when null) in place of the current
  // one, which is deleted without being restored. Holding the same one again
  // changes nothing.
  void reset(SystemSpecificConfigurator* next);

  // The end of a run that leaves without unwinding this holder (the show
  // commands' successful exits): restores now, as the destructor would
  // (only when restoreOnExit is set, every failure swallowed with a
  // warning), and clears
  // restoreOnExit so that nothing restores a second time. The configurator
  // stays held.
  void restoreNow();

  // Every drop or replacement of the held configurator by a front end that
  // lives on (the web back end, the console wizard): restores the package
  // tool's configuration first, as restoreNow does (only while
  // restoreOnExit is set; a failure swallowed with a warning), then holds a
  // new DummyConfigurator, and sets restoreOnExit back to its value from
  // before the call, so that the next configurator held is restored at the
  // end of the run too.
  void restoreAndDrop();

  SystemSpecificConfigurator* get() const { return configurator_; }
  SystemSpecificConfigurator* operator->() const { return configurator_; }

  bool restoreOnExit;

 private:
  SystemSpecificConfigurator* configurator_;
};

#endif
