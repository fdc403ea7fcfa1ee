/*
 * Derives letters from an HMAC-SHA256 digest, so equal key, message and count give equal letters.
 */
#include "webserver/pages/keyed_letters.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "core/error.h"

std::string keyedLetters(const std::string& key, const std::string& message, std::size_t count,
                         const std::string& what) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // The length check keeps the loop below within the 32 bytes that SHA-256 yields.
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
           &length) == nullptr ||
      length < count) {
    throw error(4, 1, 1, 3) << "cannot compute " + what;
  }
  std::string letters(count, 'a');
  // A byte of 200 gives 200 % 26 = 18, the letter 's'.
  for (std::size_t i = 0; i < count; ++i) letters[i] = static_cast<char>('a' + digest[i] % 26);
  return letters;
}
