#ifndef ZIRADIZI_COMPONENTS_COMPONENT_H
#define ZIRADIZI_COMPONENTS_COMPONENT_H

// `Component`: a component as the build description defines it, and
// `RkComponent`, the installable component of the component tree (a node of
// the tree and a Component).
//
// Status of a component: 0 unchecked (reading it is an internal error),
// 1 install, 2 upgrade, 3 up to date ("up2date"), 4 error (never checked
// again). An up-to-date component with a pending micro-update reads as 2.
// Marks: '*' selected, '=' up to date, '!' error, ' ' otherwise.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "catalogue/build_inf_file.h"
#include "core/checked_pointer"
#include "components/bootstrapper.h"

class Build;
class Opsys;
class Package;
class Repository;
class RkRadioGroup;
class SystemSpecificConfigurator;

// A node of the component tree: a component, a subgroup or a radio group.
class RkCompNode {
 public:
  RkCompNode() = default;
  virtual ~RkCompNode();
  RkCompNode(const RkCompNode&) = delete;
  RkCompNode& operator=(const RkCompNode&) = delete;

  // The node's one-character mark in the component lists.
  virtual char getMark() const = 0;
  // The node's display title.
  virtual std::string getTitle() const = 0;
  // The id of the product the node belongs to ("" when it is not known).
  virtual std::string getProductId() const = 0;
};

class Component {
 public:
  Component() = default;
  // The record of a named component; every list empty, both flags false.
  Component(const std::string& name, const std::string& description,
            const std::string& environment, const std::vector<KeyPackageSet>& keyPackageSets);
  virtual ~Component();

  // True when the component's first package is of that kind: a shell-script
  // package, an RPM, a FreeBSD port or package, a .deb. False when the first
  // entry is null or of another kind; a component without packages is the
  // error "err_empty_comp" (class repository).
  bool isStdBased() const;
  bool isRpmBased() const;
  bool isPkgBased() const;
  bool isDebBased() const;

  // Declared by a "component_1" element instead of "component".
  bool isComponent1 = false;
  bool legacy = false;
  // The component's build packages and its bootstrapper's packages, in the
  // build description's order; the repository owns them.
  std::vector<Package*> packages;
  std::vector<Package*> bootstrapperPackages;
  Bootstrapper bootstrapper;
  std::vector<std::string> hardwiredWith;
  // Names of components or radio groups of the same product.
  std::vector<std::string> requiredNames;
  std::vector<std::string> excludedPackages;
  std::vector<std::string> packagesToRemove;
  std::string name;
  std::string description;
  // The kind of system the component is meant for ("" for any).
  std::string environment;
  // Alternative ways of recognising the installed component.
  std::vector<KeyPackageSet> keyPackageSets;
  // The container product's package templates that supply the component.
  std::vector<std::string> kxTemplates;

 private:
  // The first package; the "err_empty_comp" error when there is none.
  const Package* firstPackage() const;
};

class RkComponent : public RkCompNode, public Component {
 public:
  // A component of `build`, which must not be empty (the internal error of
  // RkComponent, line 46). Status 0, no flag set.
  RkComponent(const boost::shared_ptr<Build>& build, const std::string& name,
              const std::string& description, const std::string& environment,
              const std::vector<KeyPackageSet>& keyPackageSets);
  ~RkComponent() override;

  // '*' when selected, else '=' up to date, '!' error, ' ' otherwise. Reads
  // the status of a component that is not selected.
  char getMark() const override;
  // The description.
  std::string getTitle() const override;
  // The id of the product of the release of the component's build; "" when
  // the build has no release yet.
  std::string getProductId() const override;
  // "<product id>/<name>", or the name alone without a product id.
  std::string getQualifiedName() const;

  // Whether the component is meant for the environment of the running
  // system (or of `os`): an empty environment fits every system, "dedicated"
  // only a system without one, "zb" and "rezer" only their own.
  bool isEnvironmentSuitable() const;
  bool isEnvironmentSuitable(const Opsys& os) const;

  // The installation status 1 to 4 (2 for an up-to-date component with a
  // pending micro-update). A status never computed is the internal error of
  // RkComponent, line 58; so are the getters below.
  int getStatus() const;
  // "install", "upgrade", "up2date" or "error"; "err_unkn_comp_status"
  // (class internal) for any other status.
  std::string getStatusWord() const;
  // Build times and versions on the update source ("server") and installed
  // ("local"), as the last installation check found them.
  int getServerBuildTime() const;
  int getLocalBuildTime() const;
  std::string getServerVersion() const;
  std::string getLocalVersion() const;
  std::string getInstalledVersion() const;
  std::string getAvailableVersion() const;

  // Computes the status, versions and build times against the installed
  // system. `configurator` may be null.
  void checkInstalled(const Repository* repository, SystemSpecificConfigurator* configurator);
  // The package that can supply the key package `name`, or null.
  Package* findAvailablePackage(const std::string& name, const Repository* repository,
                                SystemSpecificConfigurator* configurator) const;
  // Marks the component as not installable (status 4), for the container
  // agent's check of the available package templates.
  void setUnavailable();

  // Selects (on) or deselects the component. A component with status 4 is
  // the error "err_comp_notavail" and a required one that is deselected
  // "err_comp_required"; either leaves every flag as it was. Otherwise every
  // member of the component's radio group is deselected first, a required
  // one too (it stays flagged required).
  void select(bool on);
  // Selects the component and flags it required, without any check.
  void setRequired();
  // Notes a pending micro-update of the installed release.
  void setMicroUpdateAvailable();
  // Whether this component needs `other` to be installed along with it:
  // a required name that is not installed yet, a hardwired name being
  // upgraded, or the chosen (else default) member of a required radio group
  // that is not installed. Only within one product.
  bool requires(const RkComponent* other) const;

  // Port name -> option name -> value (FreeBSD ports).
  std::map<std::string, std::map<std::string, std::string>> portOptions;
  // The build of the lazy addon that supplies the component; empty for the
  // components of releases and ordinary addons.
  boost::weak_ptr<Build> lazyAddonBuild;
  // 0 unchecked, 1 install, 2 upgrade, 3 up2date, 4 error. Read through
  // getStatus.
  unsigned status = 0;
  bool selected = false;
  bool required = false;
  bool microUpdate = false;
  std::int32_t installedTime = 0;
  std::int32_t availableTime = 0;
  std::string installedVersion;
  std::string availableVersion;
  // The build the component comes from; never empty.
  boost::shared_ptr<Build> build;
  // The radio group the component is an alternative of; empty when none.
  checked_pointer<RkRadioGroup> radioGroup;

 private:
  // Throws the internal error of line 58 while the status is 0.
  void requireChecked() const;

  // The steps of checkInstalled; what they found so far travels in an
  // InstallFindings.
  struct InstallFindings;
  void checkKeyPackageSets(const Repository* repository, SystemSpecificConfigurator* configurator,
                           InstallFindings& found);
  bool checkKeyPackageSet(const KeyPackageSet& set, const Repository* repository,
                          SystemSpecificConfigurator* configurator, InstallFindings& found);
  void checkBuildPackages(const Repository* repository, InstallFindings& found);
};

#endif
