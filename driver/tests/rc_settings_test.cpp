// The rc entry grammar, the location of the rc file, yes/no values, the
// per-product settings file and the masking of secrets in log lines.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "core/utils.h"
#include "driver/startup.h"
#include "driver/tests/options_support.h"
#include "log/log.h"
#include "services/command_line.h"
#include "services/factories.h"
#include "services/options.h"
#include "services/rc_file.h"
#include "services/settings_file.h"

namespace {

using core_test::catalogue;
using options_test::OptionsTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Pair;

// ---------------------------------------------------------------------------
// The entry grammar.

struct EntryCase {
  // Text of a whole stream, not always one line: the row that starts with a line end holds two
  // entries, B and C, and only the first of them is compared.
  std::string input;
  std::string name;   // expected, when no error
  std::string value;
  std::string error;  // the expected message, "" when the entry reads
};

// Each row gets its own stream and a single readRcEntry call. A row whose error is empty must fill
// name and value; the other rows must throw, and the text and codes of the error are compared in
// the catch block. A quoted value may be followed by more text, which is joined on as written:
// "x"y"z" w gives xy"z" w, while "x""y" gives xy, because a quote opens a quoted part only at the
// start of the value or right after another quoted part.
TEST(RcEntryGrammar, LinesToEntriesOrErrors) {
  const std::string eq = "PROXY_HOST proxy";
  const std::vector<EntryCase> cases = {
      {"PROXY_HOST=proxy.example   # the office proxy", "PROXY_HOST", "proxy.example", ""},
      {"  PROXY_HOST =\t \"proxy # example\"  ", "PROXY_HOST", "proxy # example", ""},
      {"A=\"say \\\"hi\\\" \\\\ \\q\"", "A", "say \"hi\" \\ q", ""},
      {"A=one   two\tthree  ", "A", "one   two\tthree", ""},
      {"A=\"\"", "A", "", ""},
      {"A=\"x\"y\"z\" w", "A", "xy\"z\" w", ""},
      {"A=\"x\"\"y\"", "A", "xy", ""},
      {"A=\"x\"#tail", "A", "x", ""},
      {"A=pre\"in\"post", "A", "pre\"in\"post", ""},
      {"A=a#b", "A", "a", ""},
      {"Name_2x=1", "Name_2x", "1", ""},
      {"A=\"\\x41\"", "A", "x41", ""},  // the rc file keeps the plain grammar
      {"\n# comment\n   \n\tB=2\nC=3", "B", "2", ""},
      // A malformed entry is named; nothing after its name is shown, as
      // it may be a password.
      {"A=", "", "", catalogue("err_rc_value", "A")},
      {"A=   # nothing", "", "", catalogue("err_rc_value", "A")},
      {"PROXY_PASSWORD=#s3cret", "", "", catalogue("err_rc_value", "PROXY_PASSWORD")},
      {eq, "", "", catalogue("err_rc_eqsign", "PROXY_HOST")},
      {"PROXY_PASSWORD: s3cret", "", "", catalogue("err_rc_eqsign", "PROXY_PASSWORD")},
      {"  PROXY_PASSWORD s3cret", "", "", catalogue("err_rc_eqsign", "PROXY_PASSWORD")},
      {"NAME", "", "", catalogue("err_rc_line", "NAME")},
      {"NAME  # c", "", "", catalogue("err_rc_line", "NAME")},
      {"PROXY_PASSWORD #s3cret", "", "", catalogue("err_rc_line", "PROXY_PASSWORD")},
      // A name that does not begin with a letter is named as written, up
      // to a blank, "=" or "#"; the value is not shown.
      {"1A=2", "", "", catalogue("err_rc_name_letter", "1A")},
      {"_A=2", "", "", catalogue("err_rc_name_letter", "_A")},
      {"[tarvo]", "", "", catalogue("err_rc_name_letter", "[tarvo]")},
      {" 1PROXY_PASSWORD = s3cret", "", "", catalogue("err_rc_name_letter", "1PROXY_PASSWORD")},
      {"-PROXY_PASSWORD#s3cret", "", "", catalogue("err_rc_name_letter", "-PROXY_PASSWORD")},
      {"=s3cret", "", "", catalogue("err_rc_name_letter", "=")},
      {"A=\"open", "", "", catalogue("err_noquote_closed")},
      {"A=\"ends in backslash\\", "", "", catalogue("err_noquote_closed")},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.input);
    std::istringstream in(c.input);
    // Both outputs start with text that no row expects, so a value that must come back empty, as
    // for A="", has to be cleared by the call and cannot pass by being left alone.
    std::string name = "stale";
    std::string value = "stale";
    try {
      ASSERT_TRUE(Options::readRcEntry(in, name, value));
      // Reached only when nothing was thrown. For a row that expects an error this comparison
      // fails and prints what was read instead.
      EXPECT_EQ("", c.error) << "read " << name << "=" << value;
      EXPECT_EQ(c.name, name);
      EXPECT_EQ(c.value, value);
    } catch (const error& e) {
      // getText() ends the message with a line end that the catalogue text lacks, so the last
      // character is cut off before the two are compared.
      EXPECT_EQ(c.error, e.getText().substr(0, e.getText().size() - 1));
      // An unclosed quote leaves the first and last code at 0, while the other grammar errors
      // already carry 2 there. RcFileErrors relies on this difference.
      const std::vector<int> expected =
          c.error == catalogue("err_noquote_closed") ? std::vector<int>{0, 1, 1, 0}
                                                      : std::vector<int>{2, 1, 1, 2};
      EXPECT_EQ(expected, core_test::codes(e));
    }
  }
}

TEST(RcEntryGrammar, ReadsEveryEntryAndTheLastLineWithoutLineEnd) {
  // Three entries lie between a comment line, an empty line and a line of blanks. The last one
  // stops at the end of the stream, so C=3 must be returned before the call reports that nothing
  // is left.
  std::istringstream in("# only comments first\n\nA=1\n  \nB = \"two words\"\nC=3");
  std::vector<std::pair<std::string, std::string> > entries;
  std::string name;
  std::string value;
  while (Options::readRcEntry(in, name, value)) entries.emplace_back(name, value);
  EXPECT_THAT(entries, ElementsAre(Pair("A", "1"), Pair("B", "two words"), Pair("C", "3")));
  // The call that returns false also clears its outputs: they hold neither the last entry, C and
  // 3, nor any older text.
  EXPECT_EQ("", name);
  EXPECT_EQ("", value);

  // A stream of comments alone is a normal end of input, reported by false on the very first call
  // and not by an error.
  std::istringstream comments("# a\n\n   # b\n");
  EXPECT_FALSE(Options::readRcEntry(comments, name, value));
}

TEST(RcEntryGrammar, HexEscapesOnlyWhenAsked) {
  // Two hex digits must follow \x for a byte to be made: \xc3 and \xa9 become one byte each. \x4
  // has a single digit and \xZZ has none, so they fall back to the plain rule, which drops the
  // backslash and keeps the next character.
  std::istringstream in("A=\"caf\\xc3\\xa9 \\x4 \\xZZ\"");
  std::string name;
  std::string value;
  ASSERT_TRUE(Options::readRcEntry(in, name, value, true));
  EXPECT_EQ("caf\xc3\xa9 x4 xZZ", value);
}

TEST(RcEntryGrammar, YesNoValues) {
  for (const auto& [text, expected] :
       std::vector<std::pair<std::string, bool> >{{"yes", true}, {"YES", true}, {"no", false},
                                                  {"NO", false}}) {
    EXPECT_EQ(expected, Options::parseYesNo("DEBUG", text)) << text;
  }
  // The accepted words are wholly lower or wholly upper case, so Yes and No are refused. Blanks
  // are not trimmed here either, and an empty text counts as an error, not as no.
  for (const std::string text : {"Yes", "No", "y", "1", "true", "", " yes"}) {
    const auto e = core_test::thrown_error([&] { Options::parseYesNo("DEBUG", text); });
    ASSERT_TRUE(e) << text;
    // The message takes the refused text first and the key second, and it is the last one in the
    // error's list.
    EXPECT_EQ(catalogue("err_bool_val", text, "DEBUG"), e->getMessages().back());
    EXPECT_EQ((std::vector<int>{2, 1, 1, 2}), core_test::codes(*e));
  }
}

// ---------------------------------------------------------------------------
// Location of the rc file.

TEST_F(OptionsTest, RcFileLocationRules) {
  // The steps build on each other: files made early stay in place, so each later expectation also
  // shows which of several existing files is preferred. The order of the steps must be kept.
  const std::string config = inHome(".config/.ziradizirc");
  const std::string in_home = inHome(".ziradizirc");
  const std::string relative = inHome("conf/.ziradizirc");
  core_test::TempDir absolute_dir;
  const std::string absolute = absolute_dir / ".ziradizirc";
  mkdir(inHome(".config").c_str(), 0700);
  mkdir(inHome("conf").c_str(), 0700);

  // With no file in any place the result is an empty path, not an error.
  EXPECT_EQ("", Options::findRcFile(home()));
  core_test::write_file(in_home, "");
  EXPECT_EQ(in_home, Options::findRcFile(home()));
  core_test::write_file(config, "");
  // Both files exist now, and the one under .config is taken before the one directly in the home
  // directory.
  EXPECT_EQ(config, Options::findRcFile(home()));

  setenv("XDG_CONFIG_HOME", "conf", 1);  // relative: under the home directory
  // The file under .config still exists but is no longer looked at once the variable names another
  // directory. As conf holds no file yet, the search falls back to the home directory.
  EXPECT_EQ(in_home, Options::findRcFile(home()));
  core_test::write_file(relative, "");
  EXPECT_EQ(relative, Options::findRcFile(home()));

  setenv("XDG_CONFIG_HOME", "", 1);  // empty: the home directory itself
  // The double slash belongs to the expected text. The path leads to the same file as in_home, but
  // the two differ as strings.
  EXPECT_EQ(home() + "//.ziradizirc", Options::findRcFile(home()));

  setenv("XDG_CONFIG_HOME", absolute_dir.path().c_str(), 1);
  // The absolute directory is still empty at this point, so the file in the home directory is the
  // fallback here as well.
  EXPECT_EQ(in_home, Options::findRcFile(home()));
  mkdir(absolute.c_str(), 0700);  // a directory of that name is skipped
  EXPECT_EQ(in_home, Options::findRcFile(home()));
  // The directory has to go first, as a regular file cannot be created under a name that a
  // directory holds.
  rmdir(absolute.c_str());
  core_test::write_file(absolute, "");
  EXPECT_EQ(absolute, Options::findRcFile(home()));
}

// One rc text sets nearly every key at once, and the fields are then checked one by one. The lines
// from SOURCE_TYPE to SEND_EXECUTION_SUMMARY have no check of their own; they show that such keys
// do not stop the build, even with a value like maybe.
TEST_F(OptionsTest, RcKeysSetTheirFields) {
  writeRc(
      "SOURCE=http://mirror.example/updates\n"
      "USE_TARVO_UPDATES=no\n"
      "FREEBSD_PORTS_INDEX_URL=http://ports/\nFREEBSD_PKG_SITES=a b\nPORTUPGRADE_ARGS=-f\n"
      "PROXY_HOST=p\nPROXY_PORT=8o80\nPROXY_USER=u\nPROXY_PASSWORD=secret\n"
      "ALLOW_KERNEL_INSTALL=yes\nUPGRADE_SYSTEM_PACKAGES=YES\nCLEAR_SCREEN=no\n"
      "TRUNCATE_LOG=yes\nSEPARATE_LOGS=yes\nALLOW_TO_USE_UP2DATE=no\nALLOW_TO_USE_ZBAGENT=NO\n"
      "USE_EXISTING_PORTS=no\nDEBUG=yes\nUSE_YUM=yes\nCHECK_DISK_SPACE=no\n"
      "SOURCE_TYPE=x\nFREEBSD_PORTS_URL=x\nFREEBSD_MASTER_SITE=x\nCVSUP_HOST=x\n"
      "SEND_EXECUTION_SUMMARY=maybe\nTARGET=/first\nTARGET=/second\n");
  const Options o = build({});
  // The rc line has no slash at its end; the stored source gains one.
  EXPECT_EQ("http://mirror.example/updates/", o.source.str());
  // Each of these keys was given as no, one of them in capitals. The fields are joined with "or",
  // so a single one left true fails the line.
  EXPECT_FALSE(o.useProductUpdates || o.allowUp2date || o.allowZbAgent || o.checkDiskSpace);
  EXPECT_EQ("http://ports/", o.freebsdPortsIndexUrl);
  EXPECT_EQ("a b", o.freebsdPkgSites);
  EXPECT_EQ("-f", o.portupgradeArgs);
  // What the run's settings take of them for the FreeBSD configurator and
  // installer, with the run mode.
  const FreeBsdSettings freebsd = runSettingsOf(o).freeBsd;
  EXPECT_EQ((std::vector<std::string>{"http://ports/", "a b", "-f"}),
            (std::vector<std::string>{freebsd.portsIndexUrl, freebsd.pkgSites, freebsd.portupgradeArgs}));
  // The run mode comes from the arguments, not from the rc file: without any it is the text
  // interface, and --show-components turns it into the command line mode.
  EXPECT_EQ(Options::WM_TEXT_UI, freebsd.runMode);
  EXPECT_EQ(Options::WM_COMMAND_LINE, runSettingsOf(build({"--show-components"})).freeBsd.runMode);
  EXPECT_EQ("p", o.proxy.host);
  // The value is 8o80 with a letter o as its second character. The conversion stops there and
  // keeps the 8, and no error is raised.
  EXPECT_EQ(8, o.proxy.port);  // strtol, unchecked
  EXPECT_EQ("u", o.proxy.user);
  EXPECT_EQ("secret", o.proxy.password);
  // CLEAR_SCREEN=no ends up as a true wizardNoClear, so the sense is turned round. That flag is a
  // variable outside the Options object, unlike the others in this line.
  EXPECT_TRUE(o.allowKernelInstall && o.upgradeSystemPackages && wizardNoClear && o.truncateLog &&
              o.separateLogs && o.debug && o.useYum);
  // TARGET stands twice in the rc text, and the later line wins.
  EXPECT_EQ("/second", o.target);
}

// The run's settings that the configurators, installers and micro-update
// manager are made with: each field from its option, the defaults alike.
TEST_F(OptionsTest, RunSettingsCarryTheirOptions) {
  // With no rc file and no arguments every switch is off except selfUpgrade, whose option is
  // worded the other way round: --disable-self-upgrade clears it.
  const RunSettings defaults = runSettingsOf(build({}));
  EXPECT_FALSE(defaults.upgradeSystemPackages || defaults.debug || defaults.disableMajorUpdates ||
               defaults.skipPatches || defaults.reinstallPatches);
  EXPECT_TRUE(defaults.selfUpgrade);
  EXPECT_TRUE(defaults.holdPatterns.empty());
  // Compared with the target of a second build instead of a fixed path, so the test holds whatever
  // the default directory is.
  EXPECT_EQ(build({}).target, defaults.targetDirectory);

  // The hold list and the package sites come from the rc file and the rest from the arguments, so
  // the settings are shown to gather both sources.
  writeRc("HOLD_PACKAGES=^kernel,glibc\nFREEBSD_PKG_SITES=a b\n");
  const RunSettings set = runSettingsOf(
      build({"--upgrade-system-packages", "--debug", "--disable-major-updates",
             "--reinstall-patch", "--disable-self-upgrade", "--target", "/srv/target"}));
  EXPECT_TRUE(set.upgradeSystemPackages && set.debug && set.disableMajorUpdates &&
              set.reinstallPatches);
  EXPECT_FALSE(set.skipPatches);
  // "--skip-patch" excludes "--reinstall-patch".
  EXPECT_TRUE(runSettingsOf(build({"--skip-patch"})).skipPatches);
  EXPECT_FALSE(set.selfUpgrade);
  // The list is split at the comma, and the pieces stay as written, with the leading ^ of the
  // first one kept.
  EXPECT_EQ((std::vector<std::string>{"^kernel", "glibc"}), set.holdPatterns);
  EXPECT_EQ("/srv/target", set.targetDirectory);
  EXPECT_EQ("a b", set.freeBsd.pkgSites);
}

TEST_F(OptionsTest, RcWarningsDoNotStopTheRun) {
  // NOTIFY_EMAIL stands last on purpose of the check below: its value can only arrive if reading
  // went on past the two unknown and the two deprecated keys.
  writeRc("FOO=v4lue\nPROXY_PASS=s3cret\nDO_CVSUP=yes\nSUPFILE_OR_URL=x\n"
          "NOTIFY_EMAIL=after@example.com\n");
  // Both collectors must exist before build() runs, since the warnings are written while the
  // options are read.
  core_test::LogTail log;
  Log::ConsoleMessages console;
  const Options o = build({"--no-cvsup"});
  EXPECT_EQ("after@example.com", o.notifyEmail);
  // An unknown key is named on the console, in the log and (level 0 and 1
  // lines are part of it) in the mail text; its value, which may be a
  // mistyped password, shows in none of them.
  for (const char* name : {"FOO", "PROXY_PASS"}) {
    const std::string warning = catalogue("err_rc_unknown_param", name) + "\n";
    EXPECT_THAT(log.text(), HasSubstr(warning));
    EXPECT_THAT(console.get_all(), HasSubstr(warning));
    EXPECT_THAT(Log::getMailText(), HasSubstr(warning));
  }
  for (const std::string& text : {log.text(), console.get_all(), Log::getMailText()}) {
    EXPECT_THAT(text, Not(HasSubstr("v4lue")));
    EXPECT_THAT(text, Not(HasSubstr("s3cret")));
  }
  // Two rc keys and one command line option share the same warning text. The option is named
  // without its leading dashes.
  for (const char* name : {"DO_CVSUP", "SUPFILE_OR_URL", "no-cvsup"}) {
    std::string line = catalogue("warn_deprecated_option", name);
    // The catalogue text may or may not bring its own line end, so it is brought to exactly one.
    // The second check then proves that no empty line follows the warning in the log.
    if (!ends_with(line, "\n")) line += "\n";
    EXPECT_THAT(log.text(), HasSubstr(line)) << name;
    EXPECT_THAT(log.text(), Not(HasSubstr(line + "\n"))) << name;
  }
}

TEST_F(OptionsTest, RcFileErrors) {
  // The hold list is separated by commas; a blank inside it is refused.
  writeRc("HOLD_PACKAGES=a b\n");
  auto e = buildError({});
  ASSERT_TRUE(e);
  // The specific cause comes before the general heading, which is added last. The first of the
  // three messages is only counted, not compared.
  ASSERT_EQ(3u, e->getMessages().size());
  EXPECT_EQ(catalogue("err_holdpkgs_list"), e->getMessages()[1]);
  EXPECT_EQ(catalogue("err_rc_syntax"), e->getMessages()[2]);
  EXPECT_EQ((std::vector<int>{2, 1, 1, 2}), core_test::codes(*e));

  writeRc("A=\"open\n");
  e = buildError({});
  ASSERT_TRUE(e);
  // The grammar alone gives 0, 1, 1, 0 for an open quote, as LinesToEntriesOrErrors shows. Here
  // the heading replaces the two zeros with 2, while codes that are already set stay.
  EXPECT_EQ((std::vector<int>{2, 1, 1, 2}), core_test::codes(*e));  // filled by the heading

  chmod(inHome(".ziradizirc").c_str(), 0);
  if (access(inHome(".ziradizirc").c_str(), R_OK) != 0) {  // root reads anything
    e = buildError({});
    ASSERT_TRUE(e);
    // A file that exists but cannot be opened is an error with its full path in the first message.
    // It is not treated like a missing file, which is simply passed over.
    EXPECT_EQ(catalogue("err_rcfile_open", inHome(".ziradizirc")), e->getMessages().front());
    EXPECT_EQ(4, e->getClass());
  }
}

// The rc file and options.ini choose what root does: a file that another
// user owns, or that its group or others may write, is skipped with a
// console warning, whatever it says.
TEST_F(OptionsTest, RcAndSettingsFilesOfOthersOrWritableByOthersAreSkipped) {
  const std::string rc = inHome(".ziradizirc");
  const std::string settings = inHome(".ziradizi/options.ini");
  struct Row {
    const char* what;
    uid_t owner;
    // The write bits decide: 0664 has the one of the group and 0646 the one of others. 0644 has
    // neither, so the first row is refused for its owner alone.
    mode_t mode;
    const char* reason;
  } const rows[] = {
      {"owned by nobody", 65534, 0644, "it belongs to another user"},
      {"group-writable", 0, 0664, "its group or others may change it"},
      {"world-writable", 0, 0646, "its group or others may change it"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    writeRc("SOURCE=http://planted.example/\n");
    writeSettings("[tarvo]\nadmin_email=\"planted@example.com\"\n");
    for (const std::string& path : {rc, settings}) {
      // Giving a file to another user needs root rights, so the test has to run as root; otherwise
      // it stops at this assertion.
      ASSERT_EQ(0, ::chown(path.c_str(), row.owner, 0));
      ASSERT_EQ(0, ::chmod(path.c_str(), row.mode));
    }
    core_test::LogTail log;
    Log::ConsoleMessages console;
    const Options o = build({});
    // Neither planted value may arrive: the source differs from the one in the rc file, and no
    // product settings exist at all. The build itself still succeeds.
    EXPECT_NE("http://planted.example/", o.source.str());
    EXPECT_TRUE(o.componentSettings.empty());
    EXPECT_THAT(console.get_all(),
                HasSubstr("Warning: the file " + rc + " is not read: " + row.reason + ".\n"));
    EXPECT_THAT(console.get_all(),
                HasSubstr("Warning: the file " + settings + " is not read: " + row.reason + ".\n"));
  }
  // The user's own files, which only the user may change, are read.
  for (const std::string& path : {rc, settings}) ASSERT_EQ(0, ::chmod(path.c_str(), 0644));
  ASSERT_EQ(0, ::chown(rc.c_str(), ::geteuid(), 0));
  ASSERT_EQ(0, ::chown(settings.c_str(), ::geteuid(), 0));
  // Both files still hold the planted text of the last row; only their mode and owner were
  // changed. That they are read now shows that the skipping depended on those two and not on the
  // content.
  const Options o = build({});
  EXPECT_EQ("http://planted.example/", o.source.str());
  EXPECT_FALSE(o.componentSettings.empty());
}

// ---------------------------------------------------------------------------
// Masking of secrets.

TEST_F(OptionsTest, RcLogLinesMaskSecrets) {
  // The source definition has a comma inside its quoted password, so a split that ignored quotes
  // would mask only part of it and leave the rest in the log.
  writeRc("PROXY_PASSWORD=hunter2\nADDITIONAL_SOURCE=repomd,10,http://h/r/,user,\"pa,ss\"\n"
          "PROXY_USER=visible\nPROXY_PASWORD=mistyped\n");
  core_test::LogTail log;
  const Options o = build({});
  // Masking touches the log line only: the option keeps the real password, with its quotes
  // removed.
  EXPECT_EQ("pa,ss", o.additionalSources.at(0).password);
  const std::string text = log.text();
  EXPECT_THAT(text, HasSubstr("Option from rc file:: 'PROXY_PASSWORD' = '********'\n"));
  EXPECT_THAT(text, HasSubstr("Option from rc file:: 'ADDITIONAL_SOURCE' = "
                              "'repomd,10,http://h/r/,user,********'\n"));
  EXPECT_THAT(text, HasSubstr("Option from rc file:: 'PROXY_USER' = 'visible'\n"));
  // A key the rc file does not know may be a mistyped secret one.
  EXPECT_THAT(text, HasSubstr("Option from rc file:: 'PROXY_PASWORD' = '********'\n"));
  // The whole log text is searched, so a secret that slipped into some other line would be noticed
  // too.
  EXPECT_THAT(text, Not(HasSubstr("hunter2")));
  EXPECT_THAT(text, Not(HasSubstr("pa,ss")));
  EXPECT_THAT(text, Not(HasSubstr("mistyped")));
}

TEST(SecretMasking, SourceDefinitions) {
  const std::vector<std::pair<std::string, std::string> > cases = {
      {"repomd,10,http://h/r/,user,secret", "repomd,10,http://h/r/,user,********"},
      {"repomd,10,http://h/r/", "repomd,10,http://h/r/"},
      {"repomd,10,\"http://h/a,b\",user,secret", "repomd,10,\"http://h/a,b\",user,********"},
      {",repomd,,10,http://h/,u, s e c", ",repomd,,10,http://h/,u, ********"},
      {"a,1,\"b\\\",c\",u,\"p,w\"", "a,1,\"b\\\",c\",u,********"},
      {"a,1,b,u,p,extra", "a,1,b,u,********"},
      {"a,1,b,u", "a,1,b,u"},
  };
  for (const auto& [definition, masked] : cases) {
    EXPECT_EQ(masked, maskSourcePassword(definition)) << definition;
  }
  EXPECT_EQ("********", maskRcValue("PROXY_PASSWORD", "x"));
  EXPECT_EQ("x", maskRcValue("PROXY_USER", "x"));
  // The values that hold one URL: a blank in it ends no URL.
  EXPECT_EQ("http://us:***@h/", maskRcValue("SOURCE", "http://us:pa ss@h/"));
  EXPECT_EQ("http://us:***@px", maskRcValue("PROXY_HOST", "http://us:pa ss@px"));
  EXPECT_EQ("ftp://us:***@h/INDEX", maskRcValue("FREEBSD_PORTS_INDEX_URL", "ftp://us:pa ss@h/INDEX"));
  // Both rules apply to one value: the password inside the URL becomes three stars and the fifth
  // field becomes eight.
  EXPECT_EQ("repomd,10,http://us:***@h/r/,user,********",
            maskRcValue("ADDITIONAL_SOURCE", "repomd,10,http://us:pa ss@h/r/,user,rcpass"));
}

TEST(SecretMasking, ArgumentVectors) {
  using V = std::vector<std::string>;
  // Shortened option names count as long as they are unambiguous: --proxy-pa means the password
  // and --set-o means --set-option, but --set could also be --set-user-interaction-mode and is
  // left alone. A setting is cut at its first "=", so a=b=c keeps only a; without any "=" the
  // whole word is masked. In a URL the password reaches up to the "@", even across a slash, and
  // the form with underscores in a path is covered too.
  const std::vector<std::pair<V, V> > cases = {
      {{"p", "--proxy-password", "s", "--target", "t"},
       {"p", "--proxy-password", "********", "--target", "t"}},
      {{"p", "--proxy-password=s"}, {"p", "--proxy-password=********"}},
      {{"p", "--proxy-pa=s"}, {"p", "--proxy-pa=********"}},
      {{"p", "--proxy-passw", "s"}, {"p", "--proxy-passw", "********"}},
      {{"p", "--proxy-port", "3128", "--proxy-user=u"}, {"p", "--proxy-port", "3128", "--proxy-user=u"}},
      {{"p", "--proxy-password"}, {"p", "--proxy-password"}},
      // "--" as the argument of another option still leaves the password
      // to be read: it is masked all the same.
      {{"p", "--target", "--", "--proxy-password", "s"},
       {"p", "--target", "--", "--proxy-password", "********"}},
      {{"p", "--", "--proxy-password", "s"}, {"p", "--", "--proxy-password", "********"}},
      {{"--proxy-password"}, {"--proxy-password"}},  // the program path is not an option
      // "--set-option": the setting's name stays, its value is masked.
      {{"p", "--set-option", "admin_password=Secret123", "--set-option=api_key=Zk3yQ"},
       {"p", "--set-option", "admin_password=********", "--set-option=api_key=********"}},
      {{"p", "--set-o", "a=b=c", "--set-opt=x"}, {"p", "--set-o", "a=********", "--set-opt=********"}},
      {{"p", "--set", "a=b", "--set-user-interaction-mode", "textUI"},
       {"p", "--set", "a=b", "--set-user-interaction-mode", "textUI"}},
      // The password of a URL, as the next word or after "=", of any option.
      {{"p", "--source", "http://zz:S3cr/et@h:9/products.inf3", "--proxy-host=http://u:pw@px"},
       {"p", "--source", "http://zz:***@h:9/products.inf3", "--proxy-host=http://u:***@px"}},
      {{"p", "--source=ftp://u@h/", "--target", "/m/http_/zz_S3cret@h_9"},
       {"p", "--source=ftp://u@h/", "--target", "/m/http_/zz_***@h_9"}},
      // A word is one value: a blank in it ends no URL.
      {{"p", "--source", "http://us:pa ss@h/x/", "--add-source=repomd,1,ftp://u:p\tw@h/"},
       {"p", "--source", "http://us:***@h/x/", "--add-source=repomd,1,ftp://u:***@h/"}},
  };
  for (const auto& [in, out] : cases) {
    // The input vector is printed on failure, since the rows have no names.
    EXPECT_EQ(out, maskSecretArguments(in)) << ::testing::PrintToString(in);
  }
}

// The command line of an installer that this one starts keeps everything
// but the proxy password, in each form that the masking knows.
TEST(SecretMasking, TheProxyPasswordLeavesAStartedInstallersArguments) {
  using V = std::vector<std::string>;
  // The option goes together with the word after it, or as one word when joined by "=". At the end
  // of the line there is no such word, and only the option is dropped. --proxy-p fits both
  // --proxy-port and --proxy-password, so it stays with its value.
  const std::vector<std::pair<V, V> > cases = {
      {{"p", "--proxy-user", "u", "--proxy-password", "s", "--target", "t"},
       {"p", "--proxy-user", "u", "--target", "t"}},
      {{"p", "--proxy-password=s", "--proxy-pa", "s2", "--proxy-passw=s3", "--service-mode"},
       {"p", "--service-mode"}},
      {{"p", "--target", "--", "--proxy-password", "s"}, {"p", "--target", "--"}},
      {{"p", "--proxy-password"}, {"p"}},
      // Not the password: another option, a shorter prefix, the set-option
      // values (the launcher's web interface needs them).
      {{"p", "--proxy-port", "3128", "--proxy-p", "x", "--set-option", "a=b"},
       {"p", "--proxy-port", "3128", "--proxy-p", "x", "--set-option", "a=b"}},
      {{"--proxy-password", "p"}, {"--proxy-password", "p"}},  // the program path
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(out, withoutProxyPassword(in)) << ::testing::PrintToString(in);
  }
}

// ---------------------------------------------------------------------------
// The per-product settings file.

const std::map<std::string, std::map<std::string, std::string> >& roundTripSettings() {
  // Built once on the first call and handed out by reference to both tests below. The map is
  // sorted by key, which fixes the order of products and names in the written text. The values
  // cover quotes, a hash sign, backslashes, an empty text, outer and double blanks, bytes above
  // ASCII and a tab.
  static const std::map<std::string, std::map<std::string, std::string> > settings = {
      {"pagecrafter",
       {{"admin_email", "admin@example.com"}, {"site_title", "My \"best\" site # 1"}}},
      {"tarvo",
       {{"backup_dir", "C:\\backups\\daily"},
        {"empty_value", ""},
        {"greeting", "  two  blanks  "},
        {"owner", "Jos\xc3\xa9 M\xc3\xbc" "ller"},
        {"tab_value", "a\tb"}}},
  };
  return settings;
}

// The fixture is exactly what the settings writer produces from the map.
TEST(SettingsFileFormat, FixtureIsTheWritersFormOfItsMap) {
  std::string written;
  for (const auto& [product, values] : roundTripSettings()) {
    // A product is a header line, its values in quotes, and three line ends that leave three empty
    // lines before the next header.
    written += "[" + product + "]\n";
    for (const auto& [name, value] : values) written += name + "=" + quote_string(value) + "\n";
    written += "\n\n\n";
  }
  // The comparison is byte for byte, so a change to quote_string, to the spacing or to the map
  // must be matched in the fixture file.
  EXPECT_EQ(written, core_test::read_file(OPTIONS_FIXTURE_DIR "/options_roundtrip.ini"));
}

TEST_F(OptionsTest, SettingsFileReadsBackTheMapItWasWrittenFrom) {
  writeSettings(core_test::read_file(OPTIONS_FIXTURE_DIR "/options_roundtrip.ini"));
  core_test::LogTail log;
  // The file was just shown to equal the written form of this map, so reading it back to the same
  // map closes the circle from writer to reader.
  EXPECT_EQ(roundTripSettings(), build({}).componentSettings);
  EXPECT_THAT(log.text(), HasSubstr("Read component settings from " +
                                    componentSettingsPath(home()) + "\n"));
  EXPECT_THAT(log.text(), HasSubstr("read options.ini: prod_id=tarvo\n"));
}

TEST_F(OptionsTest, HandEditedSettingsFile) {
  // The second [tarvo] header continues the first section, so a=2 replaces a=1 and c joins it.
  // Text behind a header is ignored, and the last line, which lacks its closing bracket, adds no
  // product and raises no error.
  writeSettings(
      "  # saved by hand\n"
      "[tarvo]  text after the header\n"
      "a=1\n"
      "  # a comment line\n"
      "[pc]\n"
      "b=\"x\"\n"
      "[tarvo]\n"
      "a=2\n"
      "c=3\n"
      "[unclosed\n");
  // A --set-option value belongs to the product selected on the command line and overrides the
  // file: b was x for pc and becomes cli.
  const Options o = build({"--select-product-id", "pc", "--set-option", "b=cli"});
  EXPECT_THAT(o.componentSettings,
              ElementsAre(Pair("pc", ElementsAre(Pair("b", "cli"))),
                          Pair("tarvo", ElementsAre(Pair("a", "2"), Pair("c", "3")))));
}

TEST_F(OptionsTest, SettingsFileErrorsAndAbsence) {
  {
    core_test::LogTail log;
    // A missing settings file is normal: the map is empty and the log does not mention the file.
    EXPECT_TRUE(build({}).componentSettings.empty());
    EXPECT_THAT(log.text(), Not(HasSubstr("options.ini")));
  }
  // The empty lines at the top are skipped, and the error comes from a=1, which has no product to
  // belong to. The header that follows is too late.
  writeSettings("\n\na=1\n[tarvo]\n");
  auto e = buildError({});
  ASSERT_TRUE(e);
  EXPECT_EQ("broken component options.ini file: [prod_id] must precede any name=val lines\n",
            e->getText());
  // The first code is 3 here, where the errors of the rc file carry 2.
  EXPECT_EQ((std::vector<int>{3, 1, 1, 2}), core_test::codes(*e));

  writeSettings("[tarvo]\na b\n");  // entry errors pass through without a heading
  e = buildError({});
  ASSERT_TRUE(e);
  // The whole text is compared, so it consists of this one message. An error in the rc file would
  // have the syntax heading added after it.
  EXPECT_EQ(catalogue("err_rc_eqsign", "a") + "\n", e->getText());
}

}  // namespace
