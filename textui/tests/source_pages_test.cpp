// The source and proxy pages over consoles of string streams.

#include <gtest/gtest.h>

#include <string>

#include "core/tests/test_support.h"
#include "sources/source_url.h"
#include "textui/tests/console_fixture.h"
#include "textui/text_dialog.h"
#include "textui/text_dialogs.h"

namespace {

using textui::TextDialog;
using textui_test::FakeConsole;

const std::string kHeaderRule = std::string(79, '=');
// There is no line break at the end, since the answer is typed on the same line. The fake console
// does not echo it, so later output follows directly.
const char kSourceBottom[] =
    "N) Next page; P) Go back;  Q) Cancel installing\n"
    "S) Change source; T) Change target directory;\n"
    "Select an action and press ENTER [N]: ";
// Kept apart from the source menu because the wording differs: a semicolon after "installing" and
// another last line.
const char kProxyBottom[] =
    "N) Next page; P) Go back;  Q) Cancel installing;\n"
    "S) Select proxy server; A) Use authentication;\n"
    "Select the required action [N]: ";

// Builds the complete expected page. targetLine brings its own line break or is empty, so without
// a target the menu follows the package source after a single blank line.
std::string sourcePage(const std::string& word, const std::string& targetLine) {
  return "\n\n\n\n\nUpdates source\n" + kHeaderRule + "\n\n" + TextDialog::text("source_page_body") +
         "\n\nCurrent settings:\n Install products from " + word +
         "\n Install system packages from " + word + "\n" + targetLine + "\n" + kSourceBottom;
}

TEST(SourcePage, PrintingByKindOfSource) {
  struct Row {
    std::string source;
    std::string word;
    bool target;
  };
  // A plain path counts as local and has no target line, as nothing is downloaded. The default
  // address has a name of its own, and another URL falls under the general wording.
  const Row rows[] = {{"/srv/s/products.inf3", "Local media", false},
                      {kDefaultUpdateSource, "Holvantis server", true},
                      {"http://127.0.0.1:9/x/products.inf3", "Other network site", true}};
  for (const Row& row : rows) {
    FakeConsole console("n\n");
    textui::TextDlgSource page(row.source, "/root/holvantis");
    EXPECT_EQ(page.show(), textui::kNext);
    EXPECT_EQ(console.text(),
              sourcePage(row.word, row.target ? " Store downloaded files in /root/holvantis\n" : ""))
        << row.source;
  }
}

// Each row gives the typed lines and the state the page must end in. Source and target are checked
// in every row, so an answer that changes the wrong one is noticed.
TEST(SourcePage, Answers) {
  struct Row {
    std::string name;
    std::string input;
    int result;
    std::string source;
    std::string target;
  };
  // In "local default unchecked" s opens the choice, 4 and x are refused without an Enter prompt,
  // 1 takes a local medium and the blank line accepts the offered /tmp/. In "local missing
  // refused" the first path does not exist and is asked again, while /etc/hostname is accepted, so
  // that file must exist on the machine running the test. An empty address for another server
  // gives the default source. The target directory is taken even when it does not exist.
  const Row rows[] = {
      {"next", "\n", textui::kNext, "/srv/s/products.inf3", "/tmp"},
      {"back", "p\n", textui::kBack, "/srv/s/products.inf3", "/tmp"},
      {"quit", "Q\n", textui::kQuit, "/srv/s/products.inf3", "/tmp"},
      {"number refused", "1\n\nn\n", textui::kNext, "/srv/s/products.inf3", "/tmp"},
      {"local default unchecked", "s\n4\nx\n1\n\nn\n", textui::kNext, "/tmp/", "/tmp"},
      {"local missing refused", "s\n1\n/nonexistent/p.inf3\n/etc/hostname\nn\n", textui::kNext,
       "/etc/hostname", "/tmp"},
      {"official", "s\n2\nn\n", textui::kNext, kDefaultUpdateSource, "/tmp"},
      {"another, empty", "s\n3\n\nn\n", textui::kNext, kDefaultUpdateSource, "/tmp"},
      {"another as typed", "s\n3\nftp://h/p/products.inf3\nn\n", textui::kNext,
       "ftp://h/p/products.inf3", "/tmp"},
      {"target unchecked", "t\n/nonexistent/t\nn\n", textui::kNext, "/srv/s/products.inf3",
       "/nonexistent/t"},
  };
  for (const Row& row : rows) {
    FakeConsole console(row.input);
    // A new page for each row, so no row starts from the settings another one left.
    textui::TextDlgSource page("/srv/s/products.inf3", "/tmp");
    EXPECT_EQ(page.show(), row.result) << row.name;
    EXPECT_EQ(page.source.str(), row.source) << row.name;
    EXPECT_EQ(page.target, row.target) << row.name;
  }
  {
    // The choice has no default: 4, x and the blank line are each refused, which makes the three
    // messages below, and 2 is accepted.
    FakeConsole console("s\n4\nx\n\n2\nn\n");
    textui::TextDlgSource page("/srv/s/products.inf3", "/tmp");
    page.show();
    // The prompt is printed once and the first message stands on its line, because the typed
    // answers are not part of the output. Later refusals repeat the message alone.
    const std::string choice =
        "\nSpecify the location of product distribution packages:\n"
        "(1) Local medium, (2) Official Holvantis update server, (3) Another server: "
        "Please type one of the listed characters.\n"
        "Please type one of the listed characters.\n"
        "Please type one of the listed characters.\n";
    EXPECT_NE(console.text().find(choice), std::string::npos) << console.text();
  }
}

// A URL with a blank in its password is refused with the URL masked and
// asked for again; neither the console nor the log shows the password.
TEST(SourcePage, AnotherServerWithABlankInItsPasswordIsAskedAgain) {
  // Set before the page runs, so that the log searched below is written under this threshold.
  const core_test::FileThreshold everything(3);
  const core_test::LogTail log;
  FakeConsole console("s\n3\nhttp://us:pa ss@h/p/\nftp://h/p/products.inf3\nn\n");
  textui::TextDlgSource page("/srv/s/products.inf3", "/tmp");
  EXPECT_EQ(page.show(), textui::kNext);
  EXPECT_EQ(page.source.str(), "ftp://h/p/products.inf3");
  const std::string asked = TextDialog::text("source_enter_url") + ": ";
  // The message stands between two identical prompts, which shows that the address is asked again
  // at once and not through the menu. Login name and host stay readable, and the password becomes
  // three stars.
  const std::string refused =
      asked + core_test::catalogue("err_url_userinfo_blank", "http://us:***@h/p/") + "\n" + asked;
  EXPECT_NE(console.text().find(refused), std::string::npos) << console.text();
  for (const std::string& shown : {console.text(), log.text()}) {
    EXPECT_EQ(shown.find("pa ss"), std::string::npos) << shown;
    // Looks for the part after the blank as well: a mask that stopped at the blank would hide "pa"
    // and still show "ss@h/p/".
    EXPECT_EQ(shown.find("ss@"), std::string::npos) << shown;
  }
}

TEST(ProxyPage, PrintingAndChanges) {
  const std::string head = "\n\n\n\n\nHTTP Proxy Configuration\n" + kHeaderRule + "\n\n" +
                           TextDialog::text("proxy_page_body") + "\n\nCurrent settings:\n";
  {
    FakeConsole console("\n");
    textui::TextDlgProxy page{Downloader::Proxy()};
    EXPECT_EQ(page.show(), textui::kNext);
    EXPECT_EQ(console.text(), head + " Do not use proxy\n\n" + kProxyBottom);
  }
  // The starting point for the remaining blocks. They count on it staying as it is here: the port
  // is 8080 again after a block whose page ended with 3128.
  Downloader::Proxy set;
  set.host = "10.0.0.1";
  set.port = 8080;
  set.user = "u";
  set.password = "old";
  {
    FakeConsole console("n\n");
    textui::TextDlgProxy page(set);
    page.show();
    // The user is printed and the password is not. Comparing the whole page would reveal it if it
    // were.
    EXPECT_EQ(console.text(), head +
                                  " Use proxy at host:port 10.0.0.1:8080\n"
                                  " Authenticate at proxy as user u\n\n" +
                                  kProxyBottom);
  }
  {
    // A new host is offered 3128, whatever the port was. The page takes a
    // host name alone: a URL, with a login or not, is no host name, and
    // the refusal does not repeat it.
    const core_test::LogTail log;
    // localhost and the URL are both refused and proxy.example.com is taken. As port, 80a is not
    // accepted and the blank line takes the offered 3128.
    FakeConsole console("s\nlocalhost\nhttp://us:pa ss@127.0.0.1\nproxy.example.com\n80a\n\nn\n");
    textui::TextDlgProxy page(set);
    page.show();
    EXPECT_EQ(page.host, "proxy.example.com");
    EXPECT_EQ(page.port, 3128);
    EXPECT_NE(console.text().find("Enter the proxy port [3128]: "), std::string::npos);
    const std::string refused = TextDialog::text("proxy_enter_host") + ": " +
                                core_test::catalogue("err_not_hostname") + "\n";
    // The two refusals must follow each other directly, with nothing of the rejected text in
    // between.
    EXPECT_NE(console.text().find(refused + refused), std::string::npos) << console.text();
    for (const std::string& shown : {console.text(), log.text()}) {
      EXPECT_EQ(shown.find("pa ss"), std::string::npos) << shown;
    }
  }
  {
    // An empty host clears the proxy and asks no port, though a user stays.
    FakeConsole console("s\n\nn\n");
    textui::TextDlgProxy page(set);
    page.show();
    EXPECT_EQ(page.host, "");
    EXPECT_EQ(page.port, 8080);
    EXPECT_EQ(console.text().find("proxy port"), std::string::npos);
    EXPECT_NE(console.text().rfind(" Do not use proxy\n"), std::string::npos);
  }
  {
    // Enter keeps the offered user; the password is asked until a
    // non-empty one is typed twice alike.
    FakeConsole console("a\n\nn\n");
    // The answers to the hidden prompts, used in order. The empty one is refused, p1 and p2
    // differ, and the last two agree. The signs @ and : in the password must be kept as typed.
    console.hidden = {"", "p1", "p2", "p@ss:w", "p@ss:w"};
    textui::TextDlgProxy page(set);
    page.show();
    EXPECT_EQ(page.user, "u");
    EXPECT_EQ(page.password, "p@ss:w");
    EXPECT_EQ(console.text().find("p@ss:w"), std::string::npos);
  }
  {
    // No user: nothing more is asked, the stored password stays.
    FakeConsole console("a\n\nn\n");
    // A changed copy, so that the shared settings keep their user.
    Downloader::Proxy noUser = set;
    noUser.user = "";
    textui::TextDlgProxy page(noUser);
    page.show();
    EXPECT_EQ(page.password, "old");
    // Without a user the password prompt must not come up at all. Checking the password alone
    // would not show whether it had been asked.
    EXPECT_EQ(console.hiddenReads, 0);
  }
  {
    FakeConsole console("1\n\np\n");
    textui::TextDlgProxy page(set);
    EXPECT_EQ(page.show(), textui::kBack);
    EXPECT_NE(console.text().find("Please type one of the listed characters."), std::string::npos);
  }
}

}  // namespace
