#ifndef ZIRADIZI_LOADER_SOURCE_TARVO_H
#define ZIRADIZI_LOADER_SOURCE_TARVO_H

// The package sources of the product builds on the update source.
//
// `SourceConfig` holds the packages that the loaded build descriptions
// declare, until the repository's full read replaces them by the records of
// the header lists: its full read withdraws all of them.
//
// `SourceTarvo` serves one directory of a build (kind 'b' the build
// directory, 'u' its updates, 't' its thirdparty directory). Its full read
// fetches the directory's header list (a gzip file of package cache blocks)
// and adds its packages with the kind as their type; its download fetches a
// package's file from the directory and checks it against the package's
// MD5. `SourceDistTarvo` is the source of the build directory that also
// knows the paths of the build's FreeBSD ports archives.
//
// Each source keeps its own copy of the fetcher, whose offset points into
// the source's directory, and a weak reference to its build.

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "packages/package.h"
#include "packages/source.h"
#include "sources/file_fetcher.h"

class Build;
class Repository;

// The packages listed in the build descriptions (their components' packages
// and bootstrapper packages, the update and thirdparty packages), which the
// build loader hands over to the repository's package store. Components
// keep plain pointers to them, valid as long as the repository.
class SourceConfig : public Source {
 public:
  explicit SourceConfig(Repository* repository);
  ~SourceConfig() override;

  // Repository::adoptPackage(package, this): the repository's package store
  // owns the package from then on. False when the same package is already
  // in the repository's list: nothing changes then.
  bool addPackage(Package* package);

  // Nothing: the packages come in while the build descriptions load.
  void doGetBrief() override;
  // Withdraws every package of this source (they stay in the store).
  void doGetFull() override;
};

class SourceTarvo : public Source {
 public:
  // The source of one directory of `build`, whose build description must be
  // loaded. `kind` picks the directory and its header list: 'b' build_dir
  // and headers_file, 'u' updates_dir and updates_headers_file, 't'
  // thirdparty_dir and thirdparty_headers_file. Another kind is the internal
  // error of SourceTarvo, line 57, an empty directory line 61; the failed
  // source leaves the repository again. The fetcher is copied and its offset extended by
  // the directory of the build description's config and the source's
  // directory.
  SourceTarvo(Repository* repository, const FileFetcher& fetcher,
              const boost::shared_ptr<Build>& build, char kind);
  ~SourceTarvo() override;

  // Fetches the file of an RPM or shell-script package (others are left
  // alone) with the package's digest checked (its MD5, or its SHA-256 when
  // the header list gives one), and stores the local path as the
  // package's file name. A package of size 0 is only warned about.
  void downloadPackage(Package* package) override;
  bool isRemote() const override;
  // "TarvoSource_<kind>_<release id>".
  void printName(std::ostream& out) const override;
  // Nothing: until the full read the build description's packages stand for
  // the directory's.
  void doGetBrief() override;
  // Reads the header list (when the build description names one); a failed
  // read withdraws the packages it had added.
  void doGetFull() override;

  char getKind() const { return kind; }
  // The release the source's build belongs to (the id the package tools'
  // repository names are made of).
  const std::string& getReleaseId() const { return releaseId; }
  const boost::weak_ptr<Build>& getBuild() const { return build; }
  // The directory of the source on the update source: the fetcher's first
  // base URL and its offset.
  std::string getDirectoryUrl() const;
  const FileFetcher& getFetcher() const { return fetcher; }
  const std::string& getHeadersFile() const { return headersFile; }

 protected:
  // The directory of the build description on the update source: the part
  // of its config before the last '/'.
  static std::string configDirectory(const Build& build);

  FileFetcher fetcher;
  boost::weak_ptr<Build> build;
  std::string headersFile;
  char kind;
  std::string releaseId;
};

class SourceDistTarvo : public SourceTarvo {
 public:
  SourceDistTarvo(Repository* repository, const FileFetcher& fetcher,
                  const boost::shared_ptr<Build>& build);
  ~SourceDistTarvo() override;

  // The paths of the build's ports archives relative to the update source,
  // in the build description's order.
  const std::vector<std::string>& getPortsArchives() const { return portsArchives; }

 private:
  std::vector<std::string> portsArchives;
};

// Reads a header list (package cache blocks; white space between blocks is
// skipped) from `stream` to its end, and adds every package, of type `kind`,
// to the repository of `source` as that source's. A malformed block logs
// "Error: Unable to process <name>: <its error>" at level 0 and throws
// (1, 1, 1, 3) "err_prodpkg_read"; the packages added before it stay (the
// caller withdraws them). The full read of SourceTarvo, without the fetch
// and the decompression.
void readHeaderList(FILE* stream, const std::string& name, Package::type_t kind, Source& source);

// The lower-case hexadecimal digit of 0 to 15; a larger value throws
// (3, 1, 1, 3) " htos(): number too big (<n>)".
char htos(unsigned n);

#endif
