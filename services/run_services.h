#ifndef ZIRADIZI_SERVICES_RUN_SERVICES_H
#define ZIRADIZI_SERVICES_RUN_SERVICES_H

// The service objects of one run, held alike by the three run modes (the
// command-line flow, the console wizard and the web back end). Each mode
// creates them at its own steps; a holder stays empty until then (the
// configurator holder holds a DummyConfigurator).
//
// The members are released in reverse order of declaration, which is the
// order the end of a command-line run (a return or a failure) releases them
// in:
//   configurator      first: it restores the package tool's configuration
//                     (unless the run skips the clean-up) while everything
//                     it was made from (repository, fetcher, component tree,
//                     sources) and what it made (the installer) still exist;
//   micro-updates, installer
//                     use the component tree, the fetcher and the packages
//                     of the loaded releases;
//   build descriptions
//                     the guards of the loaded releases' description files;
//   parameters        save options.ini and remove the exported files on their
//                     way out, while the component tree still exists;
//   source manager, component tree
//                     the sources and components of the loaded releases;
//   catalogue         read through the fetcher;
//   fetcher, repository
//                     last: every source and package refers to them.
// The wizard and the web back end drop the objects of a load while the run
// goes on (a new source, a new release selection) and at their end release
// them step by step themselves: the build descriptions before the
// configurator, whose restore comes with its drop
// (auto_configurator::restoreAndDrop), and the catalogue again through
// reloadProductCatalogue (services/factories.h), which keeps the old fetcher
// until the new catalogue has been read.

#include "catalogue/build_manager.h"
#include "components/component_manager.h"
#include "components/param_manager.h"
#include "core/checked_pointer"
#include "installers/installer.h"
#include "loader/build_loader.h"
#include "loader/source_manager.h"
#include "micro_updates/micro_update_manager.h"
#include "packages/repository.h"
#include "packages/system_specific_configurator.h"
#include "sources/file_fetcher.h"

struct RunServices {
  // The configurator holder starts with a DummyConfigurator; it restores the
  // configurator it holds at the end of the run when `restoreConfiguration`
  // is set (auto_configurator::restoreOnExit, changed by a mode that learns
  // it later).
  explicit RunServices(bool restoreConfiguration = false) : configurator(restoreConfiguration) {}
  RunServices(const RunServices&) = delete;
  RunServices& operator=(const RunServices&) = delete;

  checked_autoclean_pointer<Repository> repository;
  checked_autoclean_pointer<FileFetcher> fetcher;
  checked_autoclean_pointer<BuildManager> catalogue;
  checked_autoclean_pointer<ComponentManager> components;
  checked_autoclean_pointer<SourceManager> sources;
  checked_autoclean_pointer<ParamManager> params;
  BuildLoader::guards_t buildDescriptions;
  checked_autoclean_pointer<Installer> installer;
  checked_autoclean_pointer<MicroUpdateManager> microUpdates;
  auto_configurator configurator;
};

#endif
