// The web certificate: what a generation writes, its failures, and the check
// that decides whether an existing default file is used or made anew.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/host_checks.h"
#include "core/tests/test_support.h"
#include "webserver/certificate/certificate.h"
#include "webserver/certificate/tests/certificate_openssl.h"

namespace {

using certificate_test::Owned;
using certificate_test::printed;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Restores the key size of the generations at the end of a test.
struct KeyBits {
  explicit KeyBits(int bits) { certificate_testing::setRsaBits(bits); }
  ~KeyBits() { certificate_testing::setRsaBits(0); }
};

std::vector<std::string> entriesOf(const std::string& directory) {
  const std::set<std::string> names = core_test::directory_names(directory);
  return {names.begin(), names.end()};
}

std::string extensionText(X509_EXTENSION* extension) {
  return printed([&](BIO* out) { X509V3_EXT_print(out, extension, 0, 0); });
}

// ---------------------------------------------------------------------------
// Generation.

TEST(CertificateGenerationTest, WritesTheKeyAndAServerCertificateForThisHost) {
  core_test::TempDir home;
  const std::string path = home / "ziradizi.pem";
  core_test::LogTail log;
  core_test::ScopedUmask umask(0);
  const std::time_t before = std::time(nullptr);
  EXPECT_EQ(path, generateSelfSignedCertificate(path));
  const std::time_t after = std::time(nullptr);

  EXPECT_EQ(0600u, core_test::mode_of(path));
  EXPECT_EQ(std::vector<std::string>{"ziradizi.pem"}, entriesOf(home.path()));
  EXPECT_EQ("Generate self-signed certificate for access to web interface to " + path + "\n",
            log.text());

  // The four sections, in order: the key and the certificate as text, then
  // as PEM.
  const std::string text = core_test::read_file(path);
  EXPECT_THAT(text, StartsWith("Private-Key: (2048 bit"));
  const std::size_t certificate_text = text.find("\nCertificate:\n");
  const std::size_t key_pem = text.find("\n-----BEGIN PRIVATE KEY-----\n");
  const std::size_t certificate_pem = text.find("\n-----BEGIN CERTIFICATE-----\n");
  ASSERT_NE(std::string::npos, certificate_text);
  EXPECT_LT(certificate_text, key_pem);
  EXPECT_LT(key_pem, certificate_pem);
  EXPECT_NE(std::string::npos, certificate_pem);
  EXPECT_EQ(certificate_pem, text.rfind("-----BEGIN") - 1);
  EXPECT_THAT(text, ::testing::EndsWith("-----END CERTIFICATE-----\n"));

  const Owned<EVP_PKEY> key = certificate_test::readKey(text);
  const Owned<X509> certificate = certificate_test::readCertificate(text);
  ASSERT_TRUE(key && certificate);
  EXPECT_EQ(1, X509_check_private_key(certificate.get(), key.get()));
  EXPECT_EQ(1, X509_verify(certificate.get(), key.get()));

  // RSA 2048, exponent 65537, SHA-256, version 3.
  EXPECT_EQ(EVP_PKEY_RSA, EVP_PKEY_get_base_id(key.get()));
  EXPECT_EQ(2048, EVP_PKEY_get_bits(key.get()));
  BIGNUM* exponent = nullptr;
  ASSERT_EQ(1, EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_E, &exponent));
  EXPECT_EQ(65537u, BN_get_word(exponent));
  BN_free(exponent);
  EXPECT_EQ(NID_sha256WithRSAEncryption, X509_get_signature_nid(certificate.get()));
  EXPECT_EQ(X509_VERSION_3, X509_get_version(certificate.get()));

  // Exactly 365 days from the generation.
  int days = 0;
  int seconds = 0;
  ASSERT_EQ(1, ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(certificate.get()),
                              X509_get0_notAfter(certificate.get())));
  EXPECT_EQ(365, days);
  EXPECT_EQ(0, seconds);
  EXPECT_LE(0, ASN1_TIME_cmp_time_t(X509_get0_notBefore(certificate.get()), before));
  EXPECT_GE(0, ASN1_TIME_cmp_time_t(X509_get0_notBefore(certificate.get()), after));

  // A positive serial of at most 16 bytes.
  Owned<BIGNUM> serial(ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate.get()), nullptr));
  EXPECT_FALSE(BN_is_negative(serial.get()));
  EXPECT_FALSE(BN_is_zero(serial.get()));
  EXPECT_LE(BN_num_bits(serial.get()), 127);

  // Subject and issuer: the same six attributes.
  const std::string host = get_host_name();
  X509_NAME* subject = X509_get_subject_name(certificate.get());
  EXPECT_EQ(0, X509_NAME_cmp(subject, X509_get_issuer_name(certificate.get())));
  EXPECT_EQ("C = XX, ST = Unknown, L = Unknown, O = Holvantis, CN = " + host +
                ", emailAddress = root@" + host,
            printed([&](BIO* out) { X509_NAME_print_ex(out, subject, 0, XN_FLAG_ONELINE); }));

  // The extensions, in order, with their critical flags.
  const char* address = get_local_ip_address();
  const std::string names =
      "DNS:" + host + (address != nullptr ? std::string(", IP Address:") + address : "");
  struct Expected {
    int id;
    bool critical;
    std::string text;
  };
  const std::vector<Expected> expected = {
      {NID_basic_constraints, true, "CA:FALSE"},
      {NID_key_usage, true, "Digital Signature, Key Encipherment"},
      {NID_ext_key_usage, false, "TLS Web Server Authentication"},
      {NID_subject_key_identifier, false, ""},
      {NID_subject_alt_name, false, names},
  };
  ASSERT_EQ(static_cast<int>(expected.size()), X509_get_ext_count(certificate.get()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    X509_EXTENSION* extension = X509_get_ext(certificate.get(), static_cast<int>(i));
    SCOPED_TRACE(OBJ_nid2sn(expected[i].id));
    EXPECT_EQ(expected[i].id, OBJ_obj2nid(X509_EXTENSION_get_object(extension)));
    EXPECT_EQ(expected[i].critical, X509_EXTENSION_get_critical(extension) == 1);
    if (!expected[i].text.empty()) {
      EXPECT_EQ(expected[i].text, extensionText(extension));
    }
  }
  EXPECT_NE(nullptr, X509_get0_subject_key_id(certificate.get()));

  // The file passes the check of an existing certificate.
  EXPECT_EQ("", certificateProblem(text, std::time(nullptr)));
}

TEST(CertificateGenerationTest, EveryGenerationHasAKeyAndSerialOfItsOwn) {
  core_test::TempDir home;
  const std::string first = core_test::read_file(generateSelfSignedCertificate(home / "1.pem"));
  const std::string second = core_test::read_file(generateSelfSignedCertificate(home / "2.pem"));
  const Owned<X509> one = certificate_test::readCertificate(first);
  const Owned<X509> two = certificate_test::readCertificate(second);
  ASSERT_TRUE(one && two);
  EXPECT_NE(0, ASN1_INTEGER_cmp(X509_get0_serialNumber(one.get()),
                                X509_get0_serialNumber(two.get())));
  EXPECT_NE(1, EVP_PKEY_eq(certificate_test::readKey(first).get(),
                           certificate_test::readKey(second).get()));
}

TEST(CertificateGenerationTest, AddsOnlyExtensionsThatOpensslAccepts) {
  Owned<X509> certificate(X509_new());
  EXPECT_EQ(1, addCertificateExtension(certificate.get(), NID_basic_constraints,
                                       "critical,CA:FALSE"));
  EXPECT_EQ(0, addCertificateExtension(certificate.get(), NID_key_usage, "noSuchUsage"));
  EXPECT_EQ(0, addCertificateExtension(certificate.get(), NID_subject_alt_name, "DNS"));
  EXPECT_EQ(1, X509_get_ext_count(certificate.get()));
}

// A generation that fails leaves what stood at the path as it was and no
// temporary file beside it.
TEST(CertificateGenerationTest, AFailureNamesTheFileAndItsReasonAndChangesNothing) {
  struct Case {
    const char* name;
    int keyBits;
    std::function<std::string(const core_test::TempDir&)> prepare;  // the path
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"key refused by OpenSSL", 256,
       [](const core_test::TempDir& dir) {
         core_test::write_file(dir / "c.pem", "old");
         return dir / "c.pem";
       },
       "OpenSSL cannot generate the RSA key: "},
      {"missing directory", 0,
       [](const core_test::TempDir& dir) { return dir / "missing/c.pem"; },
       "No such file or directory"},
      {"directory at the path", 0,
       [](const core_test::TempDir& dir) {
         EXPECT_EQ(0, ::mkdir((dir / "c.pem").c_str(), 0700));
         return dir / "c.pem";
       },
       "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core_test::TempDir dir;
    const KeyBits bits(c.keyBits);
    const std::string path = c.prepare(dir);
    const std::vector<std::string> before = entriesOf(dir.path());
    const auto failure = core_test::thrown_error([&] { generateSelfSignedCertificate(path); });
    ASSERT_TRUE(failure);
    EXPECT_EQ((std::vector<int>{4, 2, 1, 2}), core_test::codes(*failure));
    ASSERT_EQ(2u, failure->getMessages().size());
    EXPECT_EQ(core_test::catalogue("err_file_create", path), failure->getMessages()[0]);
    EXPECT_THAT(failure->getMessages()[1], StartsWith(c.reason));
    EXPECT_EQ(before, entriesOf(dir.path()));
    if (c.keyBits != 0) {
      EXPECT_THAT(failure->getMessages()[1], HasSubstr("key size too small"));
      EXPECT_EQ("old", core_test::read_file(path));
    }
  }
}

// ---------------------------------------------------------------------------
// The check of an existing default file.

constexpr long kDay = 24 * 60 * 60;

std::string fileOf(EVP_PKEY* key, const EVP_MD* digest, long from, long to) {
  return certificate_test::keyPem(key) +
         certificate_test::certificatePem(
             certificate_test::selfSigned(key, digest, from, to).get());
}

TEST(CertificateCheckTest, AcceptsOnlyAMatchingStrongCertificateWithTimeLeft) {
  using certificate_test::rsaKey;
  EVP_PKEY* rsa2048 = rsaKey(2048);
  const std::string good = fileOf(rsa2048, EVP_sha256(), -kDay, 365 * kDay);
  const std::string certificate =
      certificate_test::certificatePem(certificate_test::selfSigned(
          rsa2048, EVP_sha256(), -kDay, 365 * kDay).get());
  const Owned<EVP_PKEY> ec = certificate_test::ecKey();
  struct Case {
    const char* name;
    std::string text;
    std::string problem;
  };
  const std::vector<Case> cases = {
      {"generated form", good, ""},
      {"certificate before the key", certificate + certificate_test::keyPem(rsa2048), ""},
      {"SHA-384", fileOf(rsa2048, EVP_sha384(), -kDay, 365 * kDay), ""},
      {"31 days left", fileOf(rsa2048, EVP_sha256(), -kDay, 31 * kDay), ""},
      {"empty", "", "no unencrypted PEM private key"},
      {"not PEM", "Private-Key: (2048 bit)\nmodulus:\n    00:c4\n", "no unencrypted PEM private key"},
      {"certificate without key", certificate, "no unencrypted PEM private key"},
      {"encrypted key", certificate_test::keyPem(rsa2048, "secret") + certificate,
       "no unencrypted PEM private key"},
      {"key without certificate", certificate_test::keyPem(rsa2048), "no PEM certificate"},
      {"key of another certificate", certificate_test::keyPem(rsaKey(1024)) + certificate,
       "the key does not belong to the certificate"},
      {"EC key", fileOf(ec.get(), EVP_sha256(), -kDay, 365 * kDay), "the key is not an RSA key"},
      {"RSA 1024", fileOf(rsaKey(1024), EVP_sha256(), -kDay, 365 * kDay),
       "an RSA key of 1024 bits, fewer than 2048"},
      {"RSA 512 with MD5", fileOf(rsaKey(512), EVP_md5(), -kDay, 365 * kDay),
       "an RSA key of 512 bits, fewer than 2048"},
      {"MD5", fileOf(rsa2048, EVP_md5(), -kDay, 365 * kDay), "signed with MD5, weaker than SHA-256"},
      {"SHA-1", fileOf(rsa2048, EVP_sha1(), -kDay, 365 * kDay),
       "signed with SHA1, weaker than SHA-256"},
      {"expired", fileOf(rsa2048, EVP_sha256(), -366 * kDay, -kDay), "it has expired"},
      {"29 days left", fileOf(rsa2048, EVP_sha256(), -kDay, 29 * kDay), "it expires within 30 days"},
      {"larger than 1 MiB", good + std::string(kMaxCertificateFileBytes, '\n'),
       "the file is larger than 1 MiB"},
  };
  const std::time_t now = std::time(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.problem, certificateProblem(c.text, now));
  }
}

TEST(CertificateCheckTest, AnUnusableDefaultFileIsMadeAnewAndAGoodOneKept) {
  core_test::TempDir home;
  const std::string path = home / "ziradizi.pem";
  const std::string good =
      fileOf(certificate_test::rsaKey(2048), EVP_sha256(), -kDay, 365 * kDay);
  core_test::write_file(path, good);
  {
    core_test::LogTail log;
    EXPECT_EQ(path, useExistingCertificate(path));
    EXPECT_EQ(good, core_test::read_file(path));
    EXPECT_EQ("", log.text());
  }

  const std::string weak = fileOf(certificate_test::rsaKey(512), EVP_md5(), -kDay, 365 * kDay);
  core_test::write_file(path, weak);
  core_test::LogTail log;
  EXPECT_EQ(path, useExistingCertificate(path));
  EXPECT_EQ("Warning: the web certificate " + path +
                " cannot be used (an RSA key of 512 bits, fewer than 2048); a new self-signed "
                "certificate is generated.\n"
                "Generate self-signed certificate for access to web interface to " +
                path + "\n",
            log.text());
  const std::string made = core_test::read_file(path);
  EXPECT_EQ("", certificateProblem(made, std::time(nullptr)));
  EXPECT_EQ(0600u, core_test::mode_of(path));
}

}  // namespace
