#include "packages/rpm_package.h"

#include <rpm/header.h>
#include <rpm/rpmds.h>
#include <rpm/rpmfi.h>
#include <rpm/rpmio.h>
#include <rpm/rpmlib.h>
#include <rpm/rpmlog.h>
#include <rpm/rpmtag.h>
#include <rpm/rpmtd.h>
#include <rpm/rpmts.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/format.hpp>

#include "core/error.h"
#include "core/version.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/dependency.h"

namespace {

// Set once librpm's configuration was read successfully.
bool rpmConfigRead = false;

// The error of a value the header must have but lacks.
error missingValue(const char* text) { return error(3, 1, 1, 2) << text; }

// One tag of a header, read into librpm's tag-data container. A tag that the
// header does not have reads as an empty array. The container may point into
// the header's memory, so the holder must go before the header.
class RpmTagData {
 public:
  RpmTagData(Header header, rpmTagVal tag) : td_(rpmtdNew()) {
    if (td_ == nullptr) throw missingValue("can't get header");
    missing_ = headerGet(header, tag, td_, HEADERGET_MINMEM) == 0;
  }
  ~RpmTagData() {
    rpmtdFreeData(td_);
    rpmtdFree(td_);
  }
  RpmTagData(const RpmTagData&) = delete;
  RpmTagData& operator=(const RpmTagData&) = delete;

  bool missing() const { return missing_; }
  rpm_count_t count() const { return missing_ ? 0 : rpmtdCount(td_); }

  // The (first) 32-bit value.
  std::uint32_t getUint32() const {
    const std::uint32_t* value = missing_ ? nullptr : rpmtdGetUint32(td_);
    if (value == nullptr) throw missingValue("can't get header");
    return *value;
  }
  // The 32-bit value at an index.
  std::uint32_t getUint32(rpm_count_t index) const {
    select(index, "can't get header");
    return getUint32();
  }
  // The 16-bit value at an index.
  std::uint16_t getUint16(rpm_count_t index) const {
    select(index, "can't get header");
    const std::uint16_t* value = rpmtdGetUint16(td_);
    if (value == nullptr) throw missingValue("can't get header");
    return *value;
  }
  // The (first) text.
  const char* getString() const {
    const char* value = missing_ ? nullptr : rpmtdGetString(td_);
    if (value == nullptr) throw missingValue("can't get header");
    return value;
  }
  // The text at an index.
  const char* getString(rpm_count_t index) const {
    select(index, "can't get uint32 header");
    const char* value = rpmtdGetString(td_);
    if (value == nullptr) throw missingValue("can't get uint32 header");
    return value;
  }

 private:
  void select(rpm_count_t index, const char* failure) const {
    if (missing_ || rpmtdSetIndex(td_, static_cast<int>(index)) < 0) throw missingValue(failure);
  }

  rpmtd td_;
  bool missing_ = true;
};

// Owners of librpm's objects, released in reverse order of their making.
struct TsDeleter {
  void operator()(rpmts ts) const { rpmtsFree(ts); }
};
struct HeaderDeleter {
  void operator()(headerToken_s* header) const { headerFree(header); }
};

// A message of librpm without its line end.
std::string withoutLineEnd(const char* message) {
  std::string text = message != nullptr ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// librpm's last log message without its line end.
std::string lastRpmMessage() { return withoutLineEnd(rpmlogMessage()); }

// While it lives, librpm's messages are kept here instead of going to the
// console: a read of a package signed with a key that is not installed has
// librpm warn of it ("NOKEY") every time, which the console of an
// installation is no place for. The reader logs them. One read at a time
// holds it, as librpm's callback is one for the process.
class RpmMessages {
 public:
  RpmMessages() : lock_(mutex()) { previous_ = rpmlogSetCallback(&RpmMessages::keep, this); }
  ~RpmMessages() { rpmlogSetCallback(previous_, nullptr); }
  RpmMessages(const RpmMessages&) = delete;
  RpmMessages& operator=(const RpmMessages&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  static std::mutex& mutex() {
    static std::mutex reads;
    return reads;
  }
  static int keep(rpmlogRec record, rpmlogCallbackData data) {
    static_cast<RpmMessages*>(data)->lines_.push_back(withoutLineEnd(rpmlogRecMessage(record)));
    return 0;
  }

  std::lock_guard<std::mutex> lock_;
  rpmlogCallback previous_ = nullptr;
  std::vector<std::string> lines_;
};

}  // namespace

RPMPackage::RPMPackage(const std::string& name, const std::string& versionText)
    : Package(name, versionText) {
  readRpmConfig();
}

RPMPackage::~RPMPackage() = default;

void RPMPackage::readRpmConfig() {
  if (rpmConfigRead) return;
  if (rpmReadConfigFiles(nullptr, nullptr) != 0) {
    LogStream(1) << "rpmReadConfigFiles() failed." << std::endl;
    throw error(4, 1, 1, 2) << Messages::getMessage("err_rpm_read_config");
  }
  rpmConfigRead = true;
}

void RPMPackage::readInfo() {
  const std::string file = getFilename();
  error failure(4, 1, 1, 2);
  failure << boost::format(Messages::getMessage("err_pkgread")) % file;

  FD_t fd = Fopen(file.c_str(), "r");
  if (fd == nullptr || Ferror(fd)) {
    failure << ": " << Fstrerror(fd);
    if (fd != nullptr) Fclose(fd);
    throw failure;
  }
  RpmMessages messages;
  // librpm keeps the messages of earlier failures; drop them, so that the
  // message appended below belongs to this file.
  rpmlogClose();
  std::unique_ptr<rpmts_s, TsDeleter> ts(rpmtsCreate());
  // Every digest and every signature is checked, whatever the system's rpm
  // configuration turns off: a signature whose key is in the rpm database
  // must hold. A package signed with a key that is not installed (NOKEY)
  // reads like an unsigned one.
  rpmtsSetVSFlags(ts.get(), RPMVSF_DEFAULT);
  Header rawHeader = nullptr;
  const rpmRC rc = rpmReadPackageFile(ts.get(), fd, file.c_str(), &rawHeader);
  Fclose(fd);
  std::unique_ptr<headerToken_s, HeaderDeleter> header(rawHeader);
  if ((rc != RPMRC_OK && rc != RPMRC_NOKEY) || header == nullptr) {
    failure << ": " << lastRpmMessage();
    throw failure;
  }
  for (const std::string& line : messages.lines()) LogStream(2) << "librpm: " << line << std::endl;
  Header h = header.get();

  setName(RpmTagData(h, RPMTAG_NAME).getString());

  auto version = std::make_unique<Version>(RpmTagData(h, RPMTAG_VERSION).getString());
  const RpmTagData epoch(h, RPMTAG_EPOCH);
  if (!epoch.missing()) version->setEpoch(epoch.getUint32());
  version->setRelease(RpmTagData(h, RPMTAG_RELEASE).getString());
  replaceVersion(version.release());

  setArch(RpmTagData(h, RPMTAG_ARCH).getString());
  setBuildTime(RpmTagData(h, RPMTAG_BUILDTIME).getUint32());
  RpmTagData(h, RPMTAG_SUMMARY).getString();

  readDependencies(h, RPMTAG_REQUIRENAME, RPMTAG_REQUIREVERSION, RPMTAG_REQUIREFLAGS, &Package::addRequire);
  readDependencies(h, RPMTAG_PROVIDENAME, RPMTAG_PROVIDEVERSION, RPMTAG_PROVIDEFLAGS, &Package::addProvide);

  // One file provide per payload entry, after the declared provides.
  const RpmTagData modes(h, RPMTAG_FILEMODES);
  const RpmTagData digests(h, RPMTAG_FILEDIGESTS);
  const RpmTagData links(h, RPMTAG_FILELINKTOS);
  const RpmTagData dirIndexes(h, RPMTAG_DIRINDEXES);
  const RpmTagData baseNames(h, RPMTAG_BASENAMES);
  const RpmTagData dirNames(h, RPMTAG_DIRNAMES);
  if (digests.count() != dirIndexes.count()) throw internal_error("RPMPackage", kDigestCountLine);
  for (rpm_count_t i = 0; i < baseNames.count(); ++i) {
    std::string path = dirNames.getString(dirIndexes.getUint32(i));
    path += baseNames.getString(i);
    const std::uint16_t mode = modes.getUint16(i);
    const char* text = rpmfiWhatis(mode) == LINK ? links.getString(i) : digests.getString(i);
    addProvide(new DependencyFile(path, static_cast<std::int32_t>(mode), text, this));
  }

  readDependencies(h, RPMTAG_CONFLICTNAME, RPMTAG_CONFLICTVERSION, RPMTAG_CONFLICTFLAGS, &Package::addConflict);
  readDependencies(h, RPMTAG_OBSOLETENAME, RPMTAG_OBSOLETEVERSION, RPMTAG_OBSOLETEFLAGS, &Package::addObsolete);

  readFileInfo();
}

void RPMPackage::readDependencies(headerToken_s* header, int namesTag, int versionsTag, int flagsTag,
                                  adder_t adder) {
  const RpmTagData names(header, namesTag);
  const RpmTagData versions(header, versionsTag);
  const RpmTagData flags(header, flagsTag);
  for (rpm_count_t j = 0; j < names.count(); ++j) {
    const char* version = versions.getString(j);
    const std::uint32_t bits = flags.getUint32(j);
    std::string text = names.getString(j);
    if (*version != '\0') {
      std::string op;
      if (bits & RPMSENSE_LESS) op += '<';
      if (bits & RPMSENSE_GREATER) op += '>';
      if (bits & RPMSENSE_EQUAL) op += '=';
      text += ' ';
      text += op;
      text += ' ';
      text += version;
    }
    (this->*adder)(text.c_str());
  }
}
