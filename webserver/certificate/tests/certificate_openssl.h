#ifndef ZIRADIZI_WEBSERVER_CERTIFICATE_TESTS_CERTIFICATE_OPENSSL_H
#define ZIRADIZI_WEBSERVER_CERTIFICATE_TESTS_CERTIFICATE_OPENSSL_H

// OpenSSL helpers of the certificate tests: the PEM blocks of a file read
// back, and certificate files of every kind the check must refuse, made
// in-process.

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <ctime>
#include <string>

#include "webserver/certificate/openssl_owned.h"

namespace certificate_test {

using openssl::Owned;

// The first PEM private key and PEM certificate of a file's text.
Owned<EVP_PKEY> readKey(const std::string& text);
Owned<X509> readCertificate(const std::string& text);

// What a BIO-printing call writes, as a string.
template <typename Print>
std::string printed(Print print) {
  Owned<BIO> out(BIO_new(BIO_s_mem()));
  print(out.get());
  char* data = nullptr;
  const long size = BIO_get_mem_data(out.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

// An RSA key of the given size (made once per size and process) or a new
// EC key on P-256.
EVP_PKEY* rsaKey(int bits);
Owned<EVP_PKEY> ecKey();

// A self-signed certificate over `key`, signed with `digest`, valid from
// `from` to `to` seconds after now.
Owned<X509> selfSigned(EVP_PKEY* key, const EVP_MD* digest, long from, long to);

// The PEM forms of a key (unencrypted, or encrypted with a pass phrase) and
// of a certificate.
std::string keyPem(EVP_PKEY* key, const char* passphrase = nullptr);
std::string certificatePem(X509* certificate);

}  // namespace certificate_test

#endif
