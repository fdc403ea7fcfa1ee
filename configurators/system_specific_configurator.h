#ifndef ZIRADIZI_CONFIGURATORS_SYSTEM_SPECIFIC_CONFIGURATOR_H
#define ZIRADIZI_CONFIGURATORS_SYSTEM_SPECIFIC_CONFIGURATOR_H

// `SystemSpecificConfigurator`: the abstract configurator of the system's
// package tool. It points the tool at the product sources (configure, once),
// may offer an installer of its own, and puts the tool's configuration back
// (restore). `auto_configurator` holds the active configurator of a flow and
// restores it when the flow ends.

class ComponentManager;
class Installer;

class SystemSpecificConfigurator {
 public:
  SystemSpecificConfigurator() = default;
  virtual ~SystemSpecificConfigurator();
  SystemSpecificConfigurator(const SystemSpecificConfigurator&) = delete;
  SystemSpecificConfigurator& operator=(const SystemSpecificConfigurator&) = delete;

  // The configurator's own installer, owned by the caller, or null.
  virtual Installer* createInstaller(ComponentManager* componentManager) = 0;

  // Runs doConfigureSystem once; the configurator counts as configured only
  // when it returned normally. A second call is an internal error.
  void configure();
  // Runs doRestoreSystem when configured, else nothing.
  void restore();
  bool isConfigured() const { return configured_; }

 protected:
  virtual void doConfigureSystem() = 0;
  virtual void doRestoreSystem() = 0;

 private:
  bool configured_ = false;
};

// Holder of the active configurator. It never holds null: an empty request
// installs a DummyConfigurator. When it ends it restores the held
// configurator (when restoreOnExit is set), swallowing every failure, and
// deletes it.
class auto_configurator {
 public:
  // The configurator that changes nothing and has no installer.
  class DummyConfigurator : public SystemSpecificConfigurator {
   public:
    Installer* createInstaller(ComponentManager* componentManager) override;

   protected:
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

  SystemSpecificConfigurator* get() const { return configurator_; }
  SystemSpecificConfigurator* operator->() const { return configurator_; }

  bool restoreOnExit;

 private:
  SystemSpecificConfigurator* configurator_;
};

#endif
