#ifndef ZIRADIZI_PACKAGES_DEPENDENCY_H
#define ZIRADIZI_PACKAGES_DEPENDENCY_H

// Package dependencies: the entries of a package's requires, provides,
// conflicts and obsoletes lists.
//
// A `DependencyLogical` is a capability name with an optional version
// condition ("perl >= 5.8"); a `DependencyFile` is an absolute path with the
// file's mode and either its MD5 digest or its symbolic-link target. Names
// are interned (packages/intern.h), so matching, hashing and name comparison
// work on pointers only.
//
// Ownership: a dependency belongs to the package that lists it (its owner)
// and is deleted with it. Its resolved list points at provides of other
// packages and owns none of them. A dependency built without an owner gets
// a process-wide dummy package as its owner, which is never destroyed.
//
// File dependencies and their MD5 records come from pools that hand out
// chunks of 16384 objects and never give memory back: deleting a file
// dependency runs its destructor only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class LogStream;
class DependencyLogical;
class Package;
class Version;

class Dependency {
 public:
  // A null owner means the process-wide dummy master package, a `Package`
  // "dummy_masterpackage_for_dependency" 1.2.3 of type 'd'.
  explicit Dependency(Package* owner);
  Dependency(const Dependency&) = delete;
  Dependency& operator=(const Dependency&) = delete;

  // Virtual operations, in this order. The destructor releases the resolved
  // list only.
  virtual ~Dependency();
  // The name as a text (the full path for a file dependency).
  virtual std::string name() const = 0;
  // Whether this dependency, taken as a requirement, accepts `provide`.
  virtual bool matches(const Dependency& provide) const = 0;
  // A 32-bit hash of the interned name pointers.
  virtual std::uint32_t hash() const = 0;
  // Same kind and same interned name.
  virtual bool sameName(const Dependency& other) const = 0;
  // Same kind, name and condition.
  virtual bool identical(const Dependency& other) const = 0;
  // A new dependency of the same kind and owner with an empty resolved
  // list; what else is copied depends on the kind. The caller owns it.
  virtual Dependency* clone() const = 0;
  // The dependency's text, as the package cache and every log line write it.
  virtual void print(std::ostream& out) const = 0;

  Package* getOwner() const { return owner_; }

  // The resolved list: the provides (of other packages) that satisfy this
  // dependency as a requirement. The repository fills it; the resolver reads
  // it. getResolved gives null past the end. A provide added is never null.
  const Dependency* getResolved(std::size_t index) const;
  void addResolved(const Dependency* provide);
  void clearResolved();

  // Whether this dependency matches a provide of `package` (in list order)
  // or the package's self-provide, which is created on demand.
  bool isSatisfiedBy(const Package& package) const;

 private:
  // Nearly every requirement of a large list resolves to one provide: the
  // first sits in the object itself, the others (rare) in a vector made
  // when the second is added. That saves an allocation per requirement.
  const Dependency* firstResolved_ = nullptr;
  std::unique_ptr<std::vector<const Dependency*>> moreResolved_;
  Package* owner_;
};

// A capability name with an optional condition. The condition's version is
// always a plain `Version` (RPM order), also for Debian packages. A clone
// shares the version object with the dependency it was cloned from; the
// version lives as long as either of them.
class DependencyLogical : public Dependency {
 public:
  // Operator codes.
  enum op_t { op_none = 0, op_eq = 1, op_lt = 2, op_le = 3, op_ge = 4, op_gt = 5 };

  // Parses `text` (see parse). An empty or null text writes the console
  // line "Error: empty data for dependency of package <owner address in
  // hex> [<owner>]" and throws the internal error of DependencyLogical,
  // line 27; an empty version after an operator throws "err_empty_version".
  DependencyLogical(const char* text, Package* owner);
  DependencyLogical(const std::string& text, Package* owner) : DependencyLogical(text.c_str(), owner) {}
  // The bare name made of the first `length` bytes of `name`, without
  // parsing: what parse makes of a text that has no blank after its first
  // byte. Readers whose names are plain use it to skip the parser; an
  // empty name is refused as an empty text is.
  DependencyLogical(const char* name, std::size_t length, Package* owner);
  ~DependencyLogical() override;

  std::string name() const override;
  bool matches(const Dependency& provide) const override;
  std::uint32_t hash() const override;
  bool sameName(const Dependency& other) const override;
  bool identical(const Dependency& other) const override;
  Dependency* clone() const override;
  // The name alone, or the name, " = " (" < ", " <= ", " >= ", " > ") and the
  // version's full text.
  void print(std::ostream& out) const override;
  // The version of a condition, built from its text. The caller owns it.
  virtual Version* makeVersion(const std::string& text) const;

  // Logical dependencies come from a pool of their own that recycles the
  // memory of deleted ones (a large list holds hundreds of thousands).
  static void* operator new(std::size_t size);
  static void operator delete(void* object, std::size_t size) noexcept;

  // Reads "name", or "name <op> version" where the operator is the last
  // word before the last blank (position 0 is never a separator). A text
  // whose word before its last blank does not end in '<', '=' or '>' is a
  // bare name, blanks included. Without a blank before the operator, the
  // operator is the run of '<', '=' and '>' that ends the word and the name
  // what stands before it, at least the first character ("foo> 2" is "foo"
  // ">" "2", "a<= 2" is "a" "<=" "2"). The operator's code comes from its
  // length and first character only: of one character '>' is ">", '<' is
  // "<" and anything else "="; of more, '<' is "<=", '>' is ">=" and
  // anything else "=" (">>" is ">=", "=>" is "="). A word that is none of
  // "=", "<", "<=", ">=" and ">" is named in a level-2 log line. A failure
  // leaves the dependency as it was.
  void parse(const char* text);

  // The interned name.
  const char* getName() const { return name_; }
  op_t getOperator() const { return op_; }
  bool hasVersion() const { return version_ != nullptr; }
  // The condition's version; the null-pointer internal error when there is
  // none.
  const Version& getVersion() const;

 private:
  // A clone: same owner, name and operator, the same version object.
  explicit DependencyLogical(const DependencyLogical& original, int);

  std::shared_ptr<const Version> version_;
  const char* name_;
  op_t op_ = op_none;
};

// While an object of this class lives, the logical dependencies parsed on
// this thread share one `Version` object per condition text: a dependency's
// version is never changed once made (a clone shares it too), and a large
// package list repeats a few tens of thousands of condition texts in
// hundreds of thousands of dependencies. The readers of package lists make
// one for the time of a read. They nest; the innermost one serves. The
// texts alone are the keys: every logical dependency makes its version
// with the one `DependencyLogical::makeVersion`; a subclass that made
// versions of its own would have to be part of the key.
class VersionSharing {
 public:
  VersionSharing();
  ~VersionSharing();
  VersionSharing(const VersionSharing&) = delete;
  VersionSharing& operator=(const VersionSharing&) = delete;

  // The innermost live object of this thread, or null.
  static VersionSharing* current();
  // The version made from the `length` bytes at `text` by `maker` (the
  // dependency's makeVersion) the first time, the same object afterwards.
  std::shared_ptr<const Version> version(const char* text, std::size_t length, const DependencyLogical& maker);

 private:
  struct Entry;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<Entry*> slots_;
  std::size_t used_ = 0;
  VersionSharing* outer_;
};

// An absolute path with the file's mode and its digest (regular files) or
// its link target (everything else). Matching, name comparison and
// identity are all the same test: same directory and base-name pointers.
class DependencyFile final : public Dependency {
 public:
  // The raw digest of a file: the 16 bytes of an MD5, or the 32 of a
  // SHA-256, which current package tools give for files and which an update
  // source may give for a package. A digest is kept whole, never cut to the
  // length of the other kind. All zero means absent; an absent digest has
  // the length of an MD5 and prints as 32 zeros. Records taken with `new`
  // come from their own chunked pool; deleting one frees nothing.
  struct md5rep_t {
    static constexpr unsigned char kMd5Length = 16;
    static constexpr unsigned char kSha256Length = 32;

    // The digest's bytes; those past `length` are zero.
    unsigned char bytes[kSha256Length] = {};
    // kMd5Length or kSha256Length.
    unsigned char length = kMd5Length;

    // By the length of `text`: 0 makes the digest absent; 32 hex digits are
    // an MD5 and 64 a SHA-256, byte i read from the digits 2i (high nibble)
    // and 2i + 1. Upper- and lower-case digits are accepted; all zero digits
    // read as absent. Another length throws an internal-class error (3, 1,
    // 1, 3) "MD5 string size is not 32- <length> <text>"; a character that
    // is not a hex digit throws as hexDigitValue does. On failure the record
    // keeps its former value.
    void assign(const std::string& text);

    bool isZero() const;
    bool isSha256() const { return length == kSha256Length; }
    // The same digest: the same kind and the same bytes. An MD5 and a
    // SHA-256 are never equal, whatever their digits.
    bool operator==(const md5rep_t& other) const;
    bool operator!=(const md5rep_t& other) const { return !(*this == other); }

    // Any size but that of a record is the internal error of md5rep, line 8.
    static void* operator new(std::size_t size);
    static void operator delete(void* record) noexcept;
  };

  // setPath(path), the mode, then setMd5OrLink(md5OrLink). A bad MD5 text
  // throws as md5rep_t::assign does and nothing is built.
  DependencyFile(const char* path, std::int32_t mode, const char* md5OrLink, Package* owner);
  DependencyFile(const std::string& path, std::int32_t mode, const std::string& md5OrLink, Package* owner)
      : DependencyFile(path.c_str(), mode, md5OrLink.c_str(), owner) {}
  ~DependencyFile() override;

  std::string name() const override;
  bool matches(const Dependency& provide) const override;
  std::uint32_t hash() const override;
  bool sameName(const Dependency& other) const override;
  bool identical(const Dependency& other) const override;
  // Same owner, directory and base name; mode 12345, no MD5, no link target.
  Dependency* clone() const override;
  void print(std::ostream& out) const override;

  // Splits at the last '/': the directory keeps the '/', the base name is
  // the rest; a path without '/' has an empty directory.
  void setPath(const char* path);
  // An empty text changes nothing. For a regular file (isRegularFile) the
  // text is read into a new MD5 record, which replaces an earlier one;
  // otherwise it is interned as the link target.
  void setMd5OrLink(const char* text);

  // librpm's file classes of the mode: REG (a mode without a file-type bit,
  // 0 included, is REG) and XDIR.
  bool isRegularFile() const;
  bool isDirectory() const;

  // The digest record's hex digits (32 or 64), else the link target (""
  // when none).
  std::string getMd5OrLink() const;

  const char* getDirectory() const { return dir_; }
  const char* getBaseName() const { return base_; }
  std::int32_t getMode() const { return mode_; }
  // Null when the file has no MD5 record.
  const md5rep_t* getMd5() const { return md5_; }
  // The interned link target, "" when none.
  const char* getLinkTarget() const { return link_; }

  // File dependencies come from their own chunked pool. Any size but that of
  // a DependencyFile is the internal error of DependencyFile, line 177.
  static void* operator new(std::size_t size);
  static void operator delete(void* object) noexcept;

 private:
  // A clone (see clone()).
  DependencyFile(const DependencyFile& original, int);

  const char* dir_;
  const char* base_;
  std::int32_t mode_ = 0;
  md5rep_t* md5_ = nullptr;
  const char* link_;
};

// The value of one hex digit. Another character writes its code in hex and
// a line end to standard error, then throws (3, 1, 1, 3) "MD5 string contains
// non-hex symbol: <c> (<code as a signed 8-bit value>)".
int hexDigitValue(char c);

// The record as lower-case hex digits, the high nibble of each byte first:
// 32 for an MD5 (and for an absent digest), 64 for a SHA-256.
std::string md5ToHex(const DependencyFile::md5rep_t& md5);

// Whether the text begins with "rpmlib(": requirements on the package
// tool's own features, which no package provides.
bool isRpmlibName(const char* text);
// The requirements the repository and the resolver stay silent about: those
// of isRpmlibName.
bool isIgnoredRequire(const char* text);
inline bool isIgnoredRequire(const std::string& text) { return isIgnoredRequire(text.c_str()); }

// Dependency::print.
std::ostream& operator<<(std::ostream& out, const Dependency& dependency);
// A dependency in a log line: the same text as print.
void log_print(LogStream& log, const Dependency& dependency);
// The text of print, as a string (for messages).
std::string printed(const Dependency& dependency);

#endif
