/*
 * Reads a length-prefixed request piece by piece. add() takes the header byte by byte and the
 * document in one append, so a call may end anywhere in either. Once broken, the reader ignores
 * input until reset().
 */
#include "webserver/transport/frame_reader.h"

namespace webui {

FrameReader::FrameReader(std::size_t maxDocumentBytes) : max_(maxDocumentBytes) {}

void FrameReader::reset() {
  state_ = State::kIncomplete;
  phase_ = Phase::kBlanks;
  digits_ = 0;
  length_ = 0;
  announced_ = 0;
  // A large request's buffer is given back rather than kept for the next.
  std::string().swap(document_);
  reason_.clear();
}

void FrameReader::breakWith(const std::string& reason) {
  state_ = State::kBroken;
  reason_ = reason;
  std::string().swap(document_);
}

FrameReader::State FrameReader::add(const char* data, std::size_t size) {
  // An empty call must not reach the next test, or it would break a complete frame.
  if (state_ == State::kBroken || size == 0) return state_;
  if (state_ == State::kComplete) {
    breakWith("more bytes than announced");
    return state_;
  }
  const char* at = data;
  const char* const end = data + size;
  while (phase_ != Phase::kBody && at != end) {
    const char c = *at++;
    if (phase_ == Phase::kBlanks && (c == ' ' || c == '\t')) continue;
    if (c >= '0' && c <= '9') {
      phase_ = Phase::kDigits;
      // Ten digits give at most 9999999999, so length_ cannot overflow. Leading zeros count too.
      if (++digits_ > kMaxHeaderDigits) {
        breakWith("a request header longer than 10 digits");
        return state_;
      }
      length_ = length_ * 10 + static_cast<unsigned long long>(c - '0');
      continue;
    }
    if (c == '\n' && phase_ == Phase::kDigits) {
      // Checked before the cast and the reserve, so an excessive length never allocates memory.
      if (length_ > max_) {
        breakWith("a request of " + std::to_string(length_) + " bytes, more than the " +
                  std::to_string(max_) + " accepted");
        return state_;
      }
      phase_ = Phase::kBody;
      announced_ = static_cast<std::size_t>(length_);
      document_.reserve(announced_);
      continue;
    }
    breakWith("a request header that is not a decimal length and a line end");
    return state_;
  }
  if (phase_ != Phase::kBody) return state_;
  const std::size_t rest = static_cast<std::size_t>(end - at);
  // The document never exceeds announced_, so the subtraction cannot wrap.
  if (rest > announced_ - document_.size()) {
    breakWith("more bytes than announced");
    return state_;
  }
  document_.append(at, rest);
  // After "0" and a line feed both sizes are 0, so the frame completes without a body.
  if (document_.size() == announced_) state_ = State::kComplete;
  return state_;
}

}  // namespace webui
