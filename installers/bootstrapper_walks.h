#ifndef ZIRADIZI_INSTALLERS_BOOTSTRAPPER_WALKS_H
#define ZIRADIZI_INSTALLERS_BOOTSTRAPPER_WALKS_H

// The walks of `Bootstrapper` over the selected components of a component
// tree: Bootstrapper::getComponentActions, getActionsSequence,
// performActions and performPkgsFailureActions. They are declared with the
// action list in components/bootstrapper/ and defined in this library,
// because they walk the component tree, which sits above the action list.
//
// The install run calls performActions with "prep" before the product
// packages and with "post" after them, and performPkgsFailureActions when
// the package stage fails.

#include "components/bootstrapper/bootstrapper.h"

#endif
