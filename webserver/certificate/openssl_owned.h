#ifndef ZIRADIZI_WEBSERVER_CERTIFICATE_OPENSSL_OWNED_H
#define ZIRADIZI_WEBSERVER_CERTIFICATE_OPENSSL_OWNED_H

// Owners of OpenSSL objects: each is freed with its own function on every
// way out.

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace openssl {

struct Free {
  void operator()(BIO* bio) const { BIO_free_all(bio); }
  void operator()(BIGNUM* number) const { BN_free(number); }
  void operator()(ASN1_INTEGER* integer) const { ASN1_INTEGER_free(integer); }
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
  void operator()(X509* certificate) const { X509_free(certificate); }
};

template <typename T>
using Owned = std::unique_ptr<T, Free>;

}  // namespace openssl

#endif
