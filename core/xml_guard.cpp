#include "core/xml_guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "core/descriptor.h"
#include "core/xml_scan.h"

namespace tinybind {

namespace {
using xml_scan::kTextPadding;

static_assert(kXmlMaxAttributes == xml_scan::kMaxAttributes);

// The first element refused in a whole text (too deep, or with too many
// attributes: `why`), the scan from its start, as TiXmlDocument::Parse reads
// it (a byte order mark sets UTF-8 mode).
const char* firstRefusedIn(const char* begin, const char* end, TiXmlEncoding encoding,
                           int maxDepth, xml_scan::Scan::Refusal* why = nullptr) {
  xml_scan::Scan scan(end, encoding);
  const auto* u = reinterpret_cast<const unsigned char*>(begin);
  if (encoding == TIXML_ENCODING_UNKNOWN && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) {
    scan.setEncoding(TIXML_ENCODING_UTF8);
  }
  const char* p = scan.skipWhite(begin);
  while (p < end) {
    if (*p != '<') {
      // Between top-level nodes anything but markup ends the parse.
      if (scan.depth() == 0) return nullptr;
      p = scan.text(p);
      if (p == nullptr || p >= end) return nullptr;
      continue;
    }
    p = scan.markup(p, maxDepth);
    if (p == nullptr) {
      if (why != nullptr) *why = scan.refusal();
      return scan.refused();
    }
    p = scan.skipWhite(p);
  }
  return nullptr;
}

ParseResult failure(TiXmlDocument& document, int id, const std::string& description, int row,
                    int col) {
  document.Clear();
  document.ClearError();
  document.SetError(id, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
  ParseResult result;
  result.id = id;
  result.description = description;
  result.row = row;
  result.col = col;
  return result;
}

// A failure of TinyXML's own kind, with its description.
ParseResult tinyXmlFailure(TiXmlDocument& document, int id) {
  ParseResult result = failure(document, id, std::string(), 0, 0);
  result.description = document.ErrorDesc();
  return result;
}

// Held while TinyXML parses, and by a WhiteSpaceKept for its whole life.
std::recursive_mutex& whiteSpaceMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

// Scans and parses the `length` bytes of text at `begin`, which hold no NUL
// and are followed by kTextPadding NUL bytes, refusing elements deeper than
// `maxDepth` levels.
ParseResult parseBuffer(TiXmlDocument& document, const char* begin, std::size_t length,
                        TiXmlEncoding encoding, int maxDepth = kXmlMaxDepth) {
  const char* end = begin + length;
  xml_scan::Scan::Refusal why = xml_scan::Scan::Refusal::kNone;
  const char* deep = firstRefusedIn(begin, end, encoding, maxDepth, &why);
  if (deep != nullptr) {
    const auto rows = std::count(begin, deep, '\n');
    const char* lineStart = begin;
    for (const char* c = deep; c != begin; --c) {
      if (c[-1] == '\n') {
        lineStart = c;
        break;
      }
    }
    return failure(document, TiXmlBase::TIXML_ERROR_PARSING_ELEMENT,
                   why == xml_scan::Scan::Refusal::kTooDeep ? xmlTooDeepText()
                                                            : xmlTooManyAttributesText(),
                   static_cast<int>(rows + 1), static_cast<int>(deep - lineStart + 1));
  }
  document.Clear();
  {
    const std::lock_guard<std::recursive_mutex> guard(whiteSpaceMutex());
    document.Parse(begin, nullptr, encoding);
  }
  if (!document.Error()) return ParseResult();
  ParseResult result;
  result.id = document.ErrorId();
  result.description = document.ErrorDesc();
  result.row = document.ErrorRow();
  result.col = document.ErrorCol();
  return result;
}

// The bytes of a file, in storage left uninitialised until read (a
// file's text is read once, not also cleared first).
class FileBytes {
 public:
  char* data() { return data_.get(); }
  std::size_t size() const { return size_; }

  // Room for `count` more bytes and the padding after them; the place for
  // the first of them.
  char* room(std::size_t count) {
    const std::size_t needed = size_ + count + kTextPadding;
    if (needed > capacity_) {
      const std::size_t capacity = std::max(needed, 2 * capacity_);
      std::unique_ptr<char[]> grown(new char[capacity]);
      if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
      data_ = std::move(grown);
      capacity_ = capacity;
    }
    return data_.get() + size_;
  }
  void grow(std::size_t count) { size_ += count; }

  // TiXmlDocument::LoadFile's text: cut at the first NUL byte, line ends CR
  // LF and CR made LF, then the padding. Returns the length of the text.
  std::size_t finish() {
    char* text = data_.get();
    const void* nul = std::memchr(text, '\0', size_);
    const char* end = nul == nullptr ? text + size_ : static_cast<const char*>(nul);
    char* out = static_cast<char*>(std::memchr(text, '\r', static_cast<std::size_t>(end - text)));
    if (out == nullptr) {
      out = text + (end - text);
    } else {
      for (const char* in = out; in < end;) {
        if (*in == '\r') {
          *out++ = '\n';
          ++in;
          if (in < end && *in == '\n') ++in;
        } else {
          *out++ = *in++;
        }
      }
    }
    std::memset(out, 0, kTextPadding);
    return static_cast<std::size_t>(out - text);
  }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Reads the whole file, at most `limit` + 1 bytes of it. False on a read
// error.
bool readBounded(int fd, std::uint64_t expected, std::uint64_t limit, FileBytes& content) {
  constexpr std::size_t kChunk = 64 * 1024;
  // One byte past the limit, or as much as there is where the limit says
  // no limit.
  const std::size_t cap = limit >= std::numeric_limits<std::size_t>::max()
                              ? std::numeric_limits<std::size_t>::max()
                              : static_cast<std::size_t>(limit) + 1;
  while (content.size() < cap) {
    // A regular file is read in one go, asking for one byte more than its
    // size to see its end; a file that grows or has no size, in chunks.
    std::size_t want = content.size() <= expected
                           ? static_cast<std::size_t>(expected) - content.size() + 1
                           : kChunk;
    want = std::min(want, cap - content.size());
    const ssize_t got = ::read(fd, content.room(want), want);
    if (got == 0) return true;
    if (got > 0) {
      content.grow(static_cast<std::size_t>(got));
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

std::string tooLargeTextFor(std::uint64_t limit) {
  return "XML file larger than " + std::to_string(limit) + " bytes";
}

ParseResult load(TiXmlDocument& document, const std::string& path, TiXmlEncoding encoding,
                 std::uint64_t limit) {
  document.SetValue(path);
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status;
  if (!fd.valid() || ::fstat(fd.get(), &status) != 0) {
    return tinyXmlFailure(document, TiXmlBase::TIXML_ERROR_OPENING_FILE);
  }
  const std::uint64_t size =
      S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : 0;
  if (size > limit) {
    return failure(document, TiXmlBase::TIXML_ERROR_OPENING_FILE, tooLargeTextFor(limit), 0, 0);
  }
  FileBytes content;
  if (!readBounded(fd.get(), size, limit, content)) {
    return tinyXmlFailure(document, TiXmlBase::TIXML_ERROR_OPENING_FILE);
  }
  if (content.size() > limit) {
    return failure(document, TiXmlBase::TIXML_ERROR_OPENING_FILE, tooLargeTextFor(limit), 0, 0);
  }
  if (content.size() == 0) {
    return tinyXmlFailure(document, TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
  }
  const std::size_t length = content.finish();
  return parseBuffer(document, content.data(), length, encoding);
}

}  // namespace

const std::string& xmlTooDeepText() {
  static const std::string text =
      "XML elements nested deeper than " + std::to_string(kXmlMaxDepth) + " levels";
  return text;
}

const std::string& xmlTooManyAttributesText() {
  static const std::string text =
      "XML element with more than " + std::to_string(kXmlMaxAttributes) + " attributes";
  return text;
}

const std::string& xmlTooLargeText() {
  static const std::string text = tooLargeTextFor(kXmlMaxFileBytes);
  return text;
}

namespace {

// A copy of the text up to its first NUL byte, followed by the padding.
ParseResult parseCopy(TiXmlDocument& document, const char* text, std::size_t size,
                      TiXmlEncoding encoding, int maxDepth) {
  const void* nul = std::memchr(text, '\0', size);
  const std::size_t length =
      nul == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(nul) - text);
  std::string buffer;
  buffer.reserve(length + kTextPadding);
  buffer.assign(text, length);
  buffer.append(kTextPadding, '\0');
  return parseBuffer(document, buffer.data(), length, encoding, maxDepth);
}

}  // namespace

ParseResult guardedParse(TiXmlDocument& document, const std::string& text, TiXmlEncoding encoding) {
  return parseCopy(document, text.data(), text.size(), encoding, kXmlMaxDepth);
}

ParseResult guardedParsePart(TiXmlDocument& document, const char* text, std::size_t length,
                             TiXmlEncoding encoding, int levelsAbove) {
  return parseCopy(document, text, length, encoding, kXmlMaxDepth - levelsAbove);
}

ParseResult guardedLoad(TiXmlDocument& document, const std::string& path, TiXmlEncoding encoding) {
  return load(document, path, encoding, kXmlMaxFileBytes);
}

WhiteSpaceKept::WhiteSpaceKept()
    : lock_(whiteSpaceMutex()), previous_(TiXmlBase::IsWhiteSpaceCondensed()) {
  TiXmlBase::SetCondenseWhiteSpace(false);
}

WhiteSpaceKept::~WhiteSpaceKept() { TiXmlBase::SetCondenseWhiteSpace(previous_); }

namespace xml_guard_detail {

const char* firstRefused(const char* begin, const char* end, TiXmlEncoding encoding, int maxDepth) {
  return firstRefusedIn(begin, end, encoding, maxDepth);
}

std::string tooLargeText(std::uint64_t maxFileBytes) { return tooLargeTextFor(maxFileBytes); }

ParseResult loadWithin(TiXmlDocument& document, const std::string& path,
                       std::uint64_t maxFileBytes) {
  return load(document, path, TIXML_DEFAULT_ENCODING, maxFileBytes);
}

}  // namespace xml_guard_detail

}  // namespace tinybind
