/*
 * Matches a build against an operating system and describes it as text. Vendor and name must be
 * equal, while version and architecture follow looser rules that depend on the vendor and on the
 * system's architecture. The owning release is held weakly and can be replaced later, which is how
 * an addon's build gets one. All text output goes through print.
 */
#include "catalogue/build.h"

#include <algorithm>
#include <sstream>

#include "catalogue/release.h"
#include "core/opsys.h"
#include "log/log.h"

namespace {

// The text before the first `separator`, all of it when there is none.
std::string head_before(const std::string& text, char separator) {
  return text.substr(0, text.find(separator));
}

}  // namespace

// Only the exact text "true" marks the build deprecated; "True", "1" or an empty text do not. The
// owner may be an empty pointer.
Build::Build(const boost::shared_ptr<Release>& owner, const std::string& osName,
             const std::string& osVendor, const std::string& osVersion, const std::string& osArch,
             const std::string& osReleaseName, const std::string& env,
             const std::string& configPath, const std::string& deprecatedText)
    : os_name(osName),
      os_vendor(osVendor),
      os_version(osVersion),
      os_arch(osArch),
      os_release_name(osReleaseName),
      environment(env),
      config(configPath),
      deprecated(deprecatedText == "true"),
      release(owner) {}

bool Build::isSuitable(const Opsys& os) const {
  return os_vendor == os.getVendor() && os_name == os.getOsName() &&
         isVersionSuitable(os.getVersion()) && isArchSuitable(os.getArch());
}

bool Build::isVersionSuitable(const std::string& osVersion) const {
  if (os_version == osVersion) return true;
  if (os_vendor == "Debian") {
    // Compares over the shorter length, so "12" fits "12.4" and the other way round. On a mismatch
    // control falls through to the last return, where "12-a" and "12-b" still fit by their common
    // "12".
    const std::size_t n = std::min(os_version.size(), osVersion.size());
    if (os_version.compare(0, n, osVersion, 0, n) == 0) return true;
  } else if (os_vendor == "CentOS" || os_vendor == "FreeBSD" || os_vendor == "RedHat" ||
             os_vendor == "CloudLinux") {
    // Only the major number counts here: "7.4" fits "7.9", but not "8.0".
    return head_before(os_version, '.') == head_before(osVersion, '.');
  } else if (os_vendor == "Microsoft") {
    // Nothing but the exact match tested at the top is accepted for this vendor.
    return false;
  }
  return head_before(os_version, '-') == head_before(osVersion, '-');
}

bool Build::isArchSuitable(const std::string& osArch) const {
  // A 32-bit system takes builds for its own or an older x86 level, so i686 accepts i386 but i586
  // refuses i686. Any other architecture needs equality: x86_64 does not accept an i386 build.
  if (osArch == "i686") {
    return os_arch == "i686" || os_arch == "i586" || os_arch == "i486" || os_arch == "i386";
  }
  if (osArch == "i586") return os_arch == "i586" || os_arch == "i486" || os_arch == "i386";
  return os_arch == osArch;
}

void Build::setRelease(const boost::shared_ptr<Release>& newRelease) {
  // The lock yields a pointer only while the former release is alive; newRelease is dereferenced
  // for the log in that case, so it must not be null then.
  if (const boost::shared_ptr<Release> old = release.lock()) {
    LogStream(3) << "DEBUG: Build (addon?) " << *this << " change parent from "
                 << old->displayName() << " to " << newRelease->displayName() << std::endl;
  }
  release = newRelease;
}

std::ostream& Build::print(std::ostream& out) const {
  out << "build for " << os_name << ' ' << os_vendor << ' ' << os_version << ' ' << os_arch;
  if (!environment.empty()) out << " under " << environment;
  if (!config.empty()) out << " (" << config << ')';
  return out;
}

std::string Build::toString() const {
  std::ostringstream out;
  print(out);
  return out.str();
}

std::ostream& operator<<(std::ostream& out, const Build& build) { return build.print(out); }

void log_print(LogStream& log, const Build& build) { log << build.toString(); }
