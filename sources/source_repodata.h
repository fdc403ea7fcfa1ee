#ifndef ZIRADIZI_SOURCES_SOURCE_REPODATA_H
#define ZIRADIZI_SOURCES_SOURCE_REPODATA_H

// `SourceRepodata`: the package source over a yum repository (an additional
// source of type "repodata" or "repomd"), over HTTP, HTTPS, FTP or a local
// path, with or without a login. It reads three files of the repository's
// metadata through its own `FileFetcher`:
//   - "repodata/repomd.xml", once, in the constructor: the locations and
//     checksums of the "primary" and "filelists" files;
//   - the primary file in the brief read: one `RPMPackage` of type 'u' per
//     "package" element, with name, version, architecture, size, times,
//     file location and the provides, conflicts, obsoletes and requires;
//   - the filelists file in the full read: each package's files, added to
//     its provides as file dependencies.
// Package files are fetched only by downloadPackage.
//
// Both metadata files are checked against the checksums of repomd.xml
// before they are read, and every package file against its primary
// checksum before it is used. repomd.xml itself is not signed, so this
// catches corrupt, incomplete or mixed mirrors; authenticity comes from
// HTTPS, whose certificate check stays on.
//
// The metadata of a large repository is never held whole: a ".gz" file is
// decompressed by zcat through a pipe (no temporary file), and the document
// is parsed one child of the root at a time, so the memory needed is bounded
// by the largest "package" element plus the read buffer.
//
// The password reaches no log line and no error text: URLs are shown with
// their password as "***".
//
// Ownership: the packages belong to the repository's package store; the
// checksum index refers to them. Used on one thread at a time.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/opsys.h"
#include "core/xml_stream.h"
#include "packages/source.h"
#include "sources/file_fetcher.h"
#include "sources/repomd.h"

class Package;
class Repository;
class TiXmlElement;

class SourceRepodata : public Source {
 public:
  // Registers in `repository`, builds the fetcher over `url` into
  // `targetDirectory` with the login and password, logs the new source and
  // reads repodata/repomd.xml at once (fetched without an MD5 test). `os`
  // replaces the detected system for the epoch rule of the brief read (tests
  // only). Throws the fetcher's error, or the tinybind error of repomd.xml
  // (see readRepomd) after a level-0 line naming the file and the source.
  SourceRepodata(Repository* repository, const std::string& url, const std::string& login,
                 const std::string& password, const std::string& targetDirectory,
                 const std::optional<Opsys>& os = std::nullopt);
  ~SourceRepodata() override;

  // Fetches the package's file by its "location" href, checks it against
  // the primary checksum and makes the local path the package's file name.
  // A file that does not match is removed (unless it lies in a local
  // repository) and "err_repodata_checksum" (1, 1, 1, 2) is thrown; a
  // checksum type without a digest throws "err_repodata_cksumtype" first.
  void downloadPackage(Package* package) override;
  // True: the packages are downloaded before installation.
  bool isRemote() const override;
  // Reads the primary file. The checksum index is emptied first, and again
  // when the read fails (the Source base withdraws the packages).
  void doGetBrief() override;
  // Reads the filelists file into the packages of the brief read.
  void doGetFull() override;

  // The "href" of the last "primary" and "filelists" entries of repomd.xml,
  // "" when there was none.
  const std::string& primaryLocation() const { return primary_.href; }
  const std::string& filelistsLocation() const { return filelists_.href; }
  // Package checksum (text of the primary "checksum") to the package built
  // for it; a later package with the same checksum replaces the earlier one.
  const std::unordered_map<std::string, Package*>& checksumIndex() const { return index_; }

  // The name of the local directory of an additional source at `url`: the
  // URL without its user information ("user:password@"), with every
  // character other than an ASCII letter, a digit, '-' and '_' replaced by
  // '_'. "http://u:p@127.0.0.1:80/a/" gives "http___127_0_0_1_80_a_".
  static std::string localDirectoryName(const std::string& url);

  // Fills a buffer with up to the size asked; returns the count, 0 at the end
  // of the input. Throws on a read failure.
  using ReadFn = tinybind::ElementStream::ReadFn;
  // Called with each child element of a metadata document's root.
  using ElementFn = std::function<void(const TiXmlElement& element)>;

 protected:
  // Walks the document that `read` delivers: checks that its root element is
  // `rootName` and hands each child element of the root to `each`, in
  // document order. Failures are those of a whole-document load
  // (tinybind::Document, Document::root) with whole-file rows and columns.
  // The product parses one child at a time (tinybind::ElementStream), so
  // the memory needed is bounded by the largest child; a test may put
  // another walk in its place.
  virtual void walkMetadata(const ReadFn& read, const std::string& rootName,
                            const ElementFn& each);

 private:
  // What the brief read keeps of a package for its download: the "location"
  // href and the primary checksum with its type.
  struct PackageFile {
    std::string href;
    std::string checksumType;
    std::string checksum;
  };

  // Called with each child element of a metadata root and the local path
  // of the file it comes from.
  using PackageFn = std::function<void(const TiXmlElement& element, const std::string& local)>;
  // Fetches one metadata file named by `entry`, checks it and walks it
  // (decompressed through zcat when its href ends in ".gz"). `what` is
  // "primary" or "filelists".
  void readMetadata(const RepomdEntry& entry, const char* what, const std::string& rootName,
                    const PackageFn& each);
  // One primary "package" element into a package of the repository.
  // `epochZero`: the names that get the epoch "0" on this system (null:
  // none).
  void addPrimaryPackage(const TiXmlElement& element, const std::string& local,
                         const std::unordered_set<std::string>* epochZero);
  // One filelists "package" element into file provides.
  void addFileProvides(const TiXmlElement& element);
  // The dependency text of one "rpm:entry" element.
  std::string dependencyText(const TiXmlElement& entry) const;
  // Checks a fetched file against a checksum of the metadata.
  void verify(const std::string& local, const std::string& href, const std::string& type,
              const std::string& checksum) const;

  FileFetcher fetcher_;
  RepomdEntry primary_;
  RepomdEntry filelists_;
  std::unordered_map<std::string, Package*> index_;
  std::unordered_map<const Package*, PackageFile> files_;
  std::optional<Opsys> os_;
  // The URL as given, with its password masked: for every log line and
  // error text.
  std::string shownUrl_;
  // The fetcher's first base URL, masked likewise.
  std::string shownBaseUrl_;
};

#endif
