#ifndef ZIRADIZI_CORE_XML_STREAM_H
#define ZIRADIZI_CORE_XML_STREAM_H

// ElementStream: one XML document read from a byte stream one child of its
// root at a time, for documents too large to hold as one TinyXML tree (the
// yum metadata of a repository). The memory it needs is bounded by the
// largest child element plus the read buffer, not by the document.
//
// The stream reads blocks of about 256 KiB and finds the nodes with the
// lexical mirror of TinyXML's parser (core/xml_scan.h): comments, CDATA,
// processing instructions, the document type declaration and quoted values
// hold no markup for it. Each child element goes through the guarded parse
// (core/xml_guard.h) on its own, and its nodes get the rows and columns
// TinyXML gives them in the whole text.
//
// What it gives equals what tinybind::Document and root(name) give for the
// whole text read as a file: the same root check, the same child elements
// (the same texts under the same white-space setting, CR LF and CR read as
// LF, the text cut at a NUL byte), and where the whole load fails, the same
// exception with the same code, text, row and column, at the latest when
// next() reaches the place of the failure (children before it are handed
// out first). Positions count tabs to TinyXML's default stops of 4. One
// difference is meant: a document larger than the guard's file limit is
// read, and only a single node larger than that limit is refused, with the
// guard's refusal.
//
// The stream stops reading where the document ends for TinyXML (text after
// the last top-level node is not read) and after a failure: a caller
// reading a command's output drains the rest itself. An object is used by
// one thread at a time.

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace tinybind {

class ElementStream {
 public:
  // Fills buf with up to size bytes; returns the count, 0 at the end of
  // input. May throw; the exception passes through the stream unchanged.
  using ReadFn = std::function<std::size_t(char* buf, std::size_t size)>;

  // The size of the blocks asked of the ReadFn.
  static constexpr std::size_t kBlockSize = 256 * 1024;

  explicit ElementStream(ReadFn read);
  // For the tests: smaller blocks, and a lower limit for a single node
  // (refused as a file larger than `maxNodeBytes`).
  ElementStream(ReadFn read, std::size_t blockSize, std::uint64_t maxNodeBytes);
  ~ElementStream();
  ElementStream(const ElementStream&) = delete;
  ElementStream& operator=(const ElementStream&) = delete;

  // Reads up to the root element's start tag and checks its name (an empty
  // name accepts any): the same tinybind exceptions (type, code, text) that
  // tinybind::Document + root(name) give for the whole text: no root, "Root
  // element name not match" (only once the rest of the document is known
  // to parse, as the whole load parses it first), a parse error with
  // whole-file row and column. Called once, before next().
  void expectRoot(const std::string& rootName);

  // Parses the next child element of the root (through the guarded parse)
  // into `document`, replacing what it held, and returns it (the document
  // owns it), or returns nullptr once the root has closed and the rest of
  // the document is known to parse. Row(), Column() and
  // tinybind::positionText of the element and its descendants are
  // whole-file positions. Errors: the same exception type, code, text, row
  // and column as a whole-document load of the same text would give; after
  // one, every further call throws it again.
  const TiXmlElement* next(TiXmlDocument& document);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// A ReadFn over a descriptor (read(2), interrupted calls repeated) and over
// a stdio stream (fread). A read error throws tinybind::parse_err with
// TinyXML's error for a file that cannot be read, row 0 and column 0, as
// the guarded load reports it. Neither closes what it reads.
ElementStream::ReadFn readDescriptor(int fd);
ElementStream::ReadFn readStream(std::FILE* stream);

}  // namespace tinybind

#endif
