#ifndef ZIRADIZI_SOURCES_SOURCE_SYS_H
#define ZIRADIZI_SOURCES_SOURCE_SYS_H

// The sources of installed packages, each created over the `Repository` and
// registering itself in it (packages/source.h):
//   SourceSysRPM    the rpm database (rpm -qa), briefly and in full through
//                   the package cache file
//   SourceSysCache  a package cache file named at construction
//   SourceSysDeb    the dpkg database (dpkg-query)
//   SourceSysPkg    FreeBSD's installed packages (pkg_info)
// (the installed standard products: loader/source_sys_std_source.h).
//
// Every package they add is an installed system package (type 's') whose
// source is the source that read it. A brief read that fails withdraws the
// packages it had added before the error passes on, so that the retry does
// not double them. The commands run through /bin/sh with the installer's
// environment (HOME, DPKG_ADMINDIR and PATH reach rpm, dpkg-query and
// pkg_info unchanged); a package name asked for directly is passed as one
// quoted shell word after "--", so that neither the shell nor the tool's
// option parser reads anything into it.
//
// The full read of the rpm database does not keep the whole answer in
// memory: rpm's output goes into the cache file, which the installer makes
// itself (a private file, mode 0600, created afresh; whatever stood at the
// path is removed without being followed) and reads back through the same
// descriptor. The file stays on disk afterwards.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/fileops.h"
#include "packages/source.h"

class Repository;

class SourceSysPkg : public Source {
 public:
  explicit SourceSysPkg(Repository* repository);

  // The progress step "check_system_packages", then readInstalledPackages.
  void doGetBrief() override;
  // Nothing: installed FreeBSD packages carry no dependency records.
  void doGetFull() override;

  // Runs "pkg_info" and adds one package per output line: the line's first
  // word split by split_version into the name and the version text
  // "[epoch:]version-revision". The exit status of pkg_info is not looked
  // at. A failure to run it or to read its output withdraws the packages of
  // this call and throws the inner error under "err_pkg_info_brief" (codes
  // 4, 1, 1, 2 where unset).
  void readInstalledPackages();
  // Withdraws the source's packages and reads them anew; no progress step,
  // the read flags stay as they are.
  void refresh();

  // Splits a FreeBSD package name "name-version[_revision][,epoch]". The
  // version starts after the last '-' (at the start when there is none);
  // its end is the last '_' of it, else the last ',' after that, else the
  // end of the text. Writes the end, the epoch and the revision (0 when
  // absent) through the pointers that are not null, and returns the start
  // of the version. `pkgname` must not be null.
  const char* split_version(const char* pkgname, const char** endname, unsigned long* epoch,
                            unsigned long long* revision) const;
};

class SourceSysDeb : public Source {
 public:
  explicit SourceSysDeb(Repository* repository);

  // The progress step "check_system_packages", then one dpkg-query run
  // whose answer gives every package whose status begins with "install ok"
  // or "hold ok" (installed, held, also unpacked or half-configured) as
  // package cache blocks (`DebPackage`s). A non-zero exit of dpkg-query, or
  // an answer without any such package, throws (4, 2, 2, 2) "dpkg-query
  // command failed", and nothing of the answer is kept; every error leaves
  // under "err_deb_info_brief" with its codes unchanged.
  void doGetBrief() override;
  // Nothing: installed Debian packages carry no dependency records.
  void doGetFull() override;

  // The two halves of the brief read around the command: the package cache
  // blocks of the installed packages in dpkg-query's answer (read to its
  // end; a read error throws (4, 2, 2, 2)), and their addition to the
  // repository (none at all is "dpkg-query command failed"; malformed
  // blocks fail as Repository::addFromCache says). `blocks` is read in place.
  static std::string installedBlocks(FILE* answer);
  void addInstalledBlocks(std::string& blocks);

  bool answersSystemVersionQuery() const override { return true; }
  // dpkg-query's ${Status} and ${Version} of the package. The answer is the
  // version without its Debian revision (up to the last '-'), "1:2.0-3"
  // giving "1:2.0", when every status/version pair dpkg-query prints (one
  // per architecture) is "install ok installed" or "hold ok installed" with
  // one and the same version; "" otherwise, also when dpkg-query fails.
  std::string getPkgVersionFromSystemDirectly(const std::string& name) const override;
};

class SourceSysRPM : public Source {
 public:
  // The name of the cache file of the full read unless the creator names
  // another file. The default file goes into a directory of its own that
  // only root can enter ("/tmp/ziradizi_rpm_XXXXXX"), made at the first full
  // read and removed with the source, so that nothing planted under /tmp
  // can redirect the file or stop the read.
  static const char* const kCacheFile;

  explicit SourceSysRPM(Repository* repository, const std::string& cacheFile = kCacheFile);

  // The progress step "check_system_packages", then "rpm -qa" with names,
  // epochs, versions, releases, architectures and times (file names
  // "system_installed_brief_<n>-<v>-<r>.rpm"). Errors leave under
  // "err_rpm_info_brief" (codes 4, 1, 1, 2 where unset).
  void doGetBrief() override;
  // The progress step "read_system_packages", then "rpm -qa" with every
  // requirement, provide, file, conflict and obsolete into the cache file,
  // which is read back: each package replaces the brief record of the same
  // name, version and architecture from this source (file names
  // "system_installed_<n>-<v>-<r>.<arch>.rpm"). A failing query leaves
  // under "err_rpm_info_full"; a cache file that cannot be read back throws
  // "err_rpm_info_full_read" (4, 1, 1, 2), one that cannot be closed
  // "err_rpm_info_full_read_done" (4, 1, 1, 2); malformed blocks pass on.
  void doGetFull() override;

  // Reads the installed packages again: withdraws the source's packages,
  // runs the brief read, and leaves the source as briefly read and not
  // fully read, so that the next full read of the repository asks rpm
  // again. A failing brief read leaves the flags as they were.
  void refresh();

  bool answersSystemVersionQuery() const override { return true; }
  // rpm's %{VERSION} of the package; "" when it is not installed, when rpm
  // fails, or when the installed instances (one per architecture) differ in
  // version.
  std::string getPkgVersionFromSystemDirectly(const std::string& name) const override;
  // The version that the answer lines of that query give: the one line
  // that every line repeats, "" when there is none or they differ.
  static std::string installedVersionOfAnswer(const std::vector<std::string>& lines);

  // The cache file: the one named at creation, or for the default the file
  // in the private directory once a full read has made it.
  const std::string& cacheFile() const { return cacheFile_; }

 private:
  std::string cacheFile_;
  std::unique_ptr<fileops::PrivateDirectory> cacheDir_;
};

class SourceSysCache : public Source {
 public:
  SourceSysCache(Repository* repository, const std::string& path);

  // Reads every block of the file (all of them, full records included).
  // A file that cannot be opened logs the reason at level 1 and throws
  // "err_syscache_open" (4, 1, 1, 2) naming the path; a malformed block
  // logs "Error: " with the inner text, withdraws the packages read so far
  // and throws "err_syscache_read" (4, 1, 1, 2) naming the path.
  void doGetBrief() override;
  // Nothing: the file was read whole by the brief read.
  void doGetFull() override;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};


#endif
