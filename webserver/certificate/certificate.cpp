/*
 * Makes a self-signed RSA certificate for the web interface and decides whether an existing one
 * can still be used. useExistingCertificate reads a file with a size bound, has certificateProblem
 * judge its text, and on a non-empty verdict falls through to generateSelfSignedCertificate for
 * the same path. Generation runs key, certificate, text, file in that order, and a failed step is
 * thrown as a creationError. Key and certificate share one PEM file, and the key in it is
 * unencrypted, which is also what the check demands. OpenSSL's error queue is the state these
 * steps share, so it is cleared around them to keep old failures out of new messages.
 */
#include "webserver/certificate/certificate.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/params.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

#include <boost/format.hpp>

#include "core/error.h"
#include "core/fileops.h"
#include "core/host_checks.h"
#include "core/utils.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "messages/messages.h"
#include "webserver/certificate/openssl_owned.h"

namespace {

// 0 selects kCertRsaBits; another value, set through setRsaBits, replaces it for every later
// generation. It is a plain int without a lock.
int g_rsa_bits = 0;

using openssl::Owned;

// ---- Generation.

// The reason OpenSSL gives for its latest failure, with what failed.
std::string opensslReason(const char* what) {
  std::string reason = std::string("OpenSSL cannot ") + what;
  // The text must be looked up before the queue is cleared below. With an empty queue, or a code
  // that has no text, the result reads like "OpenSSL cannot sign the certificate: unknown reason".
  const unsigned long code = ERR_peek_last_error();
  const char* text = code != 0 ? ERR_reason_error_string(code) : nullptr;
  reason += ": ";
  reason += text != nullptr ? text : "unknown reason";
  ERR_clear_error();
  return reason;
}

// The error of a certificate file that could not be made: "err_file_create"
// with the path, then the reason.
error creationError(const std::string& path, const std::string& reason) {
  error e(4, 2, 1, 2);
  e << boost::format(Messages::getMessage("err_file_create")) % path;
  e.pushMessage(4, 2, 1, 2) << reason;
  return e;
}

// Returns null on failure and leaves the error queue as it is, because the caller builds its
// message from it with opensslReason.
Owned<EVP_PKEY> makeRsaKey(int bits) {
  Owned<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  if (!context || EVP_PKEY_keygen_init(context.get()) <= 0) return nullptr;
  unsigned int key_bits = static_cast<unsigned int>(bits);
  unsigned int exponent = 65537;
  // The parameters hold pointers to key_bits and exponent, not their values, so both variables
  // must live until EVP_PKEY_CTX_set_params has run.
  const OSSL_PARAM parameters[] = {
      OSSL_PARAM_construct_uint(OSSL_PKEY_PARAM_RSA_BITS, &key_bits),
      OSSL_PARAM_construct_uint(OSSL_PKEY_PARAM_RSA_E, &exponent),
      OSSL_PARAM_construct_end(),
  };
  // Must start as null: EVP_PKEY_generate then allocates the key itself, and the Owned at the end
  // takes it over.
  EVP_PKEY* key = nullptr;
  if (EVP_PKEY_CTX_set_params(context.get(), parameters) <= 0 ||
      EVP_PKEY_generate(context.get(), &key) <= 0) {
    return nullptr;
  }
  return Owned<EVP_PKEY>(key);
}

// A random serial number of 16 bytes whose top bit is clear: positive in
// DER, and never 0.
bool setRandomSerial(X509* certificate) {
  unsigned char bytes[16];
  Owned<BIGNUM> number;
  do {
    if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
    bytes[0] &= 0x7f;
    number.reset(BN_bin2bn(bytes, sizeof bytes, nullptr));
    if (!number) return false;
  } while (BN_is_zero(number.get()));
  Owned<ASN1_INTEGER> serial(BN_to_ASN1_INTEGER(number.get(), nullptr));
  return serial && X509_set_serialNumber(certificate, serial.get()) == 1;
}

// Edits the subject inside the certificate in place, then copies it to the issuer; equal names are
// what a self-signed certificate needs. For host "box" the entries include CN "box" and
// emailAddress "root@box". One refused entry fails the whole certificate.
bool setName(X509* certificate, const std::string& host) {
  X509_NAME* name = X509_get_subject_name(certificate);
  const std::string email = "root@" + host;
  const std::pair<const char*, std::string> entries[] = {
      {"C", "XX"},   {"ST", "Unknown"}, {"L", "Unknown"},
      {"O", "Holvantis"}, {"CN", host}, {"emailAddress", email},
  };
  for (const auto& entry : entries) {
    const auto* value = reinterpret_cast<const unsigned char*>(entry.second.c_str());
    if (X509_NAME_add_entry_by_txt(name, entry.first, MBSTRING_UTF8, value, -1, -1, 0) != 1) {
      return false;
    }
  }
  return X509_set_issuer_name(certificate, name) == 1;
}

// The host's local IPv4 address for the certificate, "" when it has none.
std::string localAddress() {
  try {
    const char* address = get_local_ip_address();
    return address != nullptr ? address : "";
  } catch (const error&) {
    // Without an address the certificate names the host only.
    return "";
  }
}

// The certificate over `key`, signed; null with OpenSSL's error queue set
// when a step fails (`what` names it).
Owned<X509> makeCertificate(EVP_PKEY* key, const char*& what) {
  const std::string host = get_host_name();
  Owned<X509> certificate(X509_new());
  // Set ahead of the steps it describes, since the caller reads it only after a null return.
  what = "build the certificate";
  if (!certificate || X509_set_version(certificate.get(), X509_VERSION_3) != 1 ||
      !setRandomSerial(certificate.get())) {
    return nullptr;
  }
  // One clock reading serves both ends, so the validity spans exactly kCertValidSeconds. The
  // public key set here is also needed further down: the "hash" key identifier is computed from
  // it.
  std::time_t now = std::time(nullptr);
  if (X509_time_adj_ex(X509_getm_notBefore(certificate.get()), 0, 0, &now) == nullptr ||
      X509_time_adj_ex(X509_getm_notAfter(certificate.get()), 0, kCertValidSeconds, &now) ==
          nullptr ||
      X509_set_pubkey(certificate.get(), key) != 1 || !setName(certificate.get(), host)) {
    return nullptr;
  }
  std::string alternative_names = "DNS:" + host;
  const std::string address = localAddress();
  if (!address.empty()) alternative_names += ",IP:" + address;
  // Values this program chose itself: a refused one leaves the extension
  // out rather than the web interface without a certificate.
  addCertificateExtension(certificate.get(), NID_basic_constraints, "critical,CA:FALSE");
  addCertificateExtension(certificate.get(), NID_key_usage,
                          "critical,digitalSignature,keyEncipherment");
  addCertificateExtension(certificate.get(), NID_ext_key_usage, "serverAuth");
  addCertificateExtension(certificate.get(), NID_subject_key_identifier, "hash");
  addCertificateExtension(certificate.get(), NID_subject_alt_name, alternative_names.c_str());
  // Drops what a refused extension left in the queue, so that it is not reported as the reason for
  // a failed signature.
  ERR_clear_error();
  what = "sign the certificate";
  // Signing comes last because the signature covers the names, dates, key and extensions; a later
  // change to them would invalidate it.
  if (X509_sign(certificate.get(), key, EVP_sha256()) <= 0) return nullptr;
  return certificate;
}

// The four sections of the file; "" when OpenSSL cannot write them.
std::string fileText(EVP_PKEY* key, X509* certificate) {
  // The readable dumps precede the PEM blocks, which PEM readers tolerate by skipping to a BEGIN
  // line. The null cipher writes the key unencrypted, as certificateProblem requires.
  Owned<BIO> out(BIO_new(BIO_s_mem()));
  if (!out || EVP_PKEY_print_private(out.get(), key, 0, nullptr) != 1 ||
      X509_print(out.get(), certificate) != 1 ||
      PEM_write_bio_PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
      PEM_write_bio_X509(out.get(), certificate) != 1) {
    return "";
  }
  char* data = nullptr;
  // `data` points into the BIO's own buffer, so the text is copied out before `out` is freed.
  const long size = BIO_get_mem_data(out.get(), &data);
  return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

// ---- Check of an existing file.

// Never asks for a pass phrase: an encrypted key does not load.
int noPassphrase(char*, int, int, void*) { return 0; }

// The BIO reads the string's memory without copying it, so `text` must outlive it. The cast to int
// relies on certificateProblem having refused oversized text first.
Owned<BIO> memoryOf(const std::string& text) {
  return Owned<BIO>(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

// An allow-list: a digest not named here, SHA-1 for example, counts as weak, and so does
// NID_undef.
bool strongDigest(int digest) {
  switch (digest) {
    case NID_sha256:
    case NID_sha384:
    case NID_sha512:
    case NID_sha3_256:
    case NID_sha3_384:
    case NID_sha3_512:
      return true;
    default:
      return false;
  }
}

// Reads the file, stopping once more than `limit` bytes are in; false, with
// errno set, when it cannot be opened or read.
bool readAtMost(const std::string& path, std::size_t limit, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  text.clear();
  char buffer[16384];
  // `<=` makes a file of exactly `limit` bytes distinguishable from a longer one. With a limit of
  // 16384, a full first read is followed by another, which either finds the end or pushes the size
  // over the limit. The text can exceed the limit by at most one buffer.
  while (text.size() <= limit) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // close may overwrite errno, and the caller reports the reason for the failed read.
      const int err = errno;
      ::close(fd);
      errno = err;
      return false;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return true;
}

}  // namespace

std::string certificatePathUnder(const std::string& home) {
  return fileops::create_state_directory(home) + "/ziradizi.pem";
}

std::string defaultCertificatePath() { return certificatePathUnder(get_home_dir()); }

bool certificateExists(const std::string& path) { return fileops::exists(path); }

// Returns "" for a usable file, otherwise the first problem found. The size test must stay first,
// because memoryOf narrows the size to int.
std::string certificateProblem(const std::string& text, std::time_t now) {
  if (text.size() > kMaxCertificateFileBytes) return "the file is larger than 1 MiB";
  ERR_clear_error();
  // Reading consumes a BIO, so key and certificate each get their own over the same text; their
  // order in the file then does not matter.
  Owned<BIO> key_text = memoryOf(text);
  Owned<BIO> certificate_text = memoryOf(text);
  if (!key_text || !certificate_text) return opensslReason("read the file");
  Owned<EVP_PKEY> key(PEM_read_bio_PrivateKey(key_text.get(), nullptr, noPassphrase, nullptr));
  Owned<X509> certificate(PEM_read_bio_X509(certificate_text.get(), nullptr, noPassphrase, nullptr));
  ERR_clear_error();
  if (!key) return "no unencrypted PEM private key";
  if (!certificate) return "no PEM certificate";
  if (X509_check_private_key(certificate.get(), key.get()) != 1) {
    ERR_clear_error();
    return "the key does not belong to the certificate";
  }
  if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return "the key is not an RSA key";
  const int bits = EVP_PKEY_get_bits(key.get());
  if (bits < kCertRsaBits) {
    return "an RSA key of " + std::to_string(bits) + " bits, fewer than " +
           std::to_string(kCertRsaBits);
  }
  int digest = NID_undef;
  if (X509_get_signature_info(certificate.get(), &digest, nullptr, nullptr, nullptr) != 1 ||
      !strongDigest(digest)) {
    ERR_clear_error();
    const char* name = digest != NID_undef ? OBJ_nid2sn(digest) : nullptr;
    return std::string("signed with ") + (name != nullptr ? name : "an unknown digest") +
           ", weaker than SHA-256";
  }
  const ASN1_TIME* not_after = X509_get0_notAfter(certificate.get());
  const int expired = ASN1_TIME_cmp_time_t(not_after, now);
  // -2 is the comparison's error value and must be tested before `<= 0`, which would report an
  // unreadable date as expired. An end equal to `now` counts as expired.
  if (expired == -2) return "its end of validity cannot be read";
  if (expired <= 0) return "it has expired";
  // With the 30 days of the message, an end 29 days ahead is refused and one 31 days ahead passes.
  if (ASN1_TIME_cmp_time_t(not_after, now + kCertRenewSeconds) <= 0) {
    return "it expires within 30 days";
  }
  return "";
}

std::string useExistingCertificate(const std::string& path) {
  std::string text;
  std::string problem;
  // An oversized file still reads successfully; its text is then over the limit and
  // certificateProblem rejects it. On failure errno must be used before another call can change
  // it.
  if (!readAtMost(path, kMaxCertificateFileBytes, text)) {
    problem = "the file cannot be read: " + system_error_text(errno);
  } else {
    problem = certificateProblem(text, std::time(nullptr));
  }
  if (problem.empty()) return path;
  LogStream(1) << "Warning: the web certificate " << path << " cannot be used (" << problem
               << "); a new self-signed certificate is generated." << std::endl;
  return generateSelfSignedCertificate(path);
}

// Returns 1 when the extension was added, else 0 with OpenSSL's errors left queued. The
// certificate is given as both issuer and subject because it is self-signed. X509_add_ext stores a
// copy, so the local extension is freed either way.
int addCertificateExtension(X509* certificate, int extensionId, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, extensionId, value);
  if (extension == nullptr) return 0;
  const int added = X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
  return added == 1 ? 1 : 0;
}

std::string generateSelfSignedCertificate(const std::string& path) {
  LogStream(2) << "Generate self-signed certificate for access to web interface to " << path
               << std::endl;
  ERR_clear_error();
  const Owned<EVP_PKEY> key = makeRsaKey(g_rsa_bits != 0 ? g_rsa_bits : kCertRsaBits);
  if (!key) throw creationError(path, opensslReason("generate the RSA key"));
  const char* what = "";
  const Owned<X509> certificate = makeCertificate(key.get(), what);
  if (!certificate) throw creationError(path, opensslReason(what));
  const std::string text = fileText(key.get(), certificate.get());
  if (text.empty()) throw creationError(path, opensslReason("write the key and the certificate"));
  // Mode 0600 keeps the unencrypted private key readable by the owner alone.
  if (!fileops::replace_file_atomically(path, text, 0600)) {
    throw creationError(path, system_error_text(errno));
  }
  return path;
}

namespace certificate_testing {

// 0 restores the default. A size below kCertRsaBits produces a file that certificateProblem
// rejects, so useExistingCertificate would generate it anew.
void setRsaBits(int bits) { g_rsa_bits = bits; }

}  // namespace certificate_testing
