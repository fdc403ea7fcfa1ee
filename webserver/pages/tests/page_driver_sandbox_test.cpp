// The page driver `runPage` over a real server and a scripted back end on
// the back end's socket, inside the sandbox (own /tmp, own loopback).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <tinyxml.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"
#include "messages/messages.h"
#include "webserver/pages/exchange.h"
#include "webserver/pages/form_value.h"
#include "webserver/pages/login.h"
#include "webserver/pages/reply.h"
#include "webserver/pages/session.h"
#include "webserver/httpd/shttpd.h"
#include "webserver/transport/transport.h"

namespace {

constexpr int kPort = 8447;

// The scripted back end: answers each request with the next answer of the
// list (the last repeats; "" closes without answering) and records the
// requests.
class ScriptedBackend {
 public:
  explicit ScriptedBackend(std::vector<std::string> answers) : answers_(std::move(answers)) {
    ::unlink(WebUiTransport::kSocketPath);
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", WebUiTransport::kSocketPath);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0) {
      ADD_FAILURE() << "cannot listen";
    }
    thread_ = std::thread([this] { serve(); });
  }
  ~ScriptedBackend() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
    ::unlink(WebUiTransport::kSocketPath);
  }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    std::size_t next = 0;
    while (!stop_) {
      pollfd watched{listener_, POLLIN, 0};
      if (::poll(&watched, 1, 50) <= 0) continue;
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      std::string data;
      char buffer[65536];
      for (;;) {
        const auto newline = data.find('\n');
        if (newline != std::string::npos &&
            data.size() - newline - 1 >= std::stoul(data.substr(0, newline))) {
          break;
        }
        const ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(data.substr(data.find('\n') + 1));
      }
      const std::string& answer = answers_[std::min(next++, answers_.size() - 1)];
      if (!answer.empty()) {
        const std::string framed = std::to_string(answer.size()) + "\n" + answer;
        (void)!::write(client, framed.data(), framed.size());
      }
      ::close(client);
    }
  }

  std::vector<std::string> answers_;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

const std::string kShowRequest = commandRequest("get_test_page");
const std::string kFormRequest = commandRequest("test_form");

// The page: runs the driver and writes what it returned as plain text.
void testPage(url_callback_arg* arg) {
  TiXmlDocument document;
  std::string status, fieldError, text;
  try {
    TiXmlElement* first = runPage(arg, document, kShowRequest, status, fieldError,
                                  [](url_callback_arg*, std::string& answer) {
                                    static WebUiTransport* transport = nullptr;
                                    answer = sendToBackend(&transport, kFormRequest);
                                  });
    if (status == "redirect" || status == "bad_page") return;
    text = "status=" + status + " first=" + (first != nullptr ? first->ValueStr() : "null") +
           " fieldError=" + fieldError;
  } catch (const error& e) {
    text = "error=" + e.getText();
  }
  replyText(arg, text.data(), static_cast<unsigned>(text.size()));
}

void testCallback(url_callback_arg* arg) { runPageFunction(arg, testPage); }

// A guarded page: what reaches it of the session the guard let through.
void guardedPage(url_callback_arg* arg) {
  if (!requireLogin(arg)) return;
  const WebSession* session = loggedInSession(arg);
  const std::string text = (session != nullptr ? sessionId(*session) : "none") + " " + csrfHiddenInput(arg);
  replyText(arg, text.data(), static_cast<unsigned>(text.size()));
}

void guardedCallback(url_callback_arg* arg) { runPageFunction(arg, guardedPage); }

int connectToServer() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A server with the test page on /page, polled by a thread of its own.
class PageDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core_test::in_sandbox());
    Messages::setLocale("en_US");
    static std::vector<std::string> texts = {"ziradizi", "-ports", std::to_string(kPort)};
    static std::vector<char*> argv = {&texts[0][0], &texts[1][0], &texts[2][0], nullptr};
    ctx_ = http_server_start_callbacks_only(3, argv.data());
    http_server_register_url(ctx_, "/page", testCallback, nullptr);
    http_server_register_url(ctx_, "/guarded", guardedCallback, nullptr);
    poller_ = std::thread([this] {
      while (!stop_) http_server_poll(ctx_, 50);
    });
  }
  void TearDown() override {
    stop_ = true;
    if (poller_.joinable()) poller_.join();
    if (ctx_ != nullptr) http_server_free(ctx_);
  }

  std::string fetch(const std::string& request) {
    const int fd = connectToServer();
    EXPECT_GE(fd, 0);
    (void)!::write(fd, request.data(), request.size());
    std::string answer;
    char buffer[65536];
    for (;;) {
      pollfd watched{fd, POLLIN, 0};
      if (::poll(&watched, 1, core_test::time_bound(10000)) <= 0) break;
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer;
  }
  std::string get(const std::string& target) {
    return fetch("GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
  }
  std::string post(const std::string& body) {
    return fetch("POST /page HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\n\r\n" + body);
  }
  static std::string bodyOf(const std::string& answer) {
    const auto end = answer.find("\r\n\r\n");
    return end == std::string::npos ? answer : answer.substr(end + 4);
  }

  server_context* ctx_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread poller_;
};

const std::string kCurrentInstallation =
    "<ziradizi status=\"ok\"><page id=\"installation\" /></ziradizi>";

TEST_F(PageDriverTest, AnswerTable) {
  struct Case {
    std::string answer;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"<ziradizi status=\"ok\"><releases /></ziradizi>", "status=ok first=releases fieldError="},
      {"<ziradizi status=\"warning\"><w /><x /></ziradizi>", "status=warning first=w fieldError="},
      {"<ziradizi status=\"bad_values\"><v /></ziradizi>", "status=bad_values first=v fieldError="},
      {"<ziradizi status=\"ok\" />", "status=ok first=null fieldError="},
      {"<ziradizi status=\"prepare_self_upgrade\" />",
       "status=prepare_self_upgrade first=null fieldError="},
      {"x", "error=Bad response from backend: no root element.\n"},
      {"<answer status=\"ok\" />", "error=Bad response from backend: wrong root element.\n"},
      {"<ziradizi />", "error=Bad response from backend: the status attribute is missing.\n"},
      {"<ziradizi status=\"error\" error_message=\"disk &lt;full&gt;\" />",
       "error=disk <full>\n"},
      {"<ziradizi status=\"error\" />", "error=Unknown error occured in backend.\n"},
  };
  for (const Case& c : cases) {
    ScriptedBackend backend({c.answer});
    const std::string answer = get("/page");
    EXPECT_EQ(bodyOf(answer), c.body) << c.answer;
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(backend.requests()[0], kShowRequest);
  }
  {
    ScriptedBackend backend({"<ziradizi status=\"bad_page\"><page id=\"params\" /></ziradizi>",
                             "<ziradizi status=\"ok\"><page id=\"params\" /></ziradizi>"});
    const std::string answer = get("/page");
    EXPECT_EQ(answer.rfind("HTTP/1.1 303 See Other\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("\r\nLocation: /cp.html\r\n"), std::string::npos) << answer;
    EXPECT_EQ(bodyOf(answer), "") << "nothing after the redirect";
    EXPECT_EQ(backend.requests().at(1),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<request>  "
              "<command value=\"get_current_page\" /></request>");
  }
  const std::string noBackend = bodyOf(get("/page"));
  EXPECT_EQ(noBackend.rfind("error=Can't connect to backend: ", 0), 0u) << noBackend;
}

TEST_F(PageDriverTest, FormSubmission) {
  {
    ScriptedBackend backend({"<ziradizi status=\"ok\" />", kCurrentInstallation});
    const std::string answer = post("a=1");
    EXPECT_EQ(answer.rfind("HTTP/1.1 303 See Other\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("\r\nLocation: /install_progress.html\r\n"), std::string::npos);
    EXPECT_EQ(backend.requests().at(0), kFormRequest);
  }
  {
    ScriptedBackend backend({"<ziradizi status=\"bad_values\"><settings /></ziradizi>"});
    EXPECT_EQ(bodyOf(post("a=1")),
              "status=bad_values first=settings fieldError=Some fields contain improper values. "
              "Please specify proper values.");
    EXPECT_EQ(backend.requests().size(), 1u) << "the POST's own answer is shown";
  }
  // A form answered with the back end's self-upgrade is shown like a page
  // request answered so (the page tells the user); an error answer stays an
  // error.
  const std::vector<std::pair<std::string, std::string>> answers = {
      {"<ziradizi status=\"prepare_self_upgrade\" />", "status=prepare_self_upgrade first=null fieldError="},
      {"<ziradizi status=\"start_self_upgrade\" />", "status=start_self_upgrade first=null fieldError="},
      {"<ziradizi status=\"error\" />", "error=Unknown error occured in backend.\n"},
  };
  for (const auto& [answer, body] : answers) {
    ScriptedBackend backend({answer});
    EXPECT_EQ(bodyOf(post("a=1")), body) << answer;
    EXPECT_EQ(backend.requests(), std::vector<std::string>{kFormRequest}) << answer;
  }
}

TEST_F(PageDriverTest, LocalUnitFilesOnlyAsPlainNamesOnGet) {
  core_test::write_file("page.xml", "<ziradizi status=\"ok\"><local /></ziradizi>");
  core_test::write_file(".page.xml", "<ziradizi status=\"ok\"><local /></ziradizi>");
  {
    ScriptedBackend backend({"<ziradizi status=\"ok\"><remote /></ziradizi>"});
    EXPECT_EQ(bodyOf(get("/page?unit=page.xml")), "status=ok first=local fieldError=");
    EXPECT_TRUE(backend.requests().empty());
    for (const std::string unit : {"../page.xml", "/etc/x.xml", ".page.xml", "missing.xml",
                                    "%2Fetc%2Fpasswd"}) {
      EXPECT_EQ(bodyOf(get("/page?unit=" + unit)), "status=ok first=remote fieldError=") << unit;
    }
  }
  {
    // A POST goes to the form's exchange, never to the file.
    ScriptedBackend backend({"<ziradizi status=\"warning\"><remote /></ziradizi>"});
    EXPECT_EQ(bodyOf(fetch("POST /page?unit=page.xml HTTP/1.1\r\nHost: x\r\nContent-Length: 0"
                           "\r\n\r\n")),
              "status=warning first=remote fieldError=");
    EXPECT_EQ(backend.requests(), std::vector<std::string>{kFormRequest});
  }
}

// The guard hands the page the session of the request's own cookie; after
// a second login only the new session gets through.
TEST_F(PageDriverTest, GuardHandsThePageTheRequestsSession) {
  resetSessionsForTesting();
  const auto guarded = [this](const WebSession& session) {
    return bodyOf(fetch("GET /guarded HTTP/1.1\r\nHost: x\r\nCookie: sessionID=" + sessionId(session) +
                        "\r\n\r\n"));
  };
  const auto reached = [](const WebSession& session) {
    return sessionId(session) + " <input type=\"hidden\" name=\"csrf_token\" value=\"" + session.csrfToken +
           "\" />";
  };
  WebSession* first = openSession();
  ASSERT_NE(first, nullptr);
  const WebSession firstCopy = *first;
  EXPECT_EQ(guarded(firstCopy), reached(firstCopy));
  WebSession* second = openSession();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(guarded(*second), reached(*second));
  const std::string refused = guarded(firstCopy);
  EXPECT_EQ(refused.find(sessionId(firstCopy) + " "), std::string::npos) << refused;
  EXPECT_NE(refused.find("name=\"login\""), std::string::npos) << "the login form";
  resetSessionsForTesting();
}

TEST_F(PageDriverTest, DescriptionTextSkipsEmptyDescriptions) {
  TiXmlDocument document;
  document.Parse("<setting><name>n</name><description/><description>second</description>"
                 "<description>third</description></setting>");
  EXPECT_EQ(descriptionText(document.RootElement()), "second");
  TiXmlDocument none;
  none.Parse("<setting><name>n</name></setting>");
  EXPECT_EQ(descriptionText(none.RootElement()), "");
}

}  // namespace
