#ifndef ZIRADIZI_COMPONENTS_PARAM_OWNER_H
#define ZIRADIZI_COMPONENTS_PARAM_OWNER_H

// What the parameters read of their owner components, in one place.

class RkComponent;

// The component's installation status (1 install, 2 upgrade, 3 up2date, 4
// error); a status that was never computed is the internal error of
// RkComponent, line 58.
unsigned paramOwnerStatus(const RkComponent& component);

#endif
