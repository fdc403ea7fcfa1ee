#ifndef ZIRADIZI_CATALOGUE_REQUIRED_INSTALLER_H
#define ZIRADIZI_CATALOGUE_REQUIRED_INSTALLER_H

// The installer version that the catalogue files demand. The catalogue file,
// each product file and each build description may name the installer they
// need; the readers record it here as they read, and the self-upgrade reads
// the record when it fetches that installer.

#include <string>

class Opsys;
class TiXmlElement;

// Thrown while the product catalogue is read when the catalogue needs a
// newer installer. It is not an `error`.
class NeedSelfUpgrade {};

// What the catalogue demands of the installer, for the download of the new
// executable. All four texts are empty at start.
struct InstallerRequirement {
  std::string version;           // the required installer version
  std::string binary_directory;  // on the update source, relative to its directory
  std::string binary_name;       // the new executable's file name there
  std::string md5;               // its MD5 as hex text; "" to download the sum
};

namespace required_installer {

// The process-wide requirement, written by check_required_RK_version (the
// last file read that states a version wins).
InstallerRequirement& record();

// Called with the root element of the catalogue file, of each product file
// and of each build description as each is read. Looks for the child
// "required_ziradizi", else "required_installer"; without one, or with an
// empty "version", nothing is demanded (an empty version still clears the
// recorded one). Otherwise records the requirement (the directory
// "Zedeviduv_Ozozirovi" and the name cachedBinaryName() when the element
// names none) and compares this program's version with the required one:
// when this program is older, throws NeedSelfUpgrade if
// `selfUpgradeEnabled` (the "--disable-self-upgrade" option turns it off),
// else logs at level 1 that it won't upgrade and returns. An `error` raised
// on the way gets the newest message "err_self_upgrade_failed".
void check_required_RK_version(const TiXmlElement* element, bool selfUpgradeEnabled);

// The name of the installer for an OS description, on the update source and
// in the self-upgrade cache: "zedeviduv_ozozirovi_<vendor>_<version>_<arch>".
// The architectures i486, i586 and i686 become i386. On Linux the version is
// shortened: Debian and Ubuntu keep its first two '.'-separated parts,
// RedHat, CentOS and CloudLinux its first part.
std::string cachedBinaryName(const Opsys& os);

}  // namespace required_installer

#endif
