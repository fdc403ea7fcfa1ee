// The command get_product_icon over the loopback scripted HTTP server: the
// icons, the size cap, error statuses, other protocols, redirects and the
// refusals; the environment's proxy, read on the caller's thread; the icon
// cache: downloads beside the requests, what it downloads again and when,
// the failures it keeps.

#include "webui/product_icon.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <boost/make_shared.hpp>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "catalogue/build_manager.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"
#include "core/xml_guard.h"
#include "sources/tests/download_test_support.h"
#include "webui/backend_protocol.h"
#include "webui/download_url.h"
#include "webui/tests/document_support.h"
#include "webui/web_state.h"

// This program's own getenv, which the C library's callers outside the
// library (libcurl among them) reach in its place. While an
// EnvironmentReads watches, it counts the reads of every thread but the
// watching one: a download's thread must read no variable, as the command
// loop's thread changes the environment.
namespace {
std::atomic<bool> g_watchingReads{false};
std::atomic<std::thread::id> g_readingThread;
std::atomic<int> g_readsElsewhere{0};
}  // namespace

extern "C" char* getenv(const char* name) noexcept {
  if (g_watchingReads && std::this_thread::get_id() != g_readingThread.load()) ++g_readsElsewhere;
  const std::size_t length = std::strlen(name);
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') return *entry + length + 1;
  }
  return nullptr;
}

namespace {

using download_test::HttpServer;

// Counts, while it lives, the environment's reads by the other threads.
class EnvironmentReads {
 public:
  EnvironmentReads() {
    g_readsElsewhere = 0;
    g_readingThread = std::this_thread::get_id();
    g_watchingReads = true;
  }
  ~EnvironmentReads() { g_watchingReads = false; }
  int elsewhere() const { return g_readsElsewhere; }
};

std::vector<unsigned char> bytesOf(const std::string& text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

// A cache whose requests wait for their downloads (as long as a test may
// take), for the tests of what a download gives.
ProductIconCache::Settings waitingForDownloads() {
  ProductIconCache::Settings settings;
  settings.arrivalWait = core_test::time_bound(std::chrono::milliseconds(10000));
  return settings;
}

// The icon at `url` once its download has ended (asked every 50 ms, for
// 10 s at most); none when it did not arrive.
std::optional<std::vector<unsigned char>> arrival(ProductIconCache& icons, const std::string& url) {
  const auto deadline =
      std::chrono::steady_clock::now() + core_test::time_bound(std::chrono::seconds(10));
  std::optional<std::vector<unsigned char>> arrived;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto failure = core_test::thrown_error([&] { arrived = icons.fetch(url, DownloadUrl::Limits()); });
    if (!failure || failure->getRetry() != 2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return arrived;
}

class ProductIconTest : public ::testing::Test {
 protected:
  ProductIconTest() : server(files.path()) {
    core_test::write_file(files.path() + "/on.png", "enabled icon \x01\x02\xff");
    core_test::write_file(files.path() + "/off.png", "disabled icon");
    core_test::write_file(files.path() + "/max.png", core_test::pattern(DownloadUrl::kMaxBytes));
    core_test::write_file(files.path() + "/over.png",
                          core_test::pattern(DownloadUrl::kMaxBytes + 1));
  }

  // A catalogue of one product with these icon URLs.
  BuildManager catalogueWith(const std::string& active, const std::string& disabled) {
    auto product = boost::make_shared<Product>("tarvo", "Tarvo");
    product->active_icon = active;
    product->disabled_icon = disabled;
    return BuildManager({boost::make_shared<Release>(product, "TARVO_1_0", "Tarvo", "1.0", "0")});
  }

  // The answer's root to a request for the product's icon, or the failure.
  // Each request has a cache of its own unless `cache` is given.
  std::string ask(const BuildManager& catalogue, const std::string& attributes,
                  std::optional<error>* failure = nullptr, ProductIconCache* cache = nullptr) {
    TiXmlDocument request;
    EXPECT_TRUE(tinybind::guardedParse(request, "<request><command value=\"get_product_icon\" " +
                                                    attributes + "/></request>")
                    .ok());
    BackendProtocol protocol;
    protocol.startAnswer();
    DownloadUrl::Limits limits;
    limits.totalSeconds = 1;
    ProductIconCache own(waitingForDownloads());
    const auto thrown = core_test::thrown_error([&] {
      sendProductIcon(protocol, &catalogue, tinybind::ConstElement(request.RootElement()),
                      cache != nullptr ? *cache : own, limits);
    });
    if (failure != nullptr) *failure = thrown;
    EXPECT_EQ(thrown.has_value(), failure != nullptr) << (thrown ? thrown->getText() : "");
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    protocol.rootElement()->Accept(&printer);
    return printer.Str();
  }

  // The decoded `data` of the answer, read back as the front end reads it.
  std::vector<unsigned char> icon(const BuildManager& catalogue, const std::string& attributes) {
    const std::string answer = ask(catalogue, attributes);
    TiXmlDocument parsed;
    EXPECT_TRUE(tinybind::guardedParse(parsed, answer).ok());
    const TiXmlElement* data = parsed.RootElement()->FirstChildElement("data");
    EXPECT_STREQ(parsed.RootElement()->Attribute("status"), "ok");
    if (data == nullptr || data->GetText() == nullptr) {
      ADD_FAILURE() << answer.substr(0, 200);
      return {};
    }
    EXPECT_STREQ(data->Attribute("encoding"), "base64");
    return document_test::decodedBase64(data->GetText());
  }

  core_test::TempDir files;
  HttpServer server;
};

TEST_F(ProductIconTest, EnabledAndDisabledIconsAndTheCap) {
  const BuildManager catalogue =
      catalogueWith(server.url("/files/on.png"), server.url("/files/off.png"));
  EXPECT_EQ(icon(catalogue, "prod_id=\"tarvo\" enabled=\"true\""),
            bytesOf("enabled icon \x01\x02\xff"));
  EXPECT_EQ(icon(catalogue, "prod_id=\"tarvo\" enabled=\"false\""), bytesOf("disabled icon"));

  const BuildManager sized =
      catalogueWith(server.url("/files/max.png"), server.url("/files/over.png"));
  EXPECT_EQ(icon(sized, "prod_id=\"tarvo\" enabled=\"yes\""),
            bytesOf(core_test::pattern(DownloadUrl::kMaxBytes)));
  std::optional<error> failure;
  ask(sized, "prod_id=\"tarvo\" enabled=\"no\"", &failure);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->getText(), core_test::catalogue("err_no_space2") + "\n");
  EXPECT_EQ(core_test::codes(*failure), (std::vector<int>{4, 1, 1, 2}));
}

TEST_F(ProductIconTest, DownloadFailuresAreSystemErrorsNamingTheUrl) {
  core_test::write_file(files.path() + "/secret", "root:secret-hash:19000");
  struct Case {
    const char* what;
    std::string url;
    std::string reason;  // a part of libcurl's text
  };
  const download_test::ClosedPort closed;
  const Case cases[] = {
      {"an error status", server.url("/status/404/on.png"),
       "The requested URL returned error: 404"},
      {"another protocol", "file://" + files.path() + "/secret", "Protocol \"file\" not supported"},
      {"a closed port", "http://127.0.0.1:" + std::to_string(closed.port()) + "/on.png",
       "Failed to connect to 127.0.0.1 port"},
      // 20 KiB a second: the whole icon would take 51 s.
      {"a host that trickles past the time limit", server.url("/slow/max.png"),
       "Operation timed out after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto started = std::chrono::steady_clock::now();
    std::optional<error> failure;
    const std::string answer =
        ask(catalogueWith(c.url, c.url), "prod_id=\"tarvo\" enabled=\"true\"", &failure);
    EXPECT_LT(std::chrono::steady_clock::now() - started, core_test::time_bound(std::chrono::seconds(5)));
    ASSERT_TRUE(failure);
    const std::string text = failure->getText();
    EXPECT_EQ(text.rfind("Failed to download the package " + c.url + ":\n", 0), 0u) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_STREQ(failure->getClassName(), "system");
    EXPECT_EQ(answer.find("secret-hash"), std::string::npos);
    EXPECT_EQ(text.find("secret-hash"), std::string::npos);
  }
}

TEST_F(ProductIconTest, ARedirectIsNotFollowed) {
  HttpServer target(files.path());
  const std::string url = server.url("/goto/" + std::to_string(target.port()) + "/on.png");
  std::optional<error> failure;
  ask(catalogueWith(url, url), "prod_id=\"tarvo\" enabled=\"true\"", &failure);
  ASSERT_TRUE(failure);
  // The redirect's empty body reaches the data writer, which refuses it.
  EXPECT_STREQ(failure->getClassName(), "internal");
  EXPECT_NE(failure->getText().find(" backend_protocol, line "), std::string::npos);
  EXPECT_EQ(server.count("/goto/" + std::to_string(target.port()) + "/on.png"), 1);
  EXPECT_TRUE(target.requests().empty());
}

TEST_F(ProductIconTest, RefusedRequests) {
  const BuildManager catalogue = catalogueWith(server.url("/files/on.png"), "");
  struct Case {
    const char* what;
    std::string attributes;
  };
  for (const Case& c : {Case{"no disabled icon", "prod_id=\"tarvo\" enabled=\"false\""},
                        Case{"an unknown product", "prod_id=\"nothing\" enabled=\"true\""}}) {
    SCOPED_TRACE(c.what);
    std::optional<error> failure;
    ask(catalogue, c.attributes, &failure);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->getText(), "A URL for a product icon is not defined.\n");
    EXPECT_STREQ(failure->getClassName(), "repository");
  }
  TiXmlDocument request;
  ASSERT_TRUE(tinybind::guardedParse(
                  request,
                  "<request><command value=\"get_product_icon\" prod_id=\"tarvo\" enabled=\"Yes\"/>"
                  "</request>")
                  .ok());
  BackendProtocol protocol;
  protocol.startAnswer();
  ProductIconCache icons;
  EXPECT_THROW(
      sendProductIcon(protocol, &catalogue, tinybind::ConstElement(request.RootElement()), icons),
      tinybind::err);
  EXPECT_TRUE(server.requests().empty());
}

// Any visitor may ask for the icons: a URL is downloaded once, a failed one
// again only after a pause that doubles with each failure, and the cache
// holds its bounds by dropping the icon used longest ago.
TEST_F(ProductIconTest, TheCacheDownloadsAUrlOnceAndAFailedOneAfterLongerPauses) {
  using Clock = ProductIconCache::Clock;
  using std::chrono::seconds;
  const DownloadUrl::Limits limits;
  const std::string on = server.url("/files/on.png"), missing = server.url("/files/none.png");
  ProductIconCache icons(waitingForDownloads());
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(icons.fetch(on, limits, start), bytesOf("enabled icon \x01\x02\xff"));
  EXPECT_EQ(server.count("/files/on.png"), 1);

  // Failures at 0, 60 and 180 s: each is answered until its pause is over.
  Clock::time_point failedAt = start;
  int tries = 0;
  for (const seconds pause : {seconds(60), seconds(120)}) {
    const auto first = core_test::thrown_error([&] { icons.fetch(missing, limits, failedAt); });
    ASSERT_TRUE(first);
    EXPECT_EQ(server.count("/files/none.png"), ++tries);
    const auto again =
        core_test::thrown_error([&] { icons.fetch(missing, limits, failedAt + pause - seconds(1)); });
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getText(), first->getText());
    EXPECT_EQ(server.count("/files/none.png"), tries) << "tried again before " << pause.count() << " s";
    failedAt += pause;
  }
  EXPECT_TRUE(core_test::thrown_error([&] { icons.fetch(missing, limits, failedAt); }));
  EXPECT_EQ(server.count("/files/none.png"), 3);
  // The pause doubles up to a ceiling of 16 minutes.
  std::vector<long> pauses;
  for (int failures = 1; failures <= 7; ++failures) pauses.push_back(icons.retryPause(failures).count());
  EXPECT_EQ(pauses, (std::vector<long>{60, 120, 240, 480, 960, 960, 960}));

  // Four icons of the largest size fill the bytes kept: a fifth drops the
  // one used longest ago (max-0; on.png was used since), which is then
  // downloaded again, and the small one is not.
  static_assert(ProductIconCache::kMaxBytes == 4 * DownloadUrl::kMaxBytes);
  for (int i = 0; i < 4; ++i) {
    core_test::write_file(files.path() + "/max-" + std::to_string(i) + ".png",
                          core_test::pattern(DownloadUrl::kMaxBytes - 100));
  }
  for (int i = 0; i < 4; ++i) icons.fetch(server.url("/files/max-" + std::to_string(i) + ".png"), limits);
  icons.fetch(on, limits);
  icons.fetch(server.url("/files/max.png"), limits);
  icons.fetch(server.url("/files/max-0.png"), limits);
  icons.fetch(on, limits);
  EXPECT_EQ(server.count("/files/max-0.png"), 2);
  EXPECT_EQ(server.count("/files/on.png"), 1);

  // As many URLs as the cache holds icons, and one more: the first goes.
  for (std::size_t i = 0; i <= ProductIconCache::kMaxIcons; ++i) {
    core_test::write_file(files.path() + "/n" + std::to_string(i), "icon");
    icons.fetch(server.url("/files/n" + std::to_string(i)), limits);
  }
  icons.fetch(server.url("/files/n" + std::to_string(ProductIconCache::kMaxIcons)), limits);
  icons.fetch(server.url("/files/n0"), limits);
  EXPECT_EQ(server.count("/files/n" + std::to_string(ProductIconCache::kMaxIcons)), 1);
  EXPECT_EQ(server.count("/files/n0"), 2);
}

// The URLs come from the catalogue and any visitor may ask for them: a
// failed URL keeps its pause however many URLs fail, more than the icons
// the cache keeps.
TEST_F(ProductIconTest, EveryFailedUrlKeepsItsPause) {
  const DownloadUrl::Limits limits;
  ProductIconCache icons(waitingForDownloads());
  const std::size_t urls = ProductIconCache::kMaxIcons + 1;
  const auto target = [](std::size_t i) { return "/status/404/f" + std::to_string(i); };
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < urls; ++i) {
      EXPECT_TRUE(core_test::thrown_error([&] { icons.fetch(server.url(target(i)), limits); }));
    }
  }
  int downloads = 0;
  for (std::size_t i = 0; i < urls; ++i) downloads += server.count(target(i));
  EXPECT_EQ(downloads, static_cast<int>(urls));

  // They go with the catalogue: a failed URL of the next is tried at once.
  WebBackendState state(false);
  const std::string url = server.url("/status/500/g");
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(arrival(state.productIcons, url));
  EXPECT_EQ(server.count("/status/500/g"), 1);
  state.dropCatalogue();
  EXPECT_FALSE(arrival(state.productIcons, url));
  EXPECT_EQ(server.count("/status/500/g"), 2);
}

// Downloads under way are never dropped to make room: the cache fills with
// icons around them, and they go on and deliver.
TEST_F(ProductIconTest, TheCacheFillsWhileDownloadsRun) {
  ProductIconCache icons;
  const DownloadUrl::Limits limits;
  const std::string stalled = server.url("/stallafter/0/on.png");
  core_test::write_file(files.path() + "/slow.png", core_test::pattern(48 * 1024));
  const std::string slow = server.url("/slow/slow.png");
  for (const std::string& url : {stalled, slow}) {
    EXPECT_EQ(core_test::thrown_error([&] { icons.fetch(url, limits); })->getRetry(), 2);
  }
  for (std::size_t i = 0; i <= ProductIconCache::kMaxIcons; ++i) {
    core_test::write_file(files.path() + "/n" + std::to_string(i), "icon " + std::to_string(i));
    EXPECT_EQ(arrival(icons, server.url("/files/n" + std::to_string(i))), bytesOf("icon " + std::to_string(i)));
  }
  EXPECT_EQ(arrival(icons, slow), bytesOf(core_test::pattern(48 * 1024)));
  EXPECT_EQ(core_test::thrown_error([&] { icons.fetch(stalled, limits); })->getRetry(), 2);
  EXPECT_EQ(server.count("/slow/slow.png"), 1);
  EXPECT_EQ(server.count("/stallafter/0/on.png"), 1);
}

// A download never holds a request longer than the moment the request that
// starts it waits: hosts that stall are answered "not yet" at once, however
// often they are asked, with one download each and a bounded number in all;
// stopping them ends them at once, and an icon that comes slowly is served
// once it has arrived.
TEST_F(ProductIconTest, DownloadsRunBesideTheRequests) {
  using std::chrono::milliseconds;
  ProductIconCache::Settings settings;
  settings.arrivalWait = milliseconds(200);
  settings.maxDownloads = 2;
  ProductIconCache icons(settings);
  const DownloadUrl::Limits limits;  // 30 s in all
  const std::string stalled = server.url("/stallafter/0/on.png");
  const std::string alsoStalled = server.url("/stallafter/3/off.png");
  const std::string fast = server.url("/files/off.png");

  const auto millisecondsSince = [](std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start).count();
  };
  // A call answered "not yet" within `bound`.
  const auto notYet = [&](const std::string& url, milliseconds bound, const char* what) {
    SCOPED_TRACE(what);
    const auto started = std::chrono::steady_clock::now();
    const auto failure = core_test::thrown_error([&] { icons.fetch(url, limits); });
    EXPECT_LT(millisecondsSince(started), core_test::time_bound(bound).count());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->getText(), "The product icon has not been downloaded yet.\n");
    EXPECT_EQ(core_test::codes(*failure), (std::vector<int>{4, 2, 1, 1}));
  };
  notYet(stalled, milliseconds(1000), "the request that starts a download waits a moment");
  for (int i = 0; i < 3; ++i) notYet(stalled, milliseconds(100), "a download under way");
  notYet(alsoStalled, milliseconds(1000), "a second download");
  notYet(fast, milliseconds(100), "no third download at once");
  EXPECT_EQ(server.count("/stallafter/0/on.png"), 1);
  EXPECT_EQ(server.count("/files/off.png"), 0);

  const auto stopping = std::chrono::steady_clock::now();
  icons.stopDownloads();
  EXPECT_LT(millisecondsSince(stopping), core_test::time_bound(milliseconds(500)).count());
  EXPECT_EQ(arrival(icons, fast), bytesOf("disabled icon"));

  // 24 KiB in 1 KiB pieces, 50 ms apart.
  core_test::write_file(files.path() + "/slow.png", core_test::pattern(24 * 1024));
  const std::string slow = server.url("/slow/slow.png");
  notYet(slow, milliseconds(1000), "a slow icon");
  EXPECT_EQ(arrival(icons, slow), bytesOf(core_test::pattern(24 * 1024)));
  EXPECT_EQ(server.count("/slow/slow.png"), 1);
}

// The download takes the proxy of the environment as libcurl would (never
// the upper-case HTTP_PROXY), read before the transfer starts: its thread
// reads no variable.
TEST_F(ProductIconTest, TheEnvironmentsProxyAsLibcurlChoosesIt) {
  const char* const names[] = {"http_proxy", "HTTP_PROXY",  "https_proxy", "HTTPS_PROXY",
                               "all_proxy",  "ALL_PROXY",   "no_proxy",    "NO_PROXY"};
  struct Case {
    std::vector<std::pair<const char*, const char*>> environment;
    const char* url;
    const char* proxy;
    const char* noProxy;
  };
  const Case cases[] = {
      {{{"HTTP_PROXY", "upper"}}, "http://h/i", "", ""},
      {{{"http_proxy", "lower"}, {"HTTPS_PROXY", "tls"}}, "http://h/i", "lower", ""},
      {{{"HTTPS_PROXY", "tls"}}, "https://h/i", "tls", ""},
      {{{"https_proxy", "lower"}, {"HTTPS_PROXY", "tls"}}, "HTTPS://h/i", "lower", ""},
      {{{"http_proxy", ""}, {"all_proxy", "all"}, {"ALL_PROXY", "ALL"}}, "http://h/i", "all", ""},
      {{{"ALL_PROXY", "ALL"}, {"NO_PROXY", "spared"}}, "https://h/i", "ALL", "spared"},
      {{{"no_proxy", "lower"}, {"NO_PROXY", "spared"}}, "http://h/i", "", "lower"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + std::string(" ") + c.proxy);
    std::vector<std::unique_ptr<core_test::ScopedEnv>> environment;
    for (const char* name : names) environment.push_back(std::make_unique<core_test::ScopedEnv>(name));
    for (const auto& [name, value] : c.environment) {
      environment.push_back(std::make_unique<core_test::ScopedEnv>(name, value));
    }
    const DownloadUrl::Proxy chosen = DownloadUrl::environmentProxy(c.url);
    EXPECT_EQ(chosen.proxy, c.proxy);
    EXPECT_EQ(chosen.noProxy, c.noProxy);
  }

  // Through the scripted server as the proxy, unless the host is spared.
  const download_test::ClosedPort closed;
  const std::string url = "http://127.0.0.1:" + std::to_string(closed.port()) + "/i.png";
  std::vector<std::unique_ptr<core_test::ScopedEnv>> environment;
  for (const char* name : names) environment.push_back(std::make_unique<core_test::ScopedEnv>(name));
  core_test::ScopedEnv proxy("http_proxy", "http://127.0.0.1:" + std::to_string(server.port()));
  const EnvironmentReads reads;
  EXPECT_EQ(icon(catalogueWith(url, url), "prod_id=\"tarvo\" enabled=\"true\""),
            bytesOf("proxied " + url + " none\n"));
  core_test::ScopedEnv spared("no_proxy", "127.0.0.1");
  std::optional<error> failure;
  ask(catalogueWith(url, url), "prod_id=\"tarvo\" enabled=\"true\"", &failure);
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->getText().find("Failed to connect to 127.0.0.1 port"), std::string::npos)
      << failure->getText();
  EXPECT_EQ(reads.elsewhere(), 0);
}

}  // namespace
