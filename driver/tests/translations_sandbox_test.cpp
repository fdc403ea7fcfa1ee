// The real program speaking German, Spanish, French, Italian, Japanese and
// Dutch: version line, usage text, status answers, rc-file errors and
// warnings, option conflicts, the advice of an error report, the log's
// banner and the notification mail.
// Each language runs in a sandbox of its own (see translations.cmake), with a
// clean environment that names only the language's locale. Expected texts
// come from the linked tables where no literal is fixed for them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <tinyxml.h>
#include <unistd.h>

#include <algorithm>
#include <boost/format.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "core/tests/test_support.h"
#include "messages/tests/translation_checker.h"
#include "messages/tests/usage_parser.h"

namespace {

using core_test::command_output;
using core_test::read_file;
using core_test::write_file;
using translation_checker::Language;

const char kVersionTail[] = " 3.10.1 (built on 2011-09-29 09:16)\n";

struct Row {
  const char* code;
  const char* variable;  // LANG or LC_ALL
  const char* locale;
  const char* versionLine;
  const char* badBoolean;  // the two lines of the rc file's DEBUG=Yes
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.code; }

const Row kRows[] = {
    {"de", "LANG", "de_DE.UTF-8", "Installationsprogramm für Holvantis-Produkte 3.10.1 (built on 2011-09-29 09:16)\n",
     "Sie haben den falschen Wert 'Yes' für den Parameter 'DEBUG' angegeben.\n"
     "Sie können mit diesem Parameter nur 'yes'- oder 'no'-Werte verwenden."},
    {"es", "LANG", "es_ES.UTF-8", "Instalador de Productos Holvantis 3.10.1 (built on 2011-09-29 09:16)\n",
     "Ha indicado un valor 'Yes' incorrecto para el parámetro 'DEBUG'.\n"
     "Con este parámetro sólo puede usar los valores 'yes' o 'no'."},
    {"fr", "LANG", "fr_FR.UTF-8",
     "Programme d'installation des Produits Holvantis 3.10.1 (built on 2011-09-29 09:16)\n",
     "La valeur 'Yes' que vous avez indiquée pour le paramètre 'DEBUG' est incorrecte.\n"
     "Avec ce paramètre, vous ne pouvez utiliser que les valeurs 'yes' ou 'no'."},
    {"it", "LC_ALL", "it_IT.UTF-8", "Installer dei Prodotti Holvantis 3.10.1 (built on 2011-09-29 09:16)\n",
     "È stato specificato il valore errato 'Yes' per il parametro 'DEBUG'.\n"
     "È possibile usare solo i valori 'yes' o 'no' per questo parametro."},
};

const Row kJapaneseAndDutchRows[] = {
    {"ja", "LC_ALL", "ja_JP.UTF-8", "Holvantis 製品インストーラ 3.10.1 (built on 2011-09-29 09:16)\n",
     "間違った値「Yes」をパラメータ「DEBUG」に指定しています。\n"
     "このパラメータで使用できる値は「yes」または「no」だけです。"},
    {"nl", "LC_ALL", "nl_NL.UTF-8", "Holvantis Products Installer 3.10.1 (built on 2011-09-29 09:16)\n",
     "U hebt een onjuiste waarde 'Yes' opgegeven voor parameter 'DEBUG'.\n"
     "U kunt alleen 'yes' of 'no'-waarden gebruiken voor deze parameter."},
};

const char kCleanEnvironment[] = "env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TZ=UTC ";

// T(k): the text the catalogue shows for the key in the language.
std::string T(const Language& language, const char* key) {
  std::string text;
  EXPECT_TRUE(translation_checker::catalogueText(&language, key, text)) << key;
  return text;
}

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;
};

// The program for a run as another user: a copy in the sandbox's /tmp,
// which every user reaches, whatever the modes of the directories above the
// build tree (a clone in a home directory of mode 0700).
std::string reachableBinary() {
  static const std::string copy = [] {
    const std::string directory = "/tmp/translations-reachable";
    const std::string path = directory + "/zedeviduv_ozozirovi";
    int status = -1;
    command_output("mkdir -p -m 0755 " + directory + " && cp " + ZIRADIZI_BINARY + " " + path +
                       " && chmod 0755 " + path,
                   &status);
    EXPECT_EQ(0, status) << "cannot copy the program to " << path;
    return path;
  }();
  return copy;
}

// Runs the program with the clean environment and `locale` ("" for none),
// through `runner` when one is given (a command that runs the program as
// another user, which then runs the reachable copy).
Outcome run(const std::string& localeAssignment, const std::string& arguments,
            const std::string& runner = "") {
  Outcome result;
  int status = -1;
  const std::string program = runner.empty() ? std::string(ZIRADIZI_BINARY) : reachableBinary();
  result.out = command_output(std::string(kCleanEnvironment) + localeAssignment + " " + runner + " " +
                                  program + " " + arguments + " 2>/tmp/translations.err",
                              &status);
  result.err = read_file("/tmp/translations.err");
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The first words of the usage text's option lines.
std::vector<std::string> optionLines(const std::string& usage) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < usage.size()) {
    std::size_t end = usage.find('\n', start);
    if (end == std::string::npos) end = usage.size();
    const std::string line = usage.substr(start, end - start);
    const std::size_t indent = line.find_first_not_of(' ');
    if (indent != std::string::npos && line.compare(indent, 2, "--") == 0)
      words.push_back(line.substr(indent, line.find(' ', indent) - indent));
    start = end + 1;
  }
  return words;
}

// The run printed one status document of a user error with `message`; the
// run itself succeeds, as the document carries the result.
void expectUserErrorDocument(const Outcome& xml, const std::string& message) {
  EXPECT_EQ(0, xml.status);
  TiXmlDocument document;
  document.Parse(xml.out.c_str(), nullptr, TIXML_ENCODING_UTF8);
  ASSERT_FALSE(document.Error()) << xml.out;
  const TiXmlElement* root = document.RootElement();
  ASSERT_NE(nullptr, root);
  ASSERT_NE(nullptr, root->Attribute("status"));
  EXPECT_STREQ("error", root->Attribute("status"));
  ASSERT_NE(nullptr, root->Attribute("error_class"));
  EXPECT_STREQ("user", root->Attribute("error_class"));
  ASSERT_NE(nullptr, root->Attribute("error_message"));
  EXPECT_EQ(message, root->Attribute("error_message"));
}

// A process that holds lock slot 0 until it is released.
class SlotHolder {
 public:
  SlotHolder() {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      ::close(in[1]);
      ::close(out[0]);
      ::execl(LOCKTOOL, LOCKTOOL, "hold", "0", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    char pid[32] = "";
    held_ = ::read(out[0], pid, sizeof pid) > 0;
    ::close(out[0]);
  }
  ~SlotHolder() {
    if (stdin_ >= 0) ::close(stdin_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  bool held_ = false;
};

class TranslatedProgram : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core_test::in_sandbox()) << "these cases change /root and /usr/bin: run them in the sandbox";
    const std::string installed = command_output("locale -a");
    std::string name = GetParam().locale;
    name.replace(name.find(".UTF-8"), 6, ".utf8");
    ASSERT_NE(std::string::npos, installed.find(name + "\n"))
        << "the locale " << name << " is not installed (Debian: locales-all)";
  }
  const Language& language() const { return translation_checker::language(GetParam().code); }
  std::string assignment() const { return std::string(GetParam().variable) + "=" + GetParam().locale; }
};

TEST_P(TranslatedProgram, SpeaksTheLanguage) {
  const Row& row = GetParam();
  const Language& lang = language();

  // The version line carries the display name; an environment name that is
  // not exactly the supported one stays English.
  Outcome version = run(assignment(), "--version");
  EXPECT_EQ(row.versionLine, version.out);
  EXPECT_EQ(0, version.status);
  if (std::string(row.code) == "de") {
    Outcome fallback = run("LANG=de_DE.utf8", "--version");
    EXPECT_EQ(std::string("Holvantis Products Installer") + kVersionTail, fallback.out);
  }

  // The usage text, with the options of the English one in the same order.
  Outcome help = run(assignment(), "--help");
  EXPECT_EQ(T(lang, "usage10") + T(lang, "usage20") + T(lang, "usage30"), help.out);
  EXPECT_EQ(0, help.status);
  // A language that lists its option groups leaves the feedback group out;
  // a few leave single entries out too.
  std::vector<std::string> englishOptions = optionLines(run("", "--help").out);
  std::vector<std::string> leftOut = lang.omittedOptions;
  if (!lang.optionGroups.empty()) leftOut.insert(leftOut.end(), {"--enable-feedback", "--disable-feedback"});
  for (const std::string& option : leftOut) {
    englishOptions.erase(std::find(englishOptions.begin(), englishOptions.end(), option));
  }
  EXPECT_EQ(englishOptions, optionLines(help.out));
  if (std::string(row.code) == "es") {
    EXPECT_EQ(0u, help.out.rfind("Uso: zedeviduv_ozozirovi [OPCIONES]\n", 0)) << help.out.substr(0, 80);
  }

  // Status answers; "BUSY: " stays English.
  Outcome idle = run(assignment(), "--query-status");
  EXPECT_EQ("\n" + T(lang, "status_not_locked") + "\n\n", idle.out);
  EXPECT_EQ(0, idle.status);
  {
    SlotHolder holder;
    ASSERT_TRUE(holder.held());
    Outcome busy = run(assignment(), "--query-status");
    EXPECT_EQ("\nBUSY: " + T(lang, "status_locked_by_another") + "\n\n", busy.out);
  }

  // The rc file's errors and the unknown-setting warning.
  write_file("/root/.ziradizirc", "DEBUG=Yes\n");
  Outcome bad = run(assignment(), "--version");
  EXPECT_EQ("\nERROR: " + T(lang, "err_rc_syntax") + "\n" + row.badBoolean + "\n\n", bad.out);
  EXPECT_EQ(1, bad.status);
  // A name that does not begin with a letter, and a key the program does
  // not know, each have their own text naming the entry; the value, here a
  // mistyped proxy password, shows nowhere: not on the console, in the log
  // file or in the notification mail.
  write_file("/root/.ziradizirc", "1PROXY_PASSWORD=s3cret\n");
  Outcome digit = run(assignment(), "--version");
  EXPECT_EQ("\nERROR: " + T(lang, "err_rc_syntax") + "\n" +
                (boost::format(T(lang, "err_rc_name_letter")) % "1PROXY_PASSWORD").str() + "\n\n",
            digit.out);
  EXPECT_EQ(1, digit.status);
  ASSERT_EQ(0, std::system((std::string("cp ") + MAIL_STANDIN + " /usr/bin/mail").c_str()));
  std::remove("/tmp/mail.record");
  std::remove("/tmp/ziradizi3.log");
  write_file("/root/.ziradizirc", "PROXY_PASS=s3cret\n");
  Outcome unknown = run(assignment(), "--notify-email admin@example.com --show-releases --source /srv/none");
  const std::string warning = (boost::format(T(lang, "err_rc_unknown_param")) % "PROXY_PASS").str() + "\n";
  EXPECT_EQ(warning, unknown.err);
  const std::string mail = read_file("/tmp/mail.record");
  const std::string unknownLog = read_file("/tmp/ziradizi3.log");
  EXPECT_NE(std::string::npos, mail.find(warning)) << mail;
  EXPECT_NE(std::string::npos, unknownLog.find(warning)) << unknownLog;
  for (const std::string& shown : {unknown.out, unknown.err, mail, unknownLog, digit.out, digit.err}) {
    EXPECT_EQ(std::string::npos, shown.find("s3cret")) << shown;
  }
  if (std::string(row.code) == "de") {
    EXPECT_EQ("Unbekannter Parameter in der rc-Datei: 'PROXY_PASS'\n", unknown.err);
    EXPECT_NE(std::string::npos,
              digit.out.find("\n'1PROXY_PASSWORD' - Parameternamen müssen mit Buchstaben beginnen.\n"));
  }
  if (std::string(row.code) == "it") {
    EXPECT_EQ("Parametro sconosciuto nel file rc: 'PROXY_PASS'\n", unknown.err);
  }
  ASSERT_EQ(0, std::remove("/root/.ziradizirc"));

  // An option conflict, and the English message the code throws followed by
  // the translated advice.
  const std::string conflict =
      (boost::format(T(lang, "err_cmd_override")) % "show-components" % "show-releases").str();
  Outcome conflicting = run(assignment(), "--show-releases --show-components");
  EXPECT_EQ("\nERROR: " + conflict + "\n\n", conflicting.out);
  EXPECT_EQ(1, conflicting.status);
  Outcome options = run(assignment(), "--show-options");
  EXPECT_EQ("\nERROR: Option --show-options have effect only with --show-components\n\n" +
                T(lang, "error_sys_stable") + "\n" + T(lang, "error_supp_maybe") + "\n",
            options.out);
  EXPECT_EQ(1, options.status);

  // A run that would install, started by a user other than root, is
  // refused at once.
  Outcome notRoot = run(assignment(), "--install-everything",
                        "setpriv --reuid=65534 --regid=65534 --clear-groups");
  EXPECT_EQ("\nERROR: " + T(lang, "err_not_root") + "\n\n", notRoot.out);
  EXPECT_EQ(1, notRoot.status);

  // A working run that fails early: the log opens with the locale and holds
  // the banner with the display name.
  std::remove("/tmp/ziradizi3.log");
  Outcome working = run(assignment(), "--show-releases --source /srv/none");
  EXPECT_NE(0, working.status);
  const std::string log = read_file("/tmp/ziradizi3.log");
  EXPECT_EQ(0u, log.rfind(std::string("Environment locale name is '") + row.locale + "'", 0)) << log.substr(0, 80);
  EXPECT_NE(std::string::npos,
            log.find("\n\n" + T(lang, "Ziradizi") +
                     " 3.10.1 (built on 2011-09-29 09:16 svn rev. 303666) started at (timezone UTC) "))
      << log.substr(0, 300);
}

// Italian in full for the option conflict, the same report as an XML status
// document, and the signature of the notification mail.
TEST(TranslatedProgramItalian, ConflictReportXmlDocumentAndMail) {
  ASSERT_TRUE(core_test::in_sandbox()) << "these cases change /usr/bin: run them in the sandbox";
  const char assignment[] = "LC_ALL=it_IT.UTF-8";
  const std::string conflict =
      "La combinazione di opzioni specificata non è corretta.\n"
      "Le opzioni show-components e show-releases non si possono usare insieme.\n"
      "Consultare la pagina di aiuto dell'installer per i dettagli (eseguire Installer di Prodotti "
      "Holvantis con l'opzione --help)";
  Outcome plain = run(assignment, "--show-releases --show-components");
  EXPECT_EQ("\nERROR: " + conflict + "\n\n", plain.out);

  expectUserErrorDocument(run(assignment, "--enable-xml-output --show-releases --show-components"),
                          conflict + "\n");

  ASSERT_EQ(0, std::system((std::string("cp ") + MAIL_STANDIN + " /usr/bin/mail").c_str()));
  std::remove("/tmp/mail.record");
  Outcome mailed = run(assignment, "--notify-email admin@example.com --version");
  EXPECT_EQ(0, mailed.status);
  EXPECT_NE(std::string::npos,
            read_file("/tmp/mail.record").find("\n\n---\nInstaller dei Prodotti Holvantis.\n--- end"))
      << read_file("/tmp/mail.record");
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslatedProgram, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.code); });

// Russian, Simplified Chinese and Traditional Chinese.
const Row kRussianChineseRows[] = {
    {"ru", "LC_ALL", "ru_RU.UTF-8", "Holvantis Products Installer 3.10.1 (built on 2011-09-29 09:16)\n",
     "Указано неверное значение 'Yes' для параметра 'DEBUG'.\n"
     "Для этого параметра можно использовать только значения 'yes' и 'no'."},
    {"zh_CN", "LC_ALL", "zh_CN.UTF-8", "Holvantis产品安装程序 3.10.1 (built on 2011-09-29 09:16)\n",
     "您指定了错误的值“Yes”作为参数“DEBUG”的值。\n此参数只能使用“yes”或“no”值。"},
    {"zh_TW", "LC_ALL", "zh_TW.UTF-8", "Holvantis產品安裝程式 3.10.1 (built on 2011-09-29 09:16)\n",
     "您指定了錯誤的值“Yes”作為參數“DEBUG”的值。\n此參數只能使用“yes”或“no”值。"},
};

// The option conflict as a status document, whose message
// is the plain report byte for byte, the banner and signature of the
// notification mail, and a lower-case locale name that selects no table.
class TranslatedReports : public TranslatedProgram {};

TEST_P(TranslatedReports, XmlDocumentMailAndLowerCaseName) {
  const Language& lang = language();
  Outcome plain = run(assignment(), "--show-releases --show-components");
  ASSERT_EQ(0u, plain.out.find("\nERROR: "));
  const std::string message = plain.out.substr(8, plain.out.size() - 8 - 1);
  EXPECT_EQ((boost::format(T(lang, "err_cmd_override")) % "show-components" % "show-releases").str() + "\n",
            message);

  expectUserErrorDocument(run(assignment(), "--enable-xml-output --show-releases --show-components"),
                          message);

  ASSERT_EQ(0, std::system((std::string("cp ") + MAIL_STANDIN + " /usr/bin/mail").c_str()));
  std::remove("/tmp/mail.record");
  Outcome mailed = run(assignment(), "--notify-email admin@example.com --version");
  EXPECT_EQ(0, mailed.status);
  const std::string record = read_file("/tmp/mail.record");
  EXPECT_NE(std::string::npos,
            record.find("\n\n" + T(lang, "Ziradizi") +
                        " 3.10.1 (built on 2011-09-29 09:16 svn rev. 303666) started at (timezone UTC) "))
      << record;
  EXPECT_NE(std::string::npos, record.find("\n\n---\n" + T(lang, "Ziradizi") + ".\n--- end")) << record;

  std::string lower = GetParam().locale;
  lower.replace(lower.find(".UTF-8"), 6, ".utf8");
  Outcome fallback = run(std::string(GetParam().variable) + "=" + lower, "--version");
  EXPECT_EQ(std::string("Holvantis Products Installer") + kVersionTail, fallback.out);
}

INSTANTIATE_TEST_SUITE_P(JapaneseAndDutch, TranslatedProgram, ::testing::ValuesIn(kJapaneseAndDutchRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.code); });
INSTANTIATE_TEST_SUITE_P(JapaneseAndDutch, TranslatedReports, ::testing::ValuesIn(kJapaneseAndDutchRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.code); });
INSTANTIATE_TEST_SUITE_P(RussianChinese, TranslatedProgram, ::testing::ValuesIn(kRussianChineseRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.code); });
INSTANTIATE_TEST_SUITE_P(RussianChinese, TranslatedReports, ::testing::ValuesIn(kRussianChineseRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.code); });

}  // namespace
