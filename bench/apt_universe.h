#ifndef ZIRADIZI_BENCH_APT_UNIVERSE_H
#define ZIRADIZI_BENCH_APT_UNIVERSE_H

// Package cache blocks made from this machine's Debian package data, the
// input of the repository benchmarks:
//
// - the APT universe: the records of "apt-cache dumpavail" (or any stream
//   of Debian control records), one block per record of the machine's
//   architecture or "all";
// - the installed files: the installed packages of the dpkg database, each
//   block carrying the package's files as file provides (mode from lstat,
//   MD5 from the package's md5sums list, or the link target), as a full
//   read of installed rpm packages would give them.
//
// The conversion happens once, before anything is timed; the timed part
// reads the written cache with Repository::addFromCache. Everything here
// is plain text work: no package object is built, so the blocks can be
// checked against what the reader makes of them.
//
// Conversion of one record (convertRecord):
//   F  basename of Filename (no F line without a Filename)
//   N  Package
//   E, V, L  Version split into epoch (before the first ':'), upstream part
//      and revision (after the last '-'); E and L only when present
//   A  Architecture as written
//   s  Size;  M  MD5sum, when present
//   P  "<name> = <version>" first, then every Provides entry
//   R  Pre-Depends, then Depends
//   C  Conflicts, then Breaks
//   O  the Replaces entries whose name Conflicts or Breaks also names
// A record without a Filename (the dpkg status file has none) gets the
// pool's file name "<name>_<version without epoch>_<arch>.deb", so that
// every block ends in ".deb" and its package carries a DebVersion.
// Relation entries (relationText): the first member of an alternative group
// ("a | b") is kept and the others are counted as dropped; ":any" and
// ":native" are stripped from the name, an explicit architecture (":i386")
// is kept, which leaves the entry unresolvable as it is for APT without
// that foreign architecture; "name (op version)" is written "name op
// version", with "<<" as "<" and ">>" as ">" (the cache's dependency parser
// would read ">>" as ">=" and "<<" as "<="). The same rules apply to every
// relation field.
//
// The resolver benchmark also writes the converted data in libsolv's
// "testtags" repository form (writeTesttags), so that testsolv resolves the
// same universe: "=Pkg: name version release arch" (the version with its
// epoch, "-" for no release) and one "=Req:", "=Prv:", "=Con:" or "=Obs:"
// line per dependency, with the texts of the cache block.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace apt_universe {

// One Debian control record: its fields in the order written. A field
// folded over several lines has its lines joined by "\n"; the value has no
// leading or trailing white space.
struct Record {
  std::vector<std::pair<std::string, std::string>> fields;

  // The value of the field `name` (field names compare case-insensitively),
  // null when the record has none.
  const std::string* field(const char* name) const;
};

// Reads the next record of `in` (records are separated by blank lines);
// false at the end of the stream.
bool readRecord(std::FILE* in, Record& record);

// A file of an installed package, as a file provide: the mode from lstat,
// and the MD5 (regular files) or the link target (symbolic links); empty
// when neither is known.
struct FileProvide {
  std::string path;
  std::int32_t mode = 0;
  std::string md5OrLink;
};

// One package cache block. Empty single-occurrence fields are not written.
// `provideList` holds the logical provides (the package's own one first);
// `fileList` the file provides, written after them with their m and 5
// lines.
struct CacheBlock {
  std::string file;
  std::string name;
  std::string epoch;
  std::string version;
  std::string release;
  std::string arch;
  std::string size;
  std::string md5;
  std::vector<std::string> requireList;
  std::vector<std::string> provideList;
  std::vector<std::string> conflictList;
  std::vector<std::string> obsoleteList;
  std::vector<FileProvide> fileList;
};

// What a conversion read and wrote.
struct Counts {
  std::size_t records = 0;              // records read
  std::size_t skipped = 0;              // records converted to no block
  std::size_t packages = 0;             // blocks written
  std::size_t requireCount = 0;         // R lines
  std::size_t provideCount = 0;         // P lines of logical provides
  std::size_t conflictCount = 0;        // C lines
  std::size_t obsoleteCount = 0;        // O lines
  std::size_t fileCount = 0;            // P lines of file provides
  std::size_t droppedAlternatives = 0;  // members after the first of "a | b"
  std::size_t missingFiles = 0;         // listed paths that lstat did not find

  // Every dependency line written: R, P (both kinds), C and O.
  std::size_t dependencies() const { return requireCount + provideCount + conflictCount + obsoleteCount + fileCount; }
  void add(const CacheBlock& block);
};

// The cache's dependency text of one relation entry, "name" or "name op
// version", with the rules above; "" for an empty entry.
std::string relationText(const std::string& entry);

// The name of a relation entry, with ":any" and ":native" stripped.
std::string relationName(const std::string& entry);

// Appends the converted entries of a relation field (comma-separated
// groups of '|'-separated alternatives), one per group, to `out`; adds the
// dropped alternatives to `dropped`.
void appendRelations(const std::string& field, std::vector<std::string>& out, std::size_t& dropped);

// Splits a Debian version text into epoch, upstream part and revision.
void splitVersion(const std::string& text, std::string& epoch, std::string& version, std::string& release);

// Converts one record into `block` by the rules above. False, with `block`
// unspecified, when `machineArch` is not empty and the record's
// architecture is neither it nor "all", or when the record has no Package
// or no Version.
bool convertRecord(const Record& record, const std::string& machineArch, CacheBlock& block,
                   std::size_t& droppedAlternatives);

// Writes `block` in the package cache format, ending with its "X:" line.
void writeCacheBlock(std::FILE* out, const CacheBlock& block);

// Converts every record of `in` into blocks written to `out`, up to `limit`
// blocks (0: no limit). When `testtags` is given, each block is also
// written there (writeTesttags).
Counts convertRecords(std::FILE* in, std::FILE* out, const std::string& machineArch, std::size_t limit,
                      std::FILE* testtags = nullptr);

// The head line of a testtags repository file ("=Ver: 2.0").
void writeTesttagsHead(std::FILE* out);
// One block as a testtags package: its "=Pkg:" line and its dependencies
// (requires, logical provides, conflicts, obsoletes; file provides are
// left out).
void writeTesttags(std::FILE* out, const CacheBlock& block);
// A testsolv test case over "system.repo" (installed) and "available.repo"
// beside it, for the Debian architecture `arch`, with one "job install
// name" line per name; no name makes the trivial case that only loads.
void writeTestcase(std::FILE* out, const std::string& arch, const std::vector<std::string>& names);

// The machine's Debian architecture ("dpkg --print-architecture").
std::string machineArchitecture();

// The APT universe: "apt-cache dumpavail" through convertRecords with the
// machine's architecture, up to `limit` blocks (0: no limit).
Counts convertAptUniverse(std::FILE* out, std::size_t limit, std::FILE* testtags = nullptr);

// The installed packages for the resolver: each record of the dpkg status
// file `statusPath` in the state "installed" (selection install or hold,
// flag ok) becomes the block of convertRecord (every architecture, no file
// list), in file order and up to `limit` packages (0: no limit). The file
// is read as installed packages through SourceSysCache.
Counts convertInstalledPackages(const std::string& statusPath, std::FILE* out, std::size_t limit,
                                std::FILE* testtags = nullptr);

// The installed files: for each package of `<adminDir>/status` in the state
// "installed" (selection install or hold, flag ok), in file order and up to
// `limit` packages (0: no limit), the block of convertRecord (every
// architecture; F is "<name>_<version without epoch>_<arch>.deb", as in the
// package pool) plus one file provide per path of its file list
// "<adminDir>/info/<name>:<arch>.list" (or "<name>.list"). The root entry
// "/." is left out, and so are paths that lstat does not find (counted as
// missing). Regular files take their MD5 from the package's md5sums list,
// symbolic links their target.
Counts convertInstalledFiles(const std::string& adminDir, std::FILE* out, std::size_t limit);

}  // namespace apt_universe

#endif
