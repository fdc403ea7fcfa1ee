// The Options record: defaults, the order of configuration, the run-mode,
// command and selection rules of the command line, additional sources,
// "--set-option", "--service-mode", the consistency checks and the
// process-wide object.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "core/fileops.h"
#include "core/utils.h"
#include "driver/tests/options_support.h"
#include "messages/messages.h"
#include "services/options.h"
#include "webserver/certificate/certificate.h"

namespace {

using core_test::catalogue;
using options_test::OptionsTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Pair;

const char kAdvice[] =
    "Refer to installer's help page for details (run Holvantis Products Installer with --help "
    "option).";

std::string cmdOverride(const std::string& first, const std::string& second) {
  return catalogue("err_cmd_override", first, second);
}

// ---------------------------------------------------------------------------
// Defaults and the order of configuration.

TEST_F(OptionsTest, BareRunHasTheDeclaredDefaults) {
  const Options o = build({});
  EXPECT_EQ(0, o.workMode);
  EXPECT_EQ(0, o.command);
  EXPECT_EQ(home() + "/holvantis", o.target);
  EXPECT_EQ("http://updates.holvantis.example/", o.source.str());
  EXPECT_TRUE(o.useProductUpdates && o.checkDiskSpace && o.selfUpgrade && o.allowUp2date &&
              o.allowZbAgent && o.openBrowser);
  EXPECT_FALSE(o.truncateLog || o.separateLogs || o.debug || o.noDaemon || o.skipCleanup ||
               o.allowKernelInstall || o.disableMajorUpdates || o.installSystemOnly ||
               o.upgradeSystemPackages || o.showOptions || o.useYum || o.withoutSsl ||
               o.reinstallPatches || o.skipPatches || o.interactionModeGiven);
  EXPECT_EQ(0, o.proxy.port);
  EXPECT_TRUE(o.proxy.host.empty() && o.notifyEmail.empty() && o.sslCertificate.empty() &&
              o.webUiStartPage.empty() && o.statusCookie.empty());
  EXPECT_TRUE(o.releaseSelections.empty() && o.componentSelections.empty() &&
              o.componentSettings.empty() && o.additionalSources.empty() &&
              o.holdPackages.empty() && o.mirrorBuilds.empty());
  EXPECT_FALSE(Reporter::xml_output);
}

TEST_F(OptionsTest, HomeWithFinalSlashGivesOneSlashBeforeTheTarget) {
  EXPECT_EQ("/srv/holvantis", Options("/srv/").target);
}

// One rc file, one environment, one settings file and one command line that
// set the same fields: single values come from the latest input, lists and
// maps accumulate.
TEST_F(OptionsTest, LaterInputsOverrideSingleValuesAndListsAccumulate) {
  writeRc(
      "TARGET=/from/rc\n"
      "NOTIFY_EMAIL=rc@example.com\n"
      "DEBUG=no\n"
      "PROXY_HOST=rc.proxy\n"
      "ADDITIONAL_SOURCE=directory,10,/srv/rc\n"
      "HOLD_PACKAGES=\"kernel*, \\\"glibc, x\\\"\"\n"
      "HOLD_PACKAGES=php\n");
  setenv("TARVO_INSTALLER_DEBUG", "", 1);
  setenv("RK_WEB_UI_DEFAULT_PAGE_OVERRIDE", "from_env", 1);
  setenv("ZIRADIZI_STATUS_COOKIE", "c00kie", 1);
  setenv("WEB_SECRET", "running", 1);
  writeSettings("[tarvo]\nshared=\"from file\"\nonly_file=kept\n");
  const Options o = build({"--target", "/from/cli", "--set-option", "shared=from cli",
                           "--add-source", "directory,20,/srv/cli", "--service-mode=update",
                           "--proxy-host=cli.proxy"});
  EXPECT_EQ("/from/cli", o.target);
  EXPECT_EQ("rc@example.com", o.notifyEmail);
  EXPECT_TRUE(o.debug);  // the environment comes after the rc file
  EXPECT_EQ("cli.proxy", o.proxy.host);
  EXPECT_EQ("update_components", o.webUiStartPage);
  EXPECT_EQ("c00kie", o.statusCookie);
  EXPECT_EQ(0, o.workMode);  // WEB_SECRET set: the launcher option does not change the mode
  EXPECT_THAT(o.holdPackages, ElementsAre("kernel*", "glibc, x", "php"));
  ASSERT_EQ(2u, o.additionalSources.size());
  EXPECT_EQ("/srv/rc", o.additionalSources[0].url);
  EXPECT_EQ("/srv/cli", o.additionalSources[1].url);
  EXPECT_THAT(o.componentSettings.at("tarvo"),
              ElementsAre(Pair("only_file", "kept"), Pair("shared", "from cli")));
}

// A started installer finds its proxy password in the environment rather
// than in its arguments: the starting run's password, which wins over the
// rc file's, as the command line's wins over it; the variable is gone
// afterwards, so no command of the run inherits it.
TEST_F(OptionsTest, TheProxyPasswordFromTheEnvironmentYieldsAndDisappears) {
  struct Case {
    const char* rc;
    std::vector<std::string> args;
    const char* password;
  };
  const Case cases[] = {
      {"", {}, "from-env"},
      {"PROXY_PASSWORD=from-rc\n", {}, "from-env"},
      {"", {"--proxy-password", "from-cli"}, "from-cli"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    writeRc(c.rc);
    setenv("ZIRADIZI_PROXY_PASSWORD", "from-env", 1);
    const Options o = build(c.args);
    EXPECT_EQ(c.password, o.proxy.password);
    EXPECT_EQ(nullptr, std::getenv("ZIRADIZI_PROXY_PASSWORD"));
  }
}

TEST_F(OptionsTest, RcErrorsGetTheSyntaxHeadingAndUserCodes) {
  writeRc("TARGET=/x\nDEBUG=Yes\n");
  const auto e = buildError({"--print-version-of-this-binary"});
  ASSERT_TRUE(e);
  EXPECT_EQ(catalogue("err_rc_syntax") + "\n" + catalogue("err_bool_val", "Yes", "DEBUG") + "\n",
            e->getText());
  EXPECT_EQ((std::vector<int>{2, 1, 1, 2}), core_test::codes(*e));
}

// ---------------------------------------------------------------------------
// Run mode, command and selections.

struct ParseCase {
  std::vector<std::string> args;
  std::string error_text;  // "" when the build succeeds
  int work_mode;
  int command;
};

TEST_F(OptionsTest, RunModeAndCommandRules) {
  const std::vector<ParseCase> cases = {
      {{"--show-releases", "--show-components"}, cmdOverride("show-components", "show-releases"), 0, 0},
      {{"--web-interface", "--version"}, cmdOverride("version", "web-interface"), 0, 0},
      {{"--show-releases", "--web-interface"}, cmdOverride("web-interface", ""), 0, 0},
      {{"--web-interface", "--show-releases"}, "", 1, 4},
      {{"--version", "--version"}, cmdOverride("version", "version"), 0, 0},
      {{"-v", "--usage"}, cmdOverride("usage", "v"), 0, 0},
      {{"--console-interface", "--version"}, "", 5, 0},
      {{"--show-components", "--show-components"}, "", 1, 6},
      {{"--show-packages", "--install-component", "x"}, "", 1, 7},
      {{"--install-component", "x", "--show-packages"}, "", 1, 7},
      {{"--show-packages", "--show-releases"}, cmdOverride("show-releases", "show-packages"), 0, 0},
      {{"--select-release-id", "r", "--mirror-os", "a", "--mirror-os", "b"}, "", 3, 0},
      {{"--mirror-os", "x"}, catalogue("err_mirror_order"), 0, 0},
      {{"--show-releases", "--set-user-interaction-mode=webUI", "--without-ssl"}, "", 2, 4},
      {{"--set-user-interaction-mode=textUI"}, "", 0, 0},
      {{"--set-user-interaction-mode=gui"}, "Invalid argument for option --set-user-interaction-mode=gui", 0, 0},
      {{"-h"}, "", 7, 0},
      {{"--hel"}, "", 7, 0},
      {{"--help"}, "", 7, 0},
      {{"--query-status"}, "", 10, 0},
      {{"--show-additional-source-types"}, "", 8, 0},
      {{"--show-additional-sources"}, "", 9, 0},
      {{"--print-version-of-this-binary"}, "", 6, 0},
      {{"--enable-feedback"}, "", 1, 9},
      {{"--no-cvsup", "--supfile-or-url", "u", "--cvsup-host", "h", "--use-existing-ports",
        "--source-type", "t", "--check-updates"}, "", 1, 1},
      {{"--bogus"}, catalogue("err_unkn_option"), 0, 0},
      {{"-x"}, catalogue("err_unkn_option"), 0, 0},
      {{"--source"}, catalogue("err_unkn_option"), 0, 0},
      {{"--show-releases", "extra", "more"}, catalogue("err_unkn_arg") + "extra\nmore\n", 0, 0},
      {{"--show-options"}, "Option --show-options have effect only with --show-components\n", 0, 0},
      {{"--show-options", "--show-components"}, "", 1, 6},
      {{"--reinstall-patch", "--skip-patch"},
       "Options --reinstall-patch and --skip-patch are mutually exclusive\n", 0, 0},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    resetProcessWide();
    if (c.error_text.empty()) {
      try {
        const Options o = build(c.args);
        EXPECT_EQ(c.work_mode, o.workMode);
        EXPECT_EQ(c.command, o.command);
      } catch (const error& e) {
        ADD_FAILURE() << e.getText();
      }
    } else {
      const auto e = buildError(c.args);
      ASSERT_TRUE(e);
      ASSERT_EQ(1u, e->getMessages().size());
      EXPECT_EQ(c.error_text, e->getMessages().back());
    }
  }
  EXPECT_THAT(cmdOverride("web-interface", ""),
              HasSubstr("The options web-interface and  cannot be used together."));
  EXPECT_THAT(cmdOverride("a", "b"), HasSubstr(kAdvice));
}

TEST_F(OptionsTest, OptionErrorCodes) {
  const std::vector<std::pair<std::vector<std::string>, std::vector<int> > > cases = {
      {{"--version", "--version"}, {2, 1, 1, 2}},
      {{"--bogus"}, {2, 1, 1, 2}},
      {{"--mirror-os", "x"}, {2, 1, 1, 2}},
      {{"--install-everything", "--install-everything"}, {2, 1, 1, 2}},
      {{"--set-user-interaction-mode=gui"}, {3, 1, 1, 2}},
      {{"--show-options"}, {3, 1, 1, 2}},
      {{"--reinstall-patch", "--skip-patch"}, {3, 1, 1, 2}},
      {{"--show-releases", "extra"}, {0, 0, 0, 0}},
      {{"--select-release-id="}, {3, 1, 1, 3}},
  };
  for (const auto& [args, codes] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    resetProcessWide();
    const auto e = buildError(args);
    ASSERT_TRUE(e);
    EXPECT_EQ(codes, core_test::codes(*e));
  }
}

TEST_F(OptionsTest, EmptyReleaseIdIsTheInternalErrorOfLine96) {
  const auto e = buildError({"--select-release-id="});
  ASSERT_TRUE(e);
  EXPECT_EQ("An internal error occured in ravel-kit, rev.303666 Options, line 96.",
            e->getMessages().back());
  // The record's own constructor refuses the same with line 92.
  const auto record = core_test::thrown_error(
      [] { Options::ReleaseSelection("tarvo", Options::ReleaseSelection::BY_ID, ""); });
  ASSERT_TRUE(record);
  EXPECT_EQ("An internal error occured in ravel-kit, rev.303666 Options, line 92.",
            record->getMessages().back());
}

TEST_F(OptionsTest, ReleaseSelectionsFollowTheCurrentProduct) {
  const Options o = build({"--select-release-latest", "--select-release-id", "r1",
                           "--select-product-id", "pagecrafter", "--select-release-current",
                           "--show-releases", "--select-product-id", "", "--select-release-id",
                           "r2", "--select-release-latest"});
  ASSERT_EQ(6u, o.releaseSelections.size());
  const std::vector<std::tuple<std::string, int, std::string> > expected = {
      {"tarvo", 0, ""}, {"", 2, "r1"}, {"pagecrafter", 1, ""}, {"pagecrafter", 1, ""},
      {"", 2, "r2"}, {"tarvo", 0, ""}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& s = o.releaseSelections[i];
    EXPECT_EQ(expected[i], std::make_tuple(s.productId, s.kind, s.releaseId)) << i;
  }
  EXPECT_EQ(1, o.workMode);  // a command option after nothing else
  EXPECT_EQ("", o.currentProductId());
  EXPECT_EQ("r2", o.lastReleaseId());
  EXPECT_TRUE(o.isProdIDSelected("pagecrafter"));
  EXPECT_TRUE(o.isProdIDSelected(""));
  EXPECT_FALSE(o.isProdIDSelected("tarv"));
}

TEST_F(OptionsTest, MirroringRepeatsWithTheLastReleaseId) {
  const Options o = build({"--select-release-id", "r1", "--mirror-os", "a", "--select-release-id",
                           "r2", "--mirror-os", "b", "--mirror-os", "c"});
  EXPECT_EQ(3, o.workMode);
  EXPECT_THAT(o.mirrorBuilds, ElementsAre(Pair("r1", "a"), Pair("r2", "b"), Pair("r2", "c")));
}

TEST_F(OptionsTest, ComponentSelectionsPerProduct) {
  const Options o = build({"--install-component", "a", "--install-component", "b",
                           "--install-everything", "--select-product-id", "pc",
                           "--installation-type", "Full", "--select-product-id", "up",
                           "--upgrade-installed-components"});
  EXPECT_EQ(8, o.command);
  ASSERT_EQ(3u, o.componentSelections.size());
  const auto& unnamed = o.componentSelections.at("");  // no product id selected: its own key
  EXPECT_EQ(Options::ComponentSelection::EVERYTHING, unnamed.mode);
  EXPECT_THAT(unnamed.componentNames, ElementsAre("a", "b"));
  EXPECT_EQ(Options::ComponentSelection::INSTALLATION_TYPE, o.componentSelections.at("pc").mode);
  EXPECT_EQ("Full", o.componentSelections.at("pc").installationType);
  EXPECT_EQ(Options::ComponentSelection::UPGRADE, o.componentSelections.at("up").mode);
  EXPECT_EQ("install_", Reporter::status_prefix);

  for (const auto& args : std::vector<std::vector<std::string> >{
           {"--install-everything", "--install-everything"},
           {"--install-everything", "--install-component", "x"},
           {"--install-everything", "--upgrade-installed-components"}}) {
    resetProcessWide();
    const auto e = buildError(args);
    ASSERT_TRUE(e);
    EXPECT_EQ(catalogue("err_comp_sel"), e->getMessages().back());
  }
}

TEST_F(OptionsTest, StatusPrefixAndXmlFlagSurviveAFailedParse) {
  EXPECT_TRUE(buildError({"--enable-xml-output", "--query-status", "--bogus"}));
  EXPECT_TRUE(Reporter::xml_output);
  EXPECT_EQ("query_", Reporter::status_prefix);
  resetProcessWide();
  EXPECT_TRUE(buildError({"--bogus", "--enable-xml-output", "--no-clear"}));
  EXPECT_FALSE(Reporter::xml_output);
  EXPECT_FALSE(wizardNoClear);
}

TEST_F(OptionsTest, ParsingLeavesTheSavedOrderAndCanRunAgain) {
  std::vector<std::string> words = {"prog", "extra", "--show-releases", "--target", "/t"};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  char* const first_word = argv[1];
  EXPECT_TRUE(core_test::thrown_error([&] { Options(5, argv.data(), home()); }));
  EXPECT_EQ(first_word, argv[1]);  // getopt_long permuted a copy
  // A second parse in the same process starts from the first argument again.
  words = {"prog", "--show-releases", "--target", "/t"};
  argv.assign({words[0].data(), words[1].data(), words[2].data(), words[3].data(), nullptr});
  const Options o(4, argv.data(), home());
  EXPECT_EQ("/t", o.target);
  EXPECT_EQ(4, o.command);
}

TEST_F(OptionsTest, ValuesOfTheSimpleOptions) {
  const Options o = build({"--proxy-host", "h", "--proxy-port", "3128", "--proxy-user=u",
                           "--proxy-pa=p", "--source", "http://mirror.example/x",
                           "--disable-tarvo-sys-updates", "--install-system-only",
                           "--allow-kernel-install", "--disable-major-updates",
                           "--upgrade-system-packages", "--truncate-log", "--separate-logs",
                           "--no-daemon", "--notify-email", "a@example.com", "--skip-cleanup",
                           "--disable-self-upgrade", "--debug", "--no-space-check", "--no-clear",
                           "--ssl-cert", "/c.pem", "--without-ssl", "--disable-browser",
                           "--reinstall-patch"});
  EXPECT_EQ("h", o.proxy.host);
  EXPECT_EQ(3128, o.proxy.port);
  EXPECT_EQ("u", o.proxy.user);
  EXPECT_EQ("p", o.proxy.password);
  EXPECT_EQ("http://mirror.example/x/", o.source.str());
  EXPECT_FALSE(o.useProductUpdates || o.selfUpgrade || o.checkDiskSpace || o.openBrowser);
  EXPECT_TRUE(o.installSystemOnly && o.allowKernelInstall && o.disableMajorUpdates &&
              o.upgradeSystemPackages && o.truncateLog && o.separateLogs && o.noDaemon &&
              o.skipCleanup && o.debug && o.withoutSsl && o.reinstallPatches && wizardNoClear);
  EXPECT_EQ("a@example.com", o.notifyEmail);
  EXPECT_EQ("/c.pem", o.sslCertificate);
  EXPECT_EQ(0, build({"--proxy-port", "abc"}).proxy.port);
  EXPECT_FALSE(build({"--without-ssl", "--with-ssl"}).withoutSsl);
}

// ---------------------------------------------------------------------------
// Additional sources.

TEST_F(OptionsTest, AdditionalSourceDefinitions) {
  setenv("PW", "s3cret", 1);
  const Options o = build({"--add-source", "directory,500,/srv/pkgs", "--add-source",
                           "repomd,20,http://h/r/,user,PW", "--add-source",
                           "\"repomd\", 999 ,\"http://q/, x\""});
  ASSERT_EQ(3u, o.additionalSources.size());
  const auto& dir = o.additionalSources[0];
  EXPECT_EQ(std::make_tuple(std::string("directory"), 500, std::string("/srv/pkgs"), std::string(),
                            std::string()),
            std::make_tuple(dir.type, dir.priority, dir.url, dir.login, dir.password));
  EXPECT_EQ("user", o.additionalSources[1].login);
  EXPECT_EQ("s3cret", o.additionalSources[1].password);
  EXPECT_EQ("http://q/, x", o.additionalSources[2].url);
  EXPECT_EQ(999, o.additionalSources[2].priority);

  struct Bad {
    std::string definition;
    std::string inner;
  };
  const std::vector<Bad> bad = {
      {"directory,0,/srv", catalogue("err_src_priority")},
      {"directory,1000,/srv", catalogue("err_src_priority")},
      {"directory,abc,/srv", catalogue("err_non_digit")},
      {"a,1,b,c", catalogue("err_bad_src_nargs")},
      {"a,1", catalogue("err_bad_src_nargs")},
      {"repomd,1,http://h/,user,UNSET_PW",
       "Can't get password from environment variable UNSET_PW - variable is not defined"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.definition);
    const auto e = buildError({"--add-source", b.definition});
    ASSERT_TRUE(e);
    ASSERT_EQ(2u, e->getMessages().size());
    EXPECT_EQ(b.inner, e->getMessages().front());
    EXPECT_EQ(catalogue("err_src_args", b.definition), e->getMessages().back());
    EXPECT_EQ((std::vector<int>{2, 1, 1, 2}), core_test::codes(*e));
  }
}

TEST_F(OptionsTest, SameUrlReplacesTheEarlierEntryInItsPlace) {
  writeRc("ADDITIONAL_SOURCE=repomd,10,http://h/r/,user,secret\n");
  const Options o = build({"--add-source", "directory,5,/first", "--add-source",
                           "repomd,20,http://h/r/", "--add-source", "directory,7,/first"});
  ASSERT_EQ(2u, o.additionalSources.size());
  const auto& replaced = o.additionalSources[0];
  EXPECT_EQ("http://h/r/", replaced.url);
  EXPECT_EQ(20, replaced.priority);
  EXPECT_EQ("", replaced.login);
  EXPECT_EQ("", replaced.password);
  EXPECT_EQ(7, o.additionalSources[1].priority);
}

TEST_F(OptionsTest, RcFifthFieldIsThePasswordAndIsMaskedInErrors) {
  writeRc("ADDITIONAL_SOURCE=repomd,10,http://h/r/,user,PW\n");
  EXPECT_EQ("PW", build({}).additionalSources.at(0).password);

  writeRc("ADDITIONAL_SOURCE=repomd,0,http://h/r/,user,topsecret\n");
  const auto e = buildError({});
  ASSERT_TRUE(e);
  EXPECT_THAT(e->getText(), Not(HasSubstr("topsecret")));
  EXPECT_THAT(e->getText(),
              HasSubstr(catalogue("err_src_args", "repomd,0,http://h/r/,user,********")));
  EXPECT_EQ(catalogue("err_rc_syntax"), e->getMessages().back());
}

// A URL with a blank or a control character in its user information is
// refused where the administrator gives it (the main source, the additional
// sources, the proxy and the ports index, on the command line and in the rc
// file), named with its password masked; neither the error nor the log
// shows the password.
TEST_F(OptionsTest, AUrlWithABlankInItsUserInformationIsRefusedWithItsPasswordMasked) {
  const auto refusal = [](const std::string& shown) {
    return catalogue("err_url_userinfo_blank", shown);
  };
  struct Case {
    const char* why;
    std::string rc;
    std::vector<std::string> args;
    std::vector<std::string> messages;  // oldest first
  };
  const Case cases[] = {
      {"--source", "", {"--source", "http://us:pa ss@host/x/"}, {refusal("http://us:***@host/x/")}},
      {"--source=, a tab", "", {"--source=ftp://u:pa\tss@h/"}, {refusal("ftp://u:***@h/")}},
      {"--source without a scheme", "", {"--source", "us:pa ss@host/x"},
       {refusal("us:***@host/x")}},
      {"SOURCE", "SOURCE=http://us:pa ss@host/x/\n", {},
       {refusal("http://us:***@host/x/"), catalogue("err_rc_syntax")}},
      {"--add-source", "", {"--add-source", "repomd,10,\"http://us:pa ss@h/r/\""},
       {refusal("http://us:***@h/r/"),
        catalogue("err_src_args", "repomd,10,\"http://us:***@h/r/\"")}},
      {"ADDITIONAL_SOURCE", "ADDITIONAL_SOURCE=repomd,10,\"http://us:pa ss@h/r/\",user,PW\n", {},
       {refusal("http://us:***@h/r/"),
        catalogue("err_src_args", "repomd,10,\"http://us:***@h/r/\",user,********"),
        catalogue("err_rc_syntax")}},
      // A proxy, and a ports index, given as a URL.
      {"--proxy-host", "", {"--proxy-host", "http://us:pa ss@127.0.0.1"},
       {refusal("http://us:***@127.0.0.1")}},
      {"--proxy-host=, no scheme", "", {"--proxy-host=us:pa ss@proxy.test"},
       {refusal("us:***@proxy.test")}},
      {"PROXY_HOST", "PROXY_HOST=http://us:pa ss@127.0.0.1\n", {},
       {refusal("http://us:***@127.0.0.1"), catalogue("err_rc_syntax")}},
      {"FREEBSD_PORTS_INDEX_URL", "FREEBSD_PORTS_INDEX_URL=ftp://us:pa ss@h/INDEX\n", {},
       {refusal("ftp://us:***@h/INDEX"), catalogue("err_rc_syntax")}},
      {"--add-source, the blank unquoted", "", {"--add-source", "repomd,10,http://us:pa ss@h/r/"},
       {catalogue("err_csv_no_quote"), catalogue("err_src_args", "repomd,10,http://us:***@h/r/")}},
      // Not refused, but never shown whole either.
      {"a URL without its option", "", {"--show-releases", "http://us:pa ss@host/x/"},
       {catalogue("err_unkn_arg") + "http://us:***@host/x/\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    writeRc(c.rc);
    const core_test::FileThreshold everything(3);
    const core_test::LogTail log;
    const auto e = buildError(c.args);
    if (!e) {
      ADD_FAILURE() << "accepted";
      continue;
    }
    EXPECT_EQ(c.messages, std::vector<std::string>(e->getMessages().begin(), e->getMessages().end()));
    if (c.args.empty() || c.args.front() != "--show-releases") {
      EXPECT_EQ((std::vector<int>{2, 1, 1, 2}), core_test::codes(*e)) << e->getText();
    }
    for (const std::string& shown : {e->getReport(), log.text()}) {
      EXPECT_THAT(shown, Not(HasSubstr("pa ss"))) << shown;
      EXPECT_THAT(shown, Not(HasSubstr("ss@"))) << shown;
      EXPECT_THAT(shown, Not(HasSubstr("pa\tss"))) << shown;
    }
  }
  // A blank in the path, after the user information or the authority, is
  // no reason, whatever '@' the path holds.
  EXPECT_EQ("http://u:pw@h/a b/", build({"--source", "http://u:pw@h/a b"}).source.str());
  EXPECT_EQ("http://127.0.0.1:9/my dir/a@b/",
            build({"--source", "http://127.0.0.1:9/my dir/a@b/"}).source.str());
  EXPECT_EQ("http://127.0.0.1:9/my dir/a@b/",
            build({"--proxy-host", "http://127.0.0.1:9/my dir/a@b/"}).proxy.host);
}

// ---------------------------------------------------------------------------
// "--set-option" and "--service-mode".

TEST_F(OptionsTest, SetOptionUsesTheRcGrammarWithoutTheRcHeading) {
  const Options o = build({"--set-option", "name = \"a # b\" c  # comment", "--select-product-id",
                           "pc", "--set-option", "x=1", "--set-option", "x=2", "--set-option",
                           "# only a comment"});
  EXPECT_THAT(o.componentSettings.at("tarvo"), ElementsAre(Pair("name", "a # b c")));
  EXPECT_THAT(o.componentSettings.at("pc"), ElementsAre(Pair("", ""), Pair("x", "2")));

  const std::vector<std::pair<std::string, std::string> > bad = {
      {"name value", catalogue("err_rc_eqsign", "name")},
      {"name", catalogue("err_rc_line", "name")},
      {"1x=2", catalogue("err_rc_name_letter", "1x")},
      {"x=\"open", catalogue("err_noquote_closed")},
  };
  for (const auto& [text, message] : bad) {
    SCOPED_TRACE(text);
    resetProcessWide();
    const auto e = buildError({"--set-option", text});
    ASSERT_TRUE(e);
    ASSERT_EQ(1u, e->getMessages().size());
    EXPECT_EQ(message, e->getMessages().back());
  }
  EXPECT_EQ("\n'name'.\nAn equal sign (=) is missing.\n"
            "All lines should be in the format 'parameter_name=parameter_value'.\n",
            "\n" + buildError({"--set-option", "name value"})->getReport());
}

TEST_F(OptionsTest, ServiceModeWithAndWithoutWebSecret) {
  core_test::LogTail log;
  {
    const Options o = build({"--service-mode=update"});
    EXPECT_EQ(4, o.workMode);
    EXPECT_EQ("update_components", o.webUiStartPage);
    EXPECT_EQ("update_components", get_env("RK_WEB_UI_DEFAULT_PAGE_OVERRIDE"));
  }
  EXPECT_THAT(log.text(), Not(HasSubstr("ignore option --service-mode")));
  setenv("WEB_SECRET", "abcdefghijabcdefghij", 1);
  {
    const Options o = build({"--service-mode=components"});
    EXPECT_EQ(0, o.workMode);
    EXPECT_EQ("components", o.webUiStartPage);
    EXPECT_EQ("components", get_env("RK_WEB_UI_DEFAULT_PAGE_OVERRIDE"));
  }
  EXPECT_THAT(log.text(), HasSubstr("DEBUG: ignore option --service-mode because environment "
                                    "variable WEB_SECRET is allready contains value.\n"));
  unsetenv("WEB_SECRET");
  setenv("RK_WEB_UI_DEFAULT_PAGE_OVERRIDE", "from_env", 1);
  const Options other = build({"--service-mode=other"});
  EXPECT_EQ(4, other.workMode);
  EXPECT_EQ("from_env", other.webUiStartPage);
  EXPECT_EQ("from_env", get_env("RK_WEB_UI_DEFAULT_PAGE_OVERRIDE"));
  EXPECT_TRUE(buildError({"--service-mode", "--version"}));  // two run modes
}

// ---------------------------------------------------------------------------
// Consistency checks of the web interface.

TEST_F(OptionsTest, WebInterfaceCertificateChecks) {
  const auto missing = buildError({"--web-interface", "--ssl-cert", "/nonexistent/c.pem"});
  ASSERT_TRUE(missing);
  EXPECT_EQ(catalogue("err_misfile", "/nonexistent/c.pem"), missing->getMessages().back());
  EXPECT_EQ((std::vector<int>{2, 2, 1, 2}), core_test::codes(*missing));

  // Without SSL nothing is made or looked for.
  EXPECT_EQ("", build({"--web-interface", "--without-ssl"}).sslCertificate);
  EXPECT_FALSE(core_test::lexists(inHome(".ziradizi/ziradizi.pem")));

  // The default certificate is made when missing.
  const std::string path = inHome(".ziradizi/ziradizi.pem");
  {
    core_test::LogTail log;
    EXPECT_EQ(path, build({"--web-interface"}).sslCertificate);
    EXPECT_EQ("", certificateProblem(core_test::read_file(path), std::time(nullptr)));
    EXPECT_THAT(log.text(), HasSubstr("Generate self-signed certificate"));
  }
  // A default certificate that serves is used as it is.
  {
    const std::string made = core_test::read_file(path);
    core_test::LogTail log;
    EXPECT_EQ(path, build({"--web-interface"}).sslCertificate);
    EXPECT_EQ(made, core_test::read_file(path));
    EXPECT_THAT(log.text(), Not(HasSubstr("certificate")));
  }
  // An empty default file is replaced.
  {
    core_test::write_file(path, "");
    core_test::LogTail log;
    EXPECT_EQ(path, build({"--web-interface"}).sslCertificate);
    EXPECT_EQ("", certificateProblem(core_test::read_file(path), std::time(nullptr)));
    EXPECT_THAT(log.text(), HasSubstr("Warning: the web certificate " + path +
                                      " cannot be used (no unencrypted PEM private key)"));
  }
  // A failed generation: the file's error, its reason, and the advice on top.
  {
    fileops::remove(path);
    certificate_testing::setRsaBits(256);
    const auto failed = buildError({"--web-interface"});
    certificate_testing::setRsaBits(0);
    ASSERT_TRUE(failed);
    ASSERT_EQ(3u, failed->getMessages().size());
    EXPECT_EQ(catalogue("err_file_create", path), failed->getMessages()[0]);
    EXPECT_THAT(failed->getMessages()[1], HasSubstr("OpenSSL cannot generate the RSA key"));
    EXPECT_EQ(secureConnectionAdvice("zedeviduv_ozozirovi"), failed->getMessages()[2]);
    EXPECT_THAT(failed->getMessages()[2], Not(HasSubstr("installer_file_name")));
    EXPECT_EQ((std::vector<int>{4, 2, 1, 2}), core_test::codes(*failed));
    EXPECT_FALSE(core_test::lexists(path));
  }
  // A certificate the user names is never checked or replaced.
  core_test::write_file(inHome("mine.pem"), "");
  EXPECT_EQ(inHome("mine.pem"),
            build({"--web-interface", "--ssl-cert", inHome("mine.pem")}).sslCertificate);
  EXPECT_EQ("", core_test::read_file(inHome("mine.pem")));
  // Other run modes do not look at certificates at all.
  EXPECT_EQ("/nonexistent/c.pem", build({"--ssl-cert", "/nonexistent/c.pem"}).sslCertificate);
}

// The advice of a failed certificate names the program as it was started
// in every command it offers, in every language.
TEST_F(OptionsTest, SecureConnectionAdviceNamesTheProgramInEveryLanguage) {
  struct Started {
    std::string path;
    std::string shown;
  };
  const std::vector<Started> programs = {{"/opt/zz/zedeviduv_ozozirovi", "/opt/zz/zedeviduv_ozozirovi"},
                                         {"./my copy", "'./my copy'"},
                                         {"", "zedeviduv_ozozirovi"}};
  for (const auto& [locale, language] : Messages::getLanguages()) {
    Messages::setLocale(locale);
    for (const Started& program : programs) {
      const std::string advice = secureConnectionAdvice(program.path);
      const std::string where = language + ", " + program.shown;
      EXPECT_THAT(advice, HasSubstr(program.shown + " --web-interface --ssl-cert")) << where;
      EXPECT_THAT(advice, HasSubstr(program.shown + " --web-interface --without-ssl")) << where;
      std::size_t commands = 0;
      for (std::string::size_type at = advice.find(" --web-interface"); at != std::string::npos;
           at = advice.find(" --web-interface", at + 1)) {
        ++commands;
        EXPECT_EQ(program.shown, advice.substr(at - std::min(at, program.shown.size()),
                                               program.shown.size()))
            << where;
      }
      EXPECT_EQ(2u, commands) << where;
    }
  }
  Messages::setLocale("en_US");
}

// ---------------------------------------------------------------------------
// The process-wide object.

TEST_F(OptionsTest, FailedConstructionLeavesTheDefaultsOnlyObject) {
  std::vector<std::string> words = {"prog", "--notify-email", "a@example.com", "--target", "/t",
                                    "--bogus"};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  Options::saveArguments(static_cast<int>(argv.size()), argv.data());
  EXPECT_FALSE(Options::hasInstance());
  const auto e = core_test::thrown_error([&] { Options::instance(home()); });
  ASSERT_TRUE(e);
  EXPECT_EQ(catalogue("err_unkn_option"), e->getMessages().back());
  ASSERT_TRUE(Options::hasInstance());

  // Later calls read nothing again, even when the inputs would now build.
  writeRc("NOTIFY_EMAIL=rc@example.com\n");
  Options::saveArguments(1, argv.data());
  core_test::LogTail log;
  Options& again = Options::instance(home());
  EXPECT_EQ(&again, &Options::instance());
  EXPECT_EQ("", again.notifyEmail);
  EXPECT_EQ(home() + "/holvantis", again.target);
  EXPECT_EQ(0, again.workMode);
  EXPECT_EQ("", log.text());
}

TEST_F(OptionsTest, InstanceIsBuiltOnceFromTheSavedArguments) {
  std::vector<std::string> words = {"prog", "--show-components", "--proxy-password", "p4ss"};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  Options::saveArguments(static_cast<int>(argv.size()), argv.data());
  Options& first = Options::instance(home());
  EXPECT_EQ(6, first.command);
  EXPECT_EQ(&first, &Options::instance(home()));
  EXPECT_THAT(Options::savedArguments(), ElementsAre("prog", "--show-components",
                                                     "--proxy-password", "p4ss"));
  EXPECT_EQ("\"prog\" \"--show-components\" \"--proxy-password\" \"********\" ", commandLineText());
}

}  // namespace

namespace {

// The five OS overrides from the rc file and the command line reach the OS
// detection, field by field, the command line last.
TEST_F(OptionsTest, OsOverridesReachTheDetection) {
  writeRc("OVERRIDE_OS_NAME=RcOS\nOVERRIDE_OS_VERSION=1.0\nOVERRIDE_OS_VENDOR=RcVendor\n");
  build({"--override-os-vendor", "CentOS", "--override-os-version", "5.5", "--override-os-arch",
         "i686", "--override-environment", "zb"});
  core_test::TempDir root;
  const Opsys::opsys_detect os(root.path(), [] { return Opsys::KernelNames{"Linux", "x86_64"}; });
  EXPECT_EQ("RcOS", os.getOsName());
  EXPECT_EQ("CentOS", os.getVendor());
  EXPECT_EQ("5.5", os.getVersion());
  EXPECT_EQ("i686", os.getArch());
  EXPECT_EQ("zb", os.getEnvironment());
}

}  // namespace
