#include "core/xml_guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/descriptor.h"

namespace tinybind {

namespace {

// TinyXML's own lexical helpers (protected members of its base class): the
// scan reads entities and compares names without case exactly as the parser
// does, with the same locale.
struct Lexicon : TiXmlBase {
  using TiXmlBase::GetEntity;
  using TiXmlBase::StringEqual;
  using TiXmlBase::ToLower;
};

// The NUL bytes after every text handed to TinyXML: a UTF-8 lead byte right
// before the end takes it up to three bytes past the NUL that ends the text,
// and it stops at the next.
constexpr std::size_t kPadding = 8;

// The classes of a byte that the scan asks for, as TinyXML's IsWhiteSpace,
// IsAlpha and IsAlphaNum answer them through <ctype.h> in the current
// locale. Filled once per thread and locale, not once per byte or per scan.
enum : unsigned char { kWhite = 1, kNameStart = 2, kNameChar = 4 };

const unsigned char* byteClasses() {
  thread_local unsigned char classes[256];
#ifdef __GLIBC__
  // The C library's table for the current locale: the cache is for it.
  thread_local const unsigned short* filledFor = nullptr;
  const unsigned short* table = *__ctype_b_loc();
  if (table == filledFor) return classes;
  filledFor = table;
#endif
  for (int c = 0; c < 256; ++c) {
    unsigned char bits = 0;
    if (std::isspace(c) || c == '\n' || c == '\r') bits |= kWhite;
    if ((c < 127 ? std::isalpha(c) != 0 : true) || c == '_') bits |= kNameStart;
    if ((c < 127 ? std::isalnum(c) != 0 : true) || c == '_' || c == '-' || c == '.' || c == ':') {
      bits |= kNameChar;
    }
    classes[c] = bits;
  }
  return classes;
}

// The bytes a run of text or of a quoted attribute value passes one at a
// time without a second look: all but NUL, '<' (text) or the quote (value),
// '&' and, in UTF-8 mode, the lead bytes of longer characters (TinyXML's own
// table says which). One set per encoding mode and run.
struct PlainBytes {
  enum Run { kText, kDoubleQuoted, kSingleQuoted, kRuns };

  PlainBytes() {
    for (int c = 0; c < 256; ++c) {
      const bool plain = c != 0 && c != '&';
      const bool single = TiXmlBase::utf8ByteTable[c] == 1;
      const bool run[kRuns] = {plain && c != '<', plain && c != '"', plain && c != '\''};
      for (int r = 0; r < kRuns; ++r) {
        other[r][c] = run[r];
        utf8[r][c] = run[r] && single;
      }
    }
  }
  bool other[kRuns][256];
  bool utf8[kRuns][256];
};

const PlainBytes& plainBytes() {
  static const PlainBytes bytes;
  return bytes;
}

// The scan mirrors TiXmlDocument::Parse and the Parse functions of the node
// kinds (TinyXML 2.6.2): the same node kinds are recognised at the same
// places, and the pointer moves as the parser's does (multi-byte characters
// in UTF-8 mode and entities such as "&#x41;" may step over '<' or a quote),
// so that no element escapes the count. Where the parser would fail, the
// scan stops: the parser goes no deeper either. Only the names of the open
// elements are kept, to match end tags as the parser does.
class DepthScan {
 public:
  DepthScan(const char* begin, const char* end, TiXmlEncoding encoding, int maxDepth)
      : begin_(begin),
        end_(end),
        encoding_(encoding),
        maxDepth_(std::min(maxDepth, kXmlMaxDepth)),
        condensed_(TiXmlBase::IsWhiteSpaceCondensed()),
        plain_(plainBytes().other),
        classes_(byteClasses()) {
    setEncoding(encoding);
  }

  const char* firstTooDeep();

 private:
  enum class Kind { kDeclaration, kComment, kCData, kUnknown, kElement };

  struct Name {
    const char* start;
    std::size_t size;
  };

  static unsigned char byte(const char* p) { return static_cast<unsigned char>(*p); }
  bool isWhite(unsigned char c) const { return (classes_[c] & kWhite) != 0; }
  bool isNameStart(unsigned char c) const { return (classes_[c] & kNameStart) != 0; }
  bool isNameChar(unsigned char c) const { return (classes_[c] & kNameChar) != 0; }
  static bool startsWith(const char* p, const char* literal) {
    // The text ends in a NUL, which differs from every literal character.
    for (; *literal != '\0'; ++p, ++literal) {
      if (*p != *literal) return false;
    }
    return true;
  }

  void setEncoding(TiXmlEncoding encoding) {
    encoding_ = encoding;
    plain_ = utf8() ? plainBytes().utf8 : plainBytes().other;
  }
  bool utf8() const { return encoding_ == TIXML_ENCODING_UTF8; }

  const char* skipWhite(const char* p) const;
  Kind identify(const char* p) const;
  const char* nextChar(const char* p, std::string* value) const;
  const char* text(const char* p) const;
  const char* name(const char* p) const;
  const char* attribute(const char* p, std::string* value) const;
  const char* declaration(const char* p, std::string* encodingValue) const;
  const char* past(const char* p, const char* terminator) const;
  const char* unknown(const char* p) const;
  static TiXmlEncoding encodingNamed(const std::string& value);

  const char* const begin_;
  const char* const end_;
  TiXmlEncoding encoding_;
  const int maxDepth_;
  const bool condensed_;
  const bool (*plain_)[256];
  const unsigned char* const classes_;
  Name open_[kXmlMaxDepth];
};

// TiXmlBase::SkipWhiteSpace: white space, and in UTF-8 mode also the byte
// order mark and the two non-characters U+FFFE and U+FFFF.
inline const char* DepthScan::skipWhite(const char* p) const {
  for (;;) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    if (u[0] == 0xEF && utf8() &&
        ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)))) {
      p += 3;
    } else if (isWhite(u[0])) {
      ++p;
    } else {
      return p;
    }
  }
}

// TiXmlNode::Identify, at a '<'.
DepthScan::Kind DepthScan::identify(const char* p) const {
  // Only '?' compares equal to '?' without case.
  if (p[1] == '?' && Lexicon::StringEqual(p, "<?xml", true, encoding_)) {
    return Kind::kDeclaration;
  }
  if (p[1] == '!') {
    if (startsWith(p, "<!--")) return Kind::kComment;
    if (startsWith(p, "<![CDATA[")) return Kind::kCData;
    return Kind::kUnknown;
  }
  if (isNameStart(byte(p + 1))) return Kind::kElement;
  return Kind::kUnknown;
}

// TiXmlBase::GetChar: the position after one character, or null where the
// parser fails (a malformed numeric entity). `value`, when given, gets the
// character as the parser stores it (used outside UTF-8 mode only).
const char* DepthScan::nextChar(const char* p, std::string* value) const {
  const auto c = static_cast<unsigned char>(*p);
  const int length = utf8() ? TiXmlBase::utf8ByteTable[c] : 1;
  if (length == 1) {
    if (c == '&') {
      char decoded[4] = {0, 0, 0, 0};
      int decodedLength = 0;
      const char* after = Lexicon::GetEntity(p, decoded, &decodedLength, encoding_);
      if (value != nullptr && after != nullptr) value->append(decoded, decodedLength);
      return after;
    }
    if (value != nullptr) value->push_back(static_cast<char>(c));
    return p + 1;
  }
  if (length == 0) return nullptr;
  return p + length;
}

// TiXmlText::Parse outside CDATA, at a character other than '<': up to the
// next '<' (null when the parser fails, or a position at or past the end).
const char* DepthScan::text(const char* p) const {
  for (;;) {
    const bool* plain = plain_[PlainBytes::kText];
    while (plain[byte(p)]) ++p;
    const unsigned char c = byte(p);
    if (c == '<' || c == '\0') return p;
    // Condensing white space, the parser steps over it byte by byte.
    if (condensed_ && isWhite(c)) {
      ++p;
      continue;
    }
    p = nextChar(p, nullptr);
    if (p == nullptr || p >= end_) return p;
  }
}

// TiXmlBase::ReadName: the position after the name, null when none starts here.
const char* DepthScan::name(const char* p) const {
  if (!isNameStart(byte(p))) return nullptr;
  ++p;
  while (isNameChar(byte(p))) ++p;
  return p;
}

// TiXmlAttribute::Parse, at the attribute's name: the position after its
// value, or null where the parser fails.
const char* DepthScan::attribute(const char* p, std::string* value) const {
  p = name(p);
  if (p == nullptr || p >= end_) return nullptr;
  p = skipWhite(p);
  if (p >= end_ || *p != '=') return nullptr;
  p = skipWhite(p + 1);
  if (p >= end_) return nullptr;
  if (*p == '\'' || *p == '"') {
    const char quote = *p++;
    const bool* plain =
        plain_[quote == '"' ? PlainBytes::kDoubleQuoted : PlainBytes::kSingleQuoted];
    for (;;) {
      if (value == nullptr) {
        while (plain[byte(p)]) ++p;
      }
      if (*p == quote) return p + 1;
      if (*p == '\0') return nullptr;  // unterminated: the parser fails
      p = nextChar(p, value);
      if (p == nullptr || p >= end_) return nullptr;
    }
  }
  // An unquoted value ends at white space, '/' or '>'; a quote in it fails.
  while (p < end_ && !isWhite(byte(p)) && *p != '/' && *p != '>') {
    if (*p == '\'' || *p == '"') return nullptr;
    if (value != nullptr) value->push_back(*p);
    ++p;
  }
  return p;
}

// TiXmlDeclaration::Parse, at "<?xml": the position after its '>', or null.
// `encodingValue`, when given, gets the value of its last "encoding".
const char* DepthScan::declaration(const char* p, std::string* encodingValue) const {
  p += 5;
  while (p < end_) {
    if (*p == '>') return p + 1;
    p = skipWhite(p);
    if (p >= end_) return nullptr;
    const int first = Lexicon::ToLower(*p, encoding_);
    if ((first == 'v' && Lexicon::StringEqual(p, "version", true, encoding_)) ||
        (first == 's' && Lexicon::StringEqual(p, "standalone", true, encoding_))) {
      p = attribute(p, nullptr);
    } else if (first == 'e' && Lexicon::StringEqual(p, "encoding", true, encoding_)) {
      if (encodingValue != nullptr) encodingValue->clear();
      p = attribute(p, encodingValue);
    } else {
      while (p < end_ && *p != '>' && !isWhite(byte(p))) ++p;
    }
    if (p == nullptr) return nullptr;
  }
  return nullptr;
}

// Comments and CDATA sections end at the first `terminator`: the position
// after it, or null when there is none.
const char* DepthScan::past(const char* p, const char* terminator) const {
  const std::size_t size = std::strlen(terminator);
  const void* found = ::memmem(p, static_cast<std::size_t>(end_ - p), terminator, size);
  return found == nullptr ? nullptr : static_cast<const char*>(found) + size;
}

// TiXmlUnknown::Parse (processing instructions, the document type
// declaration and anything else after '<' that is no element): up to the
// first '>', quotes and brackets notwithstanding.
const char* DepthScan::unknown(const char* p) const {
  const void* found = std::memchr(p + 1, '>', static_cast<std::size_t>(end_ - (p + 1)));
  return found == nullptr ? nullptr : static_cast<const char*>(found) + 1;
}

// The encoding TiXmlDocument::Parse takes from the first declaration.
TiXmlEncoding DepthScan::encodingNamed(const std::string& value) {
  const char* name = value.c_str();  // the parser reads it as a C string
  if (*name == '\0') return TIXML_ENCODING_UTF8;
  if (Lexicon::StringEqual(name, "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
      Lexicon::StringEqual(name, "UTF8", true, TIXML_ENCODING_UNKNOWN)) {
    return TIXML_ENCODING_UTF8;
  }
  return TIXML_ENCODING_LEGACY;
}

const char* DepthScan::firstTooDeep() {
  const auto* u = reinterpret_cast<const unsigned char*>(begin_);
  if (encoding_ == TIXML_ENCODING_UNKNOWN && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) {
    setEncoding(TIXML_ENCODING_UTF8);
  }
  int depth = 0;  // open elements, named in open_[0, depth)

  const char* p = skipWhite(begin_);
  while (p < end_) {
    if (*p != '<') {
      // Between top-level nodes anything but markup ends the parse.
      if (depth == 0) return nullptr;
      p = text(p);
      if (p == nullptr || p >= end_) return nullptr;
      continue;
    }
    if (depth > 0 && p[1] == '/') {
      // The parser accepts only "</name", white space and '>' for the
      // innermost open element.
      const Name& innermost = open_[depth - 1];
      if (static_cast<std::size_t>(end_ - p) < innermost.size + 2 ||
          !std::equal(innermost.start, innermost.start + innermost.size, p + 2)) {
        return nullptr;
      }
      p = skipWhite(p + 2 + innermost.size);
      if (*p != '>') return nullptr;
      ++p;
      --depth;
    } else {
      switch (identify(p)) {
        case Kind::kDeclaration: {
          // The first declaration of the document may set the encoding.
          const bool decides = depth == 0 && encoding_ == TIXML_ENCODING_UNKNOWN;
          std::string value;
          p = declaration(p, decides ? &value : nullptr);
          if (decides) setEncoding(encodingNamed(value));
          break;
        }
        case Kind::kComment:
          p = past(p + 4, "-->");
          break;
        case Kind::kCData:
          p = past(p + 9, "]]>");
          break;
        case Kind::kUnknown:
          p = unknown(p);
          break;
        case Kind::kElement: {
          if (depth >= maxDepth_) return p;
          const char* start = skipWhite(p + 1);
          const char* after = name(start);
          if (after == nullptr || after >= end_) return nullptr;
          p = after;
          for (;;) {
            p = skipWhite(p);
            if (p >= end_) return nullptr;
            if (*p == '/') {
              if (p[1] != '>') return nullptr;
              p += 2;
              break;
            }
            if (*p == '>') {
              ++p;
              open_[depth++] = {start, static_cast<std::size_t>(after - start)};
              break;
            }
            p = attribute(p, nullptr);
            if (p == nullptr || p >= end_) return nullptr;
          }
          break;
        }
      }
      if (p == nullptr) return nullptr;
    }
    p = skipWhite(p);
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

// Scans and parses the `length` bytes of text at `begin`, which hold no NUL
// and are followed by kPadding NUL bytes.
// Held while TinyXML parses, and by a WhiteSpaceKept for its whole life.
std::recursive_mutex& whiteSpaceMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

ParseResult parseBuffer(TiXmlDocument& document, const char* begin, std::size_t length,
                        TiXmlEncoding encoding) {
  const char* end = begin + length;
  const char* deep = DepthScan(begin, end, encoding, kXmlMaxDepth).firstTooDeep();
  if (deep != nullptr) {
    const auto rows = std::count(begin, deep, '\n');
    const char* lineStart = begin;
    for (const char* c = deep; c != begin; --c) {
      if (c[-1] == '\n') {
        lineStart = c;
        break;
      }
    }
    return failure(document, TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, xmlTooDeepText(),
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
    const std::size_t needed = size_ + count + kPadding;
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
    std::memset(out, 0, kPadding);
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
  const std::size_t cap = static_cast<std::size_t>(limit) + 1;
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

std::string tooLargeText(std::uint64_t limit) {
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
    return failure(document, TiXmlBase::TIXML_ERROR_OPENING_FILE, tooLargeText(limit), 0, 0);
  }
  FileBytes content;
  if (!readBounded(fd.get(), size, limit, content)) {
    return tinyXmlFailure(document, TiXmlBase::TIXML_ERROR_OPENING_FILE);
  }
  if (content.size() > limit) {
    return failure(document, TiXmlBase::TIXML_ERROR_OPENING_FILE, tooLargeText(limit), 0, 0);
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

const std::string& xmlTooLargeText() {
  static const std::string text = tooLargeText(kXmlMaxFileBytes);
  return text;
}

ParseResult guardedParse(TiXmlDocument& document, const std::string& text, TiXmlEncoding encoding) {
  const void* nul = std::memchr(text.data(), '\0', text.size());
  const std::size_t length =
      nul == nullptr ? text.size()
                     : static_cast<std::size_t>(static_cast<const char*>(nul) - text.data());
  std::string buffer;
  buffer.reserve(length + kPadding);
  buffer.assign(text, 0, length);
  buffer.append(kPadding, '\0');
  return parseBuffer(document, buffer.data(), length, encoding);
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

const char* firstTooDeep(const char* begin, const char* end, TiXmlEncoding encoding, int maxDepth) {
  return DepthScan(begin, end, encoding, maxDepth).firstTooDeep();
}

ParseResult loadWithin(TiXmlDocument& document, const std::string& path,
                       std::uint64_t maxFileBytes) {
  return load(document, path, TIXML_DEFAULT_ENCODING, maxFileBytes);
}

}  // namespace xml_guard_detail

}  // namespace tinybind
