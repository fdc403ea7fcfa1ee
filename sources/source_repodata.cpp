/*
 * Turns a yum repository's XML metadata into packages and fetches their files on request. The
 * constructor reads repomd.xml and keeps its entries for the primary and filelists files; the
 * brief read builds packages from the first, the full read adds file provides from the second.
 * Both go through readMetadata, which fetches, verifies, unpacks and streams one file to a
 * callback. The brief read fills two maps, checksum to package and package to download data; the
 * full read needs the first and downloadPackage the second, so the brief read must come before
 * either.
 */
#include "sources/source_repodata.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sstream>
#include <utility>

#include <boost/format.hpp>

#include "core/cleanup_failure.h"
#include "core/error.h"
#include "core/checksum.h"
#include "core/fileops.h"
#include "core/progress.h"
#include "core/shell_quote.h"
#include "core/system_cmd.h"
#include "core/tinybind.h"
#include "core/utils.h"
#include "core/xml_stream.h"
#include "log/log.h"
#include "log/url_mask.h"
#include "messages/messages.h"
#include "packages/dependency.h"
#include "packages/number_text.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "packages/rpm_package.h"
#include "sources/downloader.h"
#include "sources/source_url.h"

namespace {

const char kRepomd[] = "repodata/repomd.xml";

// The object's address as log lines print a pointer ("0x...").
std::string address_text(const void* object) {
  std::ostringstream out;
  out << object;
  return out.str();
}

std::string catalogue_text(const char* key) { return Messages::getMessage(key); }

// Whether the text begins with `prefix`, ignoring the case of ASCII letters.
bool begins_with_nocase(const std::string& text, const char* prefix) {
  const std::size_t length = std::strlen(prefix);
  if (text.size() < length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// Compares checksums in verify, where hex digits may come in either case: "AB12" equals "ab12".
// Different lengths never match, so a shortened checksum fails.
bool equal_nocase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The names whose epoch becomes "0" on old CentOS releases, by the first
// character of the release's version.
const std::unordered_set<std::string>* epoch_zero_names(const Opsys& os) {
  static const std::unordered_set<std::string> kCentos3 = {
      "samba", "samba-client", "samba-common", "samba-swat"};
  static const std::unordered_set<std::string> kCentos4 = {
      "firefox",      "samba",      "samba-client", "samba-common",
      "samba-swat",   "thunderbird"};
  static const std::unordered_set<std::string> kCentos5 = {
      "samba",
      "samba-client",
      "samba-common",
      "samba-swat",
      "thunderbird",
      "tomcat5",
      "tomcat5-admin-webapps",
      "tomcat5-common-lib",
      "tomcat5-jasper",
      "tomcat5-jasper-javadoc",
      "tomcat5-jsp-2.0-api",
      "tomcat5-jsp-2.0-api-javadoc",
      "tomcat5-server-lib",
      "tomcat5-servlet-2.4-api",
      "tomcat5-servlet-2.4-api-javadoc",
      "tomcat5-webapps"};
  // Only the first character of the version counts: "4.8" selects the second set. Another vendor,
  // an empty version or another first character gives null, which addPrimaryPackage takes as no
  // names. The sets are static, so the returned pointer outlives the read.
  if (os.getVendor() != "CentOS" || os.getVersion().empty()) return nullptr;
  switch (os.getVersion()[0]) {
    case '3': return &kCentos3;
    case '4': return &kCentos4;
    case '5': return &kCentos5;
    default: return nullptr;
  }
}

// Runs `read` and passes its tinybind errors on unchanged, after one level-0
// line that names the file and the source: the report of such an error
// names neither.
template <typename Read>
void with_xml_context(const std::string& local, const std::string& shownUrl, Read&& read) {
  // `throw;` passes on the same exception with its type, so callers can still tell a parse error
  // from others. A position is appended only when the row is above zero.
  try {
    read();
  } catch (const tinybind::parse_err& e) {
    LogStream line(0);
    line << "Error: cannot read " << local << " of the additional source " << shownUrl << ": "
         << e.text;
    if (e.row > 0) line << " (line " << e.row << " column " << e.col << ")";
    line << std::endl;
    throw;
  } catch (const tinybind::err& e) {
    LogStream(0) << "Error: cannot read " << local << " of the additional source " << shownUrl
                 << ": " << e.text << std::endl;
    throw;
  }
}

// Reads and drops what is left of a command's output, so that the command
// can finish and its exit status tells whether it failed.
void drain(int fd) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) continue;
    if (got < 0 && errno == EINTR) continue;
    return;
  }
}

}  // namespace

// Members are initialised in their declared order, so `fetcher_` must stay declared before
// `shownBaseUrl_`, which reads its first base URL. Login and password must be set before the
// getFile call below, the first use of the fetcher.
SourceRepodata::SourceRepodata(Repository* repository, const std::string& url,
                               const std::string& login, const std::string& password,
                               const std::string& targetDirectory, const std::optional<Opsys>& os)
    : Source(repository),
      fetcher_(SourceUrl(url), targetDirectory),
      os_(os),
      shownUrl_(maskUrlPasswords(url)),
      shownBaseUrl_(maskUrlPasswords(fetcher_.baseUrls.front())) {
  LogStream(1) << "Use additional source: " << shownUrl_ << "\n";
  LogStream(3) << "DEBUG: new SourceRepodata: " << address_text(this)
               << ", target_dir=" << targetDirectory << "\n";
  fetcher_.user = login;
  fetcher_.password = password;
  const bool hasLogin = !login.empty() || urlUserInformation(url).present();
  if (hasLogin && (begins_with_nocase(url, "http://") || begins_with_nocase(url, "ftp://"))) {
    LogStream(1) << "Warning: the login and password of the additional source " << shownUrl_
                 << " are sent over an unencrypted connection." << std::endl;
  }

  const std::string local = fetcher_.getFile(kRepomd, "");
  std::vector<RepomdEntry> entries;
  with_xml_context(local, shownUrl_, [&] { entries = readRepomd(local); });
  // A later entry of the same type replaces an earlier one, and other types are dropped. A missing
  // primary or filelists entry is no error yet: its href stays empty and readMetadata throws when
  // the file is needed.
  for (RepomdEntry& entry : entries) {
    if (entry.type == "primary") {
      primary_ = std::move(entry);
    } else if (entry.type == "filelists") {
      filelists_ = std::move(entry);
    }
  }
}

SourceRepodata::~SourceRepodata() = default;

std::string SourceRepodata::localDirectoryName(const std::string& url) {
  // The user information is cut out first, so that it does not end up in a directory name.
  // Replacement works byte by byte: an accented letter stored as two UTF-8 bytes becomes "__".
  std::string name = urlUserInformation(url).without(url);
  for (char& c : name) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
    if (!keep) c = '_';
  }
  return name;
}

bool SourceRepodata::isRemote() const { return true; }

void SourceRepodata::downloadPackage(Package* package) {
  // `files_` keeps the href from the metadata. The package's own file name starts as that href but
  // is replaced below by the local path, so a repeated download must not rely on it.
  const auto found = files_.find(package);
  // Every package of this source was recorded by the brief read.
  if (found == files_.end()) throw INTERNAL_ERROR();
  const PackageFile& file = found->second;
  LogStream(3) << "SourceRepodata: download " << file.href << "\n";
  // Tested before the fetch, so that a file which could not be checked is not downloaded at all.
  if (!is_checksum_type(file.checksumType)) {
    throw error(1, 1, 1, 2) << boost::format(catalogue_text("err_repodata_cksumtype")) %
                                   shownBaseUrl_ % file.href % file.checksumType;
  }
  const std::string local = fetcher_.getFile(file.href, "");
  verify(local, file.href, file.checksumType, file.checksum);
  package->setFilename(local);
}

void SourceRepodata::verify(const std::string& local, const std::string& href,
                            const std::string& type, const std::string& checksum) const {
  if (!is_checksum_type(type)) {
    throw error(1, 1, 1, 2) << boost::format(catalogue_text("err_repodata_cksumtype")) %
                                   shownBaseUrl_ % href % type;
  }
  if (equal_nocase(file_checksum(local, type), checksum)) return;
  // A downloaded copy that does not match must not be taken for the file
  // later; a file of a local repository is not ours to remove.
  if (!fetcher_.mainSource.isLocal()) {
    // A failed removal is only logged, so the caller still gets the checksum error thrown below.
    try {
      fileops::remove(local);
    } catch (...) {
      log_cleanup_failure("Removing a file that does not match its checksum");
    }
  }
  throw error(1, 1, 1, 2) << boost::format(catalogue_text("err_repodata_checksum")) % type % href %
                                 shownBaseUrl_;
}

// Works in a fixed order: refuse an absent entry, fetch, verify, then parse, so `each` sees no
// element of a file that failed its checksum. When repomd.xml gives no checksum, the file is read
// after a warning.
void SourceRepodata::readMetadata(const RepomdEntry& entry, const char* what,
                                  const std::string& rootName, const PackageFn& each) {
  if (entry.href.empty()) {
    throw error(1, 1, 1, 2) << boost::format(catalogue_text("err_repodata_nodata")) %
                                   shownBaseUrl_ % what;
  }
  const std::string local = fetcher_.getFile(entry.href, "");
  if (entry.checksum.empty()) {
    LogStream(1) << "Warning: " << kRepomd << " of '" << shownBaseUrl_
                 << "' gives no checksum for " << entry.href << "; the file is not verified."
                 << std::endl;
  } else {
    verify(local, entry.href, entry.checksumType, entry.checksum);
  }

  const ElementFn element = [&](const TiXmlElement& e) { each(e, local); };
  with_xml_context(local, shownUrl_, [&] {
    if (!ends_with(entry.href, ".gz")) {
      FileHandle file(local, "r", false);
      walkMetadata(tinybind::readDescriptor(fileno(file.get())), rootName, element);
      file.close();
      return;
    }
    // The path comes from the repository's metadata: quoted for the shell.
    SystemCmd zcat("zcat " + shell_quote(local), SystemCmd::READ, true);
    // The parser and drain both read this descriptor, not the FILE, so no bytes are left unseen in
    // a stdio buffer when drain takes over.
    const int fd = fileno(zcat.file);
    // A failed zcat is the extraction error, whatever the XML reading made
    // of the output it cut short; so the rest of the output is read and
    // dropped, and zcat's exit status decides.
    auto extracted = [&] {
      try {
        zcat.close();
      } catch (const error& e) {
        // Once a cancel is requested, zcat's failure is passed on unchanged and not reported as an
        // extraction error.
        if (Progress::cancelState() != Progress::kCancelNone) throw;
        const bool primary = std::strcmp(what, "primary") == 0;
        error failure = primary ? with_codes(e, 4, 1, 1, 2) : with_codes(e, 1, 1, 1, 2);
        failure.pushMessage(0, 0, 0, 0)
            << boost::format(catalogue_text(primary ? "err_ungzip_repodata_primary"
                                                    : "err_ungzip_repodata_filelist")) %
                   local;
        throw failure;
      }
    };
    // Example: a truncated ".gz" makes the parser fail on XML that is cut off, and zcat's non-zero
    // exit then turns this into the extraction error. If zcat succeeded, extracted() returns and
    // `throw;` passes on the walk's own error, which with_xml_context logs when it is a tinybind
    // one.
    try {
      walkMetadata(tinybind::readDescriptor(fd), rootName, element);
    } catch (...) {
      drain(fd);
      extracted();
      throw;
    }
    // Whatever follows the root element is read too: closing the pipe early
    // would fail zcat with a broken pipe.
    drain(fd);
    extracted();
  });
}

// `index_` and `files_` hold plain pointers to packages that do not survive a failed read, so both
// are emptied at the start and again on any error, which then passes on.
void SourceRepodata::doGetBrief() {
  index_.clear();
  files_.clear();
  try {
    // The system is looked at once per read.
    const Opsys os = os_ ? *os_ : Opsys();
    const std::unordered_set<std::string>* epochZero = epoch_zero_names(os);
    readMetadata(primary_, "primary", "metadata",
                 [&](const TiXmlElement& element, const std::string& local) {
                   addPrimaryPackage(element, local, epochZero);
                 });
  } catch (...) {
    index_.clear();
    files_.clear();
    throw;
  }
}

// Relies on `index_` from the brief read: with an empty index the first "package" element would
// raise the out-of-sync error. No package is created here; existing ones gain provides.
void SourceRepodata::doGetFull() {
  readMetadata(filelists_, "filelists", "filelists",
               [&](const TiXmlElement& element, const std::string&) { addFileProvides(element); });
}

// Builds text such as "foo >= 1:2.0-3" from name "foo", flags "GE", epoch "1", ver "2.0" and rel
// "3". Without flags the bare name is returned and the version attributes are ignored; flags other
// than the five handled here throw.
std::string SourceRepodata::dependencyText(const TiXmlElement& entry) const {
  const std::string* name = entry.Attribute(std::string("name"));
  if (name == nullptr || name->empty()) {
    throw error(1, 1, 1, 2) << boost::format(catalogue_text("err_repodata_depname")) %
                                   shownBaseUrl_;
  }
  const std::string flags = tinybind::attribute(&entry, "flags");
  if (flags.empty()) return *name;
  const char* op;
  if (flags == "EQ") {
    op = " = ";
  } else if (flags == "LT") {
    op = " < ";
  } else if (flags == "LE") {
    op = " <= ";
  } else if (flags == "GT") {
    op = " > ";
  } else if (flags == "GE") {
    op = " >= ";
  } else {
    throw error(1, 1, 1, 2) << boost::format(catalogue_text("err_repodata_badcond")) %
                                   shownBaseUrl_ % flags;
  }
  // "pre" is read by yum for install ordering and means nothing here.
  std::string text = *name + op;
  const std::string epoch = tinybind::attribute(&entry, "epoch");
  if (!epoch.empty()) text += epoch + ":";
  text += tinybind::attribute(&entry, "ver");
  text += '-';
  text += tinybind::attribute(&entry, "rel");
  return text;
}

void SourceRepodata::addPrimaryPackage(const TiXmlElement& element, const std::string& local,
                                       const std::unordered_set<std::string>* epochZero) {
  if (element.ValueStr() != "package") return;
  const tinybind::ConstElement entry(&element);
  const std::string name = tinybind::text(tinybind::requiredChild(entry, "name"));
  const tinybind::ConstElement version = tinybind::requiredChild(entry, "version");
  std::string epoch = tinybind::attribute(version, "epoch");
  // For ver "1.0" and rel "2", epoch "0" or an empty one gives "1.0-2", epoch "1" gives "1:1.0-2",
  // and a name listed in `epochZero` gives "0:1.0-2" whatever epoch the metadata states.
  if (epoch == "0") epoch.clear();
  if (epochZero != nullptr && epochZero->count(name) != 0) epoch = "0";
  std::string versionText = epoch.empty() ? std::string() : epoch + ":";
  versionText += tinybind::attribute(version, "ver");
  versionText += '-';
  versionText += tinybind::attribute(version, "rel");

  // Held by the unique_ptr until adoptPackage: a missing element or bad number below throws and
  // frees the package before the repository has seen it.
  auto package = std::make_unique<RPMPackage>(name, versionText);
  package->setType('u');
  package->setArch(tinybind::text(tinybind::requiredChild(entry, "arch")));
  const tinybind::ConstElement checksumElement = tinybind::requiredChild(entry, "checksum");
  PackageFile file;
  const std::string checksum = tinybind::text(checksumElement);
  file.checksum = checksum;
  file.checksumType = tinybind::attribute(checksumElement, "type");

  // A number that is not one names the file and the element it stands in.
  auto number = [&](const tinybind::ConstElement& at, auto&& set) {
    try {
      set();
    } catch (error& e) {
      // The text has its own blanks before the position.
      std::string position = tinybind::positionText(at);
      if (!position.empty() && position[0] == ' ') position.erase(0, 1);
      e.pushMessage(1, 1, 1, 2) << boost::format(catalogue_text("err_repodata_badnumber")) % local %
                                       position;
      throw;
    }
  };
  const tinybind::ConstElement size = tinybind::requiredChild(entry, "size");
  number(entry, [&] { package->setSize(tinybind::attribute(size, "package")); });
  const tinybind::ConstElement time = tinybind::requiredChild(entry, "time");
  number(time, [&] {
    package->setBuildTime(tinybind::attribute(time, "build"));
    package->setInstallTime(string_to_int64(tinybind::attribute(time, "file")));
  });
  file.href = tinybind::attribute(tinybind::requiredChild(entry, "location"), "href");
  package->setFilename(file.href);

  const tinybind::ConstElement format = tinybind::requiredChild(entry, "format");
  using Adder = void (*)(Package&, const std::string&);
  const std::pair<const char*, Adder> sections[] = {
      {"rpm:provides", [](Package& p, const std::string& text) { p.addProvide(text); }},
      {"rpm:conflicts", [](Package& p, const std::string& text) { p.addConflict(text); }},
      {"rpm:obsoletes", [](Package& p, const std::string& text) { p.addObsolete(text); }},
      // Most requirements are plain names, which this form takes without the
      // dependency parser; any other text goes through it.
      {"rpm:requires", [](Package& p, const std::string& text) { p.addRequire(text.data(), text.size()); }},
  };
  for (const auto& [section, add] : sections) {
    const TiXmlElement* list = format->FirstChildElement(section);
    if (list == nullptr) continue;
    for (const TiXmlElement* dependency = list->FirstChildElement("rpm:entry");
         dependency != nullptr; dependency = dependency->NextSiblingElement("rpm:entry")) {
      add(*package, dependencyText(*dependency));
    }
  }

  // `package` is empty after the move, so use `added` from here on. Ownership has passed to the
  // repository; the maps below only refer to the package.
  Package* added = getRepository()->adoptPackage(std::move(package), this);
  if (Log::wanted(3)) {
    LogStream(3) << "DEBUG: SourceRepodata (" << address_text(this) << "): add " << *added << "\n";
  }
  // When two packages share a checksum, the index keeps the later one, while `files_` is keyed by
  // package and so keeps the download data of both.
  index_[checksum] = added;
  files_[added] = std::move(file);
}

void SourceRepodata::addFileProvides(const TiXmlElement& element) {
  if (element.ValueStr() != "package") return;
  const std::string pkgid = tinybind::attribute(&element, "pkgid");
  const std::string name = tinybind::attribute(&element, "name");
  // The pkgid is the package checksum that keys `index_`. An unknown one means that the primary
  // and filelists files do not belong together; the name test further down catches a checksum that
  // leads to a differently named package.
  const auto found = index_.find(pkgid);
  if (found == index_.end()) {
    throw error(1, 1, 1, 2) << boost::format(catalogue_text("err_repodata_sync")) % primary_.href %
                                   filelists_.href;
  }
  Package* package = found->second;
  if (package->getSource() != this) {
    throw error(3, 1, 1, 2) << "pkgid " + pkgid + " comes not from this source!" + " (this " +
                                   address_text(this) + " pkgfromsource " +
                                   address_text(package->getSource());
  }
  if (name != package->getName()) {
    throw error(1, 1, 1, 2) << boost::format(catalogue_text("err_repodata_sync2")) % primary_.href %
                                   filelists_.href;
  }
  for (const TiXmlElement* file = element.FirstChildElement("file"); file != nullptr;
       file = file->NextSiblingElement("file")) {
    const std::string path = tinybind::text(file);
    const std::string type = tinybind::attribute(file, "type");
    // The "type" attribute decides the mode: "dir" and "ghost" get a value of their own, and an
    // entry with another type or none keeps 0.
    std::int32_t mode = 0;
    if (type == "dir") {
      mode = 0x4000;
    } else if (type == "ghost") {
      mode = 0xA000;
    }
    package->addProvide(new DependencyFile(path, mode, std::string(), package));
  }
}

void SourceRepodata::walkMetadata(const ReadFn& read, const std::string& rootName,
                                  const ElementFn& each) {
  // The root is checked before any child is handed out, so a file of the wrong kind fails without
  // calling `each`. An element is valid only during its call, since the next step reuses
  // `document`; callbacks must copy what they keep.
  tinybind::ElementStream stream(read);
  stream.expectRoot(rootName);
  // One document reused for every child: the stream replaces what it holds.
  TiXmlDocument document;
  while (const TiXmlElement* child = stream.next(document)) each(*child);
}
