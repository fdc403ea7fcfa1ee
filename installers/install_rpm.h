#ifndef ZIRADIZI_INSTALLERS_INSTALL_RPM_H
#define ZIRADIZI_INSTALLERS_INSTALL_RPM_H

// `InstallRPM`: the installer of RPM packages on systems where the program
// resolves the package dependencies itself. It resolves the package set of
// the selection (the bootstrapper packages first, then the selected
// components' packages, closed over their dependencies by `PkgManager`) and
// records the disk space the packages need; the install run is the base's
// (rpm command lines, or a librpm transaction for a group that also
// removes packages). The configurator may be null (the yum configurator
// builds one to upgrade yum itself).

#include <set>

#include "components/component_manager.h"
#include "installers/installer.h"

class InstallRPM : public Installer {
 public:
  InstallRPM(Repository* repository, ComponentManager* componentManager,
             SystemSpecificConfigurator* configurator, const RunSettings& settings);

  // Fills resolvedList (the bootstrapper packages first), bootstrapperPackages
  // and requiredSpace (kilobytes). With "disable-major-updates" only the
  // selected components' own packages are listed, without a resolver run.
  // A resolver failure is rethrown with tag 0; when the resolver recorded
  // dependency problems, the error carries its dependency report. Once per
  // installer: a second call is an internal error.
  const cpkgs_t& resolveAll() override;

  // Marks as thirdparty ('t') the build packages that only unselected
  // components list, so that the resolver prefers the build packages of
  // the selection. Collects while visiting; the retyping is done by
  // `apply`, or when the visitor is destroyed without it (an error there is
  // logged, since a destructor cannot pass it on).
  class NotCheckedToUpdates : public ComponentManager::Visitor {
   public:
    explicit NotCheckedToUpdates(Repository* repository);
    void visit(RkComponent* component) override;
    // Retypes the packages collected so far; once only.
    void apply();
    ~NotCheckedToUpdates() override;

   private:
    Repository* repository;
    bool applied = false;
    std::set<const Package*> selectedPackages;
    std::set<const Package*> allPackages;
  };
};

#endif
