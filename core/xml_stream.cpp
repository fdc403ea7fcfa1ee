#include "core/xml_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/tinybind.h"
#include "core/xml_guard.h"
#include "core/xml_scan.h"

namespace tinybind {

namespace {

using xml_scan::kTextPadding;
using xml_scan::Scan;

// TiXmlDocument's default tab size, which the whole load counts with.
constexpr int kTabSize = 4;

// How far past a failure the text is read before TinyXML is shown it, so
// that it sees every byte it looks at there (its longest look-ahead is a
// few bytes).
constexpr std::size_t kMargin = 64;

// TinyXML's positions of nodes and attributes (a protected member of their
// base class, reached through a pointer to it).
struct Located : TiXmlBase {
  static constexpr TiXmlCursor TiXmlBase::*kLocation = &Located::location;
};

// The description TinyXML gives for an error id.
std::string tinyXmlText(int id) {
  TiXmlDocument document;
  document.SetError(id, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
  return document.ErrorDesc();
}

[[noreturn]] void throwTinyXml(int id, int row, int col) {
  throw parse_err(id, tinyXmlText(id), row, col);
}

// One step of TinyXML's walk (TiXmlParsingData::Stamp) at `p`, which is not
// NUL: the bytes it passes. A line end starts the next row, a tab moves to
// the next stop; in UTF-8 mode a character of several bytes (or what its
// lead byte claims) counts one column, and the byte order mark, U+FFFE and
// U+FFFF count none. TinyXML counts a 0xEF lead byte right before the end
// of the text as one column of three bytes.
inline std::size_t walkStep(const unsigned char* p, bool utf8, int& row, int& col) {
  const unsigned char c = *p;
  if (c == '\n' || c == '\r') {
    ++row;
    col = 0;
    return (c == '\n' ? p[1] == '\r' : p[1] == '\n') ? 2 : 1;
  }
  if (c == '\t') {
    col = (col / kTabSize + 1) * kTabSize;
    return 1;
  }
  if (!utf8) {
    ++col;
    return 1;
  }
  if (c == 0xEF && p[1] != 0 && p[2] != 0 &&
      ((p[1] == 0xBB && p[2] == 0xBF) || (p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)))) {
    return 3;
  }
  ++col;
  const int length = TiXmlBase::utf8ByteTable[c];
  return length == 0 ? 1 : static_cast<std::size_t>(length);
}

// The bytes the walk passes one at a time as one column, in UTF-8 mode
// (true) and outside it: all but NUL, the line ends, the tab and, in UTF-8
// mode, the lead bytes of longer characters.
struct PlainColumns {
  PlainColumns() {
    for (int c = 0; c < 256; ++c) {
      const bool plain = c != 0 && c != '\n' && c != '\r' && c != '\t';
      other[c] = plain;
      utf8[c] = plain && TiXmlBase::utf8ByteTable[c] == 1;
    }
  }
  bool other[256];
  bool utf8[256];
};

const PlainColumns& plainColumns() {
  static const PlainColumns columns;
  return columns;
}

// TinyXML's cursor over the whole text: where its walk stands (an offset in
// the text) and the row and column there, from 0. Every node and error of
// the whole load takes the cursor at the first step boundary at or after
// its place; the walk does not depend on where it was asked for that, only
// on the encoding each stretch was walked with.
struct Walk {
  std::uint64_t at = 0;
  int row = 0;
  int col = 0;
  TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN;

  // Walks towards `to` over the text whose byte at offset `origin` is
  // `base` and which is held up to `held`; without `final` (more text may
  // follow) it stops where a step could need bytes not held yet.
  void advance(const char* base, std::uint64_t origin, std::uint64_t held, bool final,
               std::uint64_t to) {
    if (at >= to) return;
    const bool utf8 = encoding == TIXML_ENCODING_UTF8;
    const bool* plain = utf8 ? plainColumns().utf8 : plainColumns().other;
    if (!final) to = std::min(to, held >= 3 ? held - 2 : 0);
    const auto* const start = reinterpret_cast<const unsigned char*>(base);
    const unsigned char* p = start + (at - origin);
    const unsigned char* const stop = start + (std::max(to, at) - origin);
    while (p < stop) {
      const unsigned char* run = p;
      while (p < stop && plain[*p]) ++p;
      col += static_cast<int>(p - run);
      if (p >= stop || *p == 0) break;  // NUL: the end of the text
      p += walkStep(p, utf8, row, col);
    }
    at = origin + static_cast<std::uint64_t>(p - start);
  }
};

// Where a part of the text parsed on its own lies in the whole text: moves
// the rows and columns TinyXML counted from the part's first byte (from 0)
// to those of the whole load. After the part's first line end the two walks
// agree but for the rows before; on the first line a tab, or a start where
// the whole walk had stepped past the part's first byte, makes the columns
// differ by more than a constant, so both walks are followed along it.
class PartPlace {
 public:
  PartPlace(const char* part, const char* partEnd, const Walk& whole, std::size_t overshoot)
      : row_(whole.row), col_(whole.col) {
    const bool utf8 = whole.encoding == TIXML_ENCODING_UTF8;
    if (overshoot == 0 && plainFirstLine(part, partEnd, utf8)) return;
    const char* own = part;  // the part's walk, from column 0
    int ownRow = 0;
    int ownCol = 0;
    const char* wholeAt = part + overshoot;  // the whole walk, already past `part`
    int wholeRow = 0;
    int wholeCol = whole.col;
    for (;;) {
      while (wholeAt < own && *wholeAt != '\0') {
        wholeAt += walkStep(reinterpret_cast<const unsigned char*>(wholeAt), utf8, wholeRow,
                            wholeCol);
      }
      firstLine_.emplace_back(ownCol, wholeCol);
      if (own >= partEnd) break;
      own += walkStep(reinterpret_cast<const unsigned char*>(own), utf8, ownRow, ownCol);
      if (ownRow != 0) break;
    }
  }

  // Whether the part's first line has no tab, nor in UTF-8 mode a lead byte
  // (whose character may take the line end along).
  static bool plainFirstLine(const char* part, const char* partEnd, bool utf8) {
    const bool* plain = utf8 ? plainColumns().utf8 : plainColumns().other;
    for (const char* p = part; p < partEnd && *p != '\n'; ++p) {
      if (!plain[static_cast<unsigned char>(*p)]) return false;
    }
    return true;
  }

  // A cursor of TinyXML (from 0; negative: none) moved in place.
  void move(TiXmlCursor& cursor) const {
    if (cursor.row < 0) return;
    if (cursor.row > 0) {
      cursor.row += row_;
      return;
    }
    cursor.row = row_;
    cursor.col = column(cursor.col);
  }

  // A position of a ParseResult (from 1; 0: none) moved in place.
  void move(int& row, int& col) const {
    if (row <= 0) return;
    TiXmlCursor cursor;
    cursor.row = row - 1;
    cursor.col = col - 1;
    move(cursor);
    row = cursor.row + 1;
    col = cursor.col + 1;
  }

  // Every node and attribute of the tree below `top`, `top` included.
  void moveTree(TiXmlNode* top) const {
    TiXmlNode* node = top;
    while (node != nullptr) {
      move(node->*Located::kLocation);
      if (TiXmlElement* element = node->ToElement()) {
        for (TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
          move(a->*Located::kLocation);
        }
      }
      if (node->FirstChild() != nullptr) {
        node = node->FirstChild();
        continue;
      }
      while (node != top && node->NextSibling() == nullptr) node = node->Parent();
      node = node == top ? nullptr : node->NextSibling();
    }
  }

 private:
  int column(int own) const {
    if (firstLine_.empty()) return col_ + own;
    auto found = std::lower_bound(
        firstLine_.begin(), firstLine_.end(), own,
        [](const std::pair<int, int>& entry, int value) { return entry.first < value; });
    if (found != firstLine_.end() && found->first == own) return found->second;
    if (found == firstLine_.begin()) return col_ + own;
    --found;
    return found->second + (own - found->first);
  }

  int row_;
  int col_;
  std::vector<std::pair<int, int>> firstLine_;  // (the part's column, the whole text's)
};

}  // namespace

class ElementStream::Impl {
 public:
  Impl(ReadFn read, std::size_t blockSize, std::uint64_t maxNodeBytes)
      : read_(std::move(read)),
        blockSize_(std::max<std::size_t>(blockSize, 1)),
        maxNode_(maxNodeBytes),
        scan_(nullptr, TIXML_ENCODING_UNKNOWN) {}

  void expectRoot(const std::string& rootName) {
    if (phase_ != Phase::kStart) throw INTERNAL_ERROR();
    guarded([&] { prolog(rootName); });
  }

  const TiXmlElement* next(TiXmlDocument& document) {
    if (failure_) std::rethrow_exception(failure_);
    if (phase_ == Phase::kStart) throw INTERNAL_ERROR();
    const TiXmlElement* element = nullptr;
    guarded([&] {
      mode_ = Mode::kElements;
      element = advance(&document);
    });
    return element;
  }

 private:
  enum class Phase { kStart, kContent, kAfter, kDone };
  // What the walk over the nodes does: hand out the root's child elements,
  // parse every element to check the document, or only look for an element
  // too deep (what the whole load's depth scan does after a place where
  // TinyXML fails but the scan passes).
  enum class Mode { kElements, kCheck, kDepthOnly };
  // The result of a scan of the text held: done, failed where TinyXML
  // fails, in need of more text, or done but with too few bytes after it
  // held for the walk.
  enum class Scanned { kDone, kFailed, kMore, kMargin };

  // Runs `body`; an exception it throws is kept and thrown by every later
  // call.
  template <typename Body>
  void guarded(Body&& body) {
    try {
      body();
    } catch (...) {
      failure_ = std::current_exception();
      phase_ = Phase::kDone;
      throw;
    }
  }

  // ---- The text held.

  const char* at(std::uint64_t offset) const { return data_.get() + (offset - origin_); }
  const char* end() const { return data_.get() + size_; }
  std::uint64_t offsetOf(const char* p) const {
    return origin_ + static_cast<std::uint64_t>(p - data_.get());
  }
  std::uint64_t heldEnd() const { return origin_ + size_; }

  // Reads at least `wanted` more bytes (fewer at the end of the input),
  // first dropping what nothing needs any more.
  void refill(std::size_t wanted) {
    if (eof_) return;
    const std::uint64_t keep = std::min(keep_, walk_.at);
    if (keep > origin_) {
      countLines(keep);
      const std::size_t drop = static_cast<std::size_t>(keep - origin_);
      std::memmove(data_.get(), data_.get() + drop, size_ - drop);
      origin_ = keep;
      size_ -= drop;
    }
    const std::size_t room = std::max(wanted, blockSize_);
    if (size_ + room + kTextPadding > capacity_) {
      const std::size_t capacity = std::max(size_ + room + kTextPadding, 2 * capacity_);
      std::unique_ptr<char[]> grown(new char[capacity]);
      if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
      data_ = std::move(grown);
      capacity_ = capacity;
    }
    std::size_t got = 0;
    while (!eof_ && got < wanted) {
      const std::size_t space = capacity_ - kTextPadding - size_;
      const std::size_t count = read_(data_.get() + size_, space);
      if (count == 0) {
        eof_ = true;
      } else {
        if (count > space) throw INTERNAL_ERROR();
        const std::size_t kept = normalize(data_.get() + size_, count);
        size_ += kept;
        got += kept;
      }
    }
    std::memset(data_.get() + size_, 0, kTextPadding);
  }

  // The text as the whole load reads it (TiXmlDocument::LoadFile): cut at
  // its first NUL byte (nothing after it is read), line ends CR LF and CR
  // made LF, also where a read ends between the two.
  std::size_t normalize(char* text, std::size_t count) {
    const void* nul = std::memchr(text, '\0', count);
    if (nul != nullptr) {
      count = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
      eof_ = true;
    }
    const char* in = text;
    const char* const stop = text + count;
    if (pendingCr_ && in < stop) {
      pendingCr_ = false;
      if (*in == '\n') ++in;
    }
    char* out = text;
    for (;;) {
      const void* found = std::memchr(in, '\r', static_cast<std::size_t>(stop - in));
      const char* cr = found == nullptr ? stop : static_cast<const char*>(found);
      if (out != in) std::memmove(out, in, static_cast<std::size_t>(cr - in));
      out += cr - in;
      if (cr == stop) break;
      *out++ = '\n';
      in = cr + 1;
      if (in == stop) {
        pendingCr_ = true;
        break;
      }
      if (*in == '\n') ++in;
    }
    return static_cast<std::size_t>(out - text);
  }

  // A node larger than the limit is refused as the whole load refuses a
  // file larger than it (the file is).
  void refuseLargerThanLimit(const char* node, const char* nodeEnd) const {
    if (static_cast<std::uint64_t>(nodeEnd - node) > maxNode_) {
      throw parse_err(TiXmlBase::TIXML_ERROR_OPENING_FILE,
                      xml_guard_detail::tooLargeText(maxNode_), 0, 0);
    }
  }

  // More text for the node that starts at `unit` (at least `wanted` bytes,
  // else as much again as is held of it, and no less than a block); a node
  // that has grown past the limit is refused.
  void more(std::uint64_t unit, std::size_t wanted = 0) {
    const std::uint64_t held = heldEnd() - unit;
    refuseLargerThanLimit(at(unit), end());
    keep_ = unit;
    const std::uint64_t room = maxNode_ + 1 - held;
    refill(static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max<std::uint64_t>({wanted, held, blockSize_}), room)));
  }

  // ---- Positions.

  // Counts the lines before `offset`, for the positions of the depth
  // refusal, which the guard counts in bytes.
  void countLines(std::uint64_t offset) {
    if (offset <= linesAt_) return;
    const char* from = at(linesAt_);
    const char* to = at(offset);
    lines_ += static_cast<std::uint64_t>(std::count(from, to, '\n'));
    const void* last = ::memrchr(from, '\n', static_cast<std::size_t>(to - from));
    if (last != nullptr) lineStart_ = offsetOf(static_cast<const char*>(last)) + 1;
    linesAt_ = offset;
  }

  // The guard's refusal of the element at `element` (too deep, or with too
  // many attributes), where the whole load reports it.
  [[noreturn]] void refuse(const char* element, Scan::Refusal why) {
    const std::uint64_t offset = offsetOf(element);
    countLines(offset);
    throw parse_err(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT,
                    why == Scan::Refusal::kTooDeep ? xmlTooDeepText() : xmlTooManyAttributesText(),
                    static_cast<int>(lines_ + 1), static_cast<int>(offset - lineStart_ + 1));
  }

  void walkTo(std::uint64_t offset) {
    walk_.advance(data_.get(), origin_, heldEnd(), eof_, offset);
  }

  // TinyXML's place of an error at `p` (the first walk step boundary at or
  // after it), from 1; 0 and 0 for none.
  void errorPlace(const char* p, int& row, int& col) {
    if (p == nullptr) {
      row = col = 0;
      return;
    }
    walkTo(offsetOf(p));
    row = walk_.row + 1;
    col = walk_.col + 1;
  }

  // ---- Parsing with TinyXML.

  // Parses [part, partEnd), a node at the nesting `levelsAbove`, into
  // `document` with whole-text positions. An error throws as the whole load
  // would report it.
  void parsePart(TiXmlDocument& document, const char* part, const char* partEnd,
                 int levelsAbove) {
    document.SetTabSize(kTabSize);
    ParseResult result =
        guardedParsePart(document, part, static_cast<std::size_t>(partEnd - part), encoding_,
                         levelsAbove);
    // The scan refused anything too deep or with too many attributes before.
    if (result.description == xmlTooDeepText() ||
        result.description == xmlTooManyAttributesText()) {
      throw INTERNAL_ERROR();
    }
    const std::uint64_t start = offsetOf(part);
    walkTo(start);
    const PartPlace place(part, partEnd, walk_,
                          walk_.at > start ? static_cast<std::size_t>(walk_.at - start) : 0);
    if (!result.ok()) {
      place.move(result.row, result.col);
      throw parse_err(result.id, result.description, result.row, result.col);
    }
    TiXmlNode* node = document.FirstChild();
    if (node == nullptr || node->ToElement() == nullptr || node->NextSibling() != nullptr) {
      throw INTERNAL_ERROR();
    }
    place.moveTree(node);
  }

  // TinyXML's error for an element at `element` that the scan found to fail:
  // the text held from there, in which TinyXML fails at the same place.
  [[noreturn]] void failedElement(const char* element, int levelsAbove) {
    parsePart(scratch_, element, end(), levelsAbove);
    throw INTERNAL_ERROR();  // TinyXML took what the scan refused
  }

  // A complete element at [element, elementEnd): parsed and handed out, or
  // parsed to check it, or passed over. Where TinyXML fails though the scan
  // passed, the whole load's depth scan goes on over the rest of the text
  // first, and a deeper element there is the error.
  const TiXmlElement* completeElement(const char* element, const char* elementEnd,
                                      int levelsAbove, TiXmlDocument* document) {
    const std::uint64_t after = offsetOf(elementEnd);
    if (mode_ == Mode::kDepthOnly) {
      pos_ = after;
      return nullptr;
    }
    TiXmlDocument& target = document != nullptr ? *document : scratch_;
    try {
      parsePart(target, element, elementEnd, levelsAbove);
    } catch (const parse_err&) {
      const std::exception_ptr error = std::current_exception();
      pos_ = after;
      mode_ = Mode::kDepthOnly;
      advance(nullptr);
      std::rethrow_exception(error);
    }
    pos_ = after;
    return document != nullptr ? target.FirstChildElement() : nullptr;
  }

  // Where the scan fails in this mode: the whole load's error, or the end of
  // the look for a deeper element.
  template <typename Raise>
  void failed(Raise&& raise) {
    if (mode_ == Mode::kDepthOnly) {
      phase_ = Phase::kDone;
      return;
    }
    raise();
  }

  // ---- The scan.

  void resetScan(int openLevels) {
    scan_.reset(end());
    scan_.setEncoding(encoding_);
    if (openLevels > 0) scan_.open(rootName_.data(), rootName_.size());
  }

  // Scans the element at `p` to its end (levels above it: those open now).
  Scanned scanElement(const char* p, const char** elementEnd) {
    const int base = scan_.depth();
    const char* q = scan_.markup(p, kXmlMaxDepth);
    while (q != nullptr && scan_.depth() > base) {
      q = scan_.skipWhite(q);
      if (q >= end()) {
        q = nullptr;
        break;
      }
      if (*q != '<') {
        q = scan_.text(q);
        if (q != nullptr && q >= end()) q = nullptr;
        continue;
      }
      q = scan_.markup(q, kXmlMaxDepth);
    }
    if (q != nullptr) {
      *elementEnd = q;
      refuseLargerThanLimit(p, q);
      // The walk looks a few bytes past the end.
      return eof_ || end() - q >= 4 ? Scanned::kDone : Scanned::kMargin;
    }
    if (scan_.refused() != nullptr) refuse(scan_.refused(), scan_.refusal());
    if (scan_.reachedEnd() && !eof_) return Scanned::kMore;
    return Scanned::kFailed;
  }

  // A failure the scan found: certain at the end of the input, else once
  // the text held reaches far enough past it. False: read more first.
  bool failureCertain(std::uint64_t unit) {
    if (eof_ || marginRead_) return true;
    marginRead_ = true;
    more(unit, kMargin);
    return false;
  }

  // ---- The document.

  void prolog(const std::string& rootName) {
    refill(blockSize_);
    for (;;) {
      if (prologScanned(rootName)) return;
    }
  }

  // One attempt over the text held from the start; false when it needs
  // more.
  bool prologScanned(const std::string& wanted) {
    resetScan(0);
    const char* const begin = data_.get();
    const auto* u = reinterpret_cast<const unsigned char*>(begin);
    const bool bom = u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF;
    if (!bom && size_ < 3 && !eof_) {
      more(0);
      return false;
    }
    if (bom) scan_.setEncoding(TIXML_ENCODING_UTF8);
    walk_.encoding = scan_.encoding();
    const char* p = scan_.skipWhite(begin);
    const char* root = nullptr;
    // TiXmlDocument::Parse: nodes up to the first element, text or failure.
    while (p < end() && *p == '<') {
      if (scan_.identify(p) == Scan::Kind::kElement) {
        root = p;
        break;
      }
      const char* after = scan_.markup(p, kXmlMaxDepth);
      if (after == nullptr) break;
      p = scan_.skipWhite(after);
    }
    const char* tagEnd = nullptr;
    if (root != nullptr) {
      scan_.clearReachedEnd();
      tagEnd = scan_.markup(root, kXmlMaxDepth);
    }
    if (tagEnd == nullptr) {
      // No root element, or its start tag fails: TinyXML stops where the
      // scan stopped, and the text held tells how.
      if (scan_.reachedEnd() && !eof_) {
        more(0);
        return false;
      }
      if (!failureCertain(0)) return false;
      TiXmlDocument document;
      const ParseResult result =
          guardedParsePart(document, begin, size_, TIXML_ENCODING_UNKNOWN, 0);
      if (!result.ok()) throw parse_err(result.id, result.description, result.row, result.col);
      // A document that parses has no element: root() fails so.
      if (root != nullptr || document.FirstChildElement() != nullptr) throw INTERNAL_ERROR();
      throw err(document.ErrorId(), document.ErrorDesc());
    }
    refuseLargerThanLimit(begin, tagEnd);
    if (!eof_ && end() - tagEnd < 4) {
      refill(kMargin);
      return false;
    }
    const bool open = scan_.depth() == 1;
    if (open) rootName_ = scan_.openName(0);

    // The text up to the root's start tag, closed there: the whole load's
    // nodes and positions from the start of the text.
    std::string head(begin, tagEnd);
    if (open) head.insert(head.size() - 1, "/");
    TiXmlDocument document;
    const ParseResult result =
        guardedParsePart(document, head.data(), head.size(), TIXML_ENCODING_UNKNOWN, 0);

    encoding_ = scan_.encoding();
    if (scan_.encodingSwitch() != nullptr) {
      walkTo(offsetOf(scan_.encodingSwitch()));
      walk_.encoding = encoding_;
    }
    const TiXmlElement* element = document.FirstChildElement();
    if (result.ok() && element == nullptr) throw INTERNAL_ERROR();
    pos_ = offsetOf(tagEnd);
    keep_ = pos_;
    phase_ = open ? Phase::kContent : Phase::kAfter;
    if (!result.ok()) {
      const parse_err error(result.id, result.description, result.row, result.col);
      mode_ = Mode::kDepthOnly;
      advance(nullptr);
      throw error;
    }
    if (!wanted.empty() && wanted != element->ValueStr()) {
      mode_ = Mode::kCheck;
      advance(nullptr);
      throw err(1, "Root element name not match");
    }
    return true;
  }

  // Walks the nodes from pos_ in the current mode: the next child element
  // of the root (mode kElements), or null at the end of the document.
  const TiXmlElement* advance(TiXmlDocument* document) {
    for (;;) {
      switch (phase_) {
        case Phase::kStart:
        case Phase::kDone:
          return nullptr;
        case Phase::kContent:
        case Phase::kAfter:
          if (const TiXmlElement* element = node(document)) return element;
          break;
      }
    }
  }

  // One node (or run of text) from pos_: inside the root, whose end tag
  // ends its content, or after it. Returns the child element it hands out,
  // if any.
  const TiXmlElement* node(TiXmlDocument* document) {
    const bool inRoot = phase_ == Phase::kContent;
    const int levels = inRoot ? 1 : 0;
    marginRead_ = false;
    for (;;) {
      walkTo(pos_);
      keep_ = pos_;
      resetScan(levels);
      const char* p = scan_.skipWhite(at(pos_));
      if (scan_.reachedEnd() && !eof_) {
        more(pos_);
        continue;
      }
      if (!inRoot && (p >= end() || *p != '<')) {
        // Text, or the end: TinyXML's document ends there.
        phase_ = Phase::kDone;
        return nullptr;
      }
      if (p >= end()) {
        rootNeverCloses(p);
        return nullptr;
      }
      const bool endTag = inRoot && p[0] == '<' && p[1] == '/';
      const char* q = nullptr;
      if (*p != '<') {
        q = scan_.text(p);
        if (q != nullptr && q >= end()) q = nullptr;
      } else if (endTag || scan_.identify(p) != Scan::Kind::kElement) {
        q = scan_.markup(p, kXmlMaxDepth);
      } else {
        scan_.clearReachedEnd();
        const char* elementEnd = nullptr;
        switch (scanElement(p, &elementEnd)) {
          case Scanned::kMore:
            more(pos_);
            continue;
          case Scanned::kMargin:
            refill(kMargin);
            continue;
          case Scanned::kFailed:
            if (!failureCertain(pos_)) continue;
            if (mode_ == Mode::kDepthOnly) {
              phase_ = Phase::kDone;
              return nullptr;
            }
            failedElement(p, levels);
          case Scanned::kDone:
            return completeElement(p, elementEnd, levels,
                                   inRoot && mode_ == Mode::kElements ? document : nullptr);
        }
      }
      if (q == nullptr) {
        if (scan_.reachedEnd() && !eof_) {
          more(pos_);
          continue;
        }
        if (endTag && !failureCertain(pos_)) continue;
        failedNode(endTag, inRoot);
        return nullptr;
      }
      if (scan_.encodingSwitch() != nullptr) {
        // The document's first declaration, after its root.
        walkTo(offsetOf(scan_.encodingSwitch()));
        encoding_ = scan_.encoding();
        walk_.encoding = encoding_;
      }
      if (endTag) phase_ = Phase::kAfter;
      pos_ = offsetOf(q);
      return nullptr;
    }
  }

  // The text ends inside the root (at `p`, after white space or not):
  // TinyXML reports the end of the text where white space led to it, else
  // no place.
  void rootNeverCloses(const char* p) {
    if (p == at(pos_)) {
      failed([] { throwTinyXml(TiXmlBase::TIXML_ERROR_READING_ELEMENT_VALUE, 0, 0); });
      return;
    }
    int row = 0;
    int col = 0;
    errorPlace(p, row, col);
    failed([&] { throwTinyXml(TiXmlBase::TIXML_ERROR_READING_END_TAG, row, col); });
  }

  // A run of text or a node other than an element where TinyXML fails: the
  // root's end tag, reported where the scan says; anything else inside the
  // root, reported as the root's content with no place; after the root, the
  // end of the document without an error.
  void failedNode(bool endTag, bool inRoot) {
    if (endTag) {
      int row = 0;
      int col = 0;
      errorPlace(scan_.endTagFailure(), row, col);
      failed([&] { throwTinyXml(TiXmlBase::TIXML_ERROR_READING_END_TAG, row, col); });
    } else if (inRoot) {
      failed([] { throwTinyXml(TiXmlBase::TIXML_ERROR_READING_ELEMENT_VALUE, 0, 0); });
    } else {
      phase_ = Phase::kDone;
    }
  }

  ReadFn read_;
  const std::size_t blockSize_;
  const std::uint64_t maxNode_;

  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;       // bytes of text held (padding after them)
  std::uint64_t origin_ = 0;   // offset in the text of data_[0]
  std::uint64_t keep_ = 0;     // the first offset the scan still needs
  bool eof_ = false;
  bool pendingCr_ = false;
  bool marginRead_ = false;

  std::uint64_t linesAt_ = 0;    // lines counted before this offset
  std::uint64_t lines_ = 0;
  std::uint64_t lineStart_ = 0;  // offset of the line linesAt_ is on

  Walk walk_;
  Scan scan_;
  TiXmlEncoding encoding_ = TIXML_ENCODING_UNKNOWN;
  std::string rootName_;
  std::uint64_t pos_ = 0;  // where the next node (or white space) starts
  Phase phase_ = Phase::kStart;
  Mode mode_ = Mode::kElements;
  TiXmlDocument scratch_;
  std::exception_ptr failure_;
};

ElementStream::ElementStream(ReadFn read)
    : ElementStream(std::move(read), kBlockSize, kXmlMaxFileBytes) {}

ElementStream::ElementStream(ReadFn read, std::size_t blockSize, std::uint64_t maxNodeBytes)
    : impl_(new Impl(std::move(read), blockSize, maxNodeBytes)) {}

ElementStream::~ElementStream() = default;

void ElementStream::expectRoot(const std::string& rootName) { impl_->expectRoot(rootName); }

const TiXmlElement* ElementStream::next(TiXmlDocument& document) {
  return impl_->next(document);
}

ElementStream::ReadFn readDescriptor(int fd) {
  return [fd](char* buf, std::size_t size) -> std::size_t {
    for (;;) {
      const ssize_t got = ::read(fd, buf, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) throwTinyXml(TiXmlBase::TIXML_ERROR_OPENING_FILE, 0, 0);
    }
  };
}

ElementStream::ReadFn readStream(std::FILE* stream) {
  return [stream](char* buf, std::size_t size) -> std::size_t {
    const std::size_t got = std::fread(buf, 1, size, stream);
    if (got == 0 && std::ferror(stream)) throwTinyXml(TiXmlBase::TIXML_ERROR_OPENING_FILE, 0, 0);
    return got;
  };
}

}  // namespace tinybind
