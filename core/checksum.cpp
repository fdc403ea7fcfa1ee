#include "core/checksum.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include <openssl/evp.h>

namespace {

// Large reads keep the per-call cost of the kernel small against the
// hashing itself on metadata files of hundreds of megabytes.
constexpr std::size_t kReadBlock = 256 * 1024;

const EVP_MD* digest_of(const std::string& type) {
  if (type == "md5") return EVP_md5();
  if (type == "sha" || type == "sha1") return EVP_sha1();
  if (type == "sha224") return EVP_sha224();
  if (type == "sha256") return EVP_sha256();
  if (type == "sha384") return EVP_sha384();
  if (type == "sha512") return EVP_sha512();
  return nullptr;
}

struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

struct Descriptor {
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd;
};

}  // namespace

bool is_checksum_type(const std::string& type) { return digest_of(type) != nullptr; }

std::string file_checksum(const std::string& path, const std::string& type) {
  const EVP_MD* md = digest_of(type);
  if (md == nullptr) return std::string();
  std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), md, nullptr) != 1) return std::string();

  // O_CLOEXEC: the descriptor must not leak into commands that other
  // threads start meanwhile.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return std::string();
  std::vector<unsigned char> block(kReadBlock);
  for (;;) {
    const ssize_t got = ::read(file.fd, block.data(), block.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      // A failed read must not pass for the digest of what came before it.
      return std::string();
    }
    if (EVP_DigestUpdate(context.get(), block.data(), static_cast<std::size_t>(got)) != 1) {
      return std::string();
    }
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::string();

  static const char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0x0f];
  }
  return text;
}
