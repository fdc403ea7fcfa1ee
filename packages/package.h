#ifndef ZIRADIZI_PACKAGES_PACKAGE_H
#define ZIRADIZI_PACKAGES_PACKAGE_H

// `Package`: a package of any kind (an installed system package, a package
// that a build description lists, a package file, a dummy), always handled by
// pointer. The packages of a repository belong to its package store
// (packages/package_store.h) and live as long as the repository and its
// copies; the repository's lists, the sources, the component lists and the
// resolver refer to them by plain pointer. `cpkgs_t`: the list of package pointers passed between
// components, resolver, installers and front ends (not owning).
//
// The concrete classes (`RPMPackage`, `DebPackage`, `StdPackage`,
// `PkgPackage`) differ only in how `readInfo` reads their kind of package
// (a file, or a FreeBSD port); the factory `createPackageObject` picks the
// class from the file name.
//
// Ownership: a package owns its version and every dependency of its four
// lists (requires, provides, conflicts, obsoletes), the requirements taken
// out of its list, and its self-provide; each of those dependencies names
// the package as its owner. The source is not owned.
//
// Besides package files, packages come from two text forms: the package
// cache (tagged lines, one block per package: createFromCache,
// dumpToCache) and the "package" element of build descriptions
// (createFromXml).

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/checked_pointer"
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

  // Packages of the base size (every kind of package but a few) come from
  // a pool that recycles the memory of deleted ones: a distribution's list
  // holds tens of thousands.
  static void* operator new(std::size_t size);
  static void operator delete(void* object, std::size_t size) noexcept;

  // Virtual operations, in this order; subclasses override only the
  // destructor and readInfo.
  virtual ~Package();
  // The version; the null-pointer internal error when there is none.
  virtual const Version& getVersion() const;
  // Whether `requirement` matches at least one entry of the provides list
  // (the self-provide is not consulted; Dependency::isSatisfiedBy is).
  virtual bool provides(const Dependency& requirement) const;
  // Fills the package from its file. The base class cannot read anything:
  // throws "err_basepkg_noread" with codes (0, 1, 1, 3). A subclass reads
  // the file named by the file name, fills name, version, arch and the
  // dependencies its format carries, and (for files) ends with
  // readFileInfo.
  virtual void readInfo();
  // A dependency owned by this package: a text beginning with '/' gives a
  // DependencyFile (mode 0, no MD5, no link target), any other text a
  // DependencyLogical. The caller puts it into a list or deletes it.
  virtual Dependency* createDependency(const char* text);

  // The factory (case-sensitive): a name ending in ".rpm" gives an
  // RPMPackage, ".deb" a DebPackage with a DebVersion, ".sh" a StdPackage,
  // and a port origin (is_port_origin: "category/port") a PkgPackage; the
  // file name becomes the package's filename, nothing is read. Any other
  // name throws an error with all codes 0, "Unable to create package object
  // from file <fileName>". The caller owns the result.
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
  // Throws (1, 1, 1, 3) "Unable to create package object: the package name
  // <quoted name> begins with "-"" for such a name: the package tools would
  // take it for an option. The build descriptions' elements (createFromXml)
  // and the products' header lists are checked; the system's own packages
  // are not (they reach the tools after "--" only).
  static void refuseOptionName(const std::string& name);

  // The single-occurrence tags of a package cache block, by tag character:
  // one slot per tag of the format (F, N, E, V, L, A, f, B, S, s, M). The
  // block reader keeps one per thread and clears it per block, so the texts
  // keep their storage and a long list reads without a text allocation per
  // tag.
  class cache_tags_t {
   public:
    // The tags in the order they are listed (character order); a tag's
    // slot is its position here.
    static constexpr char kOrder[] = "ABEFLMNSVfs";
    static constexpr int kSlots = sizeof(kOrder) - 1;
    // Whether `tag` is one of the slots.
    static bool known(char tag) { return slot(tag) >= 0; }

    // The value of a tag the block had, null for one it had not (or an
    // unknown tag).
    const std::string* find(char tag) const {
      const int at = slot(tag);
      return at >= 0 && present_[at] ? &values_[at] : nullptr;
    }
    // The slot of a known tag, marked present (empty when it was not).
    std::string& operator[](char tag);
    // Every tag absent again; the texts keep their storage.
    void clear();
    // f(tag, value) for every present tag, in character order.
    template <typename F>
    void forEach(F f) const {
      for (int at = 0; at < kSlots; ++at) {
        if (present_[at]) f(kOrder[at], values_[at]);
      }
    }

   private:
    static int slot(char tag);
    std::string values_[kSlots];
    bool present_[kSlots] = {};
  };

  // Reads one package cache block from the stream's current position up to
  // and including its "X:" line, and returns the new package (type 'n', no
  // source; the caller owns it and sets both). `lineNumber` counts every
  // line read (comments, m and 5 lines included) and goes on from the
  // caller's value. Lines are read whole; a value that is "(none)", as the
  // package tools print absent values, is empty. A malformed block throws
  // the catalogue errors "err_cache_*" (1, 1, 1, 3); every error raised
  // while a line is handled gets the newest message "Error in
  // Package::createFromCache: input line  <n>: <line>". The end of the
  // stream before "X:" throws "err_cache_unexpend" without that message.
  // On failure nothing is returned and the stream stands after the last
  // line read.
  static Package* createFromCache(FILE* stream, int& lineNumber);
  // The package of a block from its single-occurrence tags (F, N, E, V, L,
  // A, f, B, s, M; S is ignored). A missing or empty V logs the tags at
  // level 1 and throws "err_cache_pkgvers".
  static Package* createFromTags(const cache_tags_t& tags);
  // Writes the package as one canonical cache block, with `fileName` in the
  // F line when it is given (not null), else the package's file name, and
  // flushes. Nothing is written (only a console line) when the name or the
  // file name is empty, or when the type is 'n'.
  void dumpToCache(FILE* stream, const char* fileName = nullptr) const;

  // Sets installTime (modification time), md5 (of the contents) and size
  // of the file named by the file name. A file that cannot be examined
  // throws the file system's error; one that cannot be read throws (3, 1,
  // 1, 3) "Unable to get MD5 checksum of <file> file.". A size of 0 writes
  // the console line "ERROR: Can't get size for <file>" and is no failure.
  void readFileInfo();

  // Stores the type and returns the package, so that calls can be chained.
  Package* setType(type_t type);
  // How many times a package of this process got a type other than the one
  // it had. An answer computed from package types stays right while this
  // number stays the same.
  static std::uint64_t typeChanges();
  // Interns the text; an empty (or null) text stores "noarch".
  void setArch(const char* arch);
  void setArch(const std::string& arch) { setArch(arch.c_str()); }
  // A text is converted by string_to_int's rules with a 64-bit range (""
  // gives 0; anything else than digits and signs, or a number out of the
  // 64-bit range, throws "err_non_digit" and the field keeps its value).
  void setBuildTime(std::uint64_t buildTime) { buildTime_ = buildTime; }
  void setBuildTime(const std::string& text);
  void setSize(const std::string& text);
  // Readers that take the installation time from the package database.
  void setInstallTime(std::int64_t installTime) { installTime_ = installTime; }
  void setFilename(const std::string& filename) { filename_ = filename; }
  // 0, 32 (MD5) or 64 (SHA-256) hex digits, as md5rep_t::assign reads them;
  // null is empty.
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
  std::uint64_t getBuildTime() const { return buildTime_; }
  const DependencyFile::md5rep_t& getMd5() const { return md5_; }
  std::int64_t getInstallTime() const { return installTime_; }
  std::int64_t getSize() const { return size_; }
  Source* getSource() const { return source_; }
  // The creation serial: a process-wide counter taken when the package is
  // made, so every package has its own, and a later package a greater one.
  // Orders packages where the order must not depend on addresses.
  std::uint64_t getSerial() const { return serial_; }

  // The dependency at `index` of each list, null past the end; callers walk
  // a list by counting up until they get null. The package keeps owning it.
  Dependency* getRequire(std::size_t index) const { return at(requires_, index); }
  Dependency* getProvide(std::size_t index) const { return at(provides_, index); }
  Dependency* getConflict(std::size_t index) const { return at(conflicts_, index); }
  Dependency* getObsolete(std::size_t index) const { return at(obsoletes_, index); }

  // Append createDependency(text). A null or empty text adds nothing, and
  // neither does a requirement beginning with "rpmlib(".
  void addRequire(const char* text);
  void addProvide(const char* text);
  void addConflict(const char* text);
  void addObsolete(const char* text);
  void addRequire(const std::string& text) { addRequire(text.c_str()); }
  // addRequire of the first `length` bytes of `text`, for readers whose
  // requirements are mostly plain names: a text without a blank after its
  // first byte, not beginning with '/', becomes a bare logical dependency
  // without a copy or the parser (and without createDependency); any other
  // text takes the path of addRequire.
  void addRequire(const char* text, std::size_t length);
  void addProvide(const std::string& text) { addProvide(text.c_str()); }
  void addConflict(const std::string& text) { addConflict(text.c_str()); }
  void addObsolete(const std::string& text) { addObsolete(text.c_str()); }
  // Appends a ready provide (a file provide with its mode and MD5) and takes
  // ownership of it.
  void addProvide(Dependency* provide);
  // Takes the requirement at `index` out of the list (the later ones move up
  // one place); nothing happens past the end. The package keeps owning it
  // until it is destroyed itself, as another repository's indexes may still
  // name it. The repository drops requirements that the package provides
  // itself.
  void removeRequire(std::size_t index);

  // The package's own provide, name " = " full version, created on the
  // first call and released with the package.
  const Dependency* getSelfProvide() const;
  // Whether the requirement "kernel" is satisfied by the package: it is
  // named kernel or provides kernel.
  bool isKernel() const;
  // Whether a requirement of this package has, in its resolved list, a
  // provide owned by `other`.
  bool requiresPackage(const Package& other) const;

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
  // Whether a file name was set (or already fixed by getFilename), without
  // fixing one.
  bool hasFilename() const { return !filename_.empty(); }

 private:
  typedef std::vector<Dependency*> deps_t;
  static Dependency* at(const deps_t& list, std::size_t index) {
    return index < list.size() ? list[index] : nullptr;
  }
  void addTo(deps_t& list, const char* text);

  // Fields in the order of the package model.
  const char* name_ = nullptr;
  checked_pointer<Version> version_;
  type_t type_ = 'n';
  const char* arch_ = nullptr;
  std::uint64_t buildTime_ = 0;
  DependencyFile::md5rep_t md5_;
  mutable std::string filename_;
  std::int64_t installTime_ = 0;
  std::int64_t size_ = 0;
  deps_t requires_;
  deps_t provides_;
  deps_t conflicts_;
  deps_t obsoletes_;
  // Requirements taken out by removeRequire, freed with the package; made
  // with the first one (most packages never lose one).
  std::unique_ptr<deps_t> removedRequires_;
  Source* source_ = nullptr;
  mutable Dependency* selfProvide_ = nullptr;
  const std::uint64_t serial_ = nextSerial();

  static std::uint64_t nextSerial() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
  }
};

// The package as Package::print writes it.
std::string printed(const Package& package);

// The collected single-occurrence tags of a cache block, in ascending tag
// order, each as " '<tag>=<value>'".
void printCacheTags(LogStream& log, const Package::cache_tags_t& tags);

// The attribute of a "package" element ("" when present but empty). A
// missing one logs at level 1 "No '<name>' attribute for tag 'package'" and
// throws "err_bad_pkgtag" with codes (1, 1, 1, 3).
std::string requirePackageAttribute(const TiXmlElement& element, const char* name);

// Package::print.
std::ostream& operator<<(std::ostream& out, const Package& package);
// A package in a log line: the same text as print.
void log_print(LogStream& log, const Package& package);

// An ordered list of packages; it does not own them.
typedef std::vector<const Package*> cpkgs_t;

#endif
