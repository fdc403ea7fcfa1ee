/*
 * Turns the directories of a build on the update source into packages of the repository. A source
 * works out its directory once, at construction, and adds it to its own copy of the fetcher, so
 * that header lists and package files are later requested by their names alone. The full read
 * pipes the header list through gunzip into the block reader, which hands each package to the
 * repository in the source's name. The packages declared by the build descriptions are held by a
 * separate source, whose full read withdraws them. A download works on one package and leaves the
 * local path in it.
 */
#include "loader/source_tarvo.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <utility>

#include "catalogue/build.h"
#include "catalogue/build_inf_file.h"
#include "core/checked_pointer"
#include "core/error.h"
#include "core/shell_quote.h"
#include "core/system_cmd.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/deb_package.h"
#include "packages/dependency.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "packages/rpm_package.h"
#include "packages/std_package.h"

// ---- SourceConfig

SourceConfig::SourceConfig(Repository* repository) : Source(repository) {}

SourceConfig::~SourceConfig() = default;

// The membership test must come before the pointer is wrapped: on false nothing has taken
// ownership and the package still belongs to the caller.
bool SourceConfig::addPackage(Package* package) {
  Repository* repository = getRepository();
  if (repository->contains(package)) return false;
  repository->adoptPackage(std::unique_ptr<Package>(package), this);
  return true;
}

void SourceConfig::doGetBrief() {}

void SourceConfig::doGetFull() { removePackages(); }

// ---- SourceTarvo

SourceTarvo::SourceTarvo(Repository* repository, const FileFetcher& sourceFetcher,
                         const boost::shared_ptr<Build>& sourceBuild, char sourceKind)
    : Source(repository), fetcher(sourceFetcher), build(sourceBuild), kind(sourceKind) {
  // The build and its build description must be there (null-use error).
  const BuildInfFile& inf =
      *checked_pointer<BuildInfFile>(checked_pointer<Build>(sourceBuild.get())->build_inf.get());
  std::string directory;
  switch (kind) {
    case 'b':
      directory = inf.build_dir;
      headersFile = inf.headers_file;
      break;
    case 'u':
      directory = inf.updates_dir;
      headersFile = inf.updates_headers_file;
      break;
    case 't':
      directory = inf.thirdparty_dir;
      headersFile = inf.thirdparty_headers_file;
      break;
    default:
      throw internal_error("SourceTarvo", 57);
  }
  // Reached when the description leaves the chosen directory out, as a build without updates does
  // for 'u'. Going on would point the fetcher at the description's own directory.
  if (directory.empty()) throw internal_error("SourceTarvo", 61);

  // Only this source's copy of the fetcher changes. For the config "tarvo/9.5.4/x.inf3" and the
  // directory "updates" the offset grows by "tarvo/9.5.4/updates".
  fetcher.appendSubdirsOffset(configDirectory(*sourceBuild) + "/" + directory);
  releaseId = inf.release_id;
  LogStream(2) << "Use package source " << fetcher.baseUrls.front() << fetcher.subdirsOffset
               << std::endl;
}

SourceTarvo::~SourceTarvo() = default;

// A config without a slash gives an empty directory. The build description must be loaded, since
// it is dereferenced unchecked.
std::string SourceTarvo::configDirectory(const Build& build) {
  const std::string& config = build.build_inf->config;
  const std::string::size_type slash = config.rfind('/');
  return slash == std::string::npos ? std::string() : config.substr(0, slash);
}

// Names the first base URL only, even when the fetcher holds several.
std::string SourceTarvo::getDirectoryUrl() const {
  return fetcher.baseUrls.front() + fetcher.subdirsOffset;
}

void SourceTarvo::downloadPackage(Package* package) {
  // Debian packages and FreeBSD ports are never fetched from here.
  if (package == nullptr ||
      (dynamic_cast<RPMPackage*>(package) == nullptr &&
       dynamic_cast<StdPackage*>(package) == nullptr)) {
    return;
  }
  if (package->getSize() == 0) {
    LogStream(3) << "Warning: SourceTarvo::downloadPackage: getFileSize is 0 for "
                 << package->getName() << ", skip from downloading!" << std::endl;
    return;
  }
  LogStream(3) << "Download" << std::endl;
  // The whole digest: the 32 digits of an MD5 or the 64 of a SHA-256.
  const DependencyFile::md5rep_t& record = package->getMd5();
  std::string digest;
  // Each byte gives two digits, high half first: 0x3f becomes "3f", so 16 bytes make 32 digits.
  for (std::size_t i = 0; i < record.length; ++i) {
    digest += htos(record.bytes[i] >> 4);
    digest += htos(record.bytes[i] & 0x0f);
  }
  // The file name is the remote one up to this call; afterwards the package carries the local path
  // instead.
  const std::string local = fetcher.getPackageFile(package->getFilename(), digest);
  package->setFilename(local);
}

bool SourceTarvo::isRemote() const { return true; }

void SourceTarvo::printName(std::ostream& out) const {
  out << "TarvoSource_" << kind << "_" << releaseId;
}

void SourceTarvo::doGetBrief() {}

void SourceTarvo::doGetFull() {
  LogStream(2) << "Get full packages info from headers." << std::endl;
  // A description may name no header list; the source then adds no packages and this is no error.
  if (headersFile.empty()) return;

  // A read that fails midway takes back what it added, so that the next full
  // read does not add the same packages twice.
  withdrawOnFailure([this] {
    const std::string local = fetcher.getFile(headersFile, "");
    // The path comes from the build description: quoted for the shell.
    SystemCmd cmd("gunzip  --stdout " + shell_quote(local), SystemCmd::READ, true);
    // The packages are adopted while gunzip is still writing, so an error here or in the close
    // below can come after some were added. Both calls therefore stay inside the guarded block.
    readHeaderList(cmd.file, local, kind, *this);
    cmd.close();
  });
}

void readHeaderList(FILE* stream, const std::string& name, Package::type_t kind, Source& source) {
  // A header list repeats its condition texts a lot.
  VersionSharing sharing;
  int lineNumber = 0;
  for (;;) {
    // White space is skipped first so that a newline after the last block ends the loop instead of
    // starting an empty block. The first other character is put back because it belongs to the
    // block.
    int c = std::fgetc(stream);
    while (c != EOF && std::isspace(c)) c = std::fgetc(stream);
    if (c == EOF) break;
    std::ungetc(c, stream);
    std::unique_ptr<Package> package;
    try {
      package.reset(Package::createFromCache(stream, lineNumber));
      // Checked inside the try block, so a refused name is reported like a malformed block and its
      // package is freed before it reaches the repository.
      Package::refuseOptionName(package->getName());
    } catch (const error& e) {
      LogStream(0) << "Error: Unable to process " << name << ": " << e.getText() << std::endl;
      throw error(1, 1, 1, 3) << Messages::getMessage("err_prodpkg_read");
    }
    package->setType(kind);
    // The type is set before this because the move leaves the local pointer empty.
    source.getRepository()->adoptPackage(std::move(package), &source);
  }
}

// ---- SourceDistTarvo

SourceDistTarvo::SourceDistTarvo(Repository* repository, const FileFetcher& sourceFetcher,
                                 const boost::shared_ptr<Build>& sourceBuild)
    : SourceTarvo(repository, sourceFetcher, sourceBuild, 'b') {
  // Dereferenced without a check because the base constructor has already done it.
  const BuildInfFile& inf = *sourceBuild->build_inf;
  const std::string prefix = configDirectory(*sourceBuild) + "/" + inf.build_dir + "/";
  for (const std::string& archive : inf.ports.archives) portsArchives.push_back(prefix + archive);
}

SourceDistTarvo::~SourceDistTarvo() = default;

// ---- htos

char htos(unsigned n) {
  // The argument is unsigned, so only the upper end needs a check: 9 gives '9', 10 gives 'a', 15
  // gives 'f' and 16 throws.
  if (n < 10) return static_cast<char>('0' + n);
  if (n < 16) return static_cast<char>('a' + (n - 10));
  throw error(3, 1, 1, 3) << " htos(): number too big (" << std::to_string(n) << ")";
}
