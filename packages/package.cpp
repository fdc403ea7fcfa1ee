/*
 * Builds package objects, keeps their dependency lists and file details, and prints them. A
 * package made from XML goes through createFromXml, which checks the attributes, lets
 * createPackageObject pick the subclass from the file name, and then fills in the rest through the
 * setters. Name and architecture are interned pointers that the package doesn't own, while the
 * dependencies and the version belong to it and are freed by its destructor. The self-provide and
 * a missing file name are worked out on first request and then kept.
 */
#include "packages/package.h"

#include <tinyxml.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <sstream>

#include <boost/format.hpp>

#include "core/error.h"
#include "core/fileops.h"
#include "core/md5.h"
#include "core/utils.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/deb_package.h"
#include "packages/number_text.h"
#include "packages/object_pool.h"
#include "packages/pkg_package.h"
#include "packages/rpm_package.h"
#include "packages/std_package.h"

namespace {

// Counted by setType; atomic, as the web interface's installation thread
// handles packages too.
std::atomic<std::uint64_t> typeChangeCount{0};

bool endsWith(const std::string& text, const char* suffix) {
  const std::string::size_type length = std::char_traits<char>::length(suffix);
  return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

}  // namespace

Package::Package(const std::string& name, const std::string& versionText)
    : Package(name, new Version(versionText)) {}

// Takes ownership of the version at once: if interning throws, the destructor of the unfinished
// package doesn't run, so the local holder has to free it.
Package::Package(const std::string& name, Version* version) {
  std::unique_ptr<Version> owned(version);
  intern_string(name_, name.c_str());
  intern_string(arch_, "");
  version_ = owned.release();
}

namespace {

// Allocated once and never destroyed, so packages deleted during process exit still find their
// pool.
RecyclingPool& packagePool() {
  static RecyclingPool* pool = new RecyclingPool(sizeof(Package));
  return *pool;
}

}  // namespace

// Only objects of exactly sizeof(Package) bytes are pooled. The delete below must get the same
// size as this call, since the size alone decides where the memory goes back.
void* Package::operator new(std::size_t size) { return packagePool().allocate(size); }

void Package::operator delete(void* object, std::size_t size) noexcept { packagePool().release(object, size); }

// Removed requirements are freed here too; their list is null unless removeRequire was used.
Package::~Package() {
  for (deps_t* list : {&requires_, &provides_, &conflicts_, &obsoletes_, removedRequires_.get()}) {
    if (list == nullptr) continue;
    for (Dependency* dependency : *list) delete dependency;
  }
  delete selfProvide_;
  delete version_.get();
}

const Version& Package::getVersion() const { return *version_; }

bool Package::provides(const Dependency& requirement) const {
  for (const Dependency* provide : provides_) {
    if (requirement.matches(*provide)) return true;
  }
  return false;
}

// The first byte decides: "/bin/sh" becomes a file dependency, "bash" a logical one. The caller
// owns the result.
Dependency* Package::createDependency(const char* text) {
  if (text != nullptr && text[0] == '/') return new DependencyFile(text, 0, "", this);
  return new DependencyLogical(text, this);
}

// The holder lets go only after push_back has succeeded, so a failed list growth doesn't leak the
// dependency.
void Package::addTo(deps_t& list, const char* text) {
  if (text == nullptr || *text == '\0') return;
  std::unique_ptr<Dependency> dependency(createDependency(text));
  list.push_back(dependency.get());
  dependency.release();
}

void Package::addRequire(const char* text) {
  if (isRpmlibName(text)) return;
  addTo(requires_, text);
}

void Package::addRequire(const char* text, std::size_t length) {
  // A zero byte ends the text, as it ends the copy addRequire would read.
  length = strnlen(text, length);
  // Only a bare name takes the direct path below; "bash" does, while "bash >= 4" has a space and
  // goes through the copying overload. The length test comes first because the later ones read
  // text[0] and use length - 1.
  if (length == 0 || text[0] == '/' || std::memchr(text + 1, ' ', length - 1) != nullptr ||
      (length >= 7 && std::memcmp(text, "rpmlib(", 7) == 0)) {
    addRequire(std::string(text, length));
    return;
  }
  std::unique_ptr<Dependency> dependency(new DependencyLogical(text, length, this));
  requires_.push_back(dependency.get());
  dependency.release();
}

void Package::addProvide(const char* text) { addTo(provides_, text); }

void Package::addConflict(const char* text) { addTo(conflicts_, text); }

void Package::addObsolete(const char* text) { addTo(obsoletes_, text); }

// Owns the dependency from the call on, even when the list can't grow and this throws.
void Package::addProvide(Dependency* provide) {
  std::unique_ptr<Dependency> owned(provide);
  provides_.push_back(provide);
  owned.release();
}

// The requirement is moved aside, not deleted, so pointers to it stay valid as long as the
// package. Later entries move down by one: after removing index 2, the former index 3 is at 2. An
// index past the end is ignored.
void Package::removeRequire(std::size_t index) {
  if (index >= requires_.size()) return;
  if (!removedRequires_) removedRequires_.reset(new deps_t);
  removedRequires_->push_back(requires_[index]);
  requires_.erase(requires_.begin() + static_cast<std::ptrdiff_t>(index));
}

// Built on first call as a dependency on the exact version, such as "foo = 1.2-3", and owned by
// the package.
const Dependency* Package::getSelfProvide() const {
  if (selfProvide_ == nullptr) {
    const std::string text = std::string(name_) + " = " + version_->getFullVersion();
    selfProvide_ = const_cast<Package*>(this)->createDependency(text.c_str());
  }
  return selfProvide_;
}

bool Package::isKernel() const {
  static const Dependency* const kernel = new DependencyLogical("kernel", nullptr);
  return kernel->isSatisfiedBy(*this);
}

// Looks at resolved providers, so requirements must have been resolved before; a null from
// getResolved ends each list. Packages are compared by address, not by name.
bool Package::requiresPackage(const Package& other) const {
  for (const Dependency* require : requires_) {
    for (std::size_t i = 0; const Dependency* provide = require->getResolved(i); ++i) {
      if (provide->getOwner() == &other) return true;
    }
  }
  return false;
}

// An empty checksum raises an error before the size is read, whereas a size of 0 is only logged.
void Package::readFileInfo() {
  const std::string& file = getFilename();
  installTime_ = fileops::last_write_time(file);
  const std::string digits = md5_file(file);
  if (digits.empty()) {
    throw error(3, 1, 1, 3) << boost::format("Unable to get MD5 checksum of %s file.") % file;
  }
  md5_.assign(digits);
  size_ = static_cast<std::int64_t>(fileops::file_size(file));
  if (size_ == 0) LogStream(0) << "ERROR: Can't get size for " << file << std::endl;
}

void Package::readInfo() {
  throw error(0, 1, 1, 3) << Messages::getMessage("err_basepkg_noread");
}

// Takes ownership and ends references got from getVersion. The new version must not be the one
// already held, which is deleted first.
void Package::replaceVersion(Version* version) {
  delete version_.get();
  version_ = version;
}

// Setting the type it already has isn't counted, so an unchanged typeChanges() value means no type
// was altered in between. Relaxed order is enough for a bare counter.
Package* Package::setType(type_t type) {
  if (type_ != type) {
    type_ = type;
    typeChangeCount.fetch_add(1, std::memory_order_relaxed);
  }
  return this;
}

std::uint64_t Package::typeChanges() { return typeChangeCount.load(std::memory_order_relaxed); }

// Null and empty both become "noarch"; the empty architecture from the constructor therefore marks
// one that was never set, and print leaves it out.
void Package::setArch(const char* arch) {
  intern_string(arch_, arch == nullptr || *arch == '\0' ? "noarch" : arch);
}

void Package::setBuildTime(const std::string& text) {
  buildTime_ = static_cast<std::uint64_t>(string_to_int64(text));
}

void Package::setSize(const std::string& text) { size_ = string_to_int64(text); }

void Package::setMd5(const char* text) { md5_.assign(text == nullptr ? "" : text); }

const std::string& Package::getFilename() const {
  if (filename_.empty()) {
    filename_ = std::string(name_) + "-" + (hasVersion() ? version_->getVersion() : "(no version)");
  }
  return filename_;
}

void Package::print(std::ostream& out) const {
  out << name_;
  if (hasVersion()) out << "-" << version_->getFullVersion();
  if (*arch_ != '\0') out << "." << arch_;
}

std::string printed(const Package& package) {
  std::ostringstream out;
  package.print(out);
  return out.str();
}

// Suffixes are tested before the port origin, and a name that fits none raises an error. The
// caller owns the result.
Package* Package::createPackageObject(const std::string& name, const std::string& versionText,
                                      const std::string& fileName) {
  std::unique_ptr<Package> package;
  if (endsWith(fileName, ".rpm")) {
    package.reset(new RPMPackage(name, versionText));
  } else if (endsWith(fileName, ".deb")) {
    std::unique_ptr<DebVersion> version(new DebVersion(versionText));
    package.reset(new DebPackage(name, version.release()));
  } else if (endsWith(fileName, ".sh")) {
    package.reset(new StdPackage(name, versionText));
  } else if (is_port_origin(fileName)) {
    // A FreeBSD port: build descriptions and header lists name it by its
    // origin; it is read from the ports tree only when asked (readInfo).
    package.reset(new PkgPackage(name, versionText));
  } else {
    throw error(0, 0, 0, 0) << "Unable to create package object from file " << fileName;
  }
  package->setFilename(fileName);
  return package.release();
}

// Only a missing attribute is an error; an empty one is returned as "".
std::string requirePackageAttribute(const TiXmlElement& element, const char* name) {
  const char* value = element.Attribute(name);
  if (value == nullptr) {
    LogStream(1) << "No '" << name << "' attribute for tag 'package'" << std::endl;
    throw error(1, 1, 1, 3) << Messages::getMessage("err_bad_pkgtag");
  }
  return value;
}

void Package::refuseOptionName(const std::string& name) {
  if (!name.empty() && name[0] == '-') {
    throw error(1, 1, 1, 3) << "Unable to create package object: the package name " << quote_string(name)
                            << " begins with \"-\"";
  }
}

// Version "1.2" with release "3" becomes "1.2-3"; an empty release leaves "1.2".
Package* Package::createFromXml(const TiXmlElement& element) {
  const std::string name = requirePackageAttribute(element, "name");
  refuseOptionName(name);
  const std::string file = requirePackageAttribute(element, "file");
  std::string versionText = requirePackageAttribute(element, "version");
  const std::string release = requirePackageAttribute(element, "release");
  if (!release.empty()) versionText += "-" + release;

  // Held until the end, so a missing attribute or bad number further down frees the half-filled
  // package.
  std::unique_ptr<Package> package(createPackageObject(name, versionText, file));
  package->setArch(requirePackageAttribute(element, "arch"));
  if (!file.empty()) {
    package->setMd5(requirePackageAttribute(element, "md5"));
    package->setBuildTime(requirePackageAttribute(element, "buildtime"));
    package->setSize(requirePackageAttribute(element, "size"));
  }
  package->setType('n');
  return package.release();
}

std::ostream& operator<<(std::ostream& out, const Package& package) {
  package.print(out);
  return out;
}

// Rendered into a string first, so the log receives the package as one piece.
void log_print(LogStream& log, const Package& package) {
  std::ostringstream text;
  package.print(text);
  log << text.str();
}
