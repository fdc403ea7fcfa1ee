#ifndef ZIRADIZI_UPDATES_SELF_UPGRADE_H
#define ZIRADIZI_UPDATES_SELF_UPGRADE_H

// `SelfUpgrade`: replacement of the running installer by a newer verified
// copy. A group of operations with process-wide state; it has no objects.
//
// The catalogue files can demand a newer installer: check_required_RK_version
// records that demand in the process-wide Requirement and throws
// NeedSelfUpgrade when this program is too old. Fetching the new executable
// and restarting from it are not part of this build; switchToCachedBinary
// behaves as when no newer copy waits.

#include <string>

class Opsys;
class TiXmlElement;

class SelfUpgrade {
 public:
  // Thrown while the product catalogue is read when the catalogue needs a
  // newer installer. It is not an `error`.
  class NeedSelfUpgrade {};

  // What the catalogue demands of the installer, for the download of the new
  // executable. All four texts are empty at start.
  struct Requirement {
    std::string version;           // the required installer version
    std::string binary_directory;  // on the update source, relative to its directory
    std::string binary_name;       // the new executable's file name there
    std::string md5;               // its MD5 as hex text; "" to download the sum
  };

  // The process-wide requirement, written by check_required_RK_version (the
  // last file read that states a version wins).
  static Requirement& requirement();

  // Called with the root element of the catalogue file, of each product file
  // and of each build description as each is read. Looks for the child
  // "required_ziradizi", else "required_installer"; without one, or with an
  // empty "version", nothing is demanded (an empty version still clears the
  // recorded one). Otherwise records the requirement and compares this
  // program's version with the required one: when this program is older,
  // throws NeedSelfUpgrade if `selfUpgradeEnabled` (the "--disable-self-
  // upgrade" option turns it off), else logs at level 1 that it won't upgrade
  // and returns. An `error` raised on the way gets the newest message
  // "err_self_upgrade_failed".
  static void check_required_RK_version(const TiXmlElement* element, bool selfUpgradeEnabled);

  // The name of the new executable in the self-upgrade cache for the running
  // OS (overrides included): "zedeviduv_ozozirovi_<vendor>_<version>_<arch>".
  static std::string getCachedBinaryName();
  // The same name for a given OS description. The architectures i486, i586
  // and i686 become i386. On Linux the version is shortened: Debian and
  // Ubuntu keep its first two '.'-separated parts, RedHat, CentOS and
  // CloudLinux its first part.
  static std::string getCachedBinaryName(const Opsys& os);

  // When a newer verified installer waits in the self-upgrade cache, replaces
  // the process with it; otherwise returns. This build returns at once and
  // does not look at the cache directory.
  static void switchToCachedBinary();
};

#endif
