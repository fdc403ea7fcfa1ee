/*
 * Keeps the ordered list of package sources for a run and the system-wide settings collected
 * beside it. Build, system and additional sources are appended to one list, and the getters answer
 * by filtering that list on source type or kind, so their results depend on what was added or
 * dropped before the call. The getters throw an internal error rather than return an empty result.
 * SystemBuildData gathers values from several configurations and settles repeats and conflicts
 * between them.
 */
#include "loader/source_manager.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "catalogue/build.h"
#include "catalogue/build_inf_file.h"
#include "core/checked_pointer"
#include "core/error.h"
#include "core/opsys.h"
#include "loader/source_sys_std_source.h"
#include "loader/source_tarvo.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/repository.h"
#include "packages/source.h"
#include "sources/source_directory.h"
#include "sources/source_repodata.h"
#include "sources/source_sys.h"

// ---- SystemBuildData

namespace {

// "\"<port>:(<name>=<value>,...)" or "\"<port>:(empty)".
std::string port_entry(const std::string& port, const SystemBuildData::options_t& options) {
  std::string text = "\"" + port + ":(";
  if (options.empty()) {
    text += "empty";
  } else {
    bool first = true;
    for (const auto& option : options) {
      if (!first) text += ",";
      first = false;
      text += option.first + "=" + option.second;
    }
  }
  return text + ")";
}

// Whether two weak references name the same build (also once it is gone).
bool same_build(const boost::weak_ptr<Build>& a, const boost::weak_ptr<Build>& b) {
  // Compares ownership, not the pointed-to object, so it needs no lock; two empty references count
  // as the same.
  return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

void SystemBuildData::addForceRemovePackage(const std::string& name) {
  // A repeated name is ignored, and the order of first insertion is kept.
  if (std::find(forceRemovePackages.begin(), forceRemovePackages.end(), name) ==
      forceRemovePackages.end()) {
    forceRemovePackages.push_back(name);
  }
}

// The first options for a port win: an equal set is accepted silently, a different one is logged
// and discarded.
void SystemBuildData::addPortOptions(const std::string& port, const options_t& options) {
  const auto found = portOptions.find(port);
  if (found == portOptions.end()) {
    portOptions.emplace(port, options);
    return;
  }
  if (found->second == options) return;
  LogStream(1) << "Warning: Options for port is differ: " << port_entry(port, found->second)
               << " from previous config and " << port_entry(port, options) << " try set now."
               << std::endl;
}

// The first non-empty name sticks. Repeating it is harmless, while any other name, an empty one
// included, throws.
void SystemBuildData::setOsTemplateName(const std::string& name) {
  if (osTemplateName.empty()) {
    osTemplateName = name;
  } else if (osTemplateName != name) {
    throw error(1, 1, 1, 2) << "OS template name is already defined as " << osTemplateName
                            << " (try set name " << name << ")";
  }
}

// Without a name that was set, one is built from the running system: vendor "FedoraCore", version
// "6" and arch "i686" give "fedora-core-6-x86". Every arch other than x86_64 ends up as x86.
std::string SystemBuildData::getOsTemplateName() const {
  if (!osTemplateName.empty()) return osTemplateName;
  LogStream(1) << "Warning: name of KX template was generated and may not match with reality\n";
  const Opsys os;
  std::string vendor = os.getVendor();
  // The cast to unsigned char matters: tolower is undefined for negative char values.
  for (char& c : vendor) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (vendor == "fedoracore") vendor = "fedora-core";
  return vendor + "-" + os.getVersion() + "-" + (os.getArch() == "x86_64" ? "x86_64" : "x86");
}

// ---- SourceManager

SourceManager::SourceManager(Repository* sourceRepository, bool useProductUpdates)
    : repository(sourceRepository),
      systemData(new SystemBuildData),
      repodata(false),
      useProductUpdates_(useProductUpdates) {}

SourceManager::~SourceManager() {
  // Members are destroyed only after this body, so without the explicit clear the list would still
  // hold its sources when systemData is deleted.
  sources.clear();
  delete systemData;
}

// Appends one to three sources, the build's SourceDistTarvo first. The build description must be
// attached already. With an empty updates_dir and a thirdparty_dir set, for example, the list
// grows by two.
void SourceManager::addBuildSources(const FileFetcher& fetcher,
                                    const boost::shared_ptr<Build>& build) {
  sources.push_back(boost::shared_ptr<Source>(new SourceDistTarvo(repository, fetcher, build)));
  // The build loader loads the build description before it adds the sources.
  const BuildInfFile& inf = *checked_pointer<BuildInfFile>(build->build_inf.get());
  // Updates need both the directory in the description and the switch given to the constructor.
  if (!inf.updates_dir.empty() && useProductUpdates_) {
    sources.push_back(boost::shared_ptr<Source>(new SourceTarvo(repository, fetcher, build, 'u')));
  }
  if (!inf.thirdparty_dir.empty()) {
    sources.push_back(boost::shared_ptr<Source>(new SourceTarvo(repository, fetcher, build, 't')));
  }
}

void SourceManager::setPortsArchive(const std::string& url, const std::string& date) {
  // Dates are compared as text, so they must be in a form that sorts chronologically. On equal
  // dates the later call wins; an empty date never replaces a stored one.
  if (portsArchiveDate.empty() || portsArchiveDate <= date) {
    portsArchiveUrl = url;
    portsArchiveDate = date;
  }
}

void SourceManager::addSystemStdSource(ComponentManager* components) {
  sources.push_back(boost::shared_ptr<Source>(new SourceSysStd(repository, components)));
}

// Entries are appended one by one, so when an unknown type throws, the sources made before it stay
// in the list.
void SourceManager::addAdditionalSources(const std::vector<AdditionalSource>& additional,
                                         const std::string& targetDirectory) {
  // The local directories taken by the yum sources of this call: two URLs
  // that differ only in characters the name replaces must not share one,
  // or each would overwrite the other's metadata and packages.
  std::set<std::string> taken;
  for (std::size_t i = 0; i < additional.size(); ++i) {
    const AdditionalSource& entry = additional[i];
    boost::shared_ptr<Source> source;
    if (entry.type == "repodata" || entry.type == "repomd") {
      // The suffix is the entry's position counted from one: if the second entry yields a taken
      // "repo", it becomes "repo_2", and "repo_2_2" should that be taken too.
      std::string name = SourceRepodata::localDirectoryName(entry.url);
      while (taken.count(name) != 0) name += "_" + std::to_string(i + 1);
      source.reset(new SourceRepodata(repository, entry.url, entry.login, entry.password,
                                      targetDirectory + "/" + name));
      taken.insert(name);
    } else if (entry.type == "directory") {
      source.reset(new SourceDirectory(repository, entry.url));
    } else {
      LogStream(1) << "Incorrect additional source type: " << entry.type << std::endl;
      // The type goes to the log only; the exception carries the message from the catalogue of
      // messages.
      error e(2, 1, 1, 2);
      e << Messages::getMessage("err_malfrm_src");
      throw e;
    }
    sources.push_back(source);
  }
}

// Removes every SourceTarvo of the build, whatever its kind, and keeps the others in order. The
// list is replaced only at the end, so an exception during the loop leaves it as it was.
void SourceManager::dropBuildSources(const boost::weak_ptr<Build>& build) {
  std::vector<boost::shared_ptr<Source>> kept;
  for (const boost::shared_ptr<Source>& source : sources) {
    const SourceTarvo* tarvo = dynamic_cast<const SourceTarvo*>(source.get());
    if (tarvo != nullptr && same_build(tarvo->getBuild(), build)) {
      std::ostringstream name;
      tarvo->printName(name);
      LogStream(3) << "DEBUG: drop " << name.str() << "\n";
    } else {
      kept.push_back(source);
    }
  }
  // The old list now sits in the local vector, and sources held by nobody else are destroyed on
  // return.
  sources.swap(kept);
}

// Looks through the repository's sources, not this manager's list, and stops after refreshing the
// first package or RPM system source. Finding none is not an error.
void SourceManager::refreshSystemSource() {
  for (Source* source : repository->sources()) {
    if (SourceSysPkg* pkg = dynamic_cast<SourceSysPkg*>(source)) {
      pkg->refresh();
      return;
    }
    if (SourceSysRPM* rpm = dynamic_cast<SourceSysRPM*>(source)) {
      rpm->refresh();
      return;
    }
  }
}

namespace {

// Keeps list order and repeats; an empty result is left to the callers to judge.
std::vector<std::string> directory_urls(const std::vector<boost::shared_ptr<Source>>& sources,
                                        char kind) {
  std::vector<std::string> urls;
  for (const boost::shared_ptr<Source>& source : sources) {
    const SourceTarvo* tarvo = dynamic_cast<const SourceTarvo*>(source.get());
    if (tarvo != nullptr && tarvo->getKind() == kind) urls.push_back(tarvo->getDirectoryUrl());
  }
  return urls;
}

}  // namespace

std::vector<std::string> SourceManager::getBuildUrls() const {
  std::vector<std::string> urls = directory_urls(sources, 'b');
  if (urls.empty()) throw internal_error("SourceManager", 129);
  return urls;
}

// Throws when no 'u' source is present, which is also the case for builds added while product
// updates are switched off.
std::vector<std::string> SourceManager::getUpdatesUrls() const {
  std::vector<std::string> urls = directory_urls(sources, 'u');
  if (urls.empty()) throw internal_error("SourceManager", 145);
  return urls;
}

std::vector<std::string> SourceManager::getDistributionNames() const {
  std::vector<std::string> names;
  for (const boost::shared_ptr<Source>& source : sources) {
    const SourceDistTarvo* dist = dynamic_cast<const SourceDistTarvo*>(source.get());
    if (dist == nullptr) continue;
    for (const std::string& path : dist->getPortsArchives()) {
      // Several builds may name the same archive; it is listed once, at its first place.
      if (std::find(names.begin(), names.end(), path) == names.end()) names.push_back(path);
    }
  }
  if (names.empty()) throw internal_error("SourceManager", 171);
  return names;
}

// Gives one entry per SourceDistTarvo in list order. Unlike getDistributionNames, equal entries
// are not merged.
std::vector<SourceManager::AptSource> SourceManager::getAptSources() const {
  std::vector<AptSource> result;
  for (const boost::shared_ptr<Source>& source : sources) {
    const SourceDistTarvo* dist = dynamic_cast<const SourceDistTarvo*>(source.get());
    if (dist == nullptr) continue;
    // The builds live as long as the catalogue, which outlives the sources.
    const boost::shared_ptr<Build> build = dist->getBuild().lock();
    const Build& held = *checked_pointer<Build>(build.get());
    const BuildInfFile& inf = *checked_pointer<BuildInfFile>(held.build_inf.get());
    result.push_back(AptSource{inf.apt_repository, inf.apt_source, inf.os_release_name,
                               held.base_dir});
  }
  if (result.empty()) throw internal_error("SourceManager", 198);
  return result;
}
