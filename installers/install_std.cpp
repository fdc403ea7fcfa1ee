/*
 * Leaves the whole resolution to the base's resolveSelection, which fills resolvedList and returns
 * a reference to it.
 */
#include "installers/install_std.h"

InstallStd::InstallStd(Repository* repository, ComponentManager* componentManager,
                       SystemSpecificConfigurator* configurator, const RunSettings& settings)
    : Installer(repository, componentManager, configurator, settings) {}

const cpkgs_t& InstallStd::resolveAll() { return resolveSelection(); }

