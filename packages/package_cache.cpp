// The package cache format: the block reader (createFromCache,
// createFromTags) and the writer of the canonical block (dumpToCache).

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/utils.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/dependency.h"
#include "packages/heap_pages.h"
#include "packages/number_text.h"
#include "packages/package.h"

namespace {

// The tags that a block holds at most once; they all come before the first
// R, P, C, O or X line.
bool isSingleTag(char tag) { return Package::cache_tags_t::known(tag); }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

error cacheError(const char* key) {
  error e(1, 1, 1, 3);
  e << Messages::getMessage(key);
  return e;
}

// The line buffer of getline, kept from block to block on each thread: a
// list of tens of thousands of blocks would otherwise take and free one per
// block.
struct LineBuffer {
  LineBuffer() = default;
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;
  ~LineBuffer() { std::free(data); }
  char* data = nullptr;
  std::size_t capacity = 0;
};

thread_local LineBuffer lineBuffer;
// The trimmed line and the tags of the block being read, kept the same way.
thread_local std::string blockLine;
thread_local Package::cache_tags_t blockTags;

// The dependency lists of the package being read grow in vectors kept per
// thread, whose room stays from block to block; when the block ends the
// package gets copies of exactly their size. Grown entry by entry in the
// package itself, a list would be reallocated a few times per package.
class BorrowedLists {
 public:
  using List = std::vector<Dependency*>;
  static constexpr std::size_t kLists = 4;

  BorrowedLists() = default;
  BorrowedLists(const BorrowedLists&) = delete;
  BorrowedLists& operator=(const BorrowedLists&) = delete;
  // Also on an error: the package, deleted after this, owns its entries.
  ~BorrowedLists() { giveBack(); }

  // From now on the lists grow in the thread's vectors (their entries so
  // far come along).
  void lend(List* const (&lists)[kLists]) {
    for (std::size_t i = 0; i < kLists; ++i) {
      List& room = rooms_[i];
      room.assign(lists[i]->begin(), lists[i]->end());
      lists[i]->swap(room);
      room.clear();
      lists_[i] = lists[i];
    }
  }

  // The lists get their entries back in vectors of their size.
  void giveBack() noexcept {
    for (std::size_t i = 0; i < kLists; ++i) {
      if (lists_[i] == nullptr) continue;
      List& list = *lists_[i];
      lists_[i] = nullptr;
      try {
        List exact(list.begin(), list.end());
        list.swap(exact);
        rooms_[i].swap(exact);
        rooms_[i].clear();
      } catch (...) {
        // Out of memory: the package keeps the larger vector.
      }
    }
  }

 private:
  static thread_local List rooms_[kLists];
  List* lists_[kLists] = {};
};

thread_local BorrowedLists::List BorrowedLists::rooms_[BorrowedLists::kLists];

// Whole lines of the stream, trimmed, each counted in the caller's counter.
// A line is read whole however long it is, so a long path or requirement
// never turns into a bogus tag line.
class LineReader {
 public:
  LineReader(FILE* stream, int& lineNumber) : stream_(stream), lineNumber_(lineNumber) {}
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line without its leading and trailing white space; false at
  // the end of the stream.
  bool next(std::string& line) {
    const ssize_t length = getline(&lineBuffer.data, &lineBuffer.capacity, stream_);
    if (length < 0) return false;
    ++lineNumber_;
    const char* begin = lineBuffer.data;
    const char* end = lineBuffer.data + length;
    while (begin < end && isSpace(*begin)) ++begin;
    while (end > begin && isSpace(end[-1])) --end;
    line.assign(begin, end);
    return true;
  }

 private:
  FILE* stream_;
  int& lineNumber_;
};

// Prepares a trimmed line: false for a comment. Otherwise checks the
// "<tag>:" form and returns the value: the text after the colon without its
// leading white space. A value that is "(none)", the package tools' word for
// an absent value, is empty; elsewhere "(none)" is part of the text (a name,
// a version or a path may hold it).
bool parseLine(const std::string& line, const char*& value) {
  if (!line.empty() && line[0] == '#') return false;
  if (line.size() < 2) throw cacheError("err_cache_shortline");
  if (line[1] != ':') throw cacheError("err_cache_semicolon");
  value = line.c_str() + 2;
  while (isSpace(*value)) ++value;
  if (std::strcmp(value, "(none)") == 0) value = line.c_str() + line.size();
  return true;
}

}  // namespace

Package* Package::createFromCache(FILE* stream, int& lineNumber) {
  LineReader reader(stream, lineNumber);
  cache_tags_t& tags = blockTags;
  tags.clear();
  std::unique_ptr<Package> package;
  BorrowedLists borrowed;
  // The package is made at the first line that is not a single tag.
  const auto make = [&] {
    if (package) return;
    package.reset(createFromTags(tags));
    borrowed.lend({&package->requires_, &package->provides_, &package->conflicts_, &package->obsoletes_});
  };
  std::string& line = blockLine;
  for (;;) {
    if (!reader.next(line)) {
      LogStream(1) << "createFromCache(): package must terminated with 'X' " << std::endl;
      throw cacheError("err_cache_unexpend");
    }
    try {
      const char* value = nullptr;
      if (!parseLine(line, value)) continue;
      const char tag = line[0];
      if (isSingleTag(tag)) {
        if (package) {
          LogStream(1) << "Invalid cache format: multi-occured fields mixed with single-occured fields" << std::endl;
          LogStream(2) << "Error in Package::createFromCache: input line  " << lineNumber << ":" << line << std::endl;
          throw cacheError("err_cache_semicolon");
        }
        std::string& stored = tags[tag];
        if (!stored.empty()) {
          LogStream(1) << "Invalid cache format: tag '" << tag << "' occured twice," << " second in '" << line << "'"
                       << std::endl;
          throw cacheError("err_cache_multitag");
        }
        stored = value;
        continue;
      }
      switch (tag) {
        case 'R':
        case 'C':
        case 'O':
          make();
          if (tag == 'R') {
            package->addRequire(value);
          } else if (tag == 'C') {
            package->addConflict(value);
          } else {
            package->addObsolete(value);
          }
          break;
        case 'P': {
          make();
          // The m and 5 lines of a file provide follow its P line directly;
          // a plain provide is made before the line is read over.
          const int next = std::getc(stream);
          if (next == EOF) throw cacheError("err_cache_descend");
          std::ungetc(next, stream);
          if (next != '5' && next != 'm') {
            package->addProvide(new DependencyLogical(value, package.get()));
            break;
          }
          const std::string name = value;
          std::string mode;
          std::string md5OrLink;
          for (;;) {
            const int next = std::getc(stream);
            if (next == EOF) throw cacheError("err_cache_descend");
            std::ungetc(next, stream);
            if (next != '5' && next != 'm') break;
            reader.next(line);
            const char* detail = nullptr;
            if (!parseLine(line, detail)) continue;
            (line[0] == 'm' ? mode : md5OrLink) = detail;
          }
          if (!mode.empty() || !md5OrLink.empty()) {
            const std::int32_t bits = mode.empty() ? 0 : string_to_int(mode);
            package->addProvide(new DependencyFile(name, bits, md5OrLink, package.get()));
          } else {
            package->addProvide(new DependencyLogical(name, package.get()));
          }
          break;
        }
        case 'X':
          make();
          borrowed.giveBack();
          adviseHugePagesForHeap();
          return package.release();
        default:
          LogStream(0) << "Warning: unknow tag in cache, whole line is: " << line << "'" << std::endl;
          break;
      }
    } catch (error& e) {
      e.pushMessage(0, 0, 0, 0) << "Error in Package::createFromCache: input line  " << lineNumber << ": " << line;
      throw;
    }
  }
}

int Package::cache_tags_t::slot(char tag) {
  const char* at = tag == '\0' ? nullptr : std::strchr(kOrder, tag);
  return at == nullptr ? -1 : static_cast<int>(at - kOrder);
}

std::string& Package::cache_tags_t::operator[](char tag) {
  const int at = slot(tag);
  if (at < 0) throw cacheError("err_cache_semicolon");
  if (!present_[at]) {
    present_[at] = true;
    values_[at].clear();
  }
  return values_[at];
}

void Package::cache_tags_t::clear() {
  for (bool& present : present_) present = false;
}

Package* Package::createFromTags(const cache_tags_t& tags) {
  static const std::string kNone;
  auto text = [&tags](char tag) -> const std::string& {
    const std::string* value = tags.find(tag);
    return value == nullptr ? kNone : *value;
  };
  const std::string& epoch = text('E');
  const std::string& version = text('V');
  const std::string& release = text('L');
  if (version.empty()) {
    {
      LogStream log(1);
      printCacheTags(log, tags);
      log << std::endl;
    }
    throw cacheError("err_cache_pkgvers");
  }
  static const std::string kNameless = "nameless";
  static const std::string kAll = "all";
  const std::string& name = text('N').empty() ? kNameless : text('N');
  const std::string& arch = text('A').empty() ? kAll : text('A');

  std::string versionText;
  versionText.reserve(epoch.size() + version.size() + release.size() + 2);
  if (!epoch.empty()) versionText.append(epoch).append(1, ':');
  versionText.append(version);
  if (!release.empty()) versionText.append(1, '-').append(release);

  std::unique_ptr<Package> package;
  if (text('F').empty()) {
    package.reset(createPackageObject(name, versionText, "dummy_filename_" + name + "-" + versionText + ".rpm"));
  } else {
    package.reset(createPackageObject(name, versionText, text('F')));
  }
  package->setArch(arch);
  if (const std::string* installTime = tags.find('f')) package->installTime_ = string_to_int64(*installTime);
  if (const std::string* buildTime = tags.find('B')) package->setBuildTime(*buildTime);
  if (const std::string* size = tags.find('s')) package->setSize(*size);
  if (const std::string* md5 = tags.find('M')) package->setMd5(*md5);
  return package.release();
}

void printCacheTags(LogStream& log, const Package::cache_tags_t& tags) {
  tags.forEach([&log](char tag, const std::string& value) { log << " '" << tag << "=" << value << "'"; });
}

void Package::dumpToCache(FILE* stream, const char* fileName) const {
  if (filename_.empty() || *name_ == '\0') {
    LogStream(0) << "Cant dump package if name or filename is empty(name=" << name_ << " filename=" << filename_
                 << std::endl;
    return;
  }
  if (type_ == 'n') {
    LogStream(0) << "skip dump package of no type\n";
    return;
  }
  const Version& version = getVersion();
  std::fprintf(stream, "F:%s\n", fileName != nullptr ? fileName : filename_.c_str());
  std::fprintf(stream, "N:%s\n", name_);
  if (version.hasEpoch()) std::fprintf(stream, "E:%ld\n", static_cast<long>(version.getEpoch()));
  std::fprintf(stream, "V:%s\n", version.getVersionPart().c_str());
  std::fprintf(stream, "L:%s\n", version.getRelease().c_str());
  std::fprintf(stream, "A:%s\n", arch_);
  std::fprintf(stream, "f:%" PRId64 "\n", installTime_);
  std::fprintf(stream, "s:%" PRId64 "\n", size_);
  std::fprintf(stream, "B:%" PRIu64 "\n", buildTime_);
  std::fprintf(stream, "M:%s\n", md5ToHex(md5_).c_str());

  std::ostringstream text;
  auto printed = [&text](const Dependency& dependency) {
    text.str("");
    dependency.print(text);
    return text.str();
  };
  for (const Dependency* require : requires_) std::fprintf(stream, "R:%s\n", printed(*require).c_str());
  for (const Dependency* provide : provides_) {
    std::fprintf(stream, "P:%s\n", printed(*provide).c_str());
    if (const auto* file = dynamic_cast<const DependencyFile*>(provide)) {
      std::fprintf(stream, "m:%d\n", static_cast<int>(file->getMode()));
      const std::string md5OrLink = file->getMd5OrLink();
      if (md5OrLink == std::string(32, '0')) {
        std::fprintf(stream, "5:\n");
      } else {
        std::fprintf(stream, "5:%s\n", md5OrLink.c_str());
      }
    }
  }
  for (const Dependency* conflict : conflicts_) std::fprintf(stream, "C:%s\n", printed(*conflict).c_str());
  for (const Dependency* obsolete : obsoletes_) std::fprintf(stream, "O:%s\n", printed(*obsolete).c_str());
  std::fprintf(stream, "X:\n");
  std::fflush(stream);
}
