// The command get_product_icon over the loopback scripted HTTP server: the
// icons, the size cap, error statuses, other protocols, redirects, a silent
// server and the refusals; what the icon cache downloads again.

#include "webui/product_icon.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <tinyxml.h>
#include <unistd.h>

#include <boost/make_shared.hpp>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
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

namespace {

using download_test::HttpServer;

std::vector<unsigned char> bytesOf(const std::string& text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

// A listener that accepts connections into its queue and never answers.
class SilentListener {
 public:
  SilentListener() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(listen(fd_, 4), 0);
    EXPECT_EQ(getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length), 0);
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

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
    ProductIconCache own;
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
  SilentListener silent;
  struct Case {
    const char* what;
    std::string url;
    std::string reason;  // a part of libcurl's text
  };
  const Case cases[] = {
      {"an error status", server.url("/status/404/on.png"),
       "The requested URL returned error: 404"},
      {"another protocol", "file://" + files.path() + "/secret", "Protocol \"file\" not supported"},
      {"a silent server", "http://127.0.0.1:" + std::to_string(silent.port()) + "/on.png",
       "Operation timed out"},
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
// again only after a minute, and the cache holds its bounds by dropping the
// icon used longest ago.
TEST_F(ProductIconTest, TheCacheDownloadsAUrlOnceAndAFailureOnlyAfterAMinute) {
  using Clock = ProductIconCache::Clock;
  const DownloadUrl::Limits limits;
  const std::string on = server.url("/files/on.png"), missing = server.url("/files/none.png");
  ProductIconCache icons;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(icons.fetch(on, limits, start), bytesOf("enabled icon \x01\x02\xff"));
  EXPECT_EQ(server.count("/files/on.png"), 1);

  const auto failure = [&](Clock::time_point at) {
    return core_test::thrown_error([&] { icons.fetch(missing, limits, at); });
  };
  const auto first = failure(start);
  ASSERT_TRUE(first);
  const auto again = failure(start + ProductIconCache::kRetryAfter - std::chrono::seconds(1));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->getText(), first->getText());
  EXPECT_EQ(server.count("/files/none.png"), 1);
  EXPECT_TRUE(failure(start + ProductIconCache::kRetryAfter));
  EXPECT_EQ(server.count("/files/none.png"), 2);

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

}  // namespace
