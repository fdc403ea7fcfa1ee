/*
 * Turns a stream of bytes into uniformly drawn letters. The drawing loop takes its byte source as
 * a parameter, and randomLetters gives it a buffered getrandom reader that lives for one call. A
 * failed read leaves as an exception, so no shortened word is returned.
 */
#include "core/random_letters.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "core/error.h"

std::string randomLettersFrom(std::size_t count, const std::function<unsigned char()>& nextByte) {
  // 234 = 9 * 26: taking the byte modulo 26 is uniform only below it.
  std::string letters;
  letters.reserve(count);
  while (letters.size() < count) {
    const unsigned char byte = nextByte();
    // Bytes 234 to 255 would make 'a' to 'v' likelier than the rest; skipping one only costs
    // another draw.
    if (byte >= 234) continue;
    letters += static_cast<char>('a' + byte % 26);
  }
  return letters;
}

namespace {

// Random bytes from the kernel, read in small batches.
class RandomBytes {
 public:
  explicit RandomBytes(const std::string& what) : what_(what) {}

  unsigned char next() {
    if (position_ == filled_) refill();
    return buffer_[position_++];
  }

 private:
  void refill() {
    for (;;) {
      const ssize_t got = getrandom(buffer_, sizeof buffer_, 0);
      if (got > 0) {
        // getrandom may return fewer bytes than asked for, and only those may be handed out.
        filled_ = static_cast<std::size_t>(got);
        position_ = 0;
        return;
      }
      if (got < 0 && errno == EINTR) continue;
      error e(4, 1, 1, 3);
      e << "Cannot read random bytes for " << what_ << ": "
        << (got < 0 ? std::strerror(errno) : "no data");
      throw e;
    }
  }

  // Held by reference, so the caller's string must outlive this object.
  const std::string& what_;
  unsigned char buffer_[64] = {};
  std::size_t filled_ = 0;
  std::size_t position_ = 0;
};

}  // namespace

std::string randomLetters(std::size_t count, const std::string& what) {
  RandomBytes random(what);
  return randomLettersFrom(count, [&random] { return random.next(); });
}
