// The build loader's walk: the visits of releases and addons, the loading of
// one build (sources, settings, listed packages) and the installation types.

#include "loader/build_loader.h"

#include "catalogue/addon.h"
#include "catalogue/build.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "components/component_manager.h"
#include "components/rk_group.h"
#include "core/version.h"
#include "loader/source_manager.h"
#include "loader/source_tarvo.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/pkg_manager.h"
#include "sources/file_fetcher.h"

// Copies the cause's error part and adds the release being loaded, so that a handler can tell
// which one failed. The weak pointer keeps the exception from prolonging the release's life.
BuildLoader::ErrLoadRelease::ErrLoadRelease(const error& cause,
                                            const boost::weak_ptr<Release>& release)
    : error(cause), release(release) {}

BuildLoader::ErrLoadRelease::~ErrLoadRelease() = default;

// The source manager is dereferenced here and must not be null.
BuildLoader::BuildLoader(Repository* repository, ComponentManager* componentManager,
                         FileFetcher* fileFetcher, SourceManager* sourceManager,
                         ParamManager* paramManager, guards_t* fileGuards, const Opsys& os)
    : repository(repository),
      componentManager(componentManager),
      fileFetcher(fileFetcher),
      sourceManager(sourceManager),
      paramManager(paramManager),
      fileGuards(fileGuards),
      pagecrafterSelected(false),
      selfUpgradeEnabled(true),
      committed(false),
      feedbackAllowed(false),
      os_(os) {
  // The source registers itself with the repository; the source manager
  // keeps it alive with the other product sources.
  boost::shared_ptr<Source> config(new SourceConfig(repository));
  sourceManager->sources.push_back(config);
  // A bare pointer for loadBuild, valid as long as the source manager's list holds the source.
  sourceConfig = static_cast<SourceConfig*>(config.get());
  LogStream(3) << "DEBUG: BuildLoader::BuildLoader() entry\n";
}

// `committed` starts out false, so a loader destroyed before it is set logs the warning; nothing
// is rolled back here. Exceptions from logging are swallowed because one leaving a destructor
// would end the process.
BuildLoader::~BuildLoader() {
  if (!committed) {
    try {
      LogStream(2) << "Warning: BuildLoader finish with unsuccess.\n";
    } catch (...) {
    }
  }
}

// Nothing to do per build: visitRelease and visitAddon pick the single best build themselves and
// load only that.
void BuildLoader::visitBuild(Build& /*build*/) {}

// Must run before loadInstallationTypes and loadBuild, which dereference build_inf. The guard
// comes first because it supplies the local path to parse, and storing it in fileGuards lets it
// outlive this call.
void BuildLoader::attachBuildDescription(const boost::shared_ptr<Build>& build) {
  boost::shared_ptr<ProductInf3FileGuard> guard(new ProductInf3FileGuard(*fileFetcher, build->config));
  fileGuards->push_back(guard);
  build->build_inf.reset(new BuildInfFile(guard->localPath, build->config, selfUpgradeEnabled));
}

// Releases have to be visited before addons, since visitAddon searches the list filled here. A
// release that is not selected is left out, so no addon attaches to it.
void BuildLoader::visitRelease(boost::shared_ptr<Release> release) {
  if (!release->selected) return;
  try {
    LogStream(3) << "DEBUG: BuildLoader: visit release " << release->id << std::endl;
    // Recorded before a build is chosen, so a release whose loading fails stays in the list.
    loadedReleases.push_back(release);

    const boost::shared_ptr<Build> build = release->selectBestBuild(os_);
    if (!build) {
      LogStream(1) << "unable to find suitable to installation build from release " << release->id
                   << std::endl;
      throw error(2, 1, 1, 2) << Messages::getMessage("err_rel_notsupp");
    }
    // The best build is not taken as suitable by itself; it is checked against the system
    // separately, with its own error code.
    if (!build->isSuitable(os_)) {
      LogStream(1) << "This build is not compatible with current OS: Current OS is " << os_
                   << "\n but this build for " << *build << std::endl;
      throw error(2, 1, 1, 1) << Messages::getMessage("err_build_incomp");
    }
    LogStream(3) << "BuildLoader: load " << *build << "\n";

    attachBuildDescription(build);
    const BuildInfFile& description = *build->build_inf;
    build->os_release_name = description.os_release_name;
    build->parameters_file = description.parameters_file;
    // Overwritten by each release, so the last one loaded decides.
    feedbackAllowed = description.send_feedback;

    if (release->getUpdateMode() == Release::MODE_INSTALL) loadInstallationTypes(build);
    loadBuild(build, MODE_RELEASE);
    // Reached only after the whole load succeeded, unlike the entry in loadedReleases.
    releaseBuilds.push_back(build);
  } catch (const error& e) {
    // The two errors thrown above are wrapped here as well. The handler below does not see this
    // exception, so only exceptions of other types get the debug line.
    throw ErrLoadRelease(e, release);
  } catch (...) {
    LogStream(3) << "DEBUG: BuildLoader: release visit failed (throwing an exception).\n";
    throw;
  }
}

// Attaches the addon to the first loaded release it applies to, in visiting order. Having no such
// release, or no build for this system, skips the addon instead of failing as visitRelease does.
void BuildLoader::visitAddon(Addon& addon) {
  try {
    LogStream(3) << "DEBUG: BuildLoader: visit addon " << addon << std::endl;

    boost::shared_ptr<Release> release;
    for (const boost::shared_ptr<Release>& loaded : loadedReleases) {
      if (addon.applicableTo(*loaded)) {
        release = loaded;
        break;
      }
    }
    if (!release) return;

    const boost::shared_ptr<Build> build = addon.builds.getBestBuild(os_);
    if (!build) {
      LogStream(2) << "Addon " << addon << " have no build for current OS\n";
      return;
    }
    LogStream(2) << "Attach addon " << addon << " to release " << release->displayName()
                 << std::endl;
    // Done before loading, so that the build already knows its release when its components and
    // sources are loaded.
    build->setRelease(release);

    try {
      attachBuildDescription(build);
      loadBuild(build, addon.lazy ? MODE_LAZY_ADDON : MODE_ADDON);
    } catch (const error& e) {
      // Names the release the addon was attached to. The outer handler then logs this exception
      // too and rethrows it with its type unchanged.
      throw ErrLoadRelease(e, release);
    }
  } catch (...) {
    LogStream(3) << "DEBUG: BuildLoader: addon visit failed (throwing an exception).\n";
    throw;
  }
}

// Adds the description's types with kind 0, then two fixed ones: kind 1 for everything and kind 2
// for a custom choice, both without a component list. Two records thus give four types, and an
// empty description still gives two.
void BuildLoader::loadInstallationTypes(const boost::shared_ptr<Build>& build) {
  InstTypesData& types = componentManager->instTypes;
  for (const BuildInfFile::installation_type_t& record : build->build_inf->installation_types) {
    InstTypesData::type_t type;
    type.name = record.name;
    type.description = record.description;
    type.kind = 0;
    type.components = record.components;
    types.add(*build, type);
  }
  InstTypesData::type_t full;
  full.name = "Full";
  full.description = "Install all components.";
  full.kind = 1;
  types.add(*build, full);
  InstTypesData::type_t custom;
  custom.name = "Custom";
  custom.description = "Custom components selection. Recommended only for experienced users.";
  custom.kind = 2;
  types.add(*build, custom);
}

// Expects build_inf to be attached. A lazy addon skips only the sources; its components, settings
// and listed packages are handled like those of other builds.
void BuildLoader::loadBuild(const boost::shared_ptr<Build>& build, int mode) {
  loadComponents(build, mode);
  // A lazy addon's sources come when one of its components is selected.
  if (mode != MODE_LAZY_ADDON) sourceManager->addBuildSources(*fileFetcher, build);
  applyBuildSettings(build, mode);

  // The repository's world takes the listed packages over from the record.
  BuildInfFile& description = *build->build_inf;
  for (Package* package : description.update_packages) sourceConfig->addPackage(package);
  for (Package* package : description.thirdparty_packages) sourceConfig->addPackage(package);
  // Comes after both loops, once every package has been handed to the source, so that the record
  // gives up packages that now belong elsewhere.
  description.releasePackages();
}

// Runs once per loaded build, addons included, and adds to state shared by them all; the preferred
// packages are even static, so they outlast this loader.
void BuildLoader::applyBuildSettings(const boost::shared_ptr<Build>& build, int mode) {
  const BuildInfFile& description = *build->build_inf;
  SystemBuildData& systemData = *sourceManager->systemData;

  for (const std::string& name : description.preferred_packages) {
    PkgManager::preferredPackages.insert(name);
  }
  for (const std::string& name : description.removable_packages) removablePackages.insert(name);
  for (const std::string& name : description.force_remove_packages) {
    systemData.addForceRemovePackage(name);
  }

  // The ports archive lies relative to the description's directory. With base "/srv", config
  // "/p/b.inf3" and updates_dir "upd" the path is "/srv/p/upd/ports.tgz"; a config without a slash
  // gives "/srv/upd/ports.tgz". No slash is put between base and directory, so one of them must
  // bring it.
  const std::string::size_type slash = description.config.rfind('/');
  const std::string configDir =
      slash == std::string::npos ? std::string() : description.config.substr(0, slash);
  const std::string base = fileFetcher->baseUrls.empty() ? std::string() : fileFetcher->baseUrls[0];
  sourceManager->setPortsArchive(
      base + configDir + "/" + description.updates_dir + "/ports.tgz", description.ports.date);
  for (const auto& port : description.ports.options) systemData.addPortOptions(port.first, port.second);

  // Only a release's own flag counts here, and once set it is not cleared by a later build.
  if (mode == MODE_RELEASE && !sourceManager->repodata) sourceManager->repodata = description.repodata;

  if (!description.kx_template_suffix.empty()) {
    systemData.setOsTemplateName(description.kx_template_suffix);
  } else {
    LogStream(2) << "Warning: kx_template_suffix is NOT defined in  " << description.config
                 << std::endl;
  }

  if (!description.yum_source.empty()) {
    // An unset version counts as 0.0.0, since nothing has been chosen yet.
    const std::string current =
        sourceManager->yumMinimalVersion.empty() ? std::string("0.0.0") : sourceManager->yumMinimalVersion;
    // The highest minimal version wins and brings its source along: after 3.2, a build asking for
    // 3.0 or again for 3.2 changes nothing. This applies to addons too, so they can switch
    // repodata on by this path.
    if (Version(description.yum_minimal_version).compare(Version(current)) > 0) {
      sourceManager->yumMinimalVersion = description.yum_minimal_version;
      sourceManager->yumSource = description.yum_source;
      sourceManager->repodata = true;
    }
  }

  for (const auto& entry : description.diskspace) {
    componentManager->addDiskSpace(entry.first, entry.second);
  }
}
