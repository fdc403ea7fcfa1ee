// The preferences answer and the request readers of the releases page: the
// preferences, the product selection, the locale and the icon request.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "package_tools/freebsd_ports/bsd_ports_configurator.h"
#include "core/tests/test_support.h"
#include "core/xml_guard.h"
#include "error_reports/error_report.h"
#include "sources/source_url.h"
#include "webui/backend_protocol.h"
#include "webui/tests/document_support.h"

namespace {

using document_test::printed;
using document_test::Request;

std::string preferencesAnswer(const std::string& source, const Downloader::Proxy& proxy,
                              const PortsConfiguration* ports = nullptr) {
  BackendProtocol protocol;
  protocol.startAnswer();
  protocol.sendPreferences(source, "/root/holvantis", proxy, ports);
  return printed(protocol.rootElement().require());
}

Downloader::Proxy proxyOf(const std::string& host, int port, const std::string& user,
                          const std::string& password) {
  Downloader::Proxy proxy;
  proxy.host = host;
  proxy.port = port;
  proxy.user = user;
  proxy.password = password;
  return proxy;
}

TEST(PreferencesAnswerTest, SourceTypesAndProxy) {
  struct Case {
    const char* what;
    std::string source;
    Downloader::Proxy proxy;
    std::string preferences;
  };
  const std::string target = "<target path=\"/root/holvantis\" />";
  const Case cases[] = {
      {"the maker's server",
       kDefaultUpdateSource,
       {},
       "<source type=\"tarvo\">" + target + "</source><proxy use=\"false\" />"},
      {"the same server written otherwise",
       "http://updates.holvantis.example",
       {},
       "<source type=\"mirror\"><mirror src=\"http://updates.holvantis.example\" />" + target +
           "</source><proxy use=\"false\" />"},
      {"a local catalogue",
       "/tmp/source/products.inf3",
       {},
       "<source type=\"local\"><source path=\"/tmp/source/products.inf3\" />" + target +
           "</source><proxy use=\"false\" />"},
      {"a proxy with a user: never the password", kDefaultUpdateSource,
       proxyOf("p.test", 3128, "u", "pw"),
       "<source type=\"tarvo\">" + target +
           "</source><proxy use=\"true\" host=\"p.test\" port=\"3128\">"
           "<auth user=\"u\" password_set=\"true\" /></proxy>"},
      {"a user without a password", kDefaultUpdateSource, proxyOf("p.test", 3128, "u", ""),
       "<source type=\"tarvo\">" + target +
           "</source><proxy use=\"true\" host=\"p.test\" port=\"3128\">"
           "<auth user=\"u\" password_set=\"false\" /></proxy>"},
      {"a host without a user", kDefaultUpdateSource, proxyOf("p.test", 8080, "", "pw"),
       "<source type=\"tarvo\">" + target +
           "</source><proxy use=\"true\" host=\"p.test\" port=\"8080\" />"},
      {"a user without a host", kDefaultUpdateSource, proxyOf("", 3128, "u", "pw"),
       "<source type=\"tarvo\">" + target + "</source><proxy use=\"false\" />"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(
        preferencesAnswer(c.source, c.proxy),
        "<ziradizi status=\"ok\"><preferences>" + c.preferences + "</preferences></ziradizi>");
  }
}

TEST(PreferencesAnswerTest, PortsSettings) {
  core_test::TempDir dir;
  const std::string existing = dir.path();
  struct Case {
    const char* what;
    PortsConfiguration ports;
    std::string element;
  };
  PortsConfiguration system;
  system.tarball_mode = 2;
  system.ports_tarball = "http://x/ports.tgz";
  system.portsdir = existing;
  PortsConfiguration product;
  product.portsdir = "/nonexistent/ports";
  product.cvsup_host = "cvsup.test";
  PortsConfiguration custom;
  custom.tarball_mode = 1;
  custom.ports_tarball = "http://x/ports.tgz";
  custom.portsdir = "/nonexistent/ports";
  custom.distfiles = "  http://a/  http://b/ ";
  const Case cases[] = {
      {"system ports", system,
       "<ports use=\"system\"><target path=\"" + existing +
           "\" read-only=\"true\" /><cvsup use=\"false\" /></ports>"},
      {"the product's ports", product,
       "<ports use=\"product\"><target path=\"/nonexistent/ports\" />"
       "<cvsup use=\"true\" from=\"cvsup.test\" /></ports>"},
      {"custom ports and distfiles sites", custom,
       "<ports use=\"custom\"><tarball src=\"http://x/ports.tgz\" />"
       "<target path=\"/nonexistent/ports\" /><cvsup use=\"false\" />"
       "<master_site_override>http://a/&#x0A;http://b/</master_site_override></ports>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string answer = preferencesAnswer("/s/", {}, &c.ports);
    const std::string::size_type ports = answer.find("<ports");
    ASSERT_NE(ports, std::string::npos) << answer;
    EXPECT_EQ(answer.substr(ports), c.element + "</preferences></ziradizi>");
  }
}

// ---- The preferences reader.

BackendProtocol::Preferences storedPreferences() {
  BackendProtocol::Preferences record;
  record.source = "/tmp/source/products.inf3";
  record.target = "/root/holvantis";
  record.proxy = proxyOf("p.test", 3128, "u", "pw");
  record.portsMode = "product";
  record.cvsupHost = "cvsup.old";
  record.distfiles = "http://old/";
  record.portsDir = "/usr/ports";
  return record;
}

struct PreferencesCase {
  const char* what;
  std::string request;  // the `preferences` element
  bool accepted;
  // Changes the stored record into the expected one.
  std::function<void(BackendProtocol::Preferences&)> expect;
  // The answer's root when the request is refused.
  std::string refusal;
};

// A text as the answer prints it in an element: its line ends as entities.
std::string printedText(std::string text) {
  for (std::string::size_type at = 0; (at = text.find('\n', at)) != std::string::npos;) {
    text.replace(at, 1, "&#x0A;");
  }
  return text;
}

TEST(PreferencesReaderTest, Table) {
  const auto none = [](BackendProtocol::Preferences&) {};
  const PreferencesCase cases[] = {
      {"no section changes nothing", "<preferences/>", true, none, ""},
      {"the maker's server",
       "<preferences><source type=\"tarvo\"><target path=\"/t\"/></source>"
       "</preferences>",
       true,
       [](auto& r) {
         r.source = kDefaultUpdateSource;
         r.target = "/t";
       },
       ""},
      {"a mirror",
       "<preferences><source type=\"mirror\"><mirror src=\"http://m.test/\"/>"
       "<target path=\"/t\"/></source></preferences>",
       true,
       [](auto& r) {
         r.source = "http://m.test/";
         r.target = "/t";
       },
       ""},
      // A mirror that can never be fetched: refused, and echoed masked.
      {"a blank in a mirror's password",
       "<preferences><source type=\"mirror\"><mirror src=\"http://us:pa ss@m.test/\"/>"
       "<target path=\"/t\"/></source></preferences>",
       false, [](auto& r) { r.target = "/t"; },
       "<ziradizi status=\"bad_values\"><preferences><source type=\"mirror\">"
       "<mirror src=\"http://us:***@m.test/\"><error>" +
           printedText(core_test::catalogue("err_url_userinfo_blank", "http://us:***@m.test/")) +
           "</error></mirror><target path=\"/t\" /></source></preferences></ziradizi>"},
      {"a tab in a mirror's password, no scheme",
       "<preferences><source type=\"mirror\"><mirror src=\"us:pa&#x09;ss@m.test\"/>"
       "<target path=\"/t\"/></source></preferences>",
       false, [](auto& r) { r.target = "/t"; },
       "<ziradizi status=\"bad_values\"><preferences><source type=\"mirror\">"
       "<mirror src=\"us:***@m.test\"><error>" +
           printedText(core_test::catalogue("err_url_userinfo_blank", "us:***@m.test")) +
           "</error></mirror><target path=\"/t\" /></source></preferences></ziradizi>"},
      {"a local source",
       "<preferences><source type=\"local\"><source path=\"/srv/p.inf3\"/>"
       "<target path=\"/t\"/></source></preferences>",
       true,
       [](auto& r) {
         r.source = "/srv/p.inf3";
         r.target = "/t";
       },
       ""},
      {"an unknown type: the target is still read",
       "<preferences><source type=\"ftp\"><target path=\"/t\"/></source></preferences>", false,
       [](auto& r) { r.target = "/t"; },
       "<ziradizi status=\"bad_values\"><preferences><source type=\"ftp\"><target path=\"/t\" />"
       "<error>Invalid source type: ftp</error></source></preferences></ziradizi>"},
      {"no type", "<preferences><source><target path=\"/t\"/></source></preferences>", false,
       [](auto& r) { r.target = "/t"; },
       "<ziradizi status=\"bad_values\"><preferences><source><target path=\"/t\" />"
       "<error>Attribute &apos;type&apos; is empty</error></source></preferences></ziradizi>"},
      {"no target",
       "<preferences><source type=\"mirror\"><mirror src=\"http://m.test/\"/></source>"
       "</preferences>",
       false, [](auto& r) { r.source = "http://m.test/"; },
       "<ziradizi status=\"bad_values\"><preferences><source type=\"mirror\">"
       "<mirror src=\"http://m.test/\" /><error>XML error: There is no child element "
       "&apos;target&apos; "
       "in tag &apos;source&apos;</error></source></preferences></ziradizi>"},
      {"a proxy switched off forgets everything",
       "<preferences><proxy use=\"false\" "
       "host=\"p.test\" port=\"3128\"><auth use=\"true\" user=\"u\" password=\"\"/></proxy>"
       "</preferences>",
       true, [](auto& r) { r.proxy = Downloader::Proxy(); }, ""},
      {"the same user without a password keeps the stored one",
       "<preferences><proxy use=\"true\" host=\"q.test\" port=\"8080\">"
       "<auth use=\"true\" user=\"u\" password=\"\"/></proxy></preferences>",
       true,
       [](auto& r) {
         r.proxy.host = "q.test";
         r.proxy.port = 8080;
       },
       ""},
      {"an absent password keeps it too",
       "<preferences><proxy use=\"true\" host=\"p.test\" port=\"3128\">"
       "<auth use=\"true\" user=\"u\"/></proxy></preferences>",
       true, none, ""},
      {"another user without a password has none",
       "<preferences><proxy use=\"true\" host=\"p.test\" port=\"3128\">"
       "<auth use=\"true\" user=\"v\" password=\"\"/></proxy></preferences>",
       true,
       [](auto& r) {
         r.proxy.user = "v";
         r.proxy.password = "";
       },
       ""},
      {"a new password replaces the stored one",
       "<preferences><proxy use=\"true\" host=\"p.test\" port=\"3128\">"
       "<auth use=\"true\" user=\"u\" password=\"new\"/></proxy></preferences>",
       true, [](auto& r) { r.proxy.password = "new"; }, ""},
      {"authentication switched off",
       "<preferences><proxy use=\"true\" host=\"p.test\" port=\"3128\">"
       "<auth use=\"false\" user=\"u\" password=\"pw\"/></proxy></preferences>",
       true,
       [](auto& r) {
         r.proxy.user = "";
         r.proxy.password = "";
       },
       ""},
      // A proxy given as a URL whose login can never be sent: refused, and
      // echoed masked.
      {"a blank in a proxy's password",
       "<preferences><proxy use=\"true\" host=\"http://us:pa ss@127.0.0.1\" port=\"3128\"/>"
       "</preferences>",
       false, none,
       "<ziradizi status=\"bad_values\"><preferences>"
       "<proxy use=\"true\" host=\"http://us:***@127.0.0.1\" port=\"3128\"><error>" +
           printedText(core_test::catalogue("err_url_userinfo_blank", "http://us:***@127.0.0.1")) +
           "</error></proxy></preferences></ziradizi>"},
      {"no host and no port", "<preferences><proxy use=\"true\"/></preferences>", true,
       [](auto& r) {
         r.proxy.host = "";
         r.proxy.port = 0;
       },
       ""},
      {"custom ports",
       "<preferences><ports use=\"custom\"><tarball src=\"http://x/p.tgz\"/>"
       "<cvsup use=\"true\" from=\"cvsup.test\"/><master_site_override>http://a/"
       "</master_site_override><target path=\"/p\"/></ports></preferences>",
       true,
       [](auto& r) {
         r.portsMode = "custom";
         r.portsTarball = "http://x/p.tgz";
         r.cvsupHost = "cvsup.test";
         r.distfiles = "http://a/";
         r.portsDir = "/p";
       },
       ""},
      {"a blank in a custom ports archive's password",
       "<preferences><ports use=\"custom\"><tarball src=\"ftp://us:pa ss@x/p.tgz\"/>"
       "<cvsup use=\"false\"/><master_site_override/><target path=\"/p\"/></ports></preferences>",
       false,
       [](auto& r) {
         r.portsMode = "custom";
         r.cvsupHost = "";
         r.distfiles = "";
         r.portsDir = "/p";
       },
       "<ziradizi status=\"bad_values\"><preferences><ports use=\"custom\">"
       "<tarball src=\"ftp://us:***@x/p.tgz\"><error>" +
           printedText(core_test::catalogue("err_url_userinfo_blank", "ftp://us:***@x/p.tgz")) +
           "</error></tarball><cvsup use=\"false\" /><master_site_override /><target path=\"/p\" />"
           "</ports></preferences></ziradizi>"},
      {"system ports without cvsup or sites",
       "<preferences><ports use=\"system\"><tarball src=\"http://x/p.tgz\"/>"
       "<cvsup use=\"false\" from=\"cvsup.test\"/><master_site_override/>"
       "<target path=\"/p\"/></ports></preferences>",
       true,
       [](auto& r) {
         r.portsMode = "system";
         r.cvsupHost = "";
         r.distfiles = "";
         r.portsDir = "/p";
       },
       ""},
      {"sites split by a comment",
       "<preferences><ports use=\"product\"><cvsup use=\"false\"/>"
       "<master_site_override>http://a/<!-- c -->http://b/</master_site_override>"
       "<target path=\"/p\"/></ports></preferences>",
       false, [](auto& r) { r.cvsupHost = ""; },
       "<ziradizi status=\"bad_values\"><preferences><ports use=\"product\"><cvsup use=\"false\" />"
       "<master_site_override>http://a/<!-- c -->http://b/</master_site_override>"
       "<target path=\"/p\" /><error>XML error: There is not only text node in element "
       "&apos;master_site_override&apos; (row:1 col:55)</error></ports></preferences></ziradizi>"},
  };
  for (const PreferencesCase& c : cases) {
    SCOPED_TRACE(c.what);
    Request request(c.request);
    BackendProtocol protocol;
    protocol.startAnswer();
    BackendProtocol::Preferences record = storedPreferences();
    const std::string sent = printed(request.document);
    EXPECT_EQ(protocol.parsePreferences(record, request.root()), c.accepted);
    EXPECT_EQ(printed(request.document), sent) << "the request itself was marked";
    BackendProtocol::Preferences expected = storedPreferences();
    c.expect(expected);
    EXPECT_EQ(record.source, expected.source);
    EXPECT_EQ(record.target, expected.target);
    EXPECT_EQ(record.proxy.host, expected.proxy.host);
    EXPECT_EQ(record.proxy.port, expected.proxy.port);
    EXPECT_EQ(record.proxy.user, expected.proxy.user);
    EXPECT_EQ(record.proxy.password, expected.proxy.password);
    EXPECT_EQ(record.portsMode, expected.portsMode);
    EXPECT_EQ(record.portsTarball, expected.portsTarball);
    EXPECT_EQ(record.cvsupHost, expected.cvsupHost);
    EXPECT_EQ(record.distfiles, expected.distfiles);
    EXPECT_EQ(record.portsDir, expected.portsDir);
    EXPECT_EQ(printed(protocol.rootElement().require()),
              c.accepted ? "<ziradizi status=\"ok\" />" : c.refusal);
  }
}

TEST(PreferencesReaderTest, APortThatIsNotANumberPassesItsErrorOn) {
  Request request("<preferences><proxy use=\"true\" host=\"p.test\" port=\"x\"/></preferences>");
  BackendProtocol protocol;
  protocol.startAnswer();
  BackendProtocol::Preferences record = storedPreferences();
  const std::optional<error> failure =
      core_test::thrown_error([&] { protocol.parsePreferences(record, request.root()); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->getText(), "Invalid number format.\n");
  EXPECT_STREQ(failure->getClassName(), "e_class broken");
}

// ---- Product selection, locale and icon requests.

class ConsentDirectory : public ::testing::Test {
 protected:
  ConsentDirectory() { error_report_testing::setConsentDirectory(dir_.path()); }
  ~ConsentDirectory() override { error_report_testing::setConsentDirectory(""); }

  bool marker(const std::string& name) const {
    return core_test::lexists(dir_.path() + "/" + name);
  }

 private:
  core_test::TempDir dir_;
};

using ProductSelectionTest = ConsentDirectory;

TEST_F(ProductSelectionTest, ReadsEveryProductInOrder) {
  Request request(
      "<request><command value=\"product_selection\"/><products>"
      "<product id=\"tarvo\" release_id=\"TARVO_1_0\" installation_type=\"Custom\" "
      "customize=\"yes\"/><product id=\"other\"/><product id=\"x\" customize=\"false\"/>"
      "</products></request>");
  const auto selection = BackendProtocol::parseProductSelection(request.root());
  ASSERT_EQ(selection.size(), 3u);
  EXPECT_EQ(selection[0].productId, "tarvo");
  EXPECT_EQ(selection[0].releaseId, "TARVO_1_0");
  EXPECT_EQ(selection[0].installationType, "Custom");
  EXPECT_TRUE(selection[0].customize);
  EXPECT_EQ(selection[1].productId, "other");
  EXPECT_EQ(selection[1].releaseId, "");
  EXPECT_EQ(selection[1].installationType, "");
  EXPECT_FALSE(selection[1].customize);
  EXPECT_FALSE(selection[2].customize);
  EXPECT_TRUE(isFeedbackStateUnknown()) << "no consent was asked for";
}

TEST_F(ProductSelectionTest, TheConsentIsRecordedBeforeABadProductIsRead) {
  Request request(
      "<request><command value=\"product_selection\"/><products customer_feedback_enabled=\"true\">"
      "<product id=\"tarvo\" customize=\"Yes\"/></products></request>");
  try {
    BackendProtocol::parseProductSelection(request.root());
    ADD_FAILURE() << "\"Yes\" was accepted";
  } catch (const tinybind::err& e) {
    EXPECT_EQ(
        e.text.rfind("There is incorrect boolean attribute 'customize' in element product", 0), 0u)
        << e.text;
  }
  EXPECT_TRUE(marker("feedback-enabled"));
  EXPECT_FALSE(marker("feedback-disabled"));
}

TEST_F(ProductSelectionTest, MissingProductsIsNotFound) {
  Request request("<request><command value=\"product_selection\"/></request>");
  try {
    BackendProtocol::parseProductSelection(request.root());
    ADD_FAILURE() << "accepted";
  } catch (const tinybind::notfound& e) {
    EXPECT_EQ(e.text, "There is no child element 'products' in tag 'request'");
  }
}

TEST(LocaleRequestTest, NameOrEmptyAndAMissingLocale) {
  Request named("<request><command value=\"set_locale\"/><locale name=\"de_DE\"/></request>");
  EXPECT_EQ(BackendProtocol::parseLocale(named.root()), "de_DE");
  Request unnamed("<request><command value=\"set_locale\"/><locale/></request>");
  EXPECT_EQ(BackendProtocol::parseLocale(unnamed.root()), "");

  Request missing("<request><command value=\"set_locale\"/></request>");
  const auto failure =
      core_test::thrown_error([&] { BackendProtocol::parseLocale(missing.root()); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->getText(),
            "Invalid 'set_locale' request: not found child element locale in element request\n");
  EXPECT_STREQ(failure->getClassName(), "internal");
}

TEST(IconRequestTest, ProductAndBoolean) {
  Request request(
      "<request><command value=\"get_product_icon\" prod_id=\"tarvo\" enabled=\"no\"/>"
      "</request>");
  const BackendProtocol::IconRequest icon = BackendProtocol::parseIconRequest(request.root());
  EXPECT_EQ(icon.productId, "tarvo");
  EXPECT_FALSE(icon.enabled);

  Request bad("<request><command value=\"get_product_icon\" enabled=\"Yes\"/></request>");
  EXPECT_THROW(BackendProtocol::parseIconRequest(bad.root()), tinybind::err);
  Request noCommand("<request/>");
  EXPECT_THROW(BackendProtocol::parseIconRequest(noCommand.root()), tinybind::notfound);
}

}  // namespace
