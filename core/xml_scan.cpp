#include "core/xml_scan.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tinybind {
namespace xml_scan {

namespace {

// TinyXML's own lexical helpers (protected members of its base class): the
// scan reads entities and compares names without case exactly as the parser
// does, with the same locale.
struct Lexicon : TiXmlBase {
  using TiXmlBase::GetEntity;
  using TiXmlBase::StringEqual;
  using TiXmlBase::ToLower;
};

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

bool startsWith(const char* p, const char* literal) {
  // The text ends in a NUL, which differs from every literal character.
  for (; *literal != '\0'; ++p, ++literal) {
    if (*p != *literal) return false;
  }
  return true;
}

// The longest look-ahead of the parser's comparisons: "<![CDATA[", and the
// names of the declaration's attributes.
constexpr std::ptrdiff_t kLookAhead = 10;

}  // namespace

Scan::Scan(const char* end, TiXmlEncoding encoding)
    : end_(end),
      encoding_(encoding),
      condensed_(TiXmlBase::IsWhiteSpaceCondensed()),
      plain_(plainBytes().other),
      classes_(byteClasses()) {
  setEncoding(encoding);
}

void Scan::reset(const char* end) {
  end_ = end;
  condensed_ = TiXmlBase::IsWhiteSpaceCondensed();
  classes_ = byteClasses();
  depth_ = 0;
  reachedEnd_ = false;
  refused_ = nullptr;
  refusal_ = Refusal::kNone;
  endTagFailure_ = nullptr;
  encodingSwitch_ = nullptr;
}

void Scan::setEncoding(TiXmlEncoding encoding) {
  encoding_ = encoding;
  plain_ = utf8() ? plainBytes().utf8 : plainBytes().other;
}

void Scan::open(const char* name, std::size_t size) { open_[depth_++] = {name, size}; }

std::string Scan::openName(int level) const {
  return std::string(open_[level].start, open_[level].size);
}

bool Scan::isWhite(unsigned char c) const { return (classes_[c] & kWhite) != 0; }
bool Scan::isNameStart(unsigned char c) const { return (classes_[c] & kNameStart) != 0; }
bool Scan::isNameChar(unsigned char c) const { return (classes_[c] & kNameChar) != 0; }

// White space, and in UTF-8 mode also the byte order mark and the two
// non-characters U+FFFE and U+FFFF.
const char* Scan::skipWhite(const char* p) {
  for (;;) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    if (u[0] == 0xEF && utf8()) {
      if ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF))) {
        p += 3;
        continue;
      }
      if (end_ - p < 3) reachedEnd_ = true;  // the sequence may go on after the end
      return p;
    }
    if (isWhite(u[0])) {
      ++p;
    } else {
      if (p >= end_) reachedEnd_ = true;
      return p;
    }
  }
}

Scan::Kind Scan::identify(const char* p) {
  if (end_ - p < kLookAhead) reachedEnd_ = true;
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
const char* Scan::nextChar(const char* p, std::string* value) {
  const auto c = static_cast<unsigned char>(*p);
  const int length = utf8() ? TiXmlBase::utf8ByteTable[c] : 1;
  if (length == 1) {
    if (c == '&') {
      // A named entity is compared over its longest name; a numeric one is
      // read up to the next ';' of the whole text.
      if (end_ - p < kLookAhead ||
          (p[1] == '#' && std::memchr(p + 2, ';', static_cast<std::size_t>(end_ - (p + 2))) ==
                              nullptr)) {
        reachedEnd_ = true;
      }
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

const char* Scan::text(const char* p) {
  for (;;) {
    const bool* plain = plain_[PlainBytes::kText];
    while (plain[byte(p)]) ++p;
    const unsigned char c = byte(p);
    if (c == '<') return p;
    if (c == '\0') {
      reachedEnd_ = true;
      return p;
    }
    // Condensing white space, the parser steps over it byte by byte.
    if (condensed_ && isWhite(c)) {
      ++p;
      continue;
    }
    p = nextChar(p, nullptr);
    if (p == nullptr) return nullptr;
    if (p >= end_) {
      reachedEnd_ = true;
      return p;
    }
  }
}

// TiXmlBase::ReadName: the position after the name, null when none starts
// here (or the text ends first).
const char* Scan::name(const char* p) {
  if (!isNameStart(byte(p))) return p >= end_ ? ended() : nullptr;
  ++p;
  while (isNameChar(byte(p))) ++p;
  if (p >= end_) return ended();
  return p;
}

// TiXmlAttribute::Parse, at the attribute's name: the position after its
// value, or null where the parser fails.
const char* Scan::attribute(const char* p, std::string* value) {
  p = name(p);
  if (p == nullptr) return nullptr;
  p = skipWhite(p);
  if (p >= end_) return ended();
  if (*p != '=') return nullptr;
  p = skipWhite(p + 1);
  if (p >= end_) return ended();
  if (*p == '\'' || *p == '"') {
    const char quote = *p++;
    const bool* plain =
        plain_[quote == '"' ? PlainBytes::kDoubleQuoted : PlainBytes::kSingleQuoted];
    for (;;) {
      if (value == nullptr) {
        while (plain[byte(p)]) ++p;
      }
      if (*p == quote) return p + 1;
      if (*p == '\0') return ended();  // unterminated: the parser fails
      p = nextChar(p, value);
      if (p == nullptr) return nullptr;
      if (p >= end_) return ended();
    }
  }
  // An unquoted value ends at white space, '/' or '>'; a quote in it fails.
  while (p < end_ && !isWhite(byte(p)) && *p != '/' && *p != '>') {
    if (*p == '\'' || *p == '"') return nullptr;
    if (value != nullptr) value->push_back(*p);
    ++p;
  }
  if (p >= end_) reachedEnd_ = true;
  return p;
}

// TiXmlDeclaration::Parse, at "<?xml": the position after its '>', or null.
// `encodingValue`, when given, gets the value of its last "encoding";
// `lastStamp` the last place the parser takes its position.
const char* Scan::declaration(const char* p, std::string* encodingValue, const char** lastStamp) {
  *lastStamp = p;
  p += 5;
  while (p < end_) {
    if (*p == '>') return p + 1;
    p = skipWhite(p);
    if (p >= end_) return ended();
    if (end_ - p < kLookAhead) reachedEnd_ = true;
    const int first = Lexicon::ToLower(*p, encoding_);
    if ((first == 'v' && Lexicon::StringEqual(p, "version", true, encoding_)) ||
        (first == 's' && Lexicon::StringEqual(p, "standalone", true, encoding_))) {
      *lastStamp = p;
      p = attribute(p, nullptr);
    } else if (first == 'e' && Lexicon::StringEqual(p, "encoding", true, encoding_)) {
      *lastStamp = p;
      if (encodingValue != nullptr) encodingValue->clear();
      p = attribute(p, encodingValue);
    } else {
      while (p < end_ && *p != '>' && !isWhite(byte(p))) ++p;
    }
    if (p == nullptr) return nullptr;
  }
  return ended();
}

// Comments and CDATA sections end at the first `terminator`: the position
// after it, or null when there is none.
const char* Scan::past(const char* p, const char* terminator) {
  const std::size_t size = std::strlen(terminator);
  const void* found = ::memmem(p, static_cast<std::size_t>(end_ - p), terminator, size);
  return found == nullptr ? ended() : static_cast<const char*>(found) + size;
}

// TiXmlUnknown::Parse (processing instructions, the document type
// declaration and anything else after '<' that is no element): up to the
// first '>', quotes and brackets notwithstanding.
const char* Scan::unknown(const char* p) {
  const void* found = std::memchr(p + 1, '>', static_cast<std::size_t>(end_ - (p + 1)));
  return found == nullptr ? ended() : static_cast<const char*>(found) + 1;
}

// The parser accepts only "</name", white space and '>' for the innermost
// open element. It reports a wrong name at the "</", a missing '>' where the
// white space ends, and nowhere when the text ends right after the name.
const char* Scan::endTag(const char* p) {
  const Name& innermost = open_[depth_ - 1];
  const std::size_t available = static_cast<std::size_t>(end_ - (p + 2));
  const std::size_t compared = std::min(available, innermost.size);
  endTagFailure_ = p;
  if (!std::equal(innermost.start, innermost.start + compared, p + 2)) return nullptr;
  if (compared < innermost.size) return ended();
  const char* afterName = p + 2 + innermost.size;
  p = skipWhite(afterName);
  if (*p != '>') {
    if (p >= end_) {
      // White space up to the end leaves the parser there; at the end it has
      // no place.
      endTagFailure_ = p == afterName ? nullptr : p;
      return ended();
    }
    endTagFailure_ = p;
    return nullptr;
  }
  endTagFailure_ = nullptr;
  --depth_;
  return p + 1;
}

// TiXmlElement::Parse up to the end of its start tag.
const char* Scan::startTag(const char* p, int maxDepth) {
  const char* const tag = p;
  if (depth_ >= std::min(maxDepth, kMaxOpen)) {
    refused_ = tag;
    refusal_ = Refusal::kTooDeep;
    return nullptr;
  }
  const char* start = skipWhite(p + 1);
  const char* after = name(start);
  if (after == nullptr) return nullptr;
  p = after;
  // Counted where the parser begins an attribute: the outcome does not
  // depend on the text after it.
  int attributes = 0;
  for (;;) {
    p = skipWhite(p);
    if (p >= end_) return ended();
    if (*p == '/') {
      if (p[1] != '>') return p + 1 >= end_ ? ended() : nullptr;
      return p + 2;
    }
    if (*p == '>') {
      open_[depth_++] = {start, static_cast<std::size_t>(after - start)};
      return p + 1;
    }
    if (++attributes > kMaxAttributes) {
      refused_ = tag;
      refusal_ = Refusal::kTooManyAttributes;
      return nullptr;
    }
    p = attribute(p, nullptr);
    if (p == nullptr) return nullptr;
    if (p >= end_) return ended();
  }
}

const char* Scan::markup(const char* p, int maxDepth) {
  if (depth_ > 0 && p[1] == '/') return endTag(p);
  switch (identify(p)) {
    case Kind::kDeclaration: {
      // The first declaration of the document may set the encoding.
      const bool decides = depth_ == 0 && encoding_ == TIXML_ENCODING_UNKNOWN;
      std::string value;
      const char* lastStamp = nullptr;
      p = declaration(p, decides ? &value : nullptr, &lastStamp);
      if (decides) {
        setEncoding(encodingNamed(value));
        encodingSwitch_ = lastStamp;
      }
      return p;
    }
    case Kind::kComment:
      return past(p + 4, "-->");
    case Kind::kCData:
      return past(p + 9, "]]>");
    case Kind::kUnknown:
      return unknown(p);
    case Kind::kElement:
      return startTag(p, maxDepth);
  }
  return nullptr;
}

TiXmlEncoding encodingNamed(const std::string& value) {
  const char* name = value.c_str();  // the parser reads it as a C string
  if (*name == '\0') return TIXML_ENCODING_UTF8;
  if (Lexicon::StringEqual(name, "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
      Lexicon::StringEqual(name, "UTF8", true, TIXML_ENCODING_UNKNOWN)) {
    return TIXML_ENCODING_UTF8;
  }
  return TIXML_ENCODING_LEGACY;
}

}  // namespace xml_scan
}  // namespace tinybind
