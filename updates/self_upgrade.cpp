#include "updates/self_upgrade.h"

void SelfUpgrade::switchToCachedBinary() {
  // No cache is kept by this build, so there is never a newer copy to start.
}
