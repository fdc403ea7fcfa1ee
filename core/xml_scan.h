#ifndef ZIRADIZI_CORE_XML_SCAN_H
#define ZIRADIZI_CORE_XML_SCAN_H

// The lexical mirror of TinyXML's parser (2.6.2) that the guarded parse
// (core/xml_guard.h) and the element stream (core/xml_stream.h) share; no
// other code uses it.
//
// It steps through a text exactly as TinyXML's parser moves, one piece of
// markup at a time, and builds nothing: the same node kinds are recognised
// at the same places, multi-byte characters in UTF-8 mode and entities such
// as "&#x41;" step over '<' or a quote as they do for the parser, and where
// the parser would fail the scan stops. It keeps only the names of the open
// elements, to match end tags as the parser does.
//
// The text ends at `end`: the bytes before it hold no NUL, and *end and the
// kTextPadding bytes after it are NUL (a UTF-8 lead byte right before the end
// takes the parser, and the scan, a few bytes past it). A scan of a part of a
// longer text can tell whether a result depended on the end: reachedEnd()
// is set (conservatively) whenever a step came to the end or looked at bytes
// close enough to it that more text could change the outcome.

#include <tinyxml.h>

#include <cstddef>
#include <string>

namespace tinybind {
namespace xml_scan {

// The NUL bytes that follow every text handed to TinyXML or to the scan.
constexpr std::size_t kTextPadding = 8;

// The deepest level the scan keeps names for: the guard's limit.
constexpr int kMaxOpen = 256;
// The most attributes an element's start tag may carry: the guard's limit.
// TinyXML looks every new attribute up among those before it, so the cost
// of a start tag grows with the square of its attributes.
constexpr int kMaxAttributes = 64;

class Scan {
 public:
  enum class Kind { kDeclaration, kComment, kCData, kUnknown, kElement };
  // Why markup() refused a start tag.
  enum class Refusal { kNone, kTooDeep, kTooManyAttributes };

  Scan(const char* end, TiXmlEncoding encoding);

  // Starts again over a text ending at `end`, with no element open (and
  // reads the white-space setting and the locale's byte classes again).
  void reset(const char* end);

  TiXmlEncoding encoding() const { return encoding_; }
  void setEncoding(TiXmlEncoding encoding);

  // The number of open elements.
  int depth() const { return depth_; }
  // Opens a level for an element whose start tag lies outside the text;
  // `name` must outlive the scan's use of it.
  void open(const char* name, std::size_t size);
  // The name of the open element at `level` (0: the outermost).
  std::string openName(int level) const;

  bool reachedEnd() const { return reachedEnd_; }
  void clearReachedEnd() { reachedEnd_ = false; }
  // The '<' of the start tag that markup() refused (too deep, or with more
  // than kMaxAttributes attributes), else null; refusal() says which.
  const char* refused() const { return refused_; }
  Refusal refusal() const { return refusal_; }
  // After markup() failed on an end tag: where TinyXML reports the error
  // (null where the parser has no position for it: the text ends right
  // after the name).
  const char* endTagFailure() const { return endTagFailure_; }
  // After the first declaration between top-level nodes decided the
  // encoding: the last place inside it where the parser took its position
  // with the earlier encoding (its '<' or its last version, encoding or
  // standalone attribute); null before.
  const char* encodingSwitch() const { return encodingSwitch_; }

  // TiXmlBase::SkipWhiteSpace.
  const char* skipWhite(const char* p);
  // TiXmlNode::Identify, at a '<'.
  Kind identify(const char* p);
  // TiXmlText::Parse outside CDATA, at a character other than '<': the
  // position of the '<' that ends the text, or null (the parser fails) or a
  // position at or past the end.
  const char* text(const char* p);
  // One piece of markup at a '<': a node other than an element, whole; an
  // element's start tag (opening a level unless it is self-closing); or,
  // with an element open, the end tag of the innermost one (closing it).
  // Returns the position after it, or null where the parser fails or the
  // text ends. A start tag that would open more than `maxDepth` levels
  // (at most kMaxOpen), or that carries more than kMaxAttributes
  // attributes, returns null with refused() at its '<'.
  const char* markup(const char* p, int maxDepth);

 private:
  struct Name {
    const char* start;
    std::size_t size;
  };

  static unsigned char byte(const char* p) { return static_cast<unsigned char>(*p); }
  bool isWhite(unsigned char c) const;
  bool isNameStart(unsigned char c) const;
  bool isNameChar(unsigned char c) const;
  bool utf8() const { return encoding_ == TIXML_ENCODING_UTF8; }
  // Marks that the outcome depended on the end of the text; null.
  const char* ended() {
    reachedEnd_ = true;
    return nullptr;
  }

  const char* nextChar(const char* p, std::string* value);
  const char* name(const char* p);
  const char* attribute(const char* p, std::string* value);
  const char* declaration(const char* p, std::string* encodingValue, const char** lastStamp);
  const char* past(const char* p, const char* terminator);
  const char* unknown(const char* p);
  const char* endTag(const char* p);
  const char* startTag(const char* p, int maxDepth);

  const char* end_;
  TiXmlEncoding encoding_;
  bool condensed_;
  const bool (*plain_)[256];
  const unsigned char* classes_;
  int depth_ = 0;
  bool reachedEnd_ = false;
  const char* refused_ = nullptr;
  Refusal refusal_ = Refusal::kNone;
  const char* endTagFailure_ = nullptr;
  const char* encodingSwitch_ = nullptr;
  Name open_[kMaxOpen];
};

// The encoding TiXmlDocument::Parse takes from its first declaration's
// encoding value.
TiXmlEncoding encodingNamed(const std::string& value);

}  // namespace xml_scan
}  // namespace tinybind

#endif
