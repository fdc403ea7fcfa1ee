#ifndef ZIRADIZI_PACKAGES_PACKAGE_H
#define ZIRADIZI_PACKAGES_PACKAGE_H

// `Package`: a package of any kind (an installed system package, a package
// that a build description lists, a package file, a dummy), always handled by
// pointer. Packages live until the end of the run; the repository, the
// sources, the component lists and the resolver refer to them by plain
// pointer. `cpkgs_t`: the list of package pointers passed between
// components, resolver, installers and front ends (not owning).
//
// The concrete classes (`RPMPackage`, `DebPackage`, `StdPackage`, later
// `PkgPackage`) differ only in how `readInfo` reads their kind of package
// file; the file-suffix factory `createPackageObject` picks the class.
//
// Still to come, added to these classes rather than replacing them: the four
// dependency lists (requires, provides, conflicts, obsoletes) with their
// adding, lookup and matching operations and the self-provide, the package
// cache reader and writer (createFromCache, createFromTags, dumpToCache),
// readFileInfo, and each subclass's own readInfo.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/checked_pointer"
#include "core/version.h"
#include "packages/dependency.h"
#include "packages/intern.h"

class LogStream;
class Source;
class TiXmlElement;

class Package {
 public:
  // 'n' none (every new package), 's' installed system package, 'b' build
  // package of a product, 'u' update package, 't' package of a build
  // description's "thirdparty" section, 'd' dummy package, 'z' marked for
  // removal.
  typedef char type_t;

  // Interns the name and builds the version from the text (an empty text
  // throws "err_empty_version"). Type 'n', empty arch and file name, times
  // and size 0, MD5 all zero, no source.
  Package(const std::string& name, const std::string& versionText);
  // The same with a version already built (a DebVersion, for example), whose
  // ownership passes to the package; null leaves the package without one.
  Package(const std::string& name, Version* version);
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  // Virtual operations, in this order; subclasses override only the
  // destructor and readInfo.
  virtual ~Package();
  // The version; the null-pointer internal error when there is none.
  virtual const Version& getVersion() const;
  // Fills the package from its file. The base class cannot read anything:
  // throws "err_basepkg_noread" with codes (0, 1, 1, 3).
  virtual void readInfo();

  // The file-suffix factory (case-sensitive): a name ending in ".rpm" gives
  // an RPMPackage, ".deb" a DebPackage with a DebVersion, ".sh" a
  // StdPackage; the file name becomes the package's filename, nothing is
  // read. Any other name throws an error with all codes 0, "Unable to create
  // package object from file <fileName>". The caller owns the result.
  static Package* createPackageObject(const std::string& name, const std::string& versionText,
                                      const std::string& fileName);

  // The package of a build description's "package" element: name, file,
  // version and release ("" or joined to the version with "-"), then the
  // factory, then arch; md5, buildtime and size only when file is not
  // empty, each read when it is used. A missing attribute fails as
  // requirePackageAttribute says; the other failures (factory, number
  // conversion, MD5 text) pass unchanged. Type 'n'; the caller owns the
  // result and sets the type it needs.
  static Package* createFromXml(const TiXmlElement& element);

  // Stores the type and returns the package, so that calls can be chained.
  Package* setType(type_t type);
  // Interns the text; an empty (or null) text stores "noarch".
  void setArch(const char* arch);
  void setArch(const std::string& arch) { setArch(arch.c_str()); }
  // A text is converted with string_to_int ("" gives 0; anything else than
  // digits and signs, or a number out of the 32-bit range, throws
  // "err_non_digit" and the field keeps its value).
  void setBuildTime(std::uint32_t buildTime) { buildTime_ = buildTime; }
  void setBuildTime(const std::string& text);
  void setSize(const std::string& text);
  void setFilename(const std::string& filename) { filename_ = filename; }
  // 0, 32 or 64 hex digits, as md5rep_t::assign reads them; null is empty.
  void setMd5(const char* text);
  void setMd5(const std::string& text) { md5_.assign(text); }
  // The source that delivered the package (not owned).
  void setSource(Source* source) { source_ = source; }

  // The interned name.
  const char* getName() const { return name_; }
  bool hasVersion() const { return version_.get() != nullptr; }
  type_t getType() const { return type_; }
  // The interned architecture; "" until it is set.
  const char* getArch() const { return arch_; }
  std::uint32_t getBuildTime() const { return buildTime_; }
  const DependencyFile::md5rep_t& getMd5() const { return md5_; }
  std::int32_t getInstallTime() const { return installTime_; }
  std::int32_t getSize() const { return size_; }
  Source* getSource() const { return source_; }

  // The file name. When none is set, it is fixed on the first call to
  // name + "-" + Version::getVersion() of the version (no release), or
  // name + "-(no version)" for a package without a version.
  const std::string& getFilename() const;

  // name, then "-" and the version's full text when there is a version,
  // then "." and arch when arch is not empty: "foo-2:1.0-3.i386". Every log
  // line and report that names a package uses this form.
  void print(std::ostream& out) const;

 protected:
  // For the readers of package files.
  void setName(const char* name) { intern_string(name_, name); }
  // Replaces the version by `version` (owned from now on; may be null).
  void replaceVersion(Version* version);

 private:
  // Fields in the order of the package model.
  const char* name_ = nullptr;
  checked_pointer<Version> version_;
  type_t type_ = 'n';
  const char* arch_ = nullptr;
  std::uint32_t buildTime_ = 0;
  DependencyFile::md5rep_t md5_;
  mutable std::string filename_;
  std::int32_t installTime_ = 0;
  std::int32_t size_ = 0;
  Source* source_ = nullptr;
};

// The attribute of a "package" element ("" when present but empty). A
// missing one logs at level 1 "No '<name>' attribute for tag 'package'" and
// throws "err_bad_pkgtag" with codes (1, 1, 1, 3).
std::string requirePackageAttribute(const TiXmlElement& element, const char* name);

// Package::print.
std::ostream& operator<<(std::ostream& out, const Package& package);
// A package in a log line: the same text as print.
void log_print(LogStream& log, const Package& package);

typedef std::vector<const Package*> cpkgs_t;

#endif
