/*
 * Checks how the catalogue chooses its language, from the environment or by name, and how lookups
 * behave for missing keys, across threads and with tables laid over English. The environment
 * counts only when the catalogue is first built, so each of those cases runs the probe program in
 * a new process and compares the files it leaves in a temporary directory. The fixture tests use
 * the catalogue of this process: they note the log's size, act, and read what was added, and the
 * locale goes back to en_US afterwards because later tests share it. The overlay tests work on
 * messages_rep directly and leave the shared catalogue alone.
 */
#include "messages/messages.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "log/log.h"

namespace {

// A file that cannot be opened reads as "", the same as an empty one. Binary mode keeps the bytes
// as written, so sizes can serve as offsets into the log.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Goes on one character after each match, so overlapping matches count: "aa" is found twice in
// "aaa".
std::size_t count_of(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t pos = haystack.find(needle); pos != std::string::npos;
       pos = haystack.find(needle, pos + 1)) {
    ++n;
  }
  return n;
}

// A directory that lasts as long as the object. Keep it uncopied: the destructor of a copy would
// delete the directory while the original still uses it.
class TempDir {
 public:
  TempDir() {
    // A writable array, because mkdtemp replaces the six X in place.
    char tmpl[] = "/tmp/ziradizi-messages-test-XXXXXX";
    const char* made = ::mkdtemp(tmpl);
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = made;
  }
  // The tests leave files in the directory, which a plain rmdir would refuse.
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs the catalogue probe with exactly the given environment.
void run_probe(const std::vector<std::string>& environment, const std::string& dir) {
  pid_t pid = ::fork();
  // ASSERT_ returns from this function only. The caller carries on and compares whatever files the
  // probe managed to write.
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::vector<char*> env;
    for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    // execve finds the end of the list by this null pointer. The list is the child's whole
    // environment, so a LANG or LC_ALL set for the test run does not reach the probe.
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(CATALOGUE_PROBE), const_cast<char*>(dir.c_str()), nullptr};
    ::execve(CATALOGUE_PROBE, argv, env.data());
    // Reached only when execve fails. _Exit ends the copy of the test program without running its
    // exit handlers, and the parent sees 127 as a failed probe.
    std::_Exit(127);
  }
  int status = 0;
  ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
  // A probe killed by a signal fails as well, since WIFEXITED is false for it.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

struct EnvironmentCase {
  std::vector<std::string> environment;
  std::string locale;
  std::string logged;  // a line of the log file or the mail text; "" for none
  // Whether the mail text has a warning. If so, `logged` must stand in the mail too; otherwise it
  // is looked for in the log alone.
  bool warns;
};

// The name is used as found, without the completion that setLocale does: "de_DE.utf8" is refused
// although it differs from a supported name only in how the charset is spelt. An empty environment
// gives "C", which reads English without a warning.
TEST(CatalogueEnvironmentTest, LocaleIsTakenFromTheEnvironmentAsItComes) {
  // The name of a locale whose categories differ lists all twelve. German messages alone therefore
  // do not give the name "de_DE.UTF-8", and the text stays English.
  const std::string composite =
      "LC_CTYPE=C;LC_NUMERIC=C;LC_TIME=C;LC_COLLATE=C;LC_MONETARY=C;LC_MESSAGES=de_DE.UTF-8;"
      "LC_PAPER=C;LC_NAME=C;LC_ADDRESS=C;LC_TELEPHONE=C;LC_MEASUREMENT=C;LC_IDENTIFICATION=C";
  // In the xx_YY row no locale object can be made, so the name in the warning is empty and two
  // spaces meet in "Locale  is".
  const EnvironmentCase cases[] = {
      {{}, "C", "Environment locale name is 'C'\n", false},
      {{"LANG=de_DE.UTF-8"}, "de_DE.UTF-8", "Environment locale name is 'de_DE.UTF-8'\n", false},
      {{"LANG=de_DE.utf8"}, "en_US", "Warning: Locale de_DE.utf8 is not supported, used en_US.\n",
       true},
      {{"LANG=C.UTF-8"}, "en_US", "Warning: Locale C.UTF-8 is not supported, used en_US.\n", true},
      {{"LC_ALL=xx_YY.UTF-8"},
       "en_US",
       "Can't create locale object, check your locale settings.\nZiradizi will use en_US locale.\n"
       "Warning: Locale  is not supported, used en_US.\n",
       true},
      {{"LC_MESSAGES=de_DE.UTF-8"}, "en_US",
       "Warning: Locale " + composite + " is not supported, used en_US.\n", true},
  };
  for (const EnvironmentCase& c : cases) {
    // front() must not be called on the empty environment of the first row.
    SCOPED_TRACE(c.environment.empty() ? "empty environment" : c.environment.front());
    TempDir dir;
    run_probe(c.environment, dir.path());
    EXPECT_EQ(c.locale, read_file(dir.path() + "/locale"));
    // German is filled; every other name here reads in English.
    EXPECT_EQ(c.locale == "de_DE.UTF-8" ? "Vom Benutzer unterbrochen" : "Interrupted by user",
              read_file(dir.path() + "/text"));
    const std::string mail = read_file(dir.path() + "/mail");
    const std::string log = read_file(dir.path() + "/log");
    EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
    EXPECT_EQ(c.warns, mail.find("Warning") != std::string::npos) << mail;
    if (c.warns) {
      EXPECT_NE(std::string::npos, mail.find(c.logged)) << mail;
    }
  }
}

// One run of the probe per row: the catalogue's locale name and text, and
// the unsupported-locale warning, once in the mail and in the log, or none.
struct ProbeRow {
  // Must have at least one entry: the first one labels the row in failure messages.
  std::vector<std::string> environment;
  std::string locale;
  std::string text;
  std::string warning;  // "" for none
};

void expectProbeRows(const std::vector<ProbeRow>& rows) {
  for (const ProbeRow& row : rows) {
    SCOPED_TRACE(row.environment.front());
    TempDir dir;
    run_probe(row.environment, dir.path());
    EXPECT_EQ(row.locale, read_file(dir.path() + "/locale"));
    EXPECT_EQ(row.text, read_file(dir.path() + "/text"));
    const std::string log = read_file(dir.path() + "/log");
    const std::string mail = read_file(dir.path() + "/mail");
    // Counts the bare word, so a second warning of another kind fails the row too.
    EXPECT_EQ(row.warning.empty() ? 0u : 1u, count_of(mail, "Warning")) << mail;
    if (row.warning.empty()) {
      EXPECT_EQ(std::string::npos, log.find("Warning")) << log;
    } else {
      EXPECT_NE(std::string::npos, log.find(row.warning)) << log;
      EXPECT_NE(std::string::npos, mail.find(row.warning)) << mail;
    }
  }
}

// The translated languages from the environment: only the exact names select
// them, LC_ALL before LANG, and a composite locale stays English.
TEST(CatalogueEnvironmentTest, TranslatedLocalesAreTakenFromTheEnvironment) {
  std::string composite;
  for (const char* category :
       {"LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MONETARY", "LC_MESSAGES", "LC_PAPER",
        "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"}) {
    // Joins the categories with ';' and none in front of the first:
    // "LC_CTYPE=es_ES.UTF-8;LC_NUMERIC=es_ES.UTF-8;...". LANG supplies every category but
    // LC_MESSAGES, which the row sets to C.
    composite += std::string(composite.empty() ? "" : ";") + category + "=" +
                 (std::string(category) == "LC_MESSAGES" ? "C" : "es_ES.UTF-8");
  }
  expectProbeRows({
      {{"LANG=de_DE.UTF-8"}, "de_DE.UTF-8", "Vom Benutzer unterbrochen", ""},
      {{"LC_ALL=it_IT.UTF-8", "LANG=de_DE.UTF-8"}, "it_IT.UTF-8", "Interrotto dall'utente", ""},
      {{"LANG=fr_FR.utf8"}, "en_US", "Interrupted by user",
       "Warning: Locale fr_FR.utf8 is not supported, used en_US.\n"},
      {{"LANG=es_ES.UTF-8", "LC_MESSAGES=C"}, "en_US", "Interrupted by user",
       "Warning: Locale " + composite + " is not supported, used en_US.\n"},
  });
}

// Japanese and Dutch from the environment: the exact names select them; a
// lower-case or bare name reads English with the one unsupported-locale
// warning.
TEST(CatalogueEnvironmentTest, JapaneseAndDutchAreTakenFromTheEnvironment) {
  // A bare "nl_NL" is not completed here, whereas setLocale adds ".UTF-8" to a name such as
  // "de_DE".
  expectProbeRows({
      {{"LC_ALL=ja_JP.UTF-8"}, "ja_JP.UTF-8", "ユーザによって中断されました", ""},
      {{"LC_ALL=nl_NL.UTF-8"}, "nl_NL.UTF-8", "Onderbroken door gebruiker", ""},
      {{"LC_ALL=ja_JP.utf8"}, "en_US", "Interrupted by user",
       "Warning: Locale ja_JP.utf8 is not supported, used en_US.\n"},
      {{"LC_ALL=nl_NL"}, "en_US", "Interrupted by user",
       "Warning: Locale nl_NL is not supported, used en_US.\n"},
  });
}

// Gives each test a log file of its own to read back, with the console silenced.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::open(dir_.path() + "/log", true);
    Log::setConsoleThreshold(-1);
  }
  void TearDown() override {
    Log::setConsoleThreshold(0);
    Messages::setLocale("en_US");
  }
  // What was logged after log_size() returned `offset`. It relies on a line being in the file as
  // soon as the logging call returns, and on the file not being cut short in between, as substr
  // throws for an offset past the end.
  std::string logged_since(std::size_t offset) const {
    return read_file(dir_.path() + "/log").substr(offset);
  }
  std::size_t log_size() const { return read_file(dir_.path() + "/log").size(); }

  // As a member it exists before SetUp opens the log in it, and it is removed only after TearDown,
  // whose setLocale still logs.
  TempDir dir_;
};

struct SwitchCase {
  std::string given;
  // The name after ".UTF-8" was added but before '-' became '_': "de-DE" is logged as
  // "de-DE.UTF-8" and ends as "de_DE.UTF-8".
  std::string logged_name;
  std::string locale;
  bool warns;
};

// A name without a charset gets ".UTF-8", an empty one stays empty, and a different charset is
// kept and then refused. A refused name ends as plain "en_US", while asking for "en_US" gives
// "en_US.UTF-8", so the two can be told apart.
TEST_F(CatalogueTest, SetLocaleNormalisesTheNameBeforeChoosingTheTexts) {
  const SwitchCase cases[] = {
      {"de_DE", "de_DE.UTF-8", "de_DE.UTF-8", false},
      {"de-DE", "de-DE.UTF-8", "de_DE.UTF-8", false},
      {"zh_TW", "zh_TW.UTF-8", "zh_TW.UTF-8", false},
      {"de_DE.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", false},
      {"en_US", "en_US.UTF-8", "en_US.UTF-8", false},
      {"de_DE.ISO-8859-1", "de_DE.ISO-8859-1", "en_US", true},
      {"C", "C.UTF-8", "en_US", true},
      {"", "", "en_US", true},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE("'" + c.given + "'");
    // Taken anew for each case. Otherwise the line logged for "de_DE" would also satisfy the later
    // "de_DE.UTF-8" case.
    const std::size_t offset = log_size();
    Messages::setLocale(c.given);
    const std::string logged = logged_since(offset);
    EXPECT_EQ(c.locale, Messages::getLocale());
    EXPECT_NE(std::string::npos,
              logged.find("Messages::setLocale: try to create object for locale: " +
                          c.logged_name + "\n"))
        << logged;
    EXPECT_EQ(c.warns, logged.find("Warning: Locale ") != std::string::npos) << logged;
    const std::string expected = c.locale == "de_DE.UTF-8"   ? "Vom Benutzer unterbrochen"
                                 : c.locale == "zh_TW.UTF-8" ? "已被使用者中斷"
                                                             : "Interrupted by user";
    // The cases run one after another on the same catalogue, so the English ones after German and
    // Chinese also show that no translated text is left behind.
    EXPECT_EQ(expected, Messages::getMessage("user_canceled"));
  }
}

TEST_F(CatalogueTest, MissingKeyWarnsOnceAndKeepsEarlierReferencesValid) {
  const std::string& earlier = Messages::getMessage("user_canceled");
  const std::size_t offset = log_size();

  const std::string& first = Messages::getMessage("no_such_key");
  const std::string& second = Messages::getMessage("no_such_key");
  // Adds 200 more entries while the references above are held. A container that moved its entries
  // as it grew would fail the address checks below.
  for (int i = 0; i < 200; ++i) Messages::getMessage(("missing_" + std::to_string(i)).c_str());

  EXPECT_EQ("no_such_key_(non_localized)", first);
  // The same address: the second lookup finds the entry stored by the first instead of making
  // another.
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(1u, count_of(logged_since(offset), "Warning: unlocalized key no_such_key\n"));
  EXPECT_EQ(&earlier, &Messages::getMessage("user_canceled"));
  EXPECT_EQ("Interrupted by user", earlier);
}

TEST_F(CatalogueTest, MissingKeysStoredWhileOtherThreadsLookUpCorruptNothing) {
  // Builds the catalogue before the threads start, so that they compete over lookups and stored
  // keys and not over the first build.
  Messages::getLocale();
  std::atomic<bool> wrong{false};
  std::vector<std::thread> readers;
  for (int t = 0; t < 8; ++t) {
    readers.emplace_back([&wrong] {
      for (int i = 0; i < 20000; ++i) {
        if (Messages::getMessage("user_canceled") != "Interrupted by user" ||
            Messages::getMessage("process_done") != "done") {
          wrong = true;
        }
      }
    });
  }
  std::thread writer([] {
    // Each name is new, so each call has to add an entry while the readers search the same map.
    for (int i = 0; i < 2000; ++i) Messages::getMessage(("absent_" + std::to_string(i)).c_str());
  });
  // All threads are joined before the result is read; destroying a thread that is still joinable
  // would end the program.
  for (std::thread& r : readers) r.join();
  writer.join();
  EXPECT_FALSE(wrong);
  EXPECT_EQ("absent_1999_(non_localized)", Messages::getMessage("absent_1999"));
}

// EXPECT_DEATH runs the call in a child process and looks for "null key" in its error output, so
// the test program survives. The suite name ends in DeathTest, which makes gtest run it ahead of
// the other suites, before the test above starts threads.
TEST(CatalogueDeathTest, NullKeyIsAProgrammingError) {
  EXPECT_DEATH(Messages::getMessage(nullptr), "null key");
}

// The codes carry no charset; setLocale completes them. Comparing whole vectors fixes the order
// and rejects an extra or repeated language.
TEST(CatalogueLanguagesTest, TenLanguagesInFixedOrder) {
  const std::vector<std::pair<std::string, std::string> > expected = {
      {"en_US", "English"}, {"de_DE", "German"},  {"es_ES", "Spanish"}, {"fr_FR", "French"},
      {"it_IT", "Italian"}, {"ja_JP", "Japanese"}, {"nl_NL", "Dutch"},  {"ru_RU", "Russian"},
      {"zh_CN", "Chinese"}, {"zh_TW", "Chinese TW"},
  };
  EXPECT_EQ(expected, Messages::getLanguages());
}

using Rep = Messages::messages_rep;

// There is no nearest match: "en_GB.UTF-8" and "de_DE" select nothing, and "de-DE.UTF-8" works
// through setLocale only because the dash is replaced before the choice.
TEST(CatalogueOverlayTest, OnlyTheNineExactNamesSelectATranslation) {
  struct Row {
    const char* name;
    Rep::FillFunction general;  // null: English only
    Rep::FillFunction web;
    Rep::FillFunction errors;
  };
  const Row rows[] = {
      {"de_DE.UTF-8", &Rep::fill_de_DE_general, &Rep::fill_de_DE_web, &Rep::fill_de_DE_errors},
      {"es_ES.UTF-8", &Rep::fill_es_ES_general, &Rep::fill_es_ES_web, &Rep::fill_es_ES_errors},
      {"fr_FR.UTF-8", &Rep::fill_fr_FR_general, &Rep::fill_fr_FR_web, &Rep::fill_fr_FR_errors},
      {"it_IT.UTF-8", &Rep::fill_it_IT_general, &Rep::fill_it_IT_web, &Rep::fill_it_IT_errors},
      {"ja_JP.UTF-8", &Rep::fill_ja_JP_general, &Rep::fill_ja_JP_web, &Rep::fill_ja_JP_errors},
      {"nl_NL.UTF-8", &Rep::fill_nl_NL_general, &Rep::fill_nl_NL_web, &Rep::fill_nl_NL_errors},
      {"ru_RU.UTF-8", &Rep::fill_ru_RU_general, &Rep::fill_ru_RU_web, &Rep::fill_ru_RU_errors},
      {"zh_CN.UTF-8", &Rep::fill_zh_CN_general, &Rep::fill_zh_CN_web, &Rep::fill_zh_CN_errors},
      {"zh_TW.UTF-8", &Rep::fill_zh_TW_general, &Rep::fill_zh_TW_web, &Rep::fill_zh_TW_errors},
      {"de_DE", nullptr, nullptr, nullptr},
      {"de_DE.utf8", nullptr, nullptr, nullptr},
      {"de-DE.UTF-8", nullptr, nullptr, nullptr},
      {"en_GB.UTF-8", nullptr, nullptr, nullptr},
      {"en_US.UTF-8", nullptr, nullptr, nullptr},
      {"C", nullptr, nullptr, nullptr},
      {"", nullptr, nullptr, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Rep::Overlay* overlay = Rep::overlayFor(row.name);
    // One null stands for the whole row: there is no overlay to look into, so the part checks are
    // skipped.
    if (row.general == nullptr) {
      EXPECT_EQ(nullptr, overlay);
      continue;
    }
    ASSERT_NE(nullptr, overlay);
    // Each part is compared separately, so an overlay that mixes in another language's function is
    // caught.
    EXPECT_TRUE(overlay->general == row.general);
    EXPECT_TRUE(overlay->web == row.web);
    EXPECT_TRUE(overlay->errors == row.errors);
  }
}

// Later entries win, both between tables and inside one: "process_done" goes from "first" to
// "second" to "third", and "only_in_translation" is added by the first table and replaced by each
// of the next two.
TEST(CatalogueOverlayTest, TablesReplaceAddAndKeepTextsInOrder) {
  const MessageEntry general[] = {
      {"user_canceled", "Vom Benutzer abgebrochen"},
      {"only_in_translation", "general"},
      {"process_done", "first"},
  };
  const MessageEntry web[] = {
      {"process_done", "second"},
      {"process_done", "third"},
      {"only_in_translation", "web"},
  };
  const MessageEntry errors[] = {
      {"only_in_translation", "errors"},
      {"err_rc_param", "Unbekannter Parameter: "},
      {"embedded", "a\0b"},
  };
  Rep rep("en_US");
  // A copy, not a reference: a reference would show any change made by the tables, and the
  // comparison at the end would prove nothing.
  const std::string english_failed = rep.getMessage("process_failed");
  rep.apply(ZIRADIZI_MESSAGE_TABLE(general));
  rep.apply(ZIRADIZI_MESSAGE_TABLE(web));
  rep.apply(ZIRADIZI_MESSAGE_TABLE(errors));

  EXPECT_EQ("Vom Benutzer abgebrochen", rep.getMessage("user_canceled"));
  EXPECT_EQ("third", rep.getMessage("process_done"));
  EXPECT_EQ("errors", rep.getMessage("only_in_translation"));
  EXPECT_EQ("Unbekannter Parameter: ", rep.getMessage("err_rc_param"));
  // The length is given because a string built from the bare literal would stop at the zero byte
  // and hold only "a".
  EXPECT_EQ(std::string("a\0b", 3), rep.getMessage("embedded"));
  EXPECT_EQ(english_failed, rep.getMessage("process_failed"));
  EXPECT_EQ("failed", english_failed);
}

}  // namespace
