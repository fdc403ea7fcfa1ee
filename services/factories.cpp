#include "services/factories.h"

#include <cctype>
#include <climits>
#include <memory>
#include <utility>

#include <boost/format.hpp>

#include "catalogue/inst_types.h"
#include "catalogue/mirror.h"
#include "core/checked_pointer"
#include "core/error.h"
#include "components/component.h"
#include "components/component_manager.h"
#include "package_tools/apt/debian_apt_configurator.h"
#include "package_tools/up2date/rhn_checker.h"
#include "package_tools/up2date/up2date_configurator.h"
#include "package_tools/yum/yum_configurator.h"
#include "package_tools/container_agent/zbagent_configurator.h"
#include "package_tools/zypper/zypper_configurator.h"
#include "core/opsys.h"
#include "core/version.h"
#include "installers/install_rpm.h"
#include "installers/install_std.h"
#include "installers/installer.h"
#include "loader/source_manager.h"
#include "loader/source_sys_std_source.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/source.h"
#include "packages/system_specific_configurator.h"
#include "sources/source_sys.h"

bool freeBsdPanelBefore81 = false;

PackageKind packageKindOf(const Component& component) {
  if (component.isStdBased()) return PackageKind::kStd;
  if (component.isRpmBased()) return PackageKind::kRpm;
  if (component.isPkgBased()) return PackageKind::kPkg;
  if (component.isDebBased()) return PackageKind::kDeb;
  return PackageKind::kOther;
}

// ---- Run settings

RunSettings runSettingsOf(const Options& options) {
  RunSettings settings;
  settings.upgradeSystemPackages = options.upgradeSystemPackages;
  settings.debug = options.debug;
  settings.disableMajorUpdates = options.disableMajorUpdates;
  settings.skipPatches = options.skipPatches;
  settings.reinstallPatches = options.reinstallPatches;
  settings.targetDirectory = options.target;
  settings.holdPatterns = options.holdPackages;
  settings.selfUpgrade = options.selfUpgrade;
  settings.freeBsd.runMode = options.workMode;
  settings.freeBsd.portsIndexUrl = options.freebsdPortsIndexUrl;
  settings.freeBsd.pkgSites = options.freebsdPkgSites;
  settings.freeBsd.portupgradeArgs = options.portupgradeArgs;
  return settings;
}

// ---- Installer

InstallerPtr chooseInstaller(const InstallerChoice& choice) {
  if (choice.configuratorInstaller) {
    if (InstallerPtr own = choice.configuratorInstaller()) return own;
  }
  switch (choice.mainComponentKind()) {
    case PackageKind::kStd:
      return choice.makeStd();
    case PackageKind::kRpm:
      return choice.makeRpm();
    default:
      return {nullptr, nullptr};
  }
}

InstallerPtr createInstaller(Repository* repository, ComponentManager* components,
                             SystemSpecificConfigurator* configurator,
                             const RunSettings& settings) {
  InstallerChoice choice;
  if (configurator != nullptr) {
    choice.configuratorInstaller = [=] { return configurator->createInstaller(components); };
  }
  choice.mainComponentKind = [=] { return packageKindOf(*components->getMainComponent("")); };
  choice.makeStd = [=, &settings]() -> InstallerPtr {
    return makeInstaller<InstallStd>(repository, components, configurator, settings);
  };
  choice.makeRpm = [=, &settings]() -> InstallerPtr {
    return makeInstaller<InstallRPM>(repository, components, configurator, settings);
  };
  return chooseInstaller(choice);
}

// ---- System configurator

int osMajorVersion(const std::string& version) {
  std::size_t i = 0;
  while (i < version.size() && !std::isdigit(static_cast<unsigned char>(version[i]))) ++i;
  int major = 0;
  for (; i < version.size() && std::isdigit(static_cast<unsigned char>(version[i])); ++i) {
    const int digit = version[i] - '0';
    // A run too long for an int is some far future version: keep it large.
    major = major > (INT_MAX - digit) / 10 ? INT_MAX : major * 10 + digit;
  }
  return major;
}

bool yumApplies(const std::string& vendor, const std::string& version, bool useYum) {
  if (vendor == "CloudLinux") return true;
  if (vendor != "CentOS" && vendor != "RedHat") return false;
  if (version.empty()) return false;
  // A release number compares as a number ("10" is newer than "5"); any
  // other text by its first character, so that Red Hat's "el5.5" and "es4",
  // whose letters sort after every digit, take Yum.
  if (std::isdigit(static_cast<unsigned char>(version[0]))) {
    const int major = osMajorVersion(version);
    return major > 5 || (major == 5 && useYum);
  }
  return version[0] > '5';
}

namespace {

using ConfiguratorPtr = std::unique_ptr<SystemSpecificConfigurator>;

bool suseWithZypper(const std::string& vendor, const std::string& version) {
  // An OS without a version text is no SuSE that zypper is known to serve.
  return vendor == "SuSE" && !version.empty() && !(Version(version) < Version("11.0"));
}

}  // namespace

SystemSpecificConfigurator* chooseConfigurator(const ConfiguratorChoice& choice) {
  if (choice.allowZbAgent && choice.environment == "zb") {
    ConfiguratorPtr agent(choice.makeZbAgent());
    if (choice.zbAgentUsable(agent.get())) return agent.release();
  }

  if (choice.registeredRedHatBefore5() && choice.allowUp2date) return choice.makeUp2date();

  if (!choice.nativePackageManagersAllowed) {
    LogStream(2) << Messages::getMessage("system_native_pkg_managers_disabled");
  } else {
    if (yumApplies(choice.vendor, choice.version, choice.useYum)) {
      ConfiguratorPtr yum(choice.makeYum());
      try {
        choice.ensureYum(yum.get());
      } catch (const error& e) {
        LogStream(2) << e.getText();
        choice.ensureYum(yum.get());
      }
      return yum.release();
    }
    if (suseWithZypper(choice.vendor, choice.version)) {
      ConfiguratorPtr zypper(choice.makeZypper());
      choice.checkZypper(zypper.get());
      return zypper.release();
    }
  }

  const PackageKind kind = choice.mainComponentKind();
  if (kind == PackageKind::kPkg) {
    if (choice.localSource()) {
      throw error(2, 1, 1, 3) << Messages::getMessage("err_no_pkg_local_src");
    }
    const std::string panel = choice.installedPanelVersion();
    if (!panel.empty() && choice.vendor == "FreeBSD" && Version(panel) < Version("8.1")) {
      freeBsdPanelBefore81 = true;
    }
    return choice.makeBsdPorts();
  }
  if (kind == PackageKind::kDeb) return choice.makeDebianApt();
  return nullptr;
}

namespace {

ConfiguratorMaker& configuratorMaker() {
  static ConfiguratorMaker maker;
  return maker;
}

}  // namespace

ConfiguratorMaker setConfiguratorMaker(ConfiguratorMaker maker) {
  ConfiguratorMaker previous = std::move(configuratorMaker());
  configuratorMaker() = std::move(maker);
  return previous;
}

SystemSpecificConfigurator* createSystemSpecificConfigurator(
    Repository* repository, const FileFetcher& fetcher, const std::string& source,
    ComponentManager* components, const PortsConfiguration& ports, SourceManager* sources,
    const RunSettings& settings) {
  if (configuratorMaker()) return configuratorMaker()();
  const Options& options = Options::instance();
  const Opsys os;

  ConfiguratorChoice choice;
  choice.vendor = os.getVendor();
  choice.version = os.getVersion();
  choice.environment = os.getEnvironment();
  choice.allowZbAgent = options.allowZbAgent;
  choice.allowUp2date = options.allowUp2date;
  choice.useYum = options.useYum;
  choice.nativePackageManagersAllowed = sources->allowNativePackageManagers();

  choice.makeZbAgent = [=, &settings]() -> SystemSpecificConfigurator* {
    return new ZBAgentConfigurator(repository, components, sources, settings);
  };
  choice.zbAgentUsable = [](SystemSpecificConfigurator* agent) {
    return static_cast<ZBAgentConfigurator*>(agent)->isUsable();
  };
  choice.registeredRedHatBefore5 = [vendor = choice.vendor] {
    // Only a RedHat system can be registered for up2date; the checker
    // answers "not ready" for every other vendor without looking further.
    if (vendor != "RedHat") return false;
    const RHNChecker checker;
    return checker.isReady() && checker.isRedHatBefore5();
  };
  choice.makeUp2date = [=, &source, &settings]() -> SystemSpecificConfigurator* {
    return new Up2dateConfigurator(source, sources, repository, settings);
  };
  choice.makeYum = [=, &source, &settings]() -> SystemSpecificConfigurator* {
    return new YumConfigurator(source, sources, repository, settings);
  };
  choice.ensureYum = [](SystemSpecificConfigurator* yum) {
    static_cast<YumConfigurator*>(yum)->ensureYum();
  };
  choice.makeZypper = [=, &source, &settings]() -> SystemSpecificConfigurator* {
    return new ZypperConfigurator(source, sources, repository, settings);
  };
  choice.checkZypper = [](SystemSpecificConfigurator* zypper) {
    static_cast<ZypperConfigurator*>(zypper)->checkZypper();
  };
  choice.mainComponentKind = [=] { return packageKindOf(*components->getMainComponent("")); };
  choice.localSource = [&source] { return SourceUrl(source).isLocal(); };
  choice.installedPanelVersion = [] { return SourceSysStd::getTarvoVersion(); };
  choice.makeBsdPorts = [=, &ports, &fetcher, &settings]() -> SystemSpecificConfigurator* {
    return new BSDPortsConfigurator(repository, components, ports, sources, fetcher, settings);
  };
  choice.makeDebianApt = [=, &source, &settings]() -> SystemSpecificConfigurator* {
    return new DebianAPTConfigurator(source, components, sources, repository, settings);
  };
  return chooseConfigurator(choice);
}

// ---- Source of installed system packages

namespace {

// Not owned: the repository that the source registered in owns it (and
// deletes it with itself; the pointer only tells that one was made).
Source* systemSource = nullptr;

}  // namespace

SystemSourceKind systemSourceKindFor(const std::string& vendor) {
  if (vendor == "Apple") return SystemSourceKind::kNone;
  if (vendor == "FreeBSD") return SystemSourceKind::kPkg;
  if (vendor == "Debian" || vendor == "Ubuntu") return SystemSourceKind::kDeb;
  return SystemSourceKind::kRpm;
}

void chooseSystemSource(bool warn, const std::string& vendor,
                        const std::function<Source*(SystemSourceKind)>& make) {
  if (warn && systemSource != nullptr) {
    LogStream(0) << "Warning: system reader Source is already allocated" << std::endl;
    return;
  }
  const SystemSourceKind kind = systemSourceKindFor(vendor);
  systemSource = kind == SystemSourceKind::kNone ? nullptr : make(kind);
}

void createSystemSource(Repository* repository, bool warn) {
  chooseSystemSource(warn, Opsys().getVendor(), [repository](SystemSourceKind kind) -> Source* {
    std::unique_ptr<Source> made;
    switch (kind) {
      case SystemSourceKind::kPkg:
        made.reset(new SourceSysPkg(repository));
        break;
      case SystemSourceKind::kDeb:
        made.reset(new SourceSysDeb(repository));
        break;
      case SystemSourceKind::kRpm:
        made.reset(new SourceSysRPM(repository));
        break;
      case SystemSourceKind::kNone:
        return nullptr;
    }
    // Nothing else keeps the source: it lives and dies with its repository.
    Source* source = made.get();
    repository->adoptSource(std::move(made));
    return source;
  });
}

Source* currentSystemSource() { return systemSource; }

void forgetSystemSource() { systemSource = nullptr; }

// ---- Installation type

InstallationTypePlan planInstallationType(const std::string& typeName,
                                          const InstallationTypeSource& source) {
  std::string lower = typeName;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  InstallationTypePlan plan;
  if (lower == "full") {
    plan.everything = true;
  } else if (lower == "custom") {
    plan.names = source.customPreset();
    if (plan.names.empty()) {
      plan.names = source.mainComponentNeeds();
      plan.names.push_back(source.mainComponentName());
    }
  } else {
    plan.names = source.typeComponents(typeName);
  }
  return plan;
}

void selectComponentsByInstallationType(ComponentManager* components, const std::string& typeName,
                                        const std::string& productId) {
  InstallationTypeSource source;
  source.customPreset = [=] {
    // The product's custom preset: the components of its built-in "Custom"
    // type.
    for (const InstTypesData::type_t& type : components->instTypes.getProduct(productId).types) {
      if (type.kind == 2) return type.components;
    }
    return std::vector<std::string>();
  };
  source.mainComponentNeeds = [=] {
    return components->getComponentsForCheckWith(components->getMainComponent(productId));
  };
  source.mainComponentName = [=] { return components->getMainComponent(productId)->name; };
  source.typeComponents = [=](const std::string& name) {
    return components->instTypes.getProduct(productId).getType(name).components;
  };

  const InstallationTypePlan plan = planInstallationType(typeName, source);
  if (plan.everything) {
    const ComponentManager::nodes_t& nodes = components->getTopNodes();
    components->selectAll(nodes.begin(), nodes.end(), true, "");
    return;
  }
  ComponentManager::MarkSpecifiedNamesComponents mark(components, productId, plan.names, 0);
  components->accept(mark);
}

// ---- Release selection

void applyReleaseSelections(const std::vector<Options::ReleaseSelection>& selections,
                            const ReleaseCatalogue* catalogue) {
  if (catalogue == nullptr) throw internal_error("main.cpp", 821);
  for (const Options::ReleaseSelection& selection : selections) {
    switch (selection.kind) {
      case Options::ReleaseSelection::LATEST:
        catalogue->selectRelease(selection.productId,
                                 catalogue->latestReleaseId(selection.productId));
        break;
      case Options::ReleaseSelection::CURRENT: {
        const std::string installed = catalogue->installedReleaseId(selection.productId);
        if (installed.empty()) {
          throw error(2, 1, 1, 2) << boost::format(Messages::getMessage("err_rel_nocurrent")) %
                                         selection.productId;
        }
        catalogue->selectRelease(selection.productId, installed);
        break;
      }
      case Options::ReleaseSelection::BY_ID:
        catalogue->selectRelease(selection.productId, selection.releaseId);
        break;
      default:
        throw internal_error("main.cpp", 838);
    }
  }
}

void selectReleasesFromOptions(BuildManager* catalogue) {
  if (catalogue == nullptr) throw internal_error("main.cpp", 821);
  ReleaseCatalogue operations;
  operations.latestReleaseId = [catalogue](const std::string& product) {
    return catalogue->getLatestReleaseId(product);
  };
  operations.installedReleaseId = [catalogue](const std::string& product) {
    return catalogue->getInstalledReleaseId(product);
  };
  operations.selectRelease = [catalogue](const std::string& product, const std::string& release) {
    catalogue->selectRelease(product, release);
  };
  applyReleaseSelections(Options::instance().releaseSelections, &operations);
}

// ---- Mirroring

void runMirroringFrom(const SourceUrl& source, const std::string& target,
                      const std::vector<std::pair<std::string, std::string> >& builds) {
  if (source.isLocal()) throw error(2, 1, 1, 2) << Messages::getMessage("err_mirr_src");
  FileFetcher fetcher(source, target);
  // The mirror is read back as an update source: no download may leave a
  // broken file under a final name, and the names stay those of the source.
  fetcher.replaceAtomically = true;
  fetcher.keepSourceNames = true;
  const bool selfUpgrade = Options::instance().selfUpgrade;
  BuildManager catalogue(fetcher, source.getFileName(), selfUpgrade);
  Mirror mirror(fetcher, builds, selfUpgrade);
  catalogue.accept(mirror);
  mirror.doMirror();
}

void runMirroring() {
  const Options& options = Options::instance();
  runMirroringFrom(options.source, options.target, options.mirrorBuilds);
}

// ---- The web command loop's failure record

void WebUiFailure::set(const std::vector<std::string>& pages, const std::string& text) {
  pages_ = pages;
  text_ = text;
}

void WebUiFailure::rethrow() const {
  if (text_.empty()) return;
  throw error(3, 1, 1, 3) << text_;
}

void reloadProductCatalogue(const SourceUrl& source, const std::string& target, RunServices& run) {
  if (run.repository.get() == nullptr) {
    run.repository.reset(new Repository);
    createSystemSource(run.repository.get(), false);
    run.repository->getBriefInfo();
  }
  std::unique_ptr<FileFetcher> newFetcher(new FileFetcher(source, target));
  std::unique_ptr<BuildManager> newCatalogue(
      new BuildManager(*newFetcher, source.getFileName(), Options::instance().selfUpgrade));
  run.catalogue.reset(nullptr);
  run.fetcher.reset(newFetcher.release());
  run.catalogue.reset(newCatalogue.release());
}
