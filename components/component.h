#ifndef ZIRADIZI_COMPONENTS_COMPONENT_H
#define ZIRADIZI_COMPONENTS_COMPONENT_H

// `Component`: a component as the build description defines it, and
// `RkComponent`, the installable component of the component tree (a node of
// the tree and a Component).
//
// This build holds the data of the tree and its walk (the build loader fills
// the fields, the package sources and the flows read them). The package
// kind of a component is not known to this build yet: the isXBased queries
// fail with "Component::isStdBased is not available in this build." and the
// like.

#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "catalogue/build_inf_file.h"
#include "common/checked_pointer"

class Build;
class Package;
class RkRadioGroup;

// A node of the component tree: a component, a subgroup or a radio group.
class RkCompNode {
 public:
  RkCompNode() = default;
  virtual ~RkCompNode();
  RkCompNode(const RkCompNode&) = delete;
  RkCompNode& operator=(const RkCompNode&) = delete;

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
  // package, an RPM, a FreeBSD package, a .deb.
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
  std::vector<std::string> hardwiredWith;
  std::vector<std::string> requiredNames;
  std::vector<std::string> excludedPackages;
  std::vector<std::string> packagesToRemove;
  std::string name;
  std::string description;
  std::string environment;
  std::vector<KeyPackageSet> keyPackageSets;
  std::vector<std::string> kxTemplates;
};

class RkComponent : public RkCompNode, public Component {
 public:
  // A component of `build`, which must not be empty (the internal error of
  // RkComponent, line 46). Status 0, no flag set.
  RkComponent(const boost::shared_ptr<Build>& build, const std::string& name,
              const std::string& description, const std::string& environment,
              const std::vector<KeyPackageSet>& keyPackageSets);
  ~RkComponent() override;

  // The id of the product of the release of the component's build; "" when
  // the build has no release yet.
  std::string getProductId() const override;

  // Port name -> option name -> value (FreeBSD ports).
  std::map<std::string, std::map<std::string, std::string>> portOptions;
  // The build of the lazy addon that supplies the component; empty for the
  // components of releases and ordinary addons.
  boost::weak_ptr<Build> lazyAddonBuild;
  // 0 unchecked, 1 install, 2 upgrade, 3 up2date, 4 error.
  unsigned status = 0;
  bool selected = false;
  bool required = false;
  bool microUpdate = false;
  long installedTime = 0;
  long availableTime = 0;
  std::string installedVersion;
  std::string availableVersion;
  // The build the component comes from; never empty.
  boost::shared_ptr<Build> build;
  // The radio group the component is an alternative of; empty when none.
  checked_pointer<RkRadioGroup> radioGroup;
};

#endif
