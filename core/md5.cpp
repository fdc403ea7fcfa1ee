#include "core/md5.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The four auxiliary functions of the rounds.
#define MD5_F(x, y, z) (((x) & (y)) | (~(x) & (z)))
#define MD5_G(x, y, z) (((x) & (z)) | ((y) & ~(z)))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

// a = b + ((a + f(b, c, d) + word + constant) <<< shift)
#define MD5_STEP(f, a, b, c, d, word, constant, shift) \
  do {                                                 \
    (a) += f((b), (c), (d)) + (word) + (constant);     \
    (a) = ((a) << (shift)) | ((a) >> (32 - (shift)));  \
    (a) += (b);                                        \
  } while (0)

inline std::uint32_t load_le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void store_le32(unsigned char* p, std::uint32_t value) {
  p[0] = static_cast<unsigned char>(value);
  p[1] = static_cast<unsigned char>(value >> 8);
  p[2] = static_cast<unsigned char>(value >> 16);
  p[3] = static_cast<unsigned char>(value >> 24);
}

// Read size of md5_file: the only buffer it needs besides the context.
// Large reads keep the per-call cost of stdio and the kernel small against
// the hashing itself on files of hundreds of megabytes.
constexpr std::size_t kReadBlock = 64 * 1024;

}  // namespace

void md5_init(MD5Context* context) {
  context->state[0] = 0x67452301u;
  context->state[1] = 0xefcdab89u;
  context->state[2] = 0x98badcfeu;
  context->state[3] = 0x10325476u;
  context->count[0] = 0;
  context->count[1] = 0;
}

void md5_transform(MD5Context* context, const unsigned char block[64]) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    x[i] = load_le32(block + 4 * i);
  }
  std::uint32_t a = context->state[0];
  std::uint32_t b = context->state[1];
  std::uint32_t c = context->state[2];
  std::uint32_t d = context->state[3];

  // Round 1: word i, shifts 7 12 17 22.
  MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478u, 7);
  MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756u, 12);
  MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070dbu, 17);
  MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceeeu, 22);
  MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0fafu, 7);
  MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62au, 12);
  MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613u, 17);
  MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501u, 22);
  MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8u, 7);
  MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7afu, 12);
  MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1u, 17);
  MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7beu, 22);
  MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122u, 7);
  MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193u, 12);
  MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438eu, 17);
  MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821u, 22);

  // Round 2: word (1 + 5i) mod 16, shifts 5 9 14 20.
  MD5_STEP(MD5_G, a, b, c, d, x[1], 0xf61e2562u, 5);
  MD5_STEP(MD5_G, d, a, b, c, x[6], 0xc040b340u, 9);
  MD5_STEP(MD5_G, c, d, a, b, x[11], 0x265e5a51u, 14);
  MD5_STEP(MD5_G, b, c, d, a, x[0], 0xe9b6c7aau, 20);
  MD5_STEP(MD5_G, a, b, c, d, x[5], 0xd62f105du, 5);
  MD5_STEP(MD5_G, d, a, b, c, x[10], 0x02441453u, 9);
  MD5_STEP(MD5_G, c, d, a, b, x[15], 0xd8a1e681u, 14);
  MD5_STEP(MD5_G, b, c, d, a, x[4], 0xe7d3fbc8u, 20);
  MD5_STEP(MD5_G, a, b, c, d, x[9], 0x21e1cde6u, 5);
  MD5_STEP(MD5_G, d, a, b, c, x[14], 0xc33707d6u, 9);
  MD5_STEP(MD5_G, c, d, a, b, x[3], 0xf4d50d87u, 14);
  MD5_STEP(MD5_G, b, c, d, a, x[8], 0x455a14edu, 20);
  MD5_STEP(MD5_G, a, b, c, d, x[13], 0xa9e3e905u, 5);
  MD5_STEP(MD5_G, d, a, b, c, x[2], 0xfcefa3f8u, 9);
  MD5_STEP(MD5_G, c, d, a, b, x[7], 0x676f02d9u, 14);
  MD5_STEP(MD5_G, b, c, d, a, x[12], 0x8d2a4c8au, 20);

  // Round 3: word (5 + 3i) mod 16, shifts 4 11 16 23.
  MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942u, 4);
  MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681u, 11);
  MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122u, 16);
  MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380cu, 23);
  MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44u, 4);
  MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9u, 11);
  MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60u, 16);
  MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70u, 23);
  MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6u, 4);
  MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fau, 11);
  MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085u, 16);
  MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05u, 23);
  MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039u, 4);
  MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5u, 11);
  MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8u, 16);
  MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665u, 23);

  // Round 4: word 7i mod 16, shifts 6 10 15 21.
  MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244u, 6);
  MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97u, 10);
  MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7u, 15);
  MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039u, 21);
  MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3u, 6);
  MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92u, 10);
  MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47du, 15);
  MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1u, 21);
  MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4fu, 6);
  MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0u, 10);
  MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314u, 15);
  MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1u, 21);
  MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82u, 6);
  MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235u, 10);
  MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bbu, 15);
  MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391u, 21);

  context->state[0] += a;
  context->state[1] += b;
  context->state[2] += c;
  context->state[3] += d;
}

void md5_update(MD5Context* context, const void* data, std::size_t length) {
  const unsigned char* input = static_cast<const unsigned char*>(data);
  std::size_t index = (context->count[0] >> 3) & 63;

  // The bit count is 64 bits kept in two words; the length in bits may carry
  // from the low word into the high one, and length >> 29 adds the bits that
  // do not fit the low word at all.
  const std::uint32_t low_bits = static_cast<std::uint32_t>(length << 3);
  context->count[0] += low_bits;
  if (context->count[0] < low_bits) {
    ++context->count[1];
  }
  context->count[1] += static_cast<std::uint32_t>(static_cast<std::uint64_t>(length) >> 29);

  // Complete a partly filled block first, then transform whole blocks
  // straight from the input, and keep the rest for the next call.
  if (index != 0) {
    const std::size_t room = 64 - index;
    if (length < room) {
      std::memcpy(context->buffer + index, input, length);
      return;
    }
    std::memcpy(context->buffer + index, input, room);
    md5_transform(context, context->buffer);
    input += room;
    length -= room;
  }
  while (length >= 64) {
    md5_transform(context, input);
    input += 64;
    length -= 64;
  }
  if (length != 0) {
    std::memcpy(context->buffer, input, length);
  }
}

void md5_pad(MD5Context* context) {
  static const unsigned char kPadding[64] = {0x80};
  unsigned char bits[8];
  store_le32(bits, context->count[0]);
  store_le32(bits + 4, context->count[1]);
  const std::size_t index = (context->count[0] >> 3) & 63;
  const std::size_t pad_length = index < 56 ? 56 - index : 120 - index;
  md5_update(context, kPadding, pad_length);
  md5_update(context, bits, sizeof bits);
}

void md5_final(unsigned char digest[16], MD5Context* context) {
  md5_pad(context);
  for (int i = 0; i < 4; ++i) {
    store_le32(digest + 4 * i, context->state[i]);
  }
  // The context may have held secret input; leave nothing of it behind.
  std::memset(context, 0, sizeof *context);
}

char* md5_hex(MD5Context* context, char* out) {
  static const char kDigits[] = "0123456789abcdef";
  unsigned char digest[16];
  md5_final(digest, context);
  if (out == nullptr) {
    out = static_cast<char*>(std::malloc(kMd5HexSize));
    if (out == nullptr) {
      return nullptr;
    }
  }
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = kDigits[digest[i] >> 4];
    out[2 * i + 1] = kDigits[digest[i] & 0x0f];
  }
  out[32] = '\0';
  return out;
}

char* md5_file(const char* path, char* out) {
  MD5Context context;
  md5_init(&context);

  // "e": the descriptor must not leak into commands started meanwhile by
  // other threads.
  std::FILE* file = std::fopen(path, "rbe");
  if (file == nullptr) {
    return nullptr;
  }
  unsigned char block[kReadBlock];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) != 0) {
    md5_update(&context, block, got);
  }
  // A failed read must not pass for the digest of the bytes read before it:
  // that would be a well-formed but wrong sum. It counts as an unreadable
  // file, which every caller already treats as an error.
  const bool read_failed = std::ferror(file) != 0;
  const int saved_errno = errno;
  std::fclose(file);
  errno = saved_errno;
  if (read_failed) {
    std::memset(&context, 0, sizeof context);
    return nullptr;
  }
  return md5_hex(&context, out);
}

std::string md5_file(const std::string& path) {
  char text[kMd5HexSize];
  return md5_file(path.c_str(), text) != nullptr ? std::string(text, 32) : std::string();
}

std::string md5_text(const std::string& text) {
  MD5Context context;
  md5_init(&context);
  md5_update(&context, text.data(), text.size());
  char hex[kMd5HexSize];
  return md5_hex(&context, hex);
}

bool md5_matches(const std::string& computed, const std::string& written) {
  if (computed.empty() || computed.size() != written.size()) return false;
  for (std::size_t i = 0; i < computed.size(); ++i) {
    char c = written[i];
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (c != computed[i]) return false;
  }
  return true;
}
