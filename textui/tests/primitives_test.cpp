// The console primitives and the simple dialogs, through a console of string
// streams: the page answer, the typed readers, passwords, the press-Enter
// message, the header, and the welcome page and questions with their codes.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "textui/tests/console_fixture.h"
#include "textui/text_dialog.h"
#include "textui/text_dialogs.h"

namespace {

using textui::TextDialog;
using textui_test::FakeConsole;

// Printed straight before the next read, with no wait for Enter. Refused lines in the inputs that
// expect this text are therefore followed directly by the next answer.
const std::string kInvalid =
    "To select or deselect an item, type the respective number.\n"
    "To perform an action, type the respective letter.\n"
    "Please type a number or letter: \n";
const char kLost[] = "You have just finished your session by pressing Ctrl + D.\n";
// Kept without line breaks because two forms are expected: the strong question prints it as a
// plain line, while the yes/no question puts it in a notice that waits for Enter.
const char kListedOnly[] = "Please type one of the listed characters.";

// A call that throws nothing becomes the text "(no error)", so the comparison fails with a
// readable message instead of reading an empty optional.
std::string errorText(const std::optional<error>& e) { return e ? e->getText() : "(no error)"; }

TEST(ReadAnswer, Table) {
  struct Row {
    std::string input;
    // Tells which of the next two fields counts; the other one is expected to be 0.
    bool isNumber;
    int number;
    char letter;
    std::string printed;
  };
  // An empty line gives the letter passed in, and a single letter is raised to upper case, but a
  // longer word is refused. A number may have a blank before it and other text after it, so "3abc"
  // is 3, and "#" counts as the number 0. INT_MAX is still accepted; 2147483648, one more, is
  // refused rather than wrapped, and the following line is read instead.
  const std::vector<Row> rows = {
      {"\n", false, 0, 'N', ""},
      {"n\n", false, 0, 'N', ""},
      {"N\n", false, 0, 'N', ""},
      {"no\nq\n", false, 0, 'Q', kInvalid},
      {"xyz\n7\n", true, 7, 0, kInvalid},
      {"0\n", true, 0, 0, ""},
      {" 7\n", true, 7, 0, ""},
      {"3abc\n", true, 3, 0, ""},
      {"-2\n", true, -2, 0, ""},
      {"#\n", true, 0, 0, ""},
      {"2147483647\n", true, INT_MAX, 0, ""},
      {"2147483648\n1\n", true, 1, 0, kInvalid},
      {"12345678901\n1\n", true, 1, 0, kInvalid},
  };
  for (const Row& row : rows) {
    // The console has to exist before the call, since readAnswer takes no console of its own. A
    // new one for each row keeps the printed texts apart.
    FakeConsole console(row.input);
    const TextDialog::Answer answer = TextDialog::readAnswer('N');
    EXPECT_EQ(answer.isNumber, row.isNumber) << row.input;
    EXPECT_EQ(answer.number, row.number) << row.input;
    EXPECT_EQ(answer.letter, row.letter) << row.input;
    EXPECT_EQ(console.text(), row.printed) << row.input;
  }
}

// The end of input is the user's Ctrl-D; a termination request, with the
// line read or with the read cut, is the interruption.
TEST(ReadAnswer, EndOfInputAndTermination) {
  {
    FakeConsole console("");
    const auto e = core_test::thrown_error([] { TextDialog::readAnswer('N'); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->getText(), kLost);
    EXPECT_EQ(e->getClass(), 4);
    // The report starts with the same text as the error and adds what it means for the
    // installation.
    EXPECT_EQ(e->getReport(),
              std::string(kLost) +
                  "Not all packages were installed.\nPlease try installing packages again "
                  "later.\nPlease resolve this issue and try installing the packages again.");
  }
  // The first input holds a valid line and the second is already at its end. Both must give the
  // interruption, so a request counts even after a successful read and goes before the end of
  // input.
  for (const std::string input : {"n\n", ""}) {
    FakeConsole console(input);
    Progress::requestCancel(2);
    EXPECT_EQ(errorText(core_test::thrown_error([] { TextDialog::readAnswer('N'); })),
              "Interrupted by user\n")
        << input;
    // Throwing the error does not use up the request; it is still set for later checks.
    EXPECT_TRUE(Progress::isCancelled());
  }
}

TEST(TypedReaders, Table) {
  struct Row {
    std::string name;
    std::string input;
    std::string result;
    // The whole dialogue, so it also fixes how many times the prompt is shown: each refusal adds
    // its message and one more prompt.
    std::string printed;
  };
  using R = std::function<std::string()>;
  // The refused host row meets this text four times: for a name without a dot, one with a blank,
  // one with a port and one with a tab. "ok.c" then ends the loop.
  const std::string hostError =
      "Please specify a domain name or an IP address, for example: example.com\n";
  const std::vector<std::pair<Row, R> > rows = {
      {{"string as typed", "  x \n", "  x ", "Name [d]: "}, [] { return TextDialog::askString("Name", "d"); }},
      {{"string default", "\n", "d", "Name [d]: "}, [] { return TextDialog::askString("Name", "d"); }},
      {{"string no default", "\n", "", "Name: "}, [] { return TextDialog::askString("Name", ""); }},
      {{"integer refused", "80a\n81\n", "81", "Port [3128]: " + kInvalid + "Port [3128]: "},
       [] { return std::to_string(TextDialog::askInteger("Port", 3128)); }},
      {{"integer empty without default", "\n", "0", "Port: "},
       [] { return std::to_string(TextDialog::askInteger("Port", INT_MIN)); }},
      {{"file missing", "/nonexistent\n/tmp\n", "/tmp",
        "Path: The specified file or directory does not exist.\nPath: "},
       [] { return TextDialog::askFile("Path", "", true); }},
      {{"file default unchecked", "\n", "/nonexistent/d", "Path [/nonexistent/d]: "},
       [] { return TextDialog::askFile("Path", "/nonexistent/d", true); }},
      {{"host name", "proxy.example.com\n", "proxy.example.com", "Host: "},
       [] { return TextDialog::askHostName("Host", ""); }},
      {{"host dash", "a-b.c\n", "a-b.c", "Host: "}, [] { return TextDialog::askHostName("Host", ""); }},
      {{"host quad", "10.0.0.1\n", "10.0.0.1", "Host: "}, [] { return TextDialog::askHostName("Host", ""); }},
      {{"host refused", "localhost\na b.c\nhost.example.com:3128\na\t.b\nok.c\n", "ok.c",
        "Host: " + hostError + "Host: " + hostError + "Host: " + hostError + "Host: " + hostError +
            "Host: "},
       [] { return TextDialog::askHostName("Host", ""); }},
      {{"domain", "a b.c\nlocalhost\nmail.example.com\n", "mail.example.com",
        "D: Please specify a domain name with a subdomain, for example: mail.example.com\n"
        "D: Please specify a domain name with a subdomain, for example: mail.example.com\nD: "},
       [] { return TextDialog::askDomainName("D", ""); }},
      {{"url", "http://h\nhttp://a b/\nhttp://h/p\n", "http://h/p",
        "U: Please specify a URL in the format protocol://path\n"
        "U: Please specify a URL in the format protocol://path\nU: "},
       [] { return TextDialog::askUrl("U", ""); }},
      {{"email", "a@b@c\na @b\nadmin@example.com\n", "admin@example.com",
        "E: Please specify an e-mail address in the format name@domain, for example: admin@example.com\n"
        "E: Please specify an e-mail address in the format name@domain, for example: admin@example.com\nE: "},
       [] { return TextDialog::askEmail("E", ""); }},
      {{"float", "abc\n1.5\n", "1.5",
        "F [2.5]: " + TextDialog::text("err_not_float_number") + "\nF [2.5]: "},
       [] { return std::to_string(TextDialog::askFloat("F", 2.5f)).substr(0, 3); }},
      {{"float default", "\n", "2.5", "F [2.5]: "},
       [] { return std::to_string(TextDialog::askFloat("F", 2.5f)).substr(0, 3); }},
  };
  for (const auto& row : rows) {
    FakeConsole console(row.first.input);
    // The call runs here, after this row's console has been set up. The float rows compare three
    // characters, as std::to_string turns 2.5 into "2.500000".
    EXPECT_EQ(row.second(), row.first.result) << row.first.name;
    EXPECT_EQ(console.text(), row.first.printed) << row.first.name;
  }
}

TEST(TypedReaders, ItemNumber) {
  const std::vector<std::string> items = {"a", "b"};
  const std::string page = "T\n1) a\n2) b\nType the number of the item you want to select: ";
  {
    FakeConsole console("");
    // A single item is chosen without printing or reading anything; with this empty input, a read
    // would end in the Ctrl-D error.
    EXPECT_EQ(TextDialog::askItemNumber("T", {"only"}, -1), 0);
    EXPECT_EQ(console.text(), "");
  }
  {
    FakeConsole console("\n");
    // The default is an index counted from 0, so Enter with default 1 selects the second item, b.
    EXPECT_EQ(TextDialog::askItemNumber("T", items, 1), 1);
    EXPECT_EQ(console.text(), page);
  }
  {
    FakeConsole console("0\n3\nx\n2\n");
    // The typed number counts from 1 and the result from 0, so "2" gives 1. Both 0 and 3 fall
    // outside the list, while x is not a number and gets another message. The whole page is
    // printed again after each refusal.
    EXPECT_EQ(TextDialog::askItemNumber("T", items, -1), 1);
    EXPECT_EQ(console.text(), page + "There is no item with this number.\n" + page +
                                  "There is no item with this number.\n" + page +
                                  "Invalid number format.\n" + page);
  }
}

// Every typed reader ends like the page answer: Ctrl-D, or the interrupt.
TEST(TypedReaders, EndOfInputAndTermination) {
  // Held as functions so that each reader can run twice, once for each kind of ending. The index
  // in a failure message is the place in this list.
  const std::vector<std::function<void()> > readers = {
      [] { TextDialog::askString("p", "d"); },
      [] { TextDialog::askInteger("p", 1); },
      [] { TextDialog::askHostName("p", ""); },
      [] { TextDialog::showMessage("m"); },
      [] { TextDialog::readHiddenLine(); },
  };
  for (std::size_t i = 0; i < readers.size(); ++i) {
    {
      FakeConsole console("");
      EXPECT_EQ(errorText(core_test::thrown_error(readers[i])), kLost) << i;
    }
    {
      FakeConsole console("");
      // The input is at its end here as well, so the interruption must win over the Ctrl-D error.
      Progress::requestCancel(2);
      EXPECT_EQ(errorText(core_test::thrown_error(readers[i])), "Interrupted by user\n") << i;
    }
  }
}

TEST(Passwords, DefaultsRetypeAndMismatch) {
  {
    FakeConsole console;
    console.hidden = {""};
    // An empty entry takes the default, shown as one star per character, and no retyping is asked
    // for.
    EXPECT_EQ(TextDialog::askPassword("Pw", "abcd"), "abcd");
    EXPECT_EQ(console.text(), "Pw [****]: ");
  }
  {
    FakeConsole console;
    // Without a default the empty entry is simply asked again. Then "one" and "two" differ, which
    // starts over from the first prompt, and the two equal entries end the loop: five reads in
    // all.
    console.hidden = {"", "one", "two", "s3", "s3"};
    EXPECT_EQ(TextDialog::askPassword("Pw", ""), "s3");
    EXPECT_EQ(console.text(),
              "Pw: Pw: Retype the password: The specified passwords do not match\n"
              "Pw: Retype the password: ");
    EXPECT_EQ(console.hiddenReads, 5);
  }
  {
    // Without a terminal the entry comes from standard input.
    FakeConsole console("typed\ntyped\n");
    console.terminal = false;
    // The line is typed twice because a new password is also retyped when it comes from standard
    // input.
    EXPECT_EQ(TextDialog::askPassword("Pw", ""), "typed");
  }
  {
    // An ended input does not loop: it is Ctrl-D.
    FakeConsole console;
    EXPECT_EQ(errorText(core_test::thrown_error([] { TextDialog::askPassword("Pw", ""); })),
              kLost);
  }
}

TEST(Message, PrintsLogsAndConsumesTheLine) {
  FakeConsole console("abc\nnext\n");
  core_test::LogTail log;
  TextDialog::showMessage("Hello there");
  EXPECT_EQ(console.text(), "\n\nHello there\n(press Enter to continue) ");
  // The whole line "abc" is dropped, not just its first character, so the next question starts on
  // a fresh line.
  EXPECT_EQ(console.rest(), "next\n");
  EXPECT_NE(log.text().find("Hello there\n"), std::string::npos);
}

TEST(Header, ClearingOnAndOff) {
  {
    FakeConsole console;
    TextDialog::printHeader("Title");
    EXPECT_EQ(console.clears, 0);
    // Five line breaks take the place of clearing the screen and set the title apart from what was
    // printed before.
    EXPECT_EQ(console.text(), "\n\n\n\n\nTitle\n" + std::string(79, '=') + "\n\n");
  }
  {
    FakeConsole console;
    // Switches to real clearing, so the leading line breaks disappear and the console is cleared
    // once instead.
    wizardNoClear = false;
    TextDialog::printHeader("Title");
    EXPECT_EQ(console.clears, 1);
    EXPECT_EQ(console.text(), "Title\n" + std::string(79, '=') + "\n\n");
  }
}

TEST(SimpleDialogs, WelcomePage) {
  const std::string page =
      "\n\n\n\n\nWelcome to the Holvantis Installation and Upgrade Wizard!\n" +
      std::string(79, '=') + "\n\n" + TextDialog::text("hello_page_body1") + "\n\n" +
      TextDialog::text("hello_page_body2") + "\n\n" + TextDialog::text("hello_page_body3") +
      "\n\nN) Next page;  Q) Cancel installing\nSelect an action [N]: ";
  const std::string listed = "\n\nPlease type one of the listed characters.\n(press Enter to continue) ";
  {
    // x, p and 7 are each refused and need an Enter to close the notice; the seventh line, empty,
    // takes the default N. The page is therefore printed four times with three notices in between.
    FakeConsole console("x\n\np\n\n7\n\n\n");
    textui::TextDlgHello hello;
    EXPECT_EQ(hello.show(), textui::kNext);
    EXPECT_EQ(console.text(), page + listed + page + listed + page + listed + page);
  }
  {
    FakeConsole console("q\n");
    textui::TextDlgHello hello;
    EXPECT_EQ(hello.show(), textui::kQuit);
  }
}

TEST(SimpleDialogs, ResultCodes) {
  struct Row {
    std::string name;
    std::string input;
    int result;
    std::string printed;
  };
  // No default is offered, so Enter is refused here like any other unlisted answer.
  const std::string yesNo = "\nQ?\n\nY) Yes;  N) No\nType Y for yes, or N for No: ";
  // Kept apart from the prompt because the question is printed once, while the prompt returns
  // after each refusal.
  const std::string strongHead = "\nQ?\n";
  const std::string strong = "Type either Yes or No: \n [N]: ";
  const std::string refused = std::string(kListedOnly) + "\n";
  textui::TextDlgMaker maker;
  // The strong question takes "Yes" in exactly this spelling: "yes", "YES" and "y" are refused.
  // Declining is easier, with "n", "No", "no" or Enter. In the "yes/no Enter" row the first empty
  // line is refused, the second closes the notice and y answers.
  const std::vector<Row> rows = {
      {"yes/no y", "y\n", textui::kYes, yesNo},
      {"yes/no N", "N\n", textui::kNo, yesNo},
      {"yes/no Enter", "\n\ny\n", textui::kYes,
       yesNo + "\n\n" + kListedOnly + "\n(press Enter to continue) " + yesNo},
      {"strong Yes", "Yes\n", textui::kYes, strongHead + strong},
      {"strong refused", "yes\nYES\ny\nYes\n", textui::kYes,
       strongHead + strong + refused + strong + refused + strong + refused + strong},
      {"strong n", "n\n", textui::kNo, strongHead + strong},
      {"strong No", "No\n", textui::kNo, strongHead + strong},
      {"strong no", "no\n", textui::kNo, strongHead + strong},
      {"strong Enter", "\n", textui::kNo, strongHead + strong},
  };
  for (const Row& row : rows) {
    FakeConsole console(row.input);
    // The row's name picks the dialog: rfind with position 0 tests whether the name starts with
    // "yes/no". A new row needs that prefix to reach the plain question; other names get the
    // strong one.
    auto dialog = row.name.rfind("yes/no", 0) == 0 ? maker.makeYesNo("Q?") : maker.makeStrongYesNo("Q?");
    EXPECT_EQ(dialog->show(), row.result) << row.name;
    EXPECT_EQ(console.text(), row.printed) << row.name;
  }
  {
    FakeConsole console("\n");
    // An empty message is still shown and still waits for Enter.
    EXPECT_EQ(maker.makeMessage("")->show(), textui::kDone);
    EXPECT_EQ(console.text(), "\n\n\n(press Enter to continue) ");
  }
  {
    FakeConsole console("answer\n");
    auto prompt = maker.makePrompt("Say", "x");
    EXPECT_EQ(prompt->show(), textui::kDone);
    // show() reports just that the dialog is done; the typed text is left in the dialog object,
    // which must be kept to read it.
    EXPECT_EQ(dynamic_cast<textui::DlgPrompt&>(*prompt).answer, "answer");
  }
}

// The factory builds the console class of each operation.
TEST(Factory, ConsoleClasses) {
  textui::TextDlgMaker maker;
  // The cast gives null when the object is of another class, so each check fails on its own
  // instead of stopping the test. The temporary dialog lives until the end of its statement, which
  // covers the cast.
  EXPECT_NE(dynamic_cast<textui::TextDlgHello*>(maker.makeHello().get()), nullptr);
  EXPECT_NE(dynamic_cast<textui::TextDlgSource*>(maker.makeSource("/s/p.inf3", "/t").get()), nullptr);
  EXPECT_NE(dynamic_cast<textui::TextDlgProxy*>(maker.makeProxy(Downloader::Proxy()).get()), nullptr);
  EXPECT_NE(dynamic_cast<textui::TextDlgDiskSpace*>(maker.makeDiskSpace({}).get()), nullptr);
  EXPECT_NE(dynamic_cast<textui::TextDlgYesNo*>(maker.makeYesNo("q").get()), nullptr);
  EXPECT_NE(dynamic_cast<textui::TextDlgStrongYesNo*>(maker.makeStrongYesNo("q").get()), nullptr);
  EXPECT_NE(dynamic_cast<textui::TextDlgMessage*>(maker.makeMessage("m").get()), nullptr);
  EXPECT_NE(dynamic_cast<textui::TextDlgPrompt*>(maker.makePrompt("p", "d").get()), nullptr);
  // The options page is built here without a parameter manager, which works as long as it is not
  // shown.
  EXPECT_NE(dynamic_cast<textui::TextDlgOptions*>(maker.makeOptions(nullptr, nullptr).get()), nullptr);
}

}  // namespace
