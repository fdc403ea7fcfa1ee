/*
 * Turns dependency texts and file paths into interned names and tests requirements against
 * provides by comparing name pointers and, for capabilities, version ranges. A logical text goes
 * through parse(), which splits off operator and version and takes the version object from the
 * thread's innermost VersionSharing, or makes its own when there is none. A file path is split
 * into directory and base name, and the mode decides whether the accompanying text is a digest or
 * a link target. Objects of both kinds live in process-wide pools. A VersionSharing must exist
 * before the parsing it is to serve, and nested ones must end in reverse order.
 */
#include "packages/dependency.h"

#include <rpm/rpmfi.h>

#include <cstring>
#include <iostream>
#include <new>
#include <sstream>
#include <typeinfo>
#include <vector>

#include "core/checked_pointer"
#include "core/error.h"
#include "core/utils.h"
#include "core/version.h"
#include "log/log.h"
#include "packages/intern.h"
#include "packages/object_pool.h"
#include "packages/package.h"

namespace {

// The internal errors of the dependency classes keep the unit names and line
// numbers under which they have always been reported.
const char kLogicalUnit[] = "DependencyLogical";
const int kEmptyTextLine = 27;
const int kNameMemoryLine = 116;
const int kPrintWithoutOperatorLine = 285;
const char kFileUnit[] = "DependencyFile";
const int kFilePoolSizeLine = 177;
const char kMd5Unit[] = "md5rep";
const int kMd5PoolSizeLine = 8;

// Reached through a pointer that is never deleted, so the pool is still there for dependencies
// released while the process shuts down.
RecyclingPool& logicalPool() {
  static RecyclingPool* pool = new RecyclingPool(sizeof(DependencyLogical));
  return *pool;
}

ChunkPool& filePool() {
  static ChunkPool* pool = new ChunkPool(sizeof(DependencyFile), false);
  return *pool;
}

ChunkPool& md5Pool() {
  static ChunkPool* pool = new ChunkPool(sizeof(DependencyFile::md5rep_t), true);
  return *pool;
}

// The owner of dependencies built without one. Never destroyed: the
// dependencies that name it may live to the end of the process.
Package* dummyMasterPackage() {
  static Package* master = (new Package("dummy_masterpackage_for_dependency", "1.2.3"))->setType('d');
  return master;
}

// The interned empty text: the link target of a file without one.
const char* emptyText() {
  static const char* empty = intern("");
  return empty;
}

// Mixes the low 32 bits of an address; `bits` must lie between 1 and 31, since a shift by 32 is
// undefined. With bits = 11, 0x1000 becomes 2: the right shift gives 2 and the left shift pushes
// the bit out of the word.
std::uint32_t rotateRight(const void* pointer, int bits) {
  const auto value = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
  return (value >> bits) | (value << (32 - bits));
}

// Compares the exact dynamic type, so an object of a class derived from DependencyLogical gives
// null here and would match nothing.
const DependencyLogical* asLogical(const Dependency& dependency) {
  return typeid(dependency) == typeid(DependencyLogical) ? static_cast<const DependencyLogical*>(&dependency)
                                                         : nullptr;
}

const DependencyFile* asFile(const Dependency& dependency) {
  return typeid(dependency) == typeid(DependencyFile) ? static_cast<const DependencyFile*>(&dependency) : nullptr;
}

// Translates only the lack of memory into the internal error of the logical unit; other exceptions
// pass through unchanged.
const char* internSlice(const char* text, std::size_t length) {
  try {
    return intern(text, length);
  } catch (const std::bad_alloc&) {
    throw internal_error(kLogicalUnit, kNameMemoryLine);
  }
}

bool isBlank(char c) { return c == ' '; }
bool isComparisonCharacter(char c) { return c == '<' || c == '=' || c == '>'; }

}  // namespace

// ---- Dependency.

Dependency::Dependency(Package* owner) : owner_(owner != nullptr ? owner : dummyMasterPackage()) {}

Dependency::~Dependency() = default;

// Index 0 is the inline pointer and index n the vector's element n - 1, so index 2 reads element
// 1. A vector emptied by clearResolved answers null just as a missing one does.
const Dependency* Dependency::getResolved(std::size_t index) const {
  if (index == 0) return firstResolved_;
  if (!moreResolved_ || index - 1 >= moreResolved_->size()) return nullptr;
  return (*moreResolved_)[index - 1];
}

// A null first pointer is what marks the list as empty, so a null provide stored here would be
// overwritten by the next call.
void Dependency::addResolved(const Dependency* provide) {
  if (firstResolved_ == nullptr) {
    firstResolved_ = provide;
    return;
  }
  if (!moreResolved_) moreResolved_.reset(new std::vector<const Dependency*>);
  moreResolved_->push_back(provide);
}

void Dependency::clearResolved() {
  firstResolved_ = nullptr;
  // The vector stays for the next fill: a rebuild resolves the same
  // requirements again.
  if (moreResolved_) moreResolved_->clear();
}

// The listed provides end at the first null. The self-provide is asked for last, so it need not be
// created when a listed provide already matches.
bool Dependency::isSatisfiedBy(const Package& package) const {
  for (std::size_t i = 0; const Dependency* provide = package.getProvide(i); ++i) {
    if (matches(*provide)) return true;
  }
  return matches(*package.getSelfProvide());
}

bool isRpmlibName(const char* text) { return text != nullptr && std::strncmp(text, "rpmlib(", 7) == 0; }

bool isIgnoredRequire(const char* text) { return isRpmlibName(text); }

std::ostream& operator<<(std::ostream& out, const Dependency& dependency) {
  dependency.print(out);
  return out;
}

std::string printed(const Dependency& dependency) {
  std::ostringstream out;
  dependency.print(out);
  return out.str();
}

// The text is completed before the log sees it, so a print that throws leaves no half-written name
// in the log.
void log_print(LogStream& log, const Dependency& dependency) {
  std::ostringstream text;
  dependency.print(text);
  log << text.str();
}

// ---- VersionSharing.

namespace {

// Head of a per-thread chain linked through outer_. Being thread-local, neither the chain nor the
// tables reached through current() need a lock.
thread_local VersionSharing* innermostSharing = nullptr;

}  // namespace

// Keeping the hash lets the table grow without reading the texts again and lets a lookup reject
// most other entries before comparing bytes.
struct VersionSharing::Entry {
  std::string text;
  std::uint32_t hash;
  std::shared_ptr<const Version> version;
};

VersionSharing::VersionSharing() : outer_(innermostSharing) { innermostSharing = this; }

// Restores the object that was current at construction. This is right only if the objects end in
// reverse order on the thread that made them, as local variables do.
VersionSharing::~VersionSharing() { innermostSharing = outer_; }

VersionSharing* VersionSharing::current() { return innermostSharing; }

std::shared_ptr<const Version> VersionSharing::version(const char* text, std::size_t length,
                                                       const DependencyLogical& maker) {
  // Open addressing over the entries, at most half full.
  std::uint32_t hash = 2166136261u;
  // 32-bit FNV-1a. The cast keeps bytes above 127 from being sign-extended into the upper bits.
  for (std::size_t i = 0; i < length; ++i) hash = (hash ^ static_cast<unsigned char>(text[i])) * 16777619u;
  // Sizes are powers of two, so masking with size - 1 replaces a modulo. The first call makes 1024
  // slots; with 512 entries in use, 513 * 2 exceeds 1024 and the table doubles. Staying half empty
  // also guarantees a null slot, without which the probing loops would not end.
  if ((used_ + 1) * 2 > slots_.size()) {
    std::vector<Entry*> grown(slots_.empty() ? 1024 : slots_.size() * 2, nullptr);
    for (Entry* entry : slots_) {
      if (entry == nullptr) continue;
      // The entries are already distinct, so moving them needs a free slot but no comparison of
      // texts.
      std::size_t at = entry->hash & (grown.size() - 1);
      while (grown[at] != nullptr) at = (at + 1) & (grown.size() - 1);
      grown[at] = entry;
    }
    slots_.swap(grown);
  }
  std::size_t at = hash & (slots_.size() - 1);
  // Ends either at the entry with the same bytes or at the null slot where the new entry belongs;
  // `at` is used again below for that.
  for (; slots_[at] != nullptr; at = (at + 1) & (slots_.size() - 1)) {
    const Entry& entry = *slots_[at];
    if (entry.hash == hash && entry.text.size() == length && std::memcmp(entry.text.data(), text, length) == 0) {
      return entry.version;
    }
  }
  // The version is made before anything is recorded, so a text that makeVersion refuses leaves no
  // entry behind and is tried afresh next time.
  std::string owned(text, length);
  std::shared_ptr<const Version> made(maker.makeVersion(owned));
  entries_.push_back(std::unique_ptr<Entry>(new Entry{std::move(owned), hash, made}));
  // The slots point at the separately allocated entries, which stay in place when the entries_
  // vector reallocates.
  slots_[at] = entries_.back().get();
  ++used_;
  return made;
}

// ---- DependencyLogical.

namespace {

// The console line and the error for a logical dependency without text.
[[noreturn]] void refuseEmptyText(const Package* owner) {
  {
    // `owner` is the caller's pointer, not the dummy package the base has already put in its
    // place: a null one prints as address 0 with no package text after it.
    LogStream log(0);
    std::ostringstream address;
    address << std::hex << reinterpret_cast<std::uintptr_t>(owner);
    log << "Error: empty data for dependency of package " << address.str();
    if (owner != nullptr) log << " " << *owner;
    log << std::endl;
  }
  throw internal_error(kLogicalUnit, kEmptyTextLine);
}

// The comparison words as printed, by operator code.
const char* const kComparisons[] = {"", "=", "<", "<=", ">=", ">"};

// The code of a comparison word, from its length and first character only:
// of one character '>' is ">" and '<' is "<"; of two or more '<' is "<="
// and '>' is ">="; anything else is "=". So the words outside the five that
// the maker's header lists carry (Debian's ">>" and "<<", "=>", "==") are
// read as the lists were written for.
DependencyLogical::op_t operatorCode(const char* word, std::size_t length) {
  using D = DependencyLogical;
  if (length == 1) return word[0] == '>' ? D::op_gt : word[0] == '<' ? D::op_lt : D::op_eq;
  return word[0] == '<' ? D::op_le : word[0] == '>' ? D::op_ge : D::op_eq;
}

}  // namespace

DependencyLogical::DependencyLogical(const char* text, Package* owner) : Dependency(owner), name_(emptyText()) {
  if (text == nullptr || *text == '\0') refuseEmptyText(owner);
  parse(text);
}

DependencyLogical::DependencyLogical(const char* name, std::size_t length, Package* owner)
    : Dependency(owner), name_(emptyText()) {
  if (name == nullptr || length == 0 || *name == '\0') refuseEmptyText(owner);
  name_ = internSlice(name, length);
}

// The unused int only tells this constructor from a copy constructor. The base is built anew from
// the owner, which is why a clone starts with an empty resolved list.
DependencyLogical::DependencyLogical(const DependencyLogical& original, int)
    : Dependency(original.getOwner()), version_(original.version_), name_(original.name_), op_(original.op_) {}

DependencyLogical::~DependencyLogical() = default;

void* DependencyLogical::operator new(std::size_t size) { return logicalPool().allocate(size); }

// Because the destructor is virtual, `size` is that of the object's real class, the same value
// operator new was given, even when it is deleted through a Dependency pointer.
void DependencyLogical::operator delete(void* object, std::size_t size) noexcept { logicalPool().release(object, size); }

// Virtual, but parse() consults a VersionSharing first, so it runs once per distinct text while
// one is live.
Version* DependencyLogical::makeVersion(const std::string& text) const { return new Version(text); }

// Traced on "perl >= 5.8": the last blank is at 7, j stops at 6 on '=', and k walks back to the
// blank at 4. The operator is then the two characters from 5, the name the first 4 characters, and
// the version the 3 characters from 8.
void DependencyLogical::parse(const char* text) {
  const std::size_t length = std::strlen(text);
  // 1. The last blank at a position of 1 or more.
  std::size_t blank = length;
  // i stays above 1, so position 0 is never examined and a leading blank cannot act as a
  // separator.
  for (std::size_t i = length; i > 1; --i) {
    if (isBlank(text[i - 1])) {
      blank = i - 1;
      break;
    }
  }
  // 2. The last non-blank character before it must end an operator.
  std::size_t j = 0;
  // `blank` still equal to the length means no separator was found. Even with one, the text stays
  // a bare name if the word before it does not end in an operator ("foo 1") or nothing could stand
  // before the operator ("> 2", where j is 0).
  bool bare = blank == length;
  if (!bare) {
    j = blank - 1;
    while (j > 0 && isBlank(text[j])) --j;
    bare = j == 0 || !isComparisonCharacter(text[j]);
  }
  if (bare) {
    // Interning comes first because it is the step that can fail; the old version and operator are
    // dropped only afterwards.
    name_ = internSlice(text, length);
    version_.reset();
    op_ = op_none;
    return;
  }
  // 3. The comparison runs back to the previous blank, the name stands
  // before that blank. Without a blank before it the comparison is the run
  // of '<', '=' and '>' that ends the word, and the name is what stands
  // before that run (at least the first character): "foo> 2" asks for foo.
  std::size_t k = j - 1;
  while (k >= 1 && !isBlank(text[k])) --k;
  std::size_t opStart;
  std::size_t nameLength;
  // k = 0 means no blank was found before the operator. For "foo> 2", j is 3 and opStart stays at
  // 3 because 'o' is no comparison character, so the name is 3 long. In the other branch, extra
  // blanks between name and operator are stripped from the name.
  if (k >= 1) {
    opStart = k + 1;
    nameLength = k;
    while (nameLength > 1 && isBlank(text[nameLength - 1])) --nameLength;
  } else {
    opStart = j;
    while (opStart > 1 && isComparisonCharacter(text[opStart - 1])) --opStart;
    nameLength = opStart;
  }
  const std::string word(text + opStart, j + 1 - opStart);
  const op_t op = operatorCode(word.data(), word.size());
  // 4. The version is everything after the blank of step 1. It is built
  // before anything changes, so a failure leaves the dependency as it was.
  const char* const versionText = text + blank + 1;
  // Zero for a text that ends in its separating blank, such as "foo >= "; the empty version is
  // then refused while the version is being made.
  const std::size_t versionLength = length - blank - 1;
  VersionSharing* const sharing = VersionSharing::current();
  std::shared_ptr<const Version> version =
      sharing != nullptr ? sharing->version(versionText, versionLength, *this)
                         : std::shared_ptr<const Version>(makeVersion(std::string(versionText, versionLength)));
  if (word != kComparisons[op]) {
    LogStream(2) << "The dependency '" << text << "' compares with '" << word
                 << "', none of =, <, <=, >=, >: it is read as '" << kComparisons[op] << "'.\n";
  }
  // 5. The name.
  name_ = internSlice(text, nameLength);
  // Everything that can throw is done by now, so name, version and operator change together or not
  // at all.
  version_ = std::move(version);
  op_ = op;
}

const Version& DependencyLogical::getVersion() const { return *checked_pointer<const Version>(version_.get()); }

std::string DependencyLogical::name() const { return name_; }

bool DependencyLogical::matches(const Dependency& provide) const {
  const DependencyLogical* p = asLogical(provide);
  if (p == nullptr || p->name_ != name_) return false;
  // A side without a version accepts any version of the other: "perl" is met by "perl = 5.8", and
  // "perl >= 5.8" by a provide of plain "perl".
  if ((op_ == op_none && p->op_ == op_none) || !version_ || !p->version_) return true;

  const Version& rv = *version_;
  const Version& pv = *p->version_;
  // Order the two conditions' versions; an epoch of 0 counts as none.
  int c = 0;
  bool decided = false;
  // Two epochs decide only when they differ. A single epoch decides only when it is not 0: 1:1.0
  // ranks above 2.0, while 0:1.0 goes on to the version parts like 1.0.
  if (rv.hasEpoch() && pv.hasEpoch()) {
    c = rv.getEpoch() < pv.getEpoch() ? -1 : rv.getEpoch() > pv.getEpoch() ? 1 : 0;
    decided = c != 0;
  } else if (rv.hasEpoch() && rv.getEpoch() != 0) {
    c = 1;
    decided = true;
  } else if (pv.hasEpoch() && pv.getEpoch() != 0) {
    c = -1;
    decided = true;
  }
  if (!decided) {
    // The qualified call bypasses virtual dispatch, so the base's comparison runs even if the
    // object's class overrides compareStrings.
    c = rv.Version::compareStrings(rv.getVersionPart().c_str(), pv.getVersionPart().c_str());
    // Releases count only when both sides have one, so a requirement "= 5.8" is met by a provide
    // "= 5.8-3".
    if (c == 0 && !rv.getRelease().empty() && !pv.getRelease().empty()) {
      c = rv.Version::compareStrings(rv.getRelease().c_str(), pv.getRelease().c_str());
    }
  }

  // With the requirement's version lower, the ranges meet if the requirement reaches up or the
  // provide reaches down: ">= 1.0" against "= 2.0" gives c < 0 and matches, "= 1.0" against "=
  // 2.0" does not.
  const op_t r = op_;
  const op_t q = p->op_;
  // The two version ranges overlap.
  if (c < 0) return r == op_gt || r == op_ge || q == op_lt || q == op_le;
  // The mirror case: the requirement has to reach down or the provide up.
  if (c > 0) return r == op_lt || r == op_le || q == op_gt || q == op_ge;
  // At equal versions the ranges meet if both contain the version or both run in the same
  // direction: "> 2" and ">= 2" overlap, "< 2" and "= 2" do not.
  auto inclusive = [](op_t op) { return op == op_eq || op == op_le || op == op_ge; };
  auto below = [](op_t op) { return op == op_lt || op == op_le; };
  auto above = [](op_t op) { return op == op_gt || op == op_ge; };
  return (inclusive(r) && inclusive(q)) || (below(r) && below(q)) || (above(r) && above(q));
}

// Leaves out operator and version, so dependencies with the same name collide on purpose and agree
// with sameName. The value derives from an address and means nothing outside this process.
std::uint32_t DependencyLogical::hash() const { return rotateRight(name_, 11) * 5u; }

bool DependencyLogical::sameName(const Dependency& other) const {
  const DependencyLogical* o = asLogical(other);
  return o != nullptr && o->name_ == name_;
}

bool DependencyLogical::identical(const Dependency& other) const {
  const DependencyLogical* o = asLogical(other);
  if (o == nullptr || o->name_ != name_ || o->op_ != op_) return false;
  // Two missing versions count as equal, one missing does not; the dereferences below rely on this
  // line.
  if (!version_ || !o->version_) return !version_ && !o->version_;
  return *version_ == *o->version_;
}

Dependency* DependencyLogical::clone() const { return new DependencyLogical(*this, 0); }

void DependencyLogical::print(std::ostream& out) const {
  out << name_;
  if (!version_) return;
  static const char* const kOperators[] = {nullptr, " = ", " < ", " <= ", " >= ", " > "};
  // Must come before the lookup, since the table holds a null pointer for op_none. parse() sets
  // version and operator together, so this state marks a broken object.
  if (op_ == op_none) throw internal_error(kLogicalUnit, kPrintWithoutOperatorLine);
  out << kOperators[op_] << version_->getFullVersion();
}

// ---- DependencyFile.

void* DependencyFile::operator new(std::size_t size) {
  // The pool hands out chunks of one fixed size, so a request of any other size cannot be served
  // from it.
  if (size != sizeof(DependencyFile)) throw internal_error(kFileUnit, kFilePoolSizeLine);
  return filePool().take();
}

void DependencyFile::operator delete(void*) noexcept {}

DependencyFile::DependencyFile(const char* path, std::int32_t mode, const char* md5OrLink, Package* owner)
    : Dependency(owner), dir_(nullptr), base_(nullptr), mode_(mode), link_(emptyText()) {
  setPath(path);
  // Reads mode_ to choose between digest and link target, so the mode has to be set before this
  // call.
  setMd5OrLink(md5OrLink);
}

// md5_ keeps its null default, so a clone never shares a digest record with its original.
DependencyFile::DependencyFile(const DependencyFile& original, int)
    : Dependency(original.getOwner()), dir_(original.dir_), base_(original.base_), mode_(12345), link_(emptyText()) {}

DependencyFile::~DependencyFile() = default;

void DependencyFile::setPath(const char* path) {
  if (path == nullptr) path = "";
  // "/usr/bin/perl" has its last slash at 8, so dirLength is 9 and the parts are "/usr/bin/" and
  // "perl". Because the slash stays with the directory, joining the two gives back the path
  // exactly; a path ending in '/' has an empty base name.
  const char* slash = std::strrchr(path, '/');
  const std::size_t dirLength = slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
  dir_ = intern(path, dirLength);
  base_ = intern(path + dirLength);
}

void DependencyFile::setMd5OrLink(const char* text) {
  if (text == nullptr || *text == '\0') return;
  if (isRegularFile()) {
    // md5_ is set only once the record is filled, so a text that assign refuses leaves the former
    // digest in place.
    md5rep_t* record = new md5rep_t;
    try {
      record->assign(text);
    } catch (...) {
      delete record;
      throw;
    }
    md5_ = record;
  } else {
    link_ = intern(text);
  }
}

bool DependencyFile::isRegularFile() const { return rpmfiWhatis(static_cast<rpm_mode_t>(mode_)) == REG; }

bool DependencyFile::isDirectory() const { return rpmfiWhatis(static_cast<rpm_mode_t>(mode_)) == XDIR; }

std::string DependencyFile::getMd5OrLink() const { return md5_ != nullptr ? md5ToHex(*md5_) : link_; }

std::string DependencyFile::name() const { return std::string(dir_) + base_; }

bool DependencyFile::matches(const Dependency& provide) const { return sameName(provide); }

// Different rotations and factors make the same pointer count differently as directory and as base
// name.
std::uint32_t DependencyFile::hash() const { return rotateRight(base_, 13) * 3u + rotateRight(dir_, 11) * 5u; }

bool DependencyFile::sameName(const Dependency& other) const {
  const DependencyFile* o = asFile(other);
  return o != nullptr && o->dir_ == dir_ && o->base_ == base_;
}

// Mode, digest and link target play no part: two packages that list one path with different
// contents have identical file dependencies.
bool DependencyFile::identical(const Dependency& other) const { return sameName(other); }

Dependency* DependencyFile::clone() const { return new DependencyFile(*this, 0); }

void DependencyFile::print(std::ostream& out) const { out << dir_ << base_; }

// ---- DependencyFile::md5rep_t.

void* DependencyFile::md5rep_t::operator new(std::size_t size) {
  if (size != sizeof(md5rep_t)) throw internal_error(kMd5Unit, kMd5PoolSizeLine);
  return md5Pool().take();
}

void DependencyFile::md5rep_t::operator delete(void*) noexcept {}

int hexDigitValue(char c) {
  const int value = hex_digit_value(c);
  if (value >= 0) return value;
  // The signed value goes out in two forms: 'g' writes 67 to the log stream and 103 in the
  // message, while a byte 0xE9 becomes -23 and is written as ffffffe9.
  const int code = static_cast<signed char>(c);
  std::ostringstream hex;
  hex << std::hex << code << '\n';
  std::clog << hex.str() << std::flush;
  throw error(3, 1, 1, 3) << "MD5 string contains non-hex symbol: " << c << " (" << code << ")";
}

void DependencyFile::md5rep_t::assign(const std::string& text) {
  // Filled on the side and copied at the end, so any throw below leaves the record unchanged. An
  // empty text copies the default: zero bytes with the length of an MD5.
  md5rep_t parsed;
  if (!text.empty()) {
    if (text.size() != 2 * kMd5Length && text.size() != 2 * kSha256Length) {
      throw error(3, 1, 1, 3) << "MD5 string size is not 32- " << text.size() << " " << text;
    }
    // Every digit is read: a SHA-256 cut to the length of an MD5 would be
    // compared as one and prove nothing about the file.
    parsed.length = static_cast<unsigned char>(text.size() / 2);
    for (std::size_t i = 0; i < parsed.length; ++i) {
      // The first digit is the high half: "a3" gives 10 * 16 + 3 = 163.
      parsed.bytes[i] = static_cast<unsigned char>(hexDigitValue(text[2 * i]) * 16 +
                                                   hexDigitValue(text[2 * i + 1]));
    }
    // 64 zero digits would otherwise keep the SHA-256 length and differ from an absent digest in
    // operator==.
    if (parsed.isZero()) parsed.length = kMd5Length;
  }
  *this = parsed;
}

bool DependencyFile::md5rep_t::isZero() const {
  for (unsigned char byte : bytes) {
    if (byte != 0) return false;
  }
  return true;
}

bool DependencyFile::md5rep_t::operator==(const md5rep_t& other) const {
  // Comparing the whole array, not just `length` bytes, is right only while the bytes past the
  // length stay zero, as assign leaves them.
  return length == other.length && std::memcmp(bytes, other.bytes, sizeof bytes) == 0;
}

std::string md5ToHex(const DependencyFile::md5rep_t& md5) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text(2 * md5.length, '0');
  for (std::size_t i = 0; i < md5.length; ++i) {
    // The reverse of assign: 163 gives 163 >> 4 = 10, 'a', and 163 & 0x0f = 3, '3'.
    text[2 * i] = kDigits[md5.bytes[i] >> 4];
    text[2 * i + 1] = kDigits[md5.bytes[i] & 0x0f];
  }
  return text;
}
