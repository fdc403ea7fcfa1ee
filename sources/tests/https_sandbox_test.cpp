// HTTPS downloads with a test CA that the sandbox's system CA bundle trusts:
// verification stays on (a server of an unknown CA is refused), and an https
// source never redirects to cleartext.
// Runs only inside tests/sandbox/run-in-sandbox, whose /etc is a throwaway
// overlay.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>

#include "core/tests/test_support.h"
#include "sources/downloader.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"
#include "sources/tests/download_test_support.h"

namespace {

using download_test::HttpServer;

// SetUp appends to this file and nothing here takes the addition out again.
const char kBundle[] = "/etc/ssl/certs/ca-certificates.crt";

// Goes through the shell, so callers can pass one string with options; true only for exit status
// 0. The output is dropped, so a failing openssl shows only as the failed assertion.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

class HttpsSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before any write: a fatal failure returns from SetUp with the bundle untouched, and
    // gtest then skips the test body.
    ASSERT_TRUE(core_test::in_sandbox()) << "this test changes the system CA bundle and runs only inside "
                                            "tests/sandbox/run-in-sandbox";
    const std::string d = keys_.path() + "/";
    // The -nodes option leaves the key unencrypted, so no command here stops to ask for a
    // passphrase.
    ASSERT_TRUE(run("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=ZiradiziTestCA -keyout " + d +
                    "ca.key -out " + d + "ca.pem"));
    ASSERT_TRUE(run("openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + d + "srv.key -out " +
                    d + "srv.csr"));
    core_test::write_file(d + "ext", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    ASSERT_TRUE(run("openssl x509 -req -days 1 -in " + d + "srv.csr -CA " + d + "ca.pem -CAkey " + d +
                    "ca.key -CAcreateserial -extfile " + d + "ext -out " + d + "srv.pem"));
    // Append mode keeps the CAs already in the bundle. The temporary stream closes at the end of
    // this statement, so the file is complete before a test body downloads anything.
    std::ofstream(kBundle, std::ios::app) << core_test::read_file(d + "ca.pem");
    core_test::write_file(root_ / "products.inf3", core_test::pattern(10000));
    cert_ = d + "srv.pem";
    key_ = d + "srv.key";
  }

  core_test::TempDir keys_;
  core_test::TempDir root_;
  core_test::TempDir target_;
  std::string cert_;
  std::string key_;
};

TEST_F(HttpsSandbox, TrustedSourceServesAndNeverRedirectsToCleartext) {
  HttpServer tls(root_.path(), {cert_, key_});
  HttpServer plain(root_.path());
  const std::string base = "https://127.0.0.1:" + std::to_string(tls.port()) + "/";

  FileFetcher fetcher(SourceUrl(base + "files/"), target_.path());
  EXPECT_EQ(target_ / "products.inf3", fetcher.getFile("products.inf3", ""));
  EXPECT_EQ(core_test::read_file(root_ / "products.inf3"), core_test::read_file(target_ / "products.inf3"));
  EXPECT_EQ(1, tls.count("/files/products.inf3"));

  // A redirect from the https source to a plain http server is refused.
  const std::string rel = "goto/" + std::to_string(plain.port()) + "/products.inf3";
  // The path carries the plain server's port, which tells the TLS server where to redirect to.
  std::unique_ptr<Downloader> d(Downloader::create(target_ / "redirected", rel));
  d->addUrl(base);
  const std::optional<error> e = core_test::thrown_error([&] { d->download(); });
  ASSERT_TRUE(e.has_value());
  const std::string prefix = "Failed to download the package " + base + rel + ":\n";
  EXPECT_EQ(prefix, e->getText().substr(0, prefix.size()));
  EXPECT_EQ(0, plain.count("/files/products.inf3"));
  // Shows that the failure came after the TLS server got the request, not from a failed
  // connection. A lower bound leaves room for repeated tries.
  EXPECT_GE(tls.count("/" + rel), 1);
}

TEST_F(HttpsSandbox, ServerOfAnUnknownCaIsRefused) {
  // A self-signed server certificate that no CA of the bundle vouches for.
  const std::string d = keys_.path() + "/";
  // The certificate names the right address and is in date, so the missing trust is what is left
  // to refuse.
  ASSERT_TRUE(run("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                  "-addext subjectAltName=IP:127.0.0.1 -keyout " + d + "rogue.key -out " + d + "rogue.pem"));
  HttpServer rogue(root_.path(), {d + "rogue.pem", d + "rogue.key"});
  const std::string base = "https://127.0.0.1:" + std::to_string(rogue.port()) + "/";

  std::unique_ptr<Downloader> download(Downloader::create(target_ / "products.inf3", "products.inf3"));
  download->addUrl(base);
  const std::optional<error> e = core_test::thrown_error([&] { download->download(); });
  ASSERT_TRUE(e.has_value());
  const std::string prefix = "Failed to download the package " + base + "products.inf3:\n";
  EXPECT_EQ(prefix, e->getText().substr(0, prefix.size()));
  // No request got past the handshake.
  EXPECT_EQ(0, rogue.count("/products.inf3"));
}

}  // namespace
