#ifndef ZIRADIZI_CATALOGUE_MIRROR_BUILD_H
#define ZIRADIZI_CATALOGUE_MIRROR_BUILD_H

// The steps that copy one build into a mirror: its build description, every
// file the description names that an installation would download (component,
// bootstrapper, update and thirdparty packages with a known MD5, header
// lists), the repository indexes of the system's package tools (yum
// metadata, a Debian Packages.gz, the FreeBSD "distfiles" and "packages"
// indexes with the files they list, the ports archives), the micro-update
// patch descriptions with their files, and the descriptions it includes.
//
// Every file goes through FileFetcher::getFile, which puts it under the
// target directory at its path relative to the update source; the steps
// never write files themselves. They move through the source's directories
// on copies of the context's fetcher. Packages are fetched with their MD5
// (a mirrored copy that has it is not downloaded again); everything else
// without one, and so on every run.
//
// Layout below the target directory, B being the directory of the build
// description:
//   the description's path     the build description
//   B/build_dir/               component and bootstrapper packages,
//                              headers_file, ports archives, "repodata",
//                              "distfiles" and "packages" with their indexes
//   B/updates_dir/             update packages, updates_headers_file,
//                              "repodata", "packages" with its index
//   B/thirdparty_dir/          thirdparty packages and header list, "repodata"
//   the source root            the Debian Packages.gz, patch descriptions
//                              (their files beside them)
//   relative to B              included descriptions, laid out the same way

#include <string>
#include <vector>

#include "catalogue/build_inf_file.h"
#include "sources/file_fetcher.h"

// One build description being mirrored.
struct MirrorBuildContext {
  // Fetches the description `path` (relative to `fetcher`'s offset) and
  // reads it; logs "Updating the mirror for <path>" at level 0. The errors of
  // the fetcher and of BuildInfFile pass on. `includer` is the context of
  // the description that includes this one (null for a catalogue build): a
  // description that includes itself, directly or further down, throws
  // (1, 1, 1, 2) "The build description <path> includes itself.".
  MirrorBuildContext(const FileFetcher& fetcher, const std::string& path, bool selfUpgradeEnabled,
                     const MirrorBuildContext* includer = nullptr);

  // A copy of the fetcher made from; mirrorBuild appends the base directory.
  FileFetcher fetcher;
  // The local path of the fetched description.
  std::string localPath;
  BuildInfFile description;
  // The description path up to its last '/' ("" without one).
  std::string baseDirectory;
  bool selfUpgradeEnabled;
  const MirrorBuildContext* includer;
};

// Mirrors what the description names (nothing without components). Errors
// of the fetcher, of BuildInfFile and of tinybind end it, except inside
// mirrorRepodata and the FreeBSD "packages" indexes, which only warn unless
// the run is cancelled.
void mirrorBuild(MirrorBuildContext& context);

// Mirrors the patch description `path` (relative to the source root) and
// every file its patches list, relative to its own directory. The root must
// be "patches" (tinybind::err "Root element name not match"); a "patch"
// without "package" is the internal error of Mirror, line 477; a "file"
// without "name" is skipped.
void mirrorPatches(MirrorBuildContext& context, const std::string& path);

// The steps of mirrorBuild.
void mirrorComponents(MirrorBuildContext& context);
void mirrorUpdates(MirrorBuildContext& context);
void mirrorThirdparty(MirrorBuildContext& context);
void mirrorRepodata(MirrorBuildContext& context);
void mirrorDebianIndex(MirrorBuildContext& context);
void mirrorPortsArchives(MirrorBuildContext& context);
// Fetches `directory`/index and every file it lists, one relative path a
// line; empty lines are skipped.
void mirrorIndexedDirectory(MirrorBuildContext& context, const std::string& directory);

// The entries of a mirror index file at `localPath`: its lines in order (a
// last line without a line end counts too), empty lines left out. A file
// that cannot be opened throws (1, 1, 1, 3) "err_mirror_distfiles".
std::vector<std::string> readMirrorIndex(const std::string& localPath);

#endif
