#ifndef ZIRADIZI_UPDATES_SELF_UPGRADE_H
#define ZIRADIZI_UPDATES_SELF_UPGRADE_H

// `SelfUpgrade`: replacement of the running installer by a newer verified
// copy. This build has no self-upgrade cache yet: switchToCachedBinary
// behaves as when no newer copy waits.

class SelfUpgrade {
 public:
  // Thrown while the product catalogue is read when the catalogue needs a
  // newer installer. It is not an `error`.
  class NeedSelfUpgrade {};

  // When a newer verified installer waits in the self-upgrade cache, replaces
  // the process with it; otherwise returns. This build returns at once and
  // does not look at the cache directory.
  static void switchToCachedBinary();
};

#endif
