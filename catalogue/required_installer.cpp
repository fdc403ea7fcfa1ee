/*
 * Decides whether the running program is new enough for what a catalogue element demands, and
 * works out the name of the executable to fetch when it is not. The demand is read from XML
 * attributes into one process-wide record, with defaults for an absent directory or name, before
 * the two versions are compared. A caller that catches NeedSelfUpgrade can therefore read the
 * complete demand from record(). The default name is built from the running system's vendor,
 * version and architecture.
 */
#include "catalogue/required_installer.h"

#include <tinyxml.h>

#include <cstddef>
#include <vector>

#include "core/build_identity.h"
#include "core/error.h"
#include "core/opsys.h"
#include "core/version.h"
#include "log/log.h"
#include "messages/messages.h"

namespace {

// The directory of the new executable on the update source when the
// catalogue names none.
const char* const kDefaultBinaryDirectory = "Zedeviduv_Ozozirovi";

const char* const kCachedBinaryPrefix = "zedeviduv_ozozirovi_";

// The attribute's value, "" when it is absent.
std::string attributeOf(const TiXmlElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value != nullptr ? value : "";
}

// The parts of a text between its '.' characters (empty parts included).
std::vector<std::string> splitAtDots(const std::string& text) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type dot = text.find('.', start);
    // For the last part `dot` is npos, so the count runs past the text and substr stops at its
    // end. "12." gives "12" and "", and an empty text gives one empty part.
    parts.push_back(text.substr(start, dot - start));
    if (dot == std::string::npos) return parts;
    start = dot + 1;
  }
}

// A Linux distribution's version as far as it names a compatible release.
std::string shortLinuxVersion(const std::string& vendor, const std::string& version) {
  std::vector<std::string> parts = splitAtDots(version);
  // All parts stay unless a vendor rule below shortens them: Debian 12.4.1 becomes 12.4, CentOS
  // 7.9.2009 becomes 7, and a version that is already short enough stays whole.
  std::size_t keep = parts.size();
  if (vendor == "Debian" || vendor == "Ubuntu") {
    if (parts.size() > 2) keep = 2;
  } else if (vendor == "RedHat" || vendor == "CentOS" || vendor == "CloudLinux") {
    if (parts.size() > 1) keep = 1;
  }
  std::string result;
  for (std::size_t i = 0; i < keep; ++i) {
    if (i != 0) result += '.';
    result += parts[i];
  }
  return result;
}

}  // namespace

namespace required_installer {

InstallerRequirement& record() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static InstallerRequirement kept;
  return kept;
}

void check_required_RK_version(const TiXmlElement* element, bool selfUpgradeEnabled) {
  LogStream(3) << "DEBUG: SelfUpgrade::check_required_RK_version entry" << std::endl;
  try {
    if (element == nullptr) return;
    const TiXmlElement* required = element->FirstChildElement("required_ziradizi");
    if (required == nullptr) required = element->FirstChildElement("required_installer");
    if (required == nullptr) return;

    InstallerRequirement& requirement = record();
    requirement.version = attributeOf(*required, "version");
    if (requirement.version.empty()) return;

    requirement.binary_directory = attributeOf(*required, "binary_directory");
    if (requirement.binary_directory.empty()) requirement.binary_directory = kDefaultBinaryDirectory;
    requirement.binary_name = attributeOf(*required, "binary_name");
    if (requirement.binary_name.empty()) requirement.binary_name = cachedBinaryName(Opsys());
    requirement.md5 = attributeOf(*required, "md5");

    if (Version(build_identity::kVersion) < Version(requirement.version)) {
      // NeedSelfUpgrade is not an `error`, so the handler below does not catch it and adds no
      // message.
      if (selfUpgradeEnabled) throw NeedSelfUpgrade();
      LogStream(1) << "Current ziradizi version '" << build_identity::kVersion
                   << "', required = '" << requirement.version
                   << "', but won't upgrade self due --disable-self-upgrade" << std::endl;
    }
    LogStream(3) << "DEBUG: SelfUpgrade::check_required_RK_version out" << std::endl;
  } catch (error& e) {
    e.pushMessage(0, 0, 0, 0) << Messages::getMessage("err_self_upgrade_failed");
    throw;
  }
}

std::string cachedBinaryName(const Opsys& os) {
  std::string arch = os.getArch();
  if (arch == "i486" || arch == "i586" || arch == "i686") arch = "i386";
  std::string version = os.getVersion();
  if (os.getOsName() == "Linux") version = shortLinuxVersion(os.getVendor(), version);
  return kCachedBinaryPrefix + os.getVendor() + "_" + version + "_" + arch;
}

}  // namespace required_installer
