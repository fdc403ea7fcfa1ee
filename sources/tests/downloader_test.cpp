// Downloader and CurlDownloader against the loopback servers: answers and
// retries, progress, cancellation, proxy and credentials, setup failures.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <memory>
#include <optional>
#include <regex>
#include <thread>

#include "core/progress.h"
#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"
#include "sources/curl_downloader.h"
#include "sources/downloader.h"
#include "sources/tests/download_test_support.h"

namespace {

using core_test::catalogue;
using core_test::codes;
using download_test::FtpServer;
using download_test::HttpServer;
using download_test::occurrences;

// The error a download of base + rel into `local` throws, or nothing.
std::optional<http_error> http_failure(const std::string& base, const std::string& rel,
                                       const std::string& local) {
  std::unique_ptr<Downloader> d(Downloader::create(local, rel));
  d->addUrl(base);
  try {
    d->download();
  } catch (const http_error& e) {
    return e;
  }
  return std::nullopt;
}

class DownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core_test::write_file(root_ / "a.bin", core_test::pattern(3000));
    core_test::write_file(root_ / "big.bin", core_test::pattern(200000));
    core_test::write_file(root_ / "slow.bin", core_test::pattern(20 * 1024));
  }
  void TearDown() override {
    Downloader::setStallTime(Downloader::kStallTime);
    Downloader::setProxy("", 0);
    Downloader::setProxyAuth("", "");
    Progress::resetCancel();
  }

  core_test::TempDir root_;
  core_test::TempDir out_;
};

TEST_F(DownloaderTest, AnswersRetriesAndFinalCodes) {
  HttpServer server(root_.path());
  struct Row {
    std::string rel;         // below the server's root URL
    std::string served;      // the file expected locally; "" when the download fails
    int transfers;           // requests the server sees for rel
    int code;                // http_error::code
  };
  const std::vector<Row> rows = {
      {"files/a.bin", "a.bin", 1, 0},
      {"status/404/x", "", 1, 404},
      {"status/401/x", "", 1, 401},
      {"status/402/x", "", 1, 402},
      {"status/403/x", "", 1, 403},
      {"status/418/x", "", 1, 418},
      {"status/500/x", "", 4, 500},
      {"redirect/1/a.bin", "a.bin", 1, 0},
      {"redirect/2/a.bin", "", 4, 302},
      {"cut/big.bin", "big.bin", 2, 0},
      {"overlong/a.bin", "a.bin", 2, 0},  // the retry is shorter than what the first wrote
      {"cutafter/1000/big.bin", "", 4, 200},  // every transfer cut short
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rel);
    core_test::LogTail log;
    const std::string local = out_ / ("sub/" + std::to_string(&row - rows.data()));
    const std::optional<http_error> e = http_failure(server.url("/"), row.rel, local);
    EXPECT_EQ(row.transfers, server.count("/" + row.rel));
    EXPECT_EQ(row.transfers - 1, occurrences(log.text(), ", retry...\n"));
    if (!row.served.empty()) {
      EXPECT_FALSE(e.has_value()) << e->getText();
      EXPECT_EQ(core_test::read_file(root_ / row.served), core_test::read_file(local));
      continue;
    }
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ((std::vector<int>{1, 2, 1, 2}), codes(*e));
    EXPECT_EQ(server.url("/" + row.rel), e->url);
    EXPECT_EQ(row.code, e->code);
    const std::string prefix = "Failed to download the package " + server.url("/" + row.rel) + ":\n";
    EXPECT_EQ(prefix, e->getText().substr(0, prefix.size()));
    EXPECT_GT(e->getText().size(), prefix.size() + 1) << "libcurl's text is missing";
    if (row.code >= 400) {
      EXPECT_NE(std::string::npos, e->getText().find(std::to_string(row.code)));
    }
  }
  // Nothing else was asked: each redirect row adds the redirect's target.
  EXPECT_EQ(1 + 5 + 4 + (1 + 1) + 4 * (1 + 1) + 2 + 2 + 4, static_cast<int>(server.requests().size()));
}

// A server that sends half the file and then nothing more: each transfer
// fails once it has received nothing for the stall time, and the download
// ends after the four transfers with the download error instead of hanging.
// A transfer that is slow but keeps receiving may last longer than that.
TEST_F(DownloaderTest, StalledTransfersFailAndAreRetried) {
  ASSERT_EQ(std::chrono::seconds(120), Downloader::stallTime());
  Downloader::setStallTime(std::chrono::seconds(1));
  HttpServer server(root_.path());
  core_test::LogTail log;
  const std::string rel = "stallafter/100000/big.bin";
  const std::string local = out_ / "stalled.bin";
  const auto started = std::chrono::steady_clock::now();
  const std::optional<http_error> e = http_failure(server.url("/"), rel, local);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(4, server.count("/" + rel));
  EXPECT_EQ(3, occurrences(log.text(), ", retry...\n"));
  EXPECT_EQ((std::vector<int>{1, 2, 1, 2}), codes(*e));
  EXPECT_EQ(200, e->code);
  const std::string prefix = "Failed to download the package " + server.url("/" + rel) + ":\n";
  EXPECT_EQ(prefix, e->getText().substr(0, prefix.size()));
  EXPECT_NE(std::string::npos, e->getText().find("too slow", prefix.size())) << e->getText();
  EXPECT_GE(took, std::chrono::seconds(4));
  EXPECT_LT(took, core_test::time_bound(std::chrono::seconds(60)));
  // The last transfer's half stays.
  EXPECT_EQ(core_test::read_file(root_ / "big.bin").substr(0, 100000), core_test::read_file(local));

  // 40 KiB in 1 KiB pieces 50 ms apart: twice the stall time, never below
  // the limit.
  core_test::write_file(root_ / "slower.bin", core_test::pattern(40 * 1024));
  std::unique_ptr<Downloader> slow(Downloader::create(out_ / "slower.bin", "slow/slower.bin"));
  slow->addUrl(server.url("/"));
  EXPECT_NO_THROW(slow->download());
  EXPECT_EQ(core_test::read_file(root_ / "slower.bin"), core_test::read_file(out_ / "slower.bin"));
}

TEST_F(DownloaderTest, RefusedPortIsTriedFourTimes) {
  core_test::LogTail log;
  const download_test::ClosedPort closed;
  const std::string base = "http://127.0.0.1:" + std::to_string(closed.port()) + "/";
  const std::optional<http_error> e = http_failure(base, "x", out_ / "x");
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(0, e->code);
  EXPECT_EQ(base + "x", e->url);
  EXPECT_EQ(3, occurrences(log.text(), ", retry...\n"));
  EXPECT_EQ(3, occurrences(log.text(), "Error: "));
}

TEST_F(DownloaderTest, DownloadsOnceAndOnlyFromTheFirstBase) {
  HttpServer server(root_.path());
  const download_test::ClosedPort closed;
  const std::string dead = "http://127.0.0.1:" + std::to_string(closed.port());
  // A good download: the second call sends nothing.
  std::unique_ptr<Downloader> good(Downloader::create(out_ / "a.bin", "a.bin"));
  good->addUrl(server.url("/files"));
  good->addUrl(dead);
  good->download();
  good->download();
  EXPECT_EQ(1, server.count("/files/a.bin"));
  // A failing first base: the second one, which would serve, is never asked,
  // and a second call after the failure sends nothing either.
  std::unique_ptr<Downloader> bad(Downloader::create(out_ / "b.bin", "a.bin"));
  bad->addUrl(server.url("/status/404/"));
  bad->addUrl(server.url("/files/"));
  EXPECT_THROW(bad->download(), http_error);
  EXPECT_NO_THROW(bad->download());
  EXPECT_EQ(1, server.count("/status/404/a.bin"));
  EXPECT_EQ(1, server.count("/files/a.bin"));
}

TEST(DownloaderProgress, PrintsWhenTheTensDigitGrows) {
  struct Row {
    std::vector<std::pair<unsigned, unsigned>> calls;
    std::string printed;
  };
  const std::vector<Row> rows = {
      {{{100, 5}, {100, 10}, {100, 19}, {100, 23}, {100, 30}, {100, 99}, {100, 100}},
       "10%..23%..30%..99%..100% was finished.\n"},
      {{{0, 500}, {0, 9000}}, ""},
      {{{1000, 0}, {3, 1}, {3, 2}, {3, 3}}, "33%..66%..100% was finished.\n"},
      {{{4000000000u, 4000000000u}}, "100% was finished.\n"},
  };
  for (const Row& row : rows) {
    Downloader::lastPercent = 55;
    std::unique_ptr<Downloader> d(Downloader::create("unused", "x"));
    d->useDefaultProgress();  // starts again from 0
    ::testing::internal::CaptureStderr();
    for (const auto& [total, received] : row.calls) Downloader::printProgress(total, received);
    EXPECT_EQ(row.printed, ::testing::internal::GetCapturedStderr());
  }
}

TEST_F(DownloaderTest, ProgressOfKnownAndUnknownSizes) {
  HttpServer server(root_.path());
  {
    std::unique_ptr<Downloader> d(Downloader::create(out_ / "slow.bin", "slow/slow.bin"));
    d->addUrl(server.url("/"));
    d->useDefaultProgress();
    ::testing::internal::CaptureStderr();
    d->download();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::regex_match(printed, std::regex("([0-9]{2}%\\.\\.){2,9}100% was finished\\.\n")))
        << printed;
    // Each printed percentage is in a higher tens than the one before.
    int last = 0;
    const std::regex number("([0-9]+)%");
    for (std::sregex_iterator it(printed.begin(), printed.end(), number), end;
         it != end; ++it) {
      const int value = std::stoi((*it)[1]);
      EXPECT_GT(value / 10, last / 10) << printed;
      last = value;
    }
  }
  std::unique_ptr<Downloader> d(Downloader::create(out_ / "chunked.bin", "chunked/big.bin"));
  d->addUrl(server.url("/"));
  d->useDefaultProgress();
  ::testing::internal::CaptureStderr();
  d->download();
  EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
  EXPECT_EQ(core_test::read_file(root_ / "big.bin"), core_test::read_file(out_ / "chunked.bin"));
}

// A cancel during the pause before a retry ends the download at once, and
// no transfer follows.
TEST_F(DownloaderTest, CancellationCutsTheRetryPauseShort) {
  const std::chrono::milliseconds pause = Downloader::retryPause();
  // Longer than the test's bound on the whole download, however long that is.
  Downloader::setRetryPause(core_test::time_bound(std::chrono::seconds(30)));
  // Nothing listens on the port of a server that has gone: every transfer
  // fails at once and is retried after the pause.
  std::string url;
  {
    HttpServer gone(root_.path());
    url = gone.url("/");
  }
  std::unique_ptr<Downloader> d(Downloader::create(out_ / "none.bin", "files/a.bin"));
  d->addUrl(url);
  std::thread canceller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Progress::requestCancel(0);
  });
  const auto started = std::chrono::steady_clock::now();
  ::testing::internal::CaptureStderr();
  const std::optional<error> e = core_test::thrown_error([&] { d->download(); });
  ::testing::internal::GetCapturedStderr();
  canceller.join();
  Downloader::setRetryPause(pause);
  Progress::resetCancel();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ("Interrupted by user\n", e->getText());
  EXPECT_EQ((std::vector<int>{2, 2, 2, 1}), codes(*e));
  EXPECT_LT(std::chrono::steady_clock::now() - started, core_test::time_bound(std::chrono::seconds(10)));
}

TEST_F(DownloaderTest, CancellationAbortsTheTransfer) {
  HttpServer server(root_.path());
  const std::string local = out_ / "slow.bin";
  std::unique_ptr<Downloader> d(Downloader::create(local, "slow/slow.bin"));
  d->addUrl(server.url("/"));
  std::thread canceller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Progress::requestCancel(0);
  });
  const auto started = std::chrono::steady_clock::now();
  const std::optional<error> e = core_test::thrown_error([&] { d->download(); });
  canceller.join();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ("Interrupted by user\n", e->getText());
  EXPECT_EQ((std::vector<int>{2, 2, 2, 1}), codes(*e));
  EXPECT_LT(std::chrono::steady_clock::now() - started, core_test::time_bound(std::chrono::seconds(2)));
  EXPECT_EQ(1, server.count("/slow/slow.bin"));
  // The partial file stays.
  struct stat st {};
  ASSERT_EQ(0, ::stat(local.c_str(), &st));
  EXPECT_LT(st.st_size, 20 * 1024);
  Progress::resetCancel();

  // A request made before the download starts ends it after the first
  // transfer, which the progress function aborts.
  Progress::requestCancel(0);
  std::unique_ptr<Downloader> early(Downloader::create(out_ / "a.bin", "files/a.bin"));
  early->addUrl(server.url("/"));
  const std::optional<error> e2 = core_test::thrown_error([&] { early->download(); });
  ASSERT_TRUE(e2.has_value());
  EXPECT_EQ("Interrupted by user\n", e2->getText());
  EXPECT_LE(server.count("/files/a.bin"), 1);
}

TEST_F(DownloaderTest, FullDiskIsNotRetried) {
  HttpServer server(root_.path());
  std::unique_ptr<Downloader> d(Downloader::create("/dev/full", "files/big.bin"));
  d->addUrl(server.url("/"));
  const std::optional<error> e = core_test::thrown_error([&] { d->download(); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(catalogue("err_no_space2") + "\n", e->getText());
  EXPECT_EQ((std::vector<int>{4, 1, 1, 2}), codes(*e));
  EXPECT_EQ(1, server.count("/files/big.bin"));
}

TEST_F(DownloaderTest, SetupFailures) {
  // No base URL.
  {
    std::unique_ptr<Downloader> d(Downloader::create(out_ / "x", "x"));
    const std::optional<error> e = core_test::thrown_error([&] { d->download(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(catalogue("err_srcs_empty") + "\n", e->getText());
    EXPECT_EQ((std::vector<int>{3, 1, 1, 3}), codes(*e));
  }
  // The directory of the local path cannot be made: a file stands in its way.
  {
    core_test::write_file(out_ / "plain", "");
    const std::string dir = out_ / "plain/d";
    const std::optional<error> e =
        core_test::thrown_error([&] { delete Downloader::create(dir + "/x", "x"); });
    ASSERT_TRUE(e.has_value());
    const std::string newest = "Unable to create the directory " + dir + ".\n";
    EXPECT_EQ(newest, e->getText().substr(0, newest.size()));
    const std::string older = "Failed to create the directory " + dir + ": ";
    EXPECT_NE(std::string::npos, e->getText().find(older, newest.size()));
    EXPECT_EQ((std::vector<int>{4, 1, 1, 2}), codes(*e));
  }
  // A local path without '/' makes no directory.
  {
    core_test::LogTail log;
    delete Downloader::create("plain.bin", "x");
    EXPECT_EQ(std::string::npos, log.text().find("create_directory"));
  }
  // The local path is a directory.
  {
    ASSERT_EQ(0, ::mkdir((out_ / "dir").c_str(), 0755));
    std::unique_ptr<Downloader> d(Downloader::create(out_ / "dir", "x"));
    d->addUrl("http://127.0.0.2:9/");
    const std::optional<error> e = core_test::thrown_error([&] { d->download(); });
    ASSERT_TRUE(e.has_value());
    const std::string text = "Failed to open the file " + out_ / "dir" + " for writing: ";
    EXPECT_EQ(text, e->getText().substr(0, text.size()));
  }
}

TEST_F(DownloaderTest, ProxyAndCredentials) {
  HttpServer server(root_.path());
  // The proxy receives the request in absolute form; the target host is
  // never contacted.
  Downloader::setProxy("127.0.0.1", server.port());
  std::unique_ptr<Downloader> plain(Downloader::create(out_ / "p1", "x"));
  plain->addUrl("http://127.0.0.2:9");
  plain->download();
  EXPECT_EQ("proxied http://127.0.0.2:9/x none\n", core_test::read_file(out_ / "p1"));
  Downloader::setProxyAuth("pu", "pp");
  std::unique_ptr<Downloader> authed(Downloader::create(out_ / "p2", "x"));
  authed->addUrl("http://127.0.0.2:9/");
  authed->download();
  EXPECT_EQ("proxied http://127.0.0.2:9/x Basic cHU6cHA=\n", core_test::read_file(out_ / "p2"));
  Downloader::setProxy("", 0);
  Downloader::setProxyAuth("", "");

  // Server credentials turn the 401 into the file.
  const std::optional<http_error> refused = http_failure(server.url("/auth"), "a.bin", out_ / "a1");
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(401, refused->code);
  std::unique_ptr<Downloader> d(Downloader::create(out_ / "a2", "a.bin"));
  d->addUrl(server.url("/auth"));
  d->setAuth("user", "secret");
  d->download();
  EXPECT_EQ(core_test::read_file(root_ / "a.bin"), core_test::read_file(out_ / "a2"));
}

TEST_F(DownloaderTest, PasswordInTheUrlIsMaskedInTextsOnly) {
  HttpServer server(root_.path());
  core_test::LogTail log;
  const std::string base = "http://someone:hush@127.0.0.1:" + std::to_string(server.port()) + "/status/404/";
  const std::optional<http_error> e = http_failure(base, "x", out_ / "x");
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(base + "x", e->url);
  const std::string prefix = "Failed to download the package http://someone:***@127.0.0.1:" +
                             std::to_string(server.port()) + "/status/404/x:\n";
  EXPECT_EQ(prefix, e->getText().substr(0, prefix.size()));
  EXPECT_EQ(std::string::npos, log.text().find("hush"));
  EXPECT_NE(std::string::npos, log.text().find("someone:***@"));
}

// Only http, https and ftp are fetched. A URL of another scheme that
// libcurl knows, in any case, is refused in the installer's words before
// anything is opened or sent; a redirect to one is refused as well, and not
// tried again. The listener stands for a local service that such a URL
// would reach (a key-value store that takes gopher's or dict's bytes as
// commands).
TEST_F(DownloaderTest, OnlyHttpHttpsAndFtpAreFetched) {
  // A transfer that reached the listener would wait for its answer.
  Downloader::setStallTime(std::chrono::seconds(1));
  download_test::SilentListener service;
  HttpServer server(root_.path());
  const std::string at = "127.0.0.1:" + std::to_string(service.port());
  core_test::LogTail log;
  struct Row {
    std::string base;
    std::string scheme;  // as the refusal names it
    std::string shown;   // the URL as the refusal names it
  };
  const std::vector<Row> refused = {
      {"gopher://" + at + "/_SET%20key%20value%0D%0A/", "gopher", ""},
      {"GOPHER://" + at + "/_SET%20key%20value%0D%0A/", "gopher", ""},
      {"dict://" + at + "/set:key:value/", "dict", ""},
      {"DiCt://" + at + "/d:x/", "dict", ""},
      {"smtp://" + at + "/", "smtp", ""},
      {"FILE://" + root_.path() + "/", "file", ""},
      {"gopher://u:hush@" + at + "/", "gopher", "gopher://u:***@" + at + "/a.bin"},
  };
  for (const Row& row : refused) {
    SCOPED_TRACE(row.base);
    const std::string local = out_ / ("refused/" + std::to_string(&row - refused.data()));
    std::unique_ptr<Downloader> d(Downloader::create(local, "a.bin"));
    d->addUrl(row.base);
    const std::optional<error> e = core_test::thrown_error([&] { d->download(); });
    ASSERT_TRUE(e.has_value());
    const std::string shown = row.shown.empty() ? row.base + "a.bin" : row.shown;
    EXPECT_EQ(catalogue("err_url_scheme", shown, row.scheme) + "\n", e->getText());
    EXPECT_EQ((std::vector<int>{2, 1, 1, 2}), codes(*e));
    EXPECT_EQ(-1, ::access(local.c_str(), F_OK)) << "the refused download opened its file";
  }

  for (const std::string scheme : {"gopher", "dict", "GOPHER", "telnet"}) {
    SCOPED_TRACE(scheme);
    const std::string rel = "moved/" + scheme + "/" + std::to_string(service.port()) + "/_SET%20key%20value";
    const std::optional<http_error> e = http_failure(server.url("/"), rel, out_ / "moved");
    ASSERT_TRUE(e.has_value());
    std::string lower = scheme;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string target = lower + "://" + at + "/_SET%20key%20value";
    EXPECT_EQ(catalogue("err_pkg_dwnld", server.url("/" + rel), catalogue("err_url_scheme", target, lower)) + "\n",
              e->getText());
    EXPECT_EQ(1, server.count("/" + rel)) << "a refused redirect is not tried again";
  }

  EXPECT_EQ(0, service.connections());
  EXPECT_EQ("", service.received());
  EXPECT_EQ(0, occurrences(log.text(), "retry..."));
  EXPECT_EQ(std::string::npos, log.text().find("hush"));
}

TEST_F(DownloaderTest, FtpServedAndMissing) {
  FtpServer server(root_.path());
  std::unique_ptr<Downloader> d(Downloader::create(out_ / "a.bin", "a.bin"));
  d->addUrl(server.url("/"));
  d->download();
  EXPECT_EQ(core_test::read_file(root_ / "a.bin"), core_test::read_file(out_ / "a.bin"));

  const std::optional<http_error> e = http_failure(server.url("/"), "missing.bin", out_ / "m");
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(0, e->code);
  EXPECT_EQ(4, server.count("missing.bin"));
  EXPECT_EQ(1, server.count("a.bin"));
}

TEST_F(DownloaderTest, UntrustedCertificateFails) {
  const std::string key = out_ / "key.pem";
  const std::string cert = out_ / "cert.pem";
  const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + key + "' -out '" +
                              cert + "' -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 " +
                              ">/dev/null 2>&1";
  ASSERT_EQ(0, std::system(command.c_str()));
  HttpServer server(root_.path(), {cert, key});
  const std::string base = "https://127.0.0.1:" + std::to_string(server.port()) + "/files/";
  const std::optional<http_error> e = http_failure(base, "a.bin", out_ / "a.bin");
  ASSERT_TRUE(e.has_value());
  const std::string prefix = "Failed to download the package " + base + "a.bin:\n";
  EXPECT_EQ(prefix, e->getText().substr(0, prefix.size()));
  EXPECT_EQ(0, server.count("/files/a.bin"));
  EXPECT_EQ("", core_test::read_file(out_ / "a.bin"));
}

}  // namespace
