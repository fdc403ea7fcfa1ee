#ifndef ZIRADIZI_WEBSERVER_TRANSPORT_FRAME_READER_H
#define ZIRADIZI_WEBSERVER_TRANSPORT_FRAME_READER_H

// FrameReader: the reader of one framed request, fed with the bytes of one
// connection as they arrive. A frame is a decimal length (blanks before it
// allowed), a line feed and exactly that many bytes of document.
//
// The header is parsed once, when its line end arrives; from then on the
// frame is complete exactly when the document holds the announced number of
// bytes, and the document's buffer is reserved once from that number. A
// frame is broken (and stays so) when its header is not blanks, at most
// kMaxHeaderDigits digits and a line end, when the announced length exceeds
// the reader's limit, or when more bytes arrive than announced. Blanks are
// skipped without being kept, so no input grows the buffer beyond the
// announced length.

#include <cstddef>
#include <string>

namespace webui {

// The longest request accepted, in bytes (16 MiB).
constexpr std::size_t kMaxRequestBytes = std::size_t(16) * 1024 * 1024;
// The most digits a length may have.
constexpr int kMaxHeaderDigits = 10;

class FrameReader {
 public:
  enum class State { kIncomplete, kComplete, kBroken };

  explicit FrameReader(std::size_t maxDocumentBytes = kMaxRequestBytes);

  // Forgets everything read, for the next connection.
  void reset();

  // Takes the next bytes of the connection and returns the state after them.
  // Bytes given to a complete or broken frame break it ("more bytes than
  // announced") or leave it broken.
  State add(const char* data, std::size_t size);

  State state() const { return state_; }
  // Why the frame is broken, in the log's words; "" otherwise.
  const std::string& reason() const { return reason_; }
  // Whether the header's line end has arrived.
  bool headerRead() const { return phase_ == Phase::kBody; }
  // The announced length, once the header is read.
  std::size_t announced() const { return announced_; }
  // The document read so far (the whole document once complete), without
  // the header.
  const std::string& document() const { return document_; }

 private:
  enum class Phase { kBlanks, kDigits, kBody };

  void breakWith(const std::string& reason);

  std::size_t max_;
  State state_ = State::kIncomplete;
  Phase phase_ = Phase::kBlanks;
  int digits_ = 0;
  unsigned long long length_ = 0;
  std::size_t announced_ = 0;
  std::string document_;
  std::string reason_;
};

}  // namespace webui

#endif
