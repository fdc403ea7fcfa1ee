// Conversion of Debian control records and of the dpkg database's file
// lists into package cache blocks (see apt_universe.h).

#include "bench/apt_universe.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <unordered_map>

#include "core/error.h"
#include "core/exec_cmd.h"
#include "core/system_cmd.h"

namespace apt_universe {

namespace {

// Turns a stream of Debian control records into package cache blocks and, on request, into
// testtags text. The three conversion loops pull one record at a time with readRecord, fill a
// reused block through convertRecord, write it, and then add it to the counts, so the limit is
// measured in written blocks. Relation fields go through split, relationName and relationText,
// which gives requires, provides, conflicts and obsoletes the same rules. For installed files, the
// dpkg lists and lstat add file provides between conversion and writing. Streams passed in stay
// the caller's to close; those opened here by path are closed here.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Trims text[begin, end). An `end` of npos is clamped to the size, so a failed find() can be
// passed straight in as "up to the end". `begin` must not lie past the end, or substr would throw;
// callers pass the position after a character they found, which is at most the size.
std::string trimmed(const std::string& text, std::size_t begin = 0, std::size_t end = std::string::npos) {
  if (end > text.size()) end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// One line of `in` without its line feed; false at the end of the stream.
bool readLine(std::FILE* in, std::string& line, char*& buffer, std::size_t& capacity) {
  // getline allocates and grows `buffer` as needed and keeps it between calls, so a caller starts
  // with null and 0, passes the same pair each time, and frees the buffer once after its loop.
  const ssize_t length = getline(&buffer, &capacity, in);
  if (length < 0) return false;
  std::size_t size = static_cast<std::size_t>(length);
  // The last line of a stream may lack its line feed, so it is removed only when present.
  if (size > 0 && buffer[size - 1] == '\n') --size;
  line.assign(buffer, size);
  return true;
}

// The text of a relation field's groups: commas separate groups, '|'
// separates the alternatives of a group.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t at = text.find(separator, begin);
    // The part is stored before the end test, so n separators give n + 1 parts and the result is
    // never empty: "a," gives "a" and "". appendRelations depends on this when it takes front()
    // and subtracts 1 from the size.
    parts.push_back(trimmed(text, begin, at));
    if (at == std::string::npos) break;
    begin = at + 1;
  }
  return parts;
}

std::string basename(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The cache format holds one value per line, so `value` must not contain a line feed. The line
// feeds that readRecord puts between folded lines disappear when they stand next to a separator,
// because split trims each part.
void writeLine(std::FILE* out, char tag, const std::string& value) {
  std::fputc(tag, out);
  std::fputc(':', out);
  std::fwrite(value.data(), 1, value.size(), out);
  std::fputc('\n', out);
}

void writeOptional(std::FILE* out, char tag, const std::string& value) {
  if (!value.empty()) writeLine(out, tag, value);
}

// The paths and MD5 digests of an md5sums list ("<md5>  <path without the
// leading '/'>" per line).
std::unordered_map<std::string, std::string> readMd5sums(const std::string& path) {
  std::unordered_map<std::string, std::string> digests;
  std::FILE* in = std::fopen(path.c_str(), "r");
  // A package without an md5sums list is no error: the empty map just leaves its regular files
  // without a digest.
  if (in == nullptr) return digests;
  std::string line;
  char* buffer = nullptr;
  std::size_t capacity = 0;
  while (readLine(in, line, buffer, capacity)) {
    const std::size_t blank = line.find(' ');
    // An MD5 digest is 32 hex digits, so a line whose first space is elsewhere, or that has none,
    // is no digest line.
    if (blank != 32) continue;
    std::size_t start = blank;
    while (start < line.size() && line[start] == ' ') ++start;
    // The leading '/' is put back so that the keys equal the absolute paths of the file list,
    // which readFileList looks up unchanged.
    digests["/" + line.substr(start)] = line.substr(0, blank);
  }
  std::free(buffer);
  std::fclose(in);
  return digests;
}

// The file provides of the file list `listPath`: every path but "/." that
// lstat finds, with its mode, and the MD5 of `digests` (regular files) or
// the link target (symbolic links). Paths that lstat does not find are
// counted in `missing`.
void readFileList(const std::string& listPath, const std::unordered_map<std::string, std::string>& digests,
                  std::vector<FileProvide>& files, std::size_t& missing) {
  std::FILE* in = std::fopen(listPath.c_str(), "r");
  if (in == nullptr) return;
  std::string path;
  char* buffer = nullptr;
  std::size_t capacity = 0;
  std::vector<char> target(4096);
  while (readLine(in, path, buffer, capacity)) {
    if (path.empty() || path == "/.") continue;
    struct stat status {};
    // lstat rather than stat: a symbolic link must give its own mode, and one whose target is gone
    // still counts as present.
    if (::lstat(path.c_str(), &status) != 0) {
      ++missing;
      continue;
    }
    FileProvide file;
    file.path = path;
    // The mode keeps its file type bits, from which a reader can tell a directory from a file: a
    // directory with 0755 is 040755 octal, 16877 in decimal.
    file.mode = static_cast<std::int32_t>(status.st_mode);
    if (S_ISLNK(status.st_mode)) {
      // readlink does not end the target with a null byte, so the text is built from the returned
      // length.
      const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
      if (length > 0) file.md5OrLink.assign(target.data(), static_cast<std::size_t>(length));
    } else if (S_ISREG(status.st_mode)) {
      const auto digest = digests.find(path);
      if (digest != digests.end()) file.md5OrLink = digest->second;
    }
    files.push_back(std::move(file));
  }
  std::free(buffer);
  std::fclose(in);
}

bool readable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

// A status record of an installed package: selection install or hold, flag
// ok, state installed.
bool isInstalledRecord(const Record& record) {
  const std::string* state = record.field("Status");
  return state != nullptr && (*state == "install ok installed" || *state == "hold ok installed");
}

}  // namespace

// With duplicate fields the first one wins. The pointer leads into `fields` and is valid until the
// record is changed or read again.
const std::string* Record::field(const char* name) const {
  for (const auto& entry : fields) {
    if (::strcasecmp(entry.first.c_str(), name) == 0) return &entry.second;
  }
  return nullptr;
}

bool readRecord(std::FILE* in, Record& record) {
  // The record is reused between calls, so the previous fields must go first; the return value
  // also rests on whether any field was added.
  record.fields.clear();
  std::string line;
  char* buffer = nullptr;
  std::size_t capacity = 0;
  while (readLine(in, line, buffer, capacity)) {
    if (trimmed(line).empty()) {
      if (record.fields.empty()) continue;  // blank lines between records
      break;
    }
    // line[0] exists here, because a line that is empty after trimming was handled above.
    if (isBlank(line[0])) {
      // A folded field goes on; a stray continuation line before any field
      // has nothing to continue.
      if (!record.fields.empty()) record.fields.back().second += "\n" + trimmed(line);
      continue;
    }
    const std::size_t colon = line.find(':');
    // A line without a colon is neither a field nor a continuation and is passed over; the record
    // goes on.
    if (colon == std::string::npos) continue;
    record.fields.emplace_back(line.substr(0, colon), trimmed(line, colon + 1));
  }
  std::free(buffer);
  // A last record that ends at the end of the stream without a blank line is still returned; the
  // call after it finds no field and gives false.
  return !record.fields.empty();
}

void Counts::add(const CacheBlock& block) {
  // The conversion loops compare `packages` with their limit, so this must run once per written
  // block and not for skipped records.
  ++packages;
  requireCount += block.requireList.size();
  provideCount += block.provideList.size();
  conflictCount += block.conflictList.size();
  obsoleteCount += block.obsoleteList.size();
  fileCount += block.fileList.size();
}

std::string relationName(const std::string& entry) {
  const std::string text = trimmed(entry);
  std::size_t end = 0;
  while (end < text.size() && !isBlank(text[end]) && text[end] != '(') ++end;
  std::string name = text.substr(0, end);
  // One qualifier at most is removed. The name must be longer than the qualifier, so a bare ":any"
  // stays as it is. "python3:any (>= 3.11~)" is cut at the space to "python3:any" and then to
  // "python3".
  for (const char* qualifier : {":any", ":native"}) {
    const std::size_t length = std::strlen(qualifier);
    if (name.size() > length && name.compare(name.size() - length, length, qualifier) == 0) {
      name.erase(name.size() - length);
      break;
    }
  }
  return name;
}

std::string relationText(const std::string& entry) {
  const std::string name = relationName(entry);
  if (name.empty()) return name;
  const std::size_t open = entry.find('(');
  if (open == std::string::npos) return name;
  // Without a closing parenthesis `close` is npos, and the condition runs to the end of the entry.
  const std::size_t close = entry.find(')', open);
  const std::string condition = trimmed(entry, open + 1, close);
  // The operator is the leading run of '<', '>' and '=', so no space is needed after it: ">=2.0"
  // gives ">=" and "2.0", just as ">= 2.0" does.
  std::size_t opEnd = 0;
  while (opEnd < condition.size() && std::strchr("<>=", condition[opEnd]) != nullptr) ++opEnd;
  std::string op = condition.substr(0, opEnd);
  const std::string version = trimmed(condition, opEnd);
  // A condition that lacks its operator or its version falls back to the bare name, which any
  // version satisfies.
  if (op.empty() || version.empty()) return name;
  if (op == "<<") op = "<";
  if (op == ">>") op = ">";
  return name + " " + op + " " + version;
}

void appendRelations(const std::string& field, std::vector<std::string>& out, std::size_t& dropped) {
  for (const std::string& group : split(field, ',')) {
    // A trailing comma, as in "a, b,", leaves an empty last group, which is neither an entry nor a
    // dropped alternative.
    if (group.empty()) continue;
    const std::vector<std::string> alternatives = split(group, '|');
    const std::string text = relationText(alternatives.front());
    if (!text.empty()) out.push_back(text);
    dropped += alternatives.size() - 1;
  }
}

void splitVersion(const std::string& text, std::string& epoch, std::string& version, std::string& release) {
  epoch.clear();
  release.clear();
  std::size_t begin = 0;
  const std::size_t colon = text.find(':');
  if (colon != std::string::npos) {
    epoch = text.substr(0, colon);
    begin = colon + 1;
  }
  std::size_t end = text.size();
  const std::size_t dash = text.rfind('-');
  // The dash must lie after the epoch, or end - begin would wrap around. For "3:1.2-rc-4+deb12u1",
  // begin is 2 and the last dash is at 8, which gives epoch "3", version "1.2-rc" and release
  // "4+deb12u1".
  if (dash != std::string::npos && dash >= begin) {
    release = text.substr(dash + 1);
    end = dash;
  }
  version = text.substr(begin, end - begin);
}

bool convertRecord(const Record& record, const std::string& machineArch, CacheBlock& block,
                   std::size_t& droppedAlternatives) {
  const std::string* name = record.field("Package");
  const std::string* versionText = record.field("Version");
  // These checks come before the block is touched and before any relation is read, so a rejected
  // record adds nothing to droppedAlternatives.
  if (name == nullptr || name->empty() || versionText == nullptr || versionText->empty()) return false;
  const std::string* arch = record.field("Architecture");
  if (!machineArch.empty() && (arch == nullptr || (*arch != machineArch && *arch != "all"))) return false;

  // The caller passes the same block for each record. Without this reset, the lists would pile up
  // and the file provides of the previous package would stay.
  block = CacheBlock();
  if (const std::string* filename = record.field("Filename")) block.file = basename(*filename);
  block.name = *name;
  splitVersion(*versionText, block.epoch, block.version, block.release);
  if (arch != nullptr) block.arch = *arch;
  // The epoch is left out of the name: "libx" with version "2:1.0-1" for amd64 becomes
  // "libx_1.0-1_amd64.deb".
  if (block.file.empty()) {
    block.file = block.name + "_" + block.version + (block.release.empty() ? "" : "-" + block.release) + "_" +
                 block.arch + ".deb";
  }
  if (const std::string* size = record.field("Size")) block.size = *size;
  if (const std::string* md5 = record.field("MD5sum")) block.md5 = *md5;

  auto relations = [&](const char* fieldName, std::vector<std::string>& out) {
    if (const std::string* field = record.field(fieldName)) appendRelations(*field, out, droppedAlternatives);
  };
  relations("Pre-Depends", block.requireList);
  relations("Depends", block.requireList);
  // Pushed before the Provides entries, so the package's own provide is at index 0. It takes the
  // unsplit version text, epoch and revision included.
  block.provideList.push_back(block.name + " = " + *versionText);
  relations("Provides", block.provideList);
  relations("Conflicts", block.conflictList);
  relations("Breaks", block.conflictList);

  // Replaces counts as an obsolete only together with a conflict: that is
  // how Debian expresses that a package takes another one's place.
  std::vector<std::string> replaces;
  relations("Replaces", replaces);
  if (!replaces.empty()) {
    std::set<std::string> conflicting;
    for (const char* fieldName : {"Conflicts", "Breaks"}) {
      const std::string* field = record.field(fieldName);
      if (field == nullptr) continue;
      for (const std::string& group : split(*field, ',')) {
        // All alternatives of a conflict count here, also those that appendRelations dropped from
        // conflictList. The comparison is by name alone, so the versions in Replaces and Conflicts
        // may differ.
        for (const std::string& alternative : split(group, '|')) conflicting.insert(relationName(alternative));
      }
    }
    for (const std::string& text : replaces) {
      if (conflicting.count(relationName(text)) != 0) block.obsoleteList.push_back(text);
    }
  }
  return true;
}

void writeCacheBlock(std::FILE* out, const CacheBlock& block) {
  writeOptional(out, 'F', block.file);
  writeOptional(out, 'N', block.name);
  writeOptional(out, 'E', block.epoch);
  writeOptional(out, 'V', block.version);
  writeOptional(out, 'L', block.release);
  writeOptional(out, 'A', block.arch);
  writeOptional(out, 's', block.size);
  writeOptional(out, 'M', block.md5);
  for (const std::string& text : block.requireList) writeLine(out, 'R', text);
  for (const std::string& text : block.provideList) writeLine(out, 'P', text);
  // The m and 5 lines belong to the P line just before them, so the three stay together. The 5
  // line is written even when empty, as for a directory, unlike the optional fields above.
  for (const FileProvide& file : block.fileList) {
    writeLine(out, 'P', file.path);
    writeLine(out, 'm', std::to_string(file.mode));
    writeLine(out, '5', file.md5OrLink);
  }
  for (const std::string& text : block.conflictList) writeLine(out, 'C', text);
  for (const std::string& text : block.obsoleteList) writeLine(out, 'O', text);
  std::fputs("X:\n\n", out);
}

Counts convertRecords(std::FILE* in, std::FILE* out, const std::string& machineArch, std::size_t limit,
                      std::FILE* testtags) {
  Counts counts;
  Record record;
  CacheBlock block;
  if (testtags != nullptr) writeTesttagsHead(testtags);
  // The limit is tested before the read, so a slice takes no record from the stream beyond the one
  // that filled it. Skipped records do not count towards the limit.
  while ((limit == 0 || counts.packages < limit) && readRecord(in, record)) {
    ++counts.records;
    if (!convertRecord(record, machineArch, block, counts.droppedAlternatives)) {
      ++counts.skipped;
      continue;
    }
    writeCacheBlock(out, block);
    if (testtags != nullptr) writeTesttags(testtags, block);
    counts.add(block);
  }
  return counts;
}

void writeTesttagsHead(std::FILE* out) { std::fputs("=Ver: 2.0\n", out); }

void writeTesttags(std::FILE* out, const CacheBlock& block) {
  const std::string version = (block.epoch.empty() ? "" : block.epoch + ":") + block.version;
  // The "=Pkg:" line has four fields separated by spaces, so an absent release needs the "-" to
  // hold its place.
  std::fprintf(out, "=Pkg: %s %s %s %s\n", block.name.c_str(), version.c_str(),
               block.release.empty() ? "-" : block.release.c_str(), block.arch.c_str());
  const std::pair<const char*, const std::vector<std::string>*> lists[] = {
      {"=Req: ", &block.requireList},
      {"=Prv: ", &block.provideList},
      {"=Con: ", &block.conflictList},
      {"=Obs: ", &block.obsoleteList}};
  for (const auto& list : lists) {
    for (const std::string& text : *list.second) {
      std::fputs(list.first, out);
      std::fwrite(text.data(), 1, text.size(), out);
      std::fputc('\n', out);
    }
  }
}

void writeTestcase(std::FILE* out, const std::string& arch, const std::vector<std::string>& names) {
  std::fputs("repo system 0 testtags system.repo\n", out);
  std::fputs("repo available 0 testtags available.repo\n", out);
  std::fprintf(out, "system %s deb system\n", arch.c_str());
  for (const std::string& name : names) std::fprintf(out, "job install name %s\n", name.c_str());
}

std::string machineArchitecture() { return getCommandOutputLine("dpkg", "--print-architecture"); }

Counts convertAptUniverse(std::FILE* out, std::size_t limit, std::FILE* testtags) {
  const std::string arch = machineArchitecture();
  // Unchecked: a slice stops reading early, and apt-cache then ends on a
  // broken pipe. A full read checks the status itself.
  SystemCmd command("apt-cache dumpavail", SystemCmd::READ, false);
  const Counts counts = convertRecords(command.file, out, arch, limit, testtags);
  // Must be asked before close(). With no limit, the loop ends when readRecord finds nothing more,
  // so the end-of-file mark is set and the exit status counts; a slice normally stops before it.
  const bool complete = std::feof(command.file) != 0;
  command.close();
  if (complete && command.wait() != 0) {
    throw error(4, 2, 2, 2) << "apt-cache dumpavail exited with status " << command.wait();
  }
  return counts;
}

Counts convertInstalledPackages(const std::string& statusPath, std::FILE* out, std::size_t limit,
                                std::FILE* testtags) {
  std::FILE* in = std::fopen(statusPath.c_str(), "r");
  if (in == nullptr) throw error(4, 2, 2, 2) << "Cannot open " << statusPath;
  Counts counts;
  Record record;
  CacheBlock block;
  if (testtags != nullptr) writeTesttagsHead(testtags);
  while ((limit == 0 || counts.packages < limit) && readRecord(in, record)) {
    ++counts.records;
    // The state is tested first, so a removed or half-configured package is never converted and
    // its alternatives are not counted. The empty architecture turns the filter off, as foreign
    // packages can be installed too.
    if (!isInstalledRecord(record) || !convertRecord(record, "", block, counts.droppedAlternatives)) {
      ++counts.skipped;
      continue;
    }
    writeCacheBlock(out, block);
    if (testtags != nullptr) writeTesttags(testtags, block);
    counts.add(block);
  }
  std::fclose(in);
  return counts;
}

Counts convertInstalledFiles(const std::string& adminDir, std::FILE* out, std::size_t limit) {
  const std::string statusPath = adminDir + "/status";
  std::FILE* in = std::fopen(statusPath.c_str(), "r");
  if (in == nullptr) throw error(4, 2, 2, 2) << "Cannot open " << statusPath;
  Counts counts;
  Record record;
  CacheBlock block;
  while ((limit == 0 || counts.packages < limit) && readRecord(in, record)) {
    ++counts.records;
    if (!isInstalledRecord(record) || !convertRecord(record, "", block, counts.droppedAlternatives)) {
      ++counts.skipped;
      continue;
    }

    const std::string base = adminDir + "/info/" + block.name;
    std::string prefix = base + ":" + block.arch;
    // The list and the md5sums share one prefix: when "<name>:<arch>.list" is not readable, both
    // are looked up under the bare name. If that list is missing too, the package is still
    // written, without file provides.
    if (!readable(prefix + ".list")) prefix = base;
    // convertRecord has just emptied fileList, so the block holds the files of this package alone.
    readFileList(prefix + ".list", readMd5sums(prefix + ".md5sums"), block.fileList, counts.missingFiles);
    writeCacheBlock(out, block);
    counts.add(block);
  }
  std::fclose(in);
  return counts;
}

}  // namespace apt_universe
