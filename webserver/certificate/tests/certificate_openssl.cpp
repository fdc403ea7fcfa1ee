#include "webserver/certificate/tests/certificate_openssl.h"

#include <openssl/ec.h>

#include <map>
#include <stdexcept>

namespace certificate_test {

namespace {

Owned<BIO> memoryOf(const std::string& text) {
  return Owned<BIO>(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

int noPassphrase(char*, int, int, void*) { return 0; }

}  // namespace

Owned<EVP_PKEY> readKey(const std::string& text) {
  Owned<BIO> in = memoryOf(text);
  return Owned<EVP_PKEY>(PEM_read_bio_PrivateKey(in.get(), nullptr, noPassphrase, nullptr));
}

Owned<X509> readCertificate(const std::string& text) {
  Owned<BIO> in = memoryOf(text);
  return Owned<X509>(PEM_read_bio_X509(in.get(), nullptr, noPassphrase, nullptr));
}

EVP_PKEY* rsaKey(int bits) {
  static std::map<int, Owned<EVP_PKEY>> keys;
  Owned<EVP_PKEY>& key = keys[bits];
  if (!key) key.reset(EVP_RSA_gen(static_cast<unsigned int>(bits)));
  if (!key) throw std::runtime_error("no RSA key of " + std::to_string(bits) + " bits");
  return key.get();
}

Owned<EVP_PKEY> ecKey() {
  Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
  if (!key) throw std::runtime_error("no EC key");
  return key;
}

Owned<X509> selfSigned(EVP_PKEY* key, const EVP_MD* digest, long from, long to) {
  Owned<X509> certificate(X509_new());
  X509_set_version(certificate.get(), X509_VERSION_3);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
  std::time_t now = std::time(nullptr);
  X509_time_adj_ex(X509_getm_notBefore(certificate.get()), 0, from, &now);
  X509_time_adj_ex(X509_getm_notAfter(certificate.get()), 0, to, &now);
  X509_set_pubkey(certificate.get(), key);
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("fixture.test"), -1, -1, 0);
  X509_set_issuer_name(certificate.get(), name);
  if (X509_sign(certificate.get(), key, digest) <= 0) {
    throw std::runtime_error("the fixture certificate cannot be signed");
  }
  return certificate;
}

std::string keyPem(EVP_PKEY* key, const char* passphrase) {
  return printed([&](BIO* out) {
    if (passphrase == nullptr) {
      PEM_write_bio_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    } else {
      PEM_write_bio_PKCS8PrivateKey(out, key, EVP_aes_128_cbc(), passphrase,
                                    static_cast<int>(std::string(passphrase).size()), nullptr,
                                    nullptr);
    }
  });
}

std::string certificatePem(X509* certificate) {
  return printed([&](BIO* out) { PEM_write_bio_X509(out, certificate); });
}

}  // namespace certificate_test
