#ifndef ZIRADIZI_CORE_XML_GUARD_H
#define ZIRADIZI_CORE_XML_GUARD_H

// The guarded XML parse: the one way the program hands a text or a file to
// TinyXML.
//
// TinyXML parses nested elements by recursion (and frees and prints them by
// recursion too), so a document nested deep enough overflows the stack; and
// it looks each attribute of a start tag up among the ones before it, so a
// start tag's cost grows with the square of its attributes (a 64 KiB tag of
// short attributes takes a third of a second). The guard scans the text
// first, in one linear pass that steps through it as TinyXML's parser does,
// and refuses a document whose elements nest deeper than kXmlMaxDepth levels,
// or one with a start tag of more than kXmlMaxAttributes attributes, before
// TinyXML sees any of it: the root element is level 1, and an element inside
// the 256th (self-closing or not) is level 257. Comments, CDATA sections,
// processing instructions, the document type declaration and attribute
// values do not count; neither do the attributes of a declaration. A file
// larger than kXmlMaxFileBytes is refused before it is read whole.
//
// A refusal is reported like a TinyXML parse error, with the guard's
// description (xmlTooDeepText(), xmlTooManyAttributesText() or
// xmlTooLargeText() below) in place of TinyXML's, so that every reader's own
// parse-error path and message carries it unchanged.
//
// TinyXML always gets a copy of the text cut at its first NUL byte and
// followed by NUL bytes: in UTF-8 mode a lead byte right before the end takes
// it a few bytes past the end of what it was given.

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace tinybind {

// The deepest element level accepted (the root element is level 1).
constexpr int kXmlMaxDepth = 256;
// The most attributes accepted on one element (the files the program reads
// carry a few dozen at most).
constexpr int kXmlMaxAttributes = 64;
// The largest file accepted, in bytes (64 MiB).
constexpr std::uint64_t kXmlMaxFileBytes = std::uint64_t(64) * 1024 * 1024;

// The descriptions of the refusals, made from the limits: "XML elements
// nested deeper than 256 levels", "XML element with more than 64
// attributes" and "XML file larger than 67108864 bytes".
const std::string& xmlTooDeepText();
const std::string& xmlTooManyAttributesText();
const std::string& xmlTooLargeText();

// The outcome of a guarded parse: id 0 when the document was parsed, else
// the error. A TinyXML error gives TinyXML's id, description and location
// (counted from 1; 0 and 0 when it has none). A document nested too deep, or
// with too many attributes on an element, gives TIXML_ERROR_PARSING_ELEMENT,
// xmlTooDeepText() or xmlTooManyAttributesText() and the row and column (from
// 1, in bytes) of the first element refused; a file too large gives
// TIXML_ERROR_OPENING_FILE, xmlTooLargeText(), row 0 and column 0.
struct ParseResult {
  int id = 0;
  std::string description;
  int row = 0;
  int col = 0;

  bool ok() const { return id == 0; }
};

// Parses `text` into `document`, replacing what it held (as
// TiXmlDocument::Parse on an empty document). On a failure the document is
// left empty and in error; show the result's description, not the
// document's ErrorDesc(), which knows nothing of the guard.
ParseResult guardedParse(TiXmlDocument& document, const std::string& text,
                         TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

// Parses the `length` bytes at `text`, one part of a longer document that
// lies inside `levelsAbove` open elements (0: a node between the document's
// top-level nodes), as guardedParse parses a whole text, with the nesting
// limit counted from the document's root: the part is refused exactly where
// the whole document would be. TinyXML's rows and columns, and the
// refusal's, count from the part's first byte (row 1, column 1); the caller
// moves them to their place in the document.
ParseResult guardedParsePart(TiXmlDocument& document, const char* text, std::size_t length,
                             TiXmlEncoding encoding, int levelsAbove);

// Reads the file at `path` and parses it into `document` as
// TiXmlDocument::LoadFile does (the document's value becomes the path; line
// ends CR LF and CR become LF; a file that cannot be opened or read gives
// TIXML_ERROR_OPENING_FILE, an empty one TIXML_ERROR_DOCUMENT_EMPTY). A regular
// file larger than kXmlMaxFileBytes is refused before anything is read; any
// other file is read up to one byte past the limit and then refused.
ParseResult guardedLoad(TiXmlDocument& document, const std::string& path,
                        TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

// TinyXML's white-space condensing is one process-wide setting, read while a
// text is parsed. Every guarded parse holds one process-wide recursive mutex
// while TinyXML parses; a WhiteSpaceKept holds it for its whole life, with
// condensing switched off, so that the parses of its own thread keep the
// texts' white space (line breaks, runs of blanks) and no other thread
// parses meanwhile. Its end puts the previous setting back.
class WhiteSpaceKept {
 public:
  WhiteSpaceKept();
  ~WhiteSpaceKept();
  WhiteSpaceKept(const WhiteSpaceKept&) = delete;
  WhiteSpaceKept& operator=(const WhiteSpaceKept&) = delete;

 private:
  std::unique_lock<std::recursive_mutex> lock_;
  bool previous_;
};

namespace xml_guard_detail {

// For the tests: guardedLoad with another size limit, whose refusal says
// "XML file larger than <maxFileBytes> bytes".
ParseResult loadWithin(TiXmlDocument& document, const std::string& path,
                       std::uint64_t maxFileBytes);

// The description of the size refusal for another limit.
std::string tooLargeText(std::uint64_t maxFileBytes);

// The guard's scan alone, for the tests: the '<' of the first element that
// TinyXML would place deeper than `maxDepth` levels (at most kXmlMaxDepth),
// or whose start tag carries more than kXmlMaxAttributes attributes, in the
// text [begin, end), where *end is NUL and [begin, end) holds none; null
// when there is none. The scan stops where TinyXML's parser would stop.
const char* firstRefused(const char* begin, const char* end, TiXmlEncoding encoding, int maxDepth);

}  // namespace xml_guard_detail

}  // namespace tinybind

#endif
