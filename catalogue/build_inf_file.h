#ifndef ZIRADIZI_CATALOGUE_BUILD_INF_FILE_H
#define ZIRADIZI_CATALOGUE_BUILD_INF_FILE_H

// `BuildInfFile`: the parsed build description of one build (root element
// "build"): where the build's packages lie on the update source, the OS it
// is for, its components, component groups and installation types, disk
// space, update, thirdparty and ports data, and the preferred, removable and
// force-removed packages.
//
// The constructor reads the whole file; afterwards the object is a plain
// record whose members are read directly.
//
// Ownership: the record deletes the packages and element copies it still
// holds when it is destroyed (also when its constructor fails). Whoever takes
// them over copies the pointers first and then calls releasePackages() (the
// update and thirdparty packages) or component_t::release() (a component's
// packages and element copies), after which the record no longer deletes them.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

class Package;
class TiXmlDocument;
class TiXmlElement;
class TiXmlText;

// The key packages of one "keypackages" element of a component: names that
// must be installed and names that must not be.
struct KeyPackageSet {
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

class BuildInfFile {
 public:
  // One component ("component", "component_1") or include record.
  struct component_t {
    component_t() = default;
    ~component_t();
    component_t(const component_t&) = delete;
    component_t& operator=(const component_t&) = delete;

    // Forgets the packages and element copies without deleting them.
    void release();

    std::string name;
    std::string description;
    std::string environment;
    std::vector<std::string> requires;
    std::vector<std::string> hardwired_with;
    std::vector<KeyPackageSet> keypackage_sets;
    std::vector<std::string> expackages;
    std::vector<std::string> rmpackages;
    std::vector<std::string> kx_templates;
    bool legacy = false;
    bool component_1 = false;
    std::map<std::string, std::map<std::string, std::string>> port_options;
    std::vector<Package*> bootstrapper_packages;
    TiXmlElement* bootstrapper = nullptr;
    std::vector<Package*> packages;
    TiXmlElement* settings = nullptr;
  };

  struct group_t {
    std::string name;
    std::string description;
    bool radio = false;
    std::string default_component;
    std::vector<std::string> components;
    std::vector<group_t> subgroups;
    bool has_switch_rules = false;
    std::vector<std::pair<std::string, std::string>> switch_rules;  // {from, to}
  };

  struct installation_type_t {
    std::string name;
    std::string description;
    std::vector<std::string> components;
  };

  struct ports_t {
    std::string date;
    std::vector<std::string> archives;
    std::map<std::string, std::map<std::string, std::string>> options;
  };

  // Reads the build description in the local file `path`; `config` is the
  // build's config path as the catalogue gives it. Throws `error`,
  // `tinybind::err` and `NeedSelfUpgrade` (the latter only when
  // `selfUpgradeEnabled`, the "--disable-self-upgrade" switch turned around).
  BuildInfFile(const std::string& path, const std::string& config, bool selfUpgradeEnabled = true);
  // The same over a document already loaded from `path`.
  BuildInfFile(const TiXmlDocument& document, const std::string& path, const std::string& config,
               bool selfUpgradeEnabled = true);
  ~BuildInfFile();
  BuildInfFile(const BuildInfFile&) = delete;
  BuildInfFile& operator=(const BuildInfFile&) = delete;

  // Forgets the update and thirdparty packages without deleting them.
  void releasePackages();

  std::vector<group_t> component_groups;
  std::vector<installation_type_t> installation_types;
  std::string config;
  std::string product_id;
  std::vector<std::vector<std::string>> product_keypackages;
  std::vector<std::string> upgrade_codes;
  std::vector<std::string> product_codes;
  std::string release_id;
  std::string release_name;
  std::string release_version;
  std::string upgrade_allowed_from;
  std::string parameters_file;
  std::string os_name;
  std::string os_vendor;
  std::string os_version;
  std::string os_release_name;
  std::string os_arch;
  std::string environment;
  std::string kx_template_prefix;
  std::string kx_template_suffix;
  std::string apt_repository;
  std::string apt_source;
  bool repodata = false;
  std::string deprecated;
  std::string yum_source;
  std::string yum_minimal_version;
  bool send_feedback = false;
  std::string build_dir;
  std::string headers_file;
  std::string updates_dir;
  std::string updates_headers_file;
  std::string thirdparty_dir;
  std::string thirdparty_headers_file;
  std::vector<Package*> update_packages;
  std::vector<Package*> thirdparty_packages;
  ports_t ports;
  std::vector<boost::shared_ptr<component_t>> components;
  std::vector<std::string> preferred_packages;
  std::vector<std::string> force_remove_packages;
  std::vector<std::string> removable_packages;
  std::map<std::string, int> diskspace;

  // Reading functions shared by the section readers.
  static void requiredAttribute(std::string& target, const TiXmlElement* element,
                                const char* name);
  static void optionalAttribute(std::string& target, const TiXmlElement* element,
                                const char* name);
  // The element's only text child; none or several throw tinybind::err (1).
  static std::string elementText(const TiXmlElement* element);
  static const TiXmlText* firstText(const TiXmlElement* element);

 private:
  void read(const TiXmlDocument& document, const std::string& path, bool selfUpgradeEnabled);
  void deletePackages();

  void readOs(const TiXmlElement* root);
  void readProduct(const TiXmlElement* root);
  void readDiskSpace(const TiXmlElement* root);
  void readUpdates(const TiXmlElement* root);
  void readThirdparty(const TiXmlElement* root);
  void readRemovablePackages(const TiXmlElement* root);
  void readForceRemovePackages(const TiXmlElement* root);
  void readPreferredPackages(const TiXmlElement* root);
  void readSendFeedback(const TiXmlElement* root);
  void readPorts(const TiXmlElement* root);

  void readComponents(const TiXmlElement* root);
  void readInstallationTypes(const TiXmlElement* root);
  void readComponentGroups(const TiXmlElement* root);
  void readComponent(const TiXmlElement* element);
  void readInclude(const TiXmlElement* element);
  static std::vector<group_t> readGroups(const TiXmlElement* element);

  typedef boost::shared_ptr<component_t> component_ptr;
  static void readBootstrapper(const component_ptr& component, const TiXmlElement* element);
  static void readKeyPackages(const component_ptr& component, const TiXmlElement* element);
  static void readExPackages(const component_ptr& component, const TiXmlElement* element);
  static void readRmPackages(const component_ptr& component, const TiXmlElement* element);
  static void readKxTemplates(const component_ptr& component, const TiXmlElement* element);
  static void readDependencies(const component_ptr& component, const TiXmlElement* element);
  static void readPackages(const component_ptr& component, const TiXmlElement* element);
  static void readPortOptions(const component_ptr& component, const TiXmlElement* element);
};

#endif
