#ifndef ZIRADIZI_CATALOGUE_BUILD_H
#define ZIRADIZI_CATALOGUE_BUILD_H

// `Build`: one build of a release or of an addon, made for one operating
// system, and the test whether it fits a given system.
//
// The release owns its builds; a build's link back to its release is weak
// (boost::weak_ptr), so that the two never keep each other alive: a build
// whose release has left the catalogue and been destroyed reads an empty
// release. Whoever keeps a build and needs its release keeps the release
// too (the catalogue does, for every build it holds). An addon's builds have
// no release until the build loader attaches them. The loaded build
// description is filled in by the build loader; until then `build_inf` is
// empty.
//
// Printed form (ostream and log lines):
//   build for <os_name> <os_vendor> <os_version> <os_arch>[ under <environment>][ (<config>)]

#include <ostream>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

class BuildInfFile;
class LogStream;
class Opsys;
class Release;

class Build {
 public:
  // `deprecated` is true only for the text "true" exactly; base_dir,
  // parameters_file, patches and build_inf start empty.
  Build(const boost::shared_ptr<Release>& release, const std::string& os_name,
        const std::string& os_vendor, const std::string& os_version, const std::string& os_arch,
        const std::string& os_release_name, const std::string& environment,
        const std::string& config, const std::string& deprecatedText);

  // Vendor, then OS name, then version, then architecture; the environment
  // plays no part (it only breaks ties between suitable builds).
  bool isSuitable(const Opsys& os) const;
  // Whether the build's os_version fits the system's version `osVersion`.
  // Equal texts always fit. Otherwise, by the build's vendor:
  //   Debian        one text is a prefix of the other (an empty one fits
  //                 everything); failing that, as "any other vendor";
  //   CentOS, FreeBSD, RedHat, CloudLinux
  //                 equal parts before the first '.';
  //   Microsoft     no;
  //   any other     equal parts before the first '-'.
  bool isVersionSuitable(const std::string& osVersion) const;
  // i686 systems take i686, i586, i486 and i386 builds, i586 systems i586,
  // i486 and i386 builds; any other architecture only its own.
  bool isArchSuitable(const std::string& osArch) const;

  // Attaches the build to `newRelease` (not empty), without owning it.
  // Moving an attached build to another release writes a debug line naming
  // both releases.
  void setRelease(const boost::shared_ptr<Release>& newRelease);

  // The printed form; no line end.
  std::ostream& print(std::ostream& out) const;
  std::string toString() const;

  const std::string& parametersFile() const { return parameters_file; }

  std::string os_name;
  std::string os_vendor;
  std::string os_version;
  std::string os_arch;
  std::string os_release_name;  // set when the build description is loaded
  std::string parameters_file;  // set when the build description is loaded
  std::string environment;      // "" for an ordinary host
  std::string config;           // build description path, relative to the update source
  std::string base_dir;         // directory of the declaring inf3 file
  bool deprecated;
  std::vector<std::string> patches;  // micro-update patch descriptions, in reading order
  boost::weak_ptr<Release> release;  // not owned: see above
  boost::shared_ptr<BuildInfFile> build_inf;
};

std::ostream& operator<<(std::ostream& out, const Build& build);
void log_print(LogStream& log, const Build& build);

#endif
