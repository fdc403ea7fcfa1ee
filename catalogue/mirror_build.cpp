/*
 * Copies one build by reading its description and fetching what it names, directory by directory.
 * Constructing a MirrorBuildContext fetches and parses the description; mirrorBuild then moves the
 * context's fetcher to the description's directory and runs either the package steps or the ports
 * steps. Each step works on its own copy of that fetcher, shifted to the directory it handles, so
 * the steps do not disturb each other's offsets. An included description gets a context of its own
 * and goes through mirrorBuild again, linked to its includer so that a cycle is noticed.
 */
#include "catalogue/mirror_build.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>

#include <boost/format.hpp>

#include "core/error.h"
#include "core/fileops.h"
#include "core/progress.h"
#include "core/split.h"
#include "core/tinybind.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "messages/messages.h"
#include "packages/deb_package.h"
#include "packages/dependency.h"
#include "packages/package.h"
#include "packages/rpm_package.h"
#include "sources/downloader.h"
#include "sources/repomd.h"

namespace {

// Marks a component record that stands for an include: its description field then holds the path
// of another build description instead of a text.
const char kIncludeRecordName[] = "dummy_component_name_for_include";

// The part of a path before its last '/'; "" without one.
std::string directoryOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A copy of `fetcher` with `directory` appended to its offset.
FileFetcher below(const FileFetcher& fetcher, const std::string& directory) {
  FileFetcher copy(fetcher);
  copy.appendSubdirsOffset(directory);
  return copy;
}

// Fetches the packages whose digest (MD5 or SHA-256) is known; the others
// are not mirrored.
void fetchPackages(const FileFetcher& fetcher, const std::vector<Package*>& packages) {
  for (const Package* package : packages) {
    if (package->getMd5().isZero()) continue;
    fetcher.getPackageFile(package->getFilename(), md5ToHex(package->getMd5()));
  }
}

// Fetches one header list, when the description names it.
void fetchHeaders(const FileFetcher& fetcher, const std::string& headersFile) {
  if (!headersFile.empty()) fetcher.getFile(headersFile, "");
}

// Fetches the description and refuses one that an includer already is:
// mirroring it again would never end.
std::string fetchDescription(const FileFetcher& fetcher, const std::string& path,
                             const MirrorBuildContext* includer) {
  const std::string local = fetcher.getFile(path, "");
  // Walks up the chain of includers only. If A includes B and B includes A, the second fetch of A
  // yields the local path already held two links up and throws; two neighbouring records that
  // include the same description are no cycle and pass.
  for (const MirrorBuildContext* outer = includer; outer != nullptr; outer = outer->includer) {
    if (outer->localPath == local) {
      throw error(1, 1, 1, 2) << "The build description " << fetcher.subdirsOffset + path
                              << " includes itself.";
    }
  }
  return local;
}

// The yum metadata of one directory: repomd.xml, read, then every file its
// "data" entries name (each once, in document order, relative to the
// directory above "repodata"); repomd.xml is put in place last, so that the
// mirror never holds an index naming files it lacks.
void mirrorRepodataOf(const FileFetcher& fetcher, const std::string& directory) {
  // Two fetchers for one directory: top resolves the hrefs, which are relative to the directory
  // above "repodata", and staged fetches the index itself from inside "repodata".
  const FileFetcher top = below(fetcher, directory);
  FileFetcher staged = below(top, "repodata");
  // A hidden directory under the target directory, removed with its
  // contents at the end: the index waits there until every file it names
  // has arrived.
  const fileops::PrivateDirectory staging(fetcher.targetDir + ".repodata-XXXXXX");
  // Redirects the staged copy alone; top keeps the real target directory, so the files named by
  // the index go straight into the mirror.
  staged.targetDir = staging.path() + "/";
  const std::string stagedIndex = staged.getFile("repomd.xml", "");

  std::vector<std::string> fetched;
  for (const RepomdEntry& entry : readRepomd(stagedIndex)) {
    if (entry.href.empty()) continue;
    if (std::find(fetched.begin(), fetched.end(), entry.href) != fetched.end()) continue;
    top.getFile(entry.href, "");
    fetched.push_back(entry.href);
  }

  // The same local name as a direct fetch would give, under the real target.
  const std::string index = fetcher.targetDir + stagedIndex.substr(staged.targetDir.size());
  // The index path swaps one target prefix for the other: with target "/m/" and staging
  // "/m/.repodata-abc123/", a staged "/m/.repodata-abc123/d/repodata/repomd.xml" becomes
  // "/m/d/repodata/repomd.xml". Its directory may not exist yet, because the index was fetched
  // elsewhere.
  Downloader::createDirectoryOf(index);
  fileops::replace(stagedIndex, index);
}

}  // namespace

// Members are initialised in the order the struct declares them, and description reads the file at
// localPath, so localPath must stay declared before it. The outer context is kept as a plain
// pointer and must outlive this one.
MirrorBuildContext::MirrorBuildContext(const FileFetcher& from, const std::string& path,
                                       bool selfUpgrade, const MirrorBuildContext* outer)
    : fetcher(from),
      localPath(fetchDescription(from, path, outer)),
      description(localPath, path, selfUpgrade),
      baseDirectory(directoryOf(path)),
      selfUpgradeEnabled(selfUpgrade),
      includer(outer) {
  LogStream(0) << "Updating the mirror for " << path << "\n";
}

void mirrorBuild(MirrorBuildContext& context) {
  const BuildInfFile& description = context.description;
  if (description.components.empty()) return;
  const std::vector<Package*>& firstPackages = description.components.front()->packages;
  // The first package of the first component decides the package system for the whole build. With
  // an empty list first is null, both dynamic_casts below give null, and neither the Debian index
  // nor the yum metadata is mirrored.
  const Package* first = firstPackages.empty() ? nullptr : firstPackages.front();

  // The Debian index lies relative to the source root, not to the description.
  if (dynamic_cast<const DebPackage*>(first) != nullptr) mirrorDebianIndex(context);
  // This changes the context itself and is not undone, so mirrorBuild may run only once per
  // context, and anything addressed from the fetcher's starting offset has to be fetched before
  // this line.
  context.fetcher.appendSubdirsOffset(context.baseDirectory);

  // A description that lists ports archives takes the ports route below; one without them takes
  // the package route and returns here.
  if (description.ports.archives.empty()) {
    mirrorComponents(context);
    mirrorUpdates(context);
    if (!description.thirdparty_dir.empty()) mirrorThirdparty(context);
    if (dynamic_cast<const RPMPackage*>(first) != nullptr) mirrorRepodata(context);
    return;
  }

  mirrorPortsArchives(context);
  mirrorIndexedDirectory(context, description.build_dir + "/distfiles");
  // Both "packages" indexes share one try, so a failure in the build directory also skips the
  // updates directory. "distfiles" stays outside it, and a failure there ends the run.
  try {
    mirrorIndexedDirectory(context, description.build_dir + "/packages");
    mirrorIndexedDirectory(context, description.updates_dir + "/packages");
  } catch (const error& e) {
    // A cancelled run also surfaces as an error; rethrowing it keeps the cancellation from being
    // logged as a warning and the mirror from carrying on.
    if (Progress::isCancelled()) throw;
    LogStream(2) << "Warning (mirror for old build?): " << e.getText() << "\n";
  }
}

void mirrorComponents(MirrorBuildContext& context) {
  const BuildInfFile& description = context.description;
  const FileFetcher build = below(context.fetcher, description.build_dir);
  for (const auto& component : description.components) {
    // The included context starts from context.fetcher, not from build, so build_dir plays no part
    // in its path. For a description "a/x.xml" that includes "b/y.xml", the file comes from
    // "a/b/y.xml", and its own packages are then looked for below "a/b".
    if (component->name == kIncludeRecordName) {
      // The include's path is relative to the including description.
      MirrorBuildContext included(context.fetcher, component->description,
                                  context.selfUpgradeEnabled, &context);
      mirrorBuild(included);
      continue;
    }
    fetchPackages(build, component->packages);
    fetchPackages(build, component->bootstrapper_packages);
  }
  fetchHeaders(build, description.headers_file);
}

void mirrorUpdates(MirrorBuildContext& context) {
  const FileFetcher updates = below(context.fetcher, context.description.updates_dir);
  fetchPackages(updates, context.description.update_packages);
  fetchHeaders(updates, context.description.updates_headers_file);
}

void mirrorThirdparty(MirrorBuildContext& context) {
  const FileFetcher thirdparty = below(context.fetcher, context.description.thirdparty_dir);
  fetchPackages(thirdparty, context.description.thirdparty_packages);
  fetchHeaders(thirdparty, context.description.thirdparty_headers_file);
}

void mirrorRepodata(MirrorBuildContext& context) {
  const BuildInfFile& description = context.description;
  std::vector<std::string> directories = {description.build_dir, description.updates_dir};
  if (!description.thirdparty_dir.empty()) directories.push_back(description.thirdparty_dir);
  // The metadata is optional for a mirror: a failure is only a warning.
  try {
    // The try surrounds the whole loop: a failure in the first directory also skips the remaining
    // ones, while an index already put in place stays.
    for (const std::string& directory : directories) mirrorRepodataOf(context.fetcher, directory);
  } catch (const error& e) {
    if (Progress::isCancelled()) throw;
    LogStream(1) << "Warning: repomd not mirrored: " << e.getText() << "\n";
  } catch (const tinybind::err& e) {
    LogStream(1) << "Warning: repomd not mirrored: " << e.text << "\n";
  }
}

void mirrorDebianIndex(MirrorBuildContext& context) {
  const BuildInfFile& description = context.description;
  std::string path;
  if (description.apt_source.empty()) {
    std::string vendor = description.os_vendor;
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold.
    std::transform(vendor.begin(), vendor.end(), vendor.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    path = vendor + "/" + description.apt_repository + "/Packages.gz";
  } else {
    const std::vector<std::string> values = split_space_separated(description.apt_source);
    // A malformed reference costs only the index: the function returns normally and mirrorBuild
    // goes on with the packages.
    if (values.size() != 3) {
      LogStream(0) << Messages::getMessage("err_apt_reference") << "\n";
      return;
    }
    const char* arch = description.os_arch == "x86_64" ? "binary-amd64" : "binary-i386";
    // For example "debian stable main" on x86_64 gives
    // "debian/dists/stable/main/binary-amd64/Packages.gz"; every other architecture gets
    // "binary-i386".
    path = values[0] + "/dists/" + values[1] + "/" + values[2] + "/" + arch + "/Packages.gz";
  }
  context.fetcher.getFile(path, "");
}

void mirrorPortsArchives(MirrorBuildContext& context) {
  const FileFetcher build = below(context.fetcher, context.description.build_dir);
  for (const std::string& archive : context.description.ports.archives) build.getFile(archive, "");
}

std::vector<std::string> readMirrorIndex(const std::string& localPath) {
  // Binary mode leaves the bytes alone: lines split at '\n' only, and a '\r' before it would stay
  // part of the entry.
  std::ifstream index(localPath, std::ios::binary);
  if (!index) throw error(1, 1, 1, 3) << Messages::getMessage("err_mirror_distfiles");
  std::vector<std::string> entries;
  std::string line;
  while (std::getline(index, line)) {
    if (!line.empty()) entries.push_back(line);
  }
  return entries;
}

void mirrorIndexedDirectory(MirrorBuildContext& context, const std::string& directory) {
  const FileFetcher indexed = below(context.fetcher, directory);
  // The entries are read completely before the first one is fetched, and they are relative to the
  // directory that holds the index.
  for (const std::string& entry : readMirrorIndex(indexed.getFile("index", ""))) {
    indexed.getFile(entry, "");
  }
}

void mirrorPatches(MirrorBuildContext& context, const std::string& path) {
  const std::string local = context.fetcher.getFile(path, "");
  const FileFetcher files = below(context.fetcher, directoryOf(path));
  const tinybind::Document document(local);
  const TiXmlElement* root = document.root("patches").get();
  for (const TiXmlElement* product = root->FirstChildElement("product"); product != nullptr;
       product = product->NextSiblingElement("product")) {
    for (const TiXmlElement* patch = product->FirstChildElement("patch"); patch != nullptr;
         patch = patch->NextSiblingElement("patch")) {
      // Only the first "package" of a patch is read; further ones beside it are not visited.
      const TiXmlElement* package = patch->FirstChildElement("package");
      if (package == nullptr) throw internal_error("Mirror", 477);
      for (const TiXmlElement* file = package->FirstChildElement("file"); file != nullptr;
           file = file->NextSiblingElement("file")) {
        const char* name = file->Attribute("name");
        // An empty name is skipped like a missing one, since it would ask for the directory
        // itself.
        if (name == nullptr || *name == '\0') continue;
        files.getFile(name, "");
      }
    }
  }
}
