#ifndef ZIRADIZI_WEBUI_PAGE_REQUESTS_H
#define ZIRADIZI_WEBUI_PAGE_REQUESTS_H

// What the commands of the releases, components and parameters pages store
// for the preparation pass of the web command loop, which carries them out
// and empties them.

#include <vector>

#include "webui/backend_protocol.h"

struct PageRequests {
  // The releases of the last product selection, until the selection step
  // (or, once their builds are loaded, the installation-type preset) has
  // used them.
  std::vector<BackendProtocol::ProductSelection> releases;
  // The last component selection, until the component selection step.
  std::vector<BackendProtocol::ComponentSelection> components;
  // The selection that dependency warnings were last answered for: sent
  // again unchanged, it is carried out with the components it needs.
  std::vector<BackendProtocol::ComponentSelection> warnedComponents;
  // The values of the last set_component_params, until they are applied.
  BackendProtocol::ComponentParams params;
};

#endif
