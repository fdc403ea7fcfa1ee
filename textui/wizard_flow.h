#ifndef ZIRADIZI_TEXTUI_WIZARD_FLOW_H
#define ZIRADIZI_TEXTUI_WIZARD_FLOW_H

// The console wizard's flow: eleven steps from the welcome page to the
// installation, with a back/next protocol. The watermark is the highest
// step whose outcome still holds: passing a page whose inputs did not change
// keeps everything the later steps built, a change lowers it so that the
// later steps prepare again.
//
// Before the catalogue is read again, before the builds are loaded again
// and before a self-upgrade restart, the objects of the previous load are
// released in the order of the end of the run: the pages after the
// releases page, the micro-update manager, the installer, the build
// description guards, the package tool's configuration restored (and a
// dummy held), the parameters saved (exported files removed), the source
// and component managers.

#include <functional>

#include "textui/dialogs.h"

namespace textui {

// Runs the wizard with the dialogs of `maker`. Returns when the user quits,
// declines the host-name question, when nothing is left to install and
// after a successful installation; errors are thrown after the handling of
// the wizard (error report, "install_again").
void runWizard(DlgMaker& maker);

// The self-upgrade restart; tests replace it to record the argument vector.
// An empty function restores the real restart. Returns the one replaced.
using Restarter = std::function<void(char** argv)>;
Restarter setRestarter(Restarter restarter);

// Told the name of each group of objects as the wizard lets go of it, in
// order: "pages", "micro-update manager", "installer", "guards",
// "configurator" (the package tool's configuration put back), "parameters"
// (saved, exported files removed), "source manager", "component manager",
// and at the end of the run also "catalogue", "file fetcher" and
// "repository". Tests record the order; an empty function (the default)
// records nothing. Returns the one replaced.
using ReleaseObserver = std::function<void(const char* released)>;
ReleaseObserver setReleaseObserver(ReleaseObserver observer);

}  // namespace textui

#endif
