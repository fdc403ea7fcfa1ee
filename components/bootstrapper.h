#ifndef ZIRADIZI_COMPONENTS_BOOTSTRAPPER_H
#define ZIRADIZI_COMPONENTS_BOOTSTRAPPER_H

// `Bootstrapper`, the bootstrap actions every component holds, lives in the
// library below the components (components/bootstrapper/); its walks over
// the component tree are the installers' (installers/bootstrapper_walks.h).

#include "components/bootstrapper/bootstrapper.h"

#endif
