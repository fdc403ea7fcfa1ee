/*
 * Supplies the path of the web interface's certificate and its login secret. For the secret,
 * RandomBytes hands kernel bytes one at a time to webSecretFrom, which turns them into letters,
 * and generateWebSecret stores the result in the environment. Making a certificate ends in the
 * not-available error.
 */
#include "webui/backend/web_server.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "common/error.h"
#include "common/not_available.h"
#include "core/fileops.h"
#include "core/utils.h"

std::string certificatePathUnder(const std::string& home) {
  return fileops::create_state_directory(home) + "/ziradizi.pem";
}

std::string defaultCertificatePath() { return certificatePathUnder(get_home_dir()); }

bool certificateExists(const std::string& path) { return fileops::exists(path); }

std::string useExistingCertificate(const std::string& path) { return path; }

std::string generateSelfSignedCertificate(const std::string& /*path*/) {
  not_available("generateSelfSignedCertificate");
}

std::string webSecretFrom(const std::function<unsigned char()>& nextByte) {
  // 234 = 9 * 26: taking the byte modulo 26 is uniform only below it.
  std::string secret;
  while (secret.size() < static_cast<std::size_t>(kWebSecretLength)) {
    const unsigned char byte = nextByte();
    // 233 still counts and gives 'z' (233 % 26 = 25). Were 234 to 255 kept, 'a' to 'v' would each
    // have ten byte values and the other letters nine.
    if (byte >= 234) continue;
    secret += static_cast<char>('a' + byte % 26);
  }
  return secret;
}

namespace {

// Random bytes from the kernel, read in small batches.
class RandomBytes {
 public:
  unsigned char next() {
    // Both counters start at 0, so the first call already refills.
    if (position_ == filled_) refill();
    return buffer_[position_++];
  }

 private:
  void refill() {
    for (;;) {
      // May deliver fewer bytes than the buffer holds, so filled_ takes the actual count.
      const ssize_t got = getrandom(buffer_, sizeof buffer_, 0);
      if (got > 0) {
        filled_ = static_cast<std::size_t>(got);
        position_ = 0;
        return;
      }
      // A signal interrupted the call: try again instead of failing.
      if (got < 0 && errno == EINTR) continue;
      error e(4, 1, 1, 3);
      e << "Cannot read random bytes for the web interface secret: "
        << (got < 0 ? std::strerror(errno) : "no data");
      throw e;
    }
  }

  unsigned char buffer_[64] = {};
  std::size_t filled_ = 0;
  std::size_t position_ = 0;
};

}  // namespace

std::string newWebSecret() {
  RandomBytes random;
  return webSecretFrom([&random] { return random.next(); });
}

void generateWebSecret() { set_env("WEB_SECRET", newWebSecret()); }
