// The Debian APT configurator over a scratch APT directory and the scripted
// command runner: the source lines and the proxy value, the sources files
// after configure and after restore, the reading of "apt-cache policy", the
// package look-ups, and the order and undo of the configuration steps.

#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "package_tools/apt/debian_apt_configurator.h"
#include "package_tools/tests/apt_test_support.h"
#include "core/tests/test_support.h"
#include "packages/deb_package.h"

namespace {

namespace fs = boost::filesystem;
using namespace apt_test;

const char kH[] =
    "## This is temporary appended by Ziradizi for \n## specify source of product's packages for "
    "APT.\n";
const char kS[] = "deb http://u.example/tarvo/apt/debian bookworm main";
const char kSB[] = "deb http://u.example/addons/apt/debian bookworm main";

// ---- Source lines and the proxy

TEST(AptSourceLine, FollowsTheLocationTheVendorAndTheRecord) {
  struct Case {
    const char* location;
    const char* vendor;
    const char* repository;
    const char* source;
    const char* base;
    const char* line;
    const char* stopBefore;  // null: no such debug line
  };
  const Case cases[] = {
      {"/srv/mirror/products.inf3", "Debian", "", "apt/debian bookworm main", "tarvo",
       "deb file:///srv/mirror/tarvo/apt/debian bookworm main", "debian"},
      // Cut before the first "debian", even inside a longer name.
      {"/srv/debian-mirror/products.inf3", "Debian", "", "apt/debian bookworm main", "",
       "deb file:///srv/apt/debian bookworm main", "debian"},
      // A directory: no file name, no cut.
      {"/srv/mirror/", "Debian", "", "apt/debian bookworm main", "",
       "deb file:///srv/mirror/apt/debian bookworm main", nullptr},
      {"http://updates.holvantis.example/tarvo/products.inf3", "Debian", "",
       "apt/debian bookworm main", "tarvo",
       "deb http://updates.holvantis.example/tarvo/tarvo/apt/debian bookworm main", "debian"},
      // No '/' in apt_source: nothing to cut before.
      {"/srv/debx/products.inf3", "Debian", "", "debian bookworm main", "",
       "deb file:///srv/debx/debian bookworm main", nullptr},
      {"http://updates.holvantis.example/tarvo/", "Ubuntu", "lucid", "", "any",
       "deb http://updates.holvantis.example/tarvo/ubuntu lucid/", nullptr},
      {"http://updates.holvantis.example/tarvo", "Debian", "lenny", "", "any",
       "deb http://updates.holvantis.example/tarvo/debian lenny/", nullptr},
      {"/srv/mirror/products.inf3", "Debian", "lenny", "", "any",
       "deb file:///srv/mirror/debian lenny/", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    LogTail log;
    EXPECT_EQ(c.line, aptSourceLine(c.location, c.vendor, c.repository, c.source, c.base));
    const std::string text = log.text();
    EXPECT_THAT(text, HasSubstr(std::string("Calculated source line is '") + c.line + "'\n"));
    const bool deprecated = *c.source == '\0';
    EXPECT_EQ(deprecated, text.find("Warning: deprecated attribute from config used: "
                                    "apt_repository\n") != std::string::npos);
    if (!deprecated) {
      const std::string location = c.location;
      EXPECT_THAT(text, HasSubstr("DEBUG: getSourceLine: src 1 = " +
                                  location.substr(0, location.rfind('/') + 1) + "\n"));
    }
    if (c.stopBefore != nullptr) {
      EXPECT_THAT(text, HasSubstr(std::string("DEBUG: getSourceLine: variable stop_before=") +
                                  c.stopBefore + "\n"));
    } else {
      EXPECT_THAT(text, Not(HasSubstr("stop_before")));
    }
  }
}

TEST(AptSourceLine, RefusesRecordsThatGiveNoLineOrMoreThanOne) {
  struct Case {
    const char* what;
    std::string location;
    std::string repository;
    std::string source;
    std::string base;
    std::string shown;
  };
  const Case cases[] = {
      {"both fields empty", "/srv/products.inf3", "", "", "tarvo",
       "apt_repository=\"\" apt_source=\"\""},
      {"a line feed in apt_source", "/srv/products.inf3", "", "apt/debian bookworm main\ndeb x",
       "", "apt_repository=\"\" apt_source=\"apt/debian bookworm main\\x0adeb x\""},
      {"a carriage return in apt_repository", "/srv/products.inf3", "lenny\r", "", "",
       "apt_repository=\"lenny\\x0d\" apt_source=\"\""},
      {"DEL in the base directory", "/srv/products.inf3", "", "apt/debian bookworm main",
       "tar\x7fvo", "apt_repository=\"\" apt_source=\"apt/debian bookworm main\""},
      {"a tab in the location", "/srv/a\tb/products.inf3", "", "apt/debian bookworm main", "",
       "apt_repository=\"\" apt_source=\"apt/debian bookworm main\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto failure = thrown_error(
        [&] { aptSourceLine(c.location, "Debian", c.repository, c.source, c.base); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(catalogue("err_apt_source_line", c.shown) + "\n", failure->getText());
    EXPECT_EQ((std::vector<int>{1, 1, 1, 3}), codes(*failure));
  }
}

TEST(AptHttpProxy, UserAndPasswordAreEncodedForTheUrl) {
  struct Case {
    std::string host;
    int port;
    std::string user;
    std::string password;
    std::string value;
  };
  const Case cases[] = {
      {"h", 3128, "u", "", "http://u:@h:3128"},
      {"h", 3128, "", "", "http://h:3128"},
      {"h", 3128, "", "ignored", "http://h:3128"},
      {"h", 3128, "u", "p@ss:w/rd", "http://u:p%40ss%3Aw%2Frd@h:3128"},
      {"h", 8080, "d\\u s", "a-b.c_d~9", "http://d%5Cu%20s:a-b.c_d~9@h:8080"},
      {"", 3128, "u", "p", ""},
  };
  for (const Case& c : cases) {
    Downloader::Proxy proxy;
    proxy.host = c.host;
    proxy.port = c.port;
    proxy.user = c.user;
    proxy.password = c.password;
    EXPECT_EQ(c.value, aptHttpProxy(proxy)) << c.user << ":" << c.password;
  }
}

// ---- The login of the update source

TEST(AptLogin, TheLoginFileNamesEachNetworkRepositoryOnce) {
  const std::vector<std::string> lines = {
      "deb http://h:8/tarvo/apt/debian bookworm main", "deb http://h:8/tarvo/apt/debian bookworm main",
      "deb http://h:8/addons/apt/debian bookworm main", "deb http://h:8/x/debian lenny/",
      "deb file:///srv/apt/debian bookworm main"};
  EXPECT_EQ(
      "machine http://h:8/tarvo/apt/debian login u password p@ss\n"
      "machine http://h:8/addons/apt/debian login u password p@ss\n"
      "machine http://h:8/x/debian login u password p@ss\n",
      aptLoginFile(lines, locationLogin("http://u:p%40ss@h:8/products.inf3"), ""));
  EXPECT_EQ("machine http://h:8/x/debian login u\n",
            aptLoginFile({lines[3]}, locationLogin("http://u@h:8/"), ""));
  EXPECT_EQ("", aptLoginFile(lines, locationLogin("http://h:8/"), ""));
  EXPECT_EQ("", aptLoginFile(lines, locationLogin("http://:@h:8/"), ""));

  // A login that the file's words cannot hold.
  for (const std::string location :
       {"http://:pw@h/", "http://u:p%20w@h/", "http://u%09x:pw@h/", "http://u:pw%0Amachine@h/",
        "http://u:pw%7F@h/"}) {
    const auto failure = thrown_error(
        [&] { aptLoginFile(lines, locationLogin(location), location + "products.inf3"); });
    ASSERT_TRUE(failure.has_value()) << location;
    EXPECT_EQ(catalogue("err_apt_login", maskLocationPassword(location + "products.inf3")) + "\n",
              failure->getText());
    EXPECT_THAT(failure->getText(), Not(HasSubstr("pw"))) << location;
    EXPECT_EQ((std::vector<int>{2, 1, 1, 2}), codes(*failure));
  }
}

// ---- The sources files

// The files below a directory ("name" -> content; a directory as "name/").
std::map<std::string, std::string> files(const std::string& root) {
  std::map<std::string, std::string> out;
  for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
    const std::string rel = it->path().string().substr(root.size() + 1);
    if (fs::is_directory(it->status())) {
      out[rel + "/"] = "";
    } else {
      out[rel] = read_file(it->path().string());
    }
  }
  return out;
}

class AptSourcesTest : public ::testing::Test {
 protected:
  std::unique_ptr<DebianAPTConfigurator> configurator(const std::string& location = kLocation) {
    return std::unique_ptr<DebianAPTConfigurator>(
        new DebianAPTConfigurator(location, nullptr, &world.manager, &world.repository,
                                  RunSettings(), world.apt.path(), &world.runner));
  }

  AptWorld world;
};

TEST_F(AptSourcesTest, ConfigureAndRestoreLeaveTheFilesTheirModeMeans) {
  const std::string orig = "deb http://deb.example/debian bookworm main contrib non-free\n";
  using Files = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    Files start;
    std::vector<std::pair<std::string, std::string>> records;  // config, apt_source
    Files configured;
    bool changed;
    bool dropIn;
    std::vector<std::string> logLines;  // level 1 and 3 lines of configure and restore
    Files restored;
    std::vector<std::string> restoreCommands;
  };
  const std::string tarvoA = kProductBuild;
  const std::string tarvoB = "tarvo/b.build.inf3";
  const std::string addon = "addons/c.build.inf3";
  const std::string source = kProductAptSource;
  const std::string s = kS;
  const std::string sb = kSB;
  const std::string h = kH;
  const std::vector<std::string> update = {"execute apt-get update"};
  const Case cases[] = {
      {"append: a block after a backup, duplicates kept",
       {{"sources.list", orig}, {"sources.list.d/", ""}},
       {{tarvoA, source}, {tarvoB, source}, {addon, source}},
       {{"sources.list", orig + "\n" + h + s + "\n" + s + "\n" + sb + "\n"},
        {"sources.list.rk_back", orig},
        {"sources.list.d/", ""}},
       true,
       false,
       {"add line '" + s + "' to source.list\n", "add line '" + sb + "' to source.list\n"},
       {{"sources.list", orig}, {"sources.list.d/", ""}},
       update},
      {"a list without its last line end gets it from the block",
       {{"sources.list", "deb x"}},
       {{tarvoA, source}},
       {{"sources.list", "deb x\n" + h + s + "\n"}, {"sources.list.rk_back", "deb x"}},
       true,
       false,
       {},
       {{"sources.list", "deb x"}},
       update},
      {"nothing missing: lines are compared trimmed",
       {{"sources.list", orig + "  " + s + "  \n"}},
       {{tarvoA, source}},
       {{"sources.list", orig + "  " + s + "  \n"}},
       false,
       false,
       {"all source lines is already in source list, sources.list is not modified\n"},
       {{"sources.list", orig + "  " + s + "  \n"}},
       {}},
      {"a backup left by an interrupted run is put back first",
       {{"sources.list", orig + "\n" + h + s + "\n"}, {"sources.list.rk_back", orig}},
       {{tarvoA, source}},
       {{"sources.list", orig + "\n" + h + s + "\n"}, {"sources.list.rk_back", orig}},
       true,
       false,
       {},
       {{"sources.list", orig}},
       update},
      {"drop-in: no sources.list",
       {{"sources.list.d/", ""}},
       {{tarvoA, source}, {addon, source}},
       {{"sources.list.d/", ""}, {"sources.list.d/50lr_ziradizi.list", h + s + "\n" + sb + "\n"}},
       false,
       true,
       {"add line '" + s + "' to source list\n", "add line '" + sb + "' to source list\n",
        "~DebianAPTConfigurator: apt_conf_d_used=true\n"},
       {{"sources.list.d/", ""}},
       {}},
      {"a drop-in file left over beside sources.list is not touched",
       {{"sources.list", orig}, {"sources.list.d/", ""}, {"sources.list.d/50lr_ziradizi.list", "old"}},
       {{tarvoA, source}},
       {{"sources.list", orig + "\n" + h + s + "\n"},
        {"sources.list.rk_back", orig},
        {"sources.list.d/", ""},
        {"sources.list.d/50lr_ziradizi.list", "old"}},
       true,
       false,
       {"~DebianAPTConfigurator: apt_conf_d_used=false\n"},
       {{"sources.list", orig}, {"sources.list.d/", ""}, {"sources.list.d/50lr_ziradizi.list", "old"}},
       update},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AptWorld scenario;
    for (const auto& file : c.start) {
      const std::string path = scenario.dir(file.first);
      if (file.first.back() == '/') {
        fs::create_directories(path);
      } else {
        write_file(path, file.second);
        ::chmod(path.c_str(), 0640);
      }
    }
    for (const auto& record : c.records) scenario.addRecord(record.first, "", record.second);
    DebianAPTConfigurator apt(kLocation, nullptr, &scenario.manager, &scenario.repository,
                              RunSettings(), scenario.apt.path(), &scenario.runner);
    LogTail log;
    apt.configure();
    EXPECT_EQ(c.configured, files(scenario.apt.path()));
    EXPECT_EQ(c.changed, apt.sourcesListChanged());
    EXPECT_EQ(c.dropIn, apt.aptConfDUsed());
    if (c.changed) {
      EXPECT_EQ(0640u, core_test::mode_of(scenario.dir("sources.list.rk_back")));
    }
    EXPECT_EQ((std::vector<std::string>{"execute apt-get update (shown)",
                                        "readLines apt-cache policy"}),
              scenario.runner.commands());
    scenario.runner.calls.clear();
    apt.restore();
    EXPECT_EQ(c.restored, files(scenario.apt.path()));
    if (c.start.count("sources.list") != 0) {
      EXPECT_EQ(0640u, core_test::mode_of(scenario.dir("sources.list")));
    }
    EXPECT_EQ(c.restoreCommands, scenario.runner.commands());
    for (const std::string& line : c.logLines) EXPECT_THAT(log.text(), HasSubstr(line));
  }
}

TEST_F(AptSourcesTest, WithoutAnySourcesPlaceNothingIsCreated) {
  world.addProductRecord();
  const auto failure = thrown_error([&] { configurator()->configure(); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ("Can't configure APT sources\n", failure->getText());
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), codes(*failure));
  EXPECT_TRUE(files(world.apt.path()).empty());
  EXPECT_TRUE(world.runner.calls.empty());
}

TEST_F(AptSourcesTest, AFailedBackupLeavesTheListAlone) {
  const std::string orig = "deb http://deb.example/debian bookworm main\n";
  write_file(world.dir("sources.list"), orig);
  fs::create_directories(world.dir("sources.list.rk_back/inside"));
  world.addProductRecord();
  std::unique_ptr<DebianAPTConfigurator> apt = configurator();
  const auto failure = thrown_error([&] { apt->configure(); });
  ASSERT_TRUE(failure.has_value());
  const auto& messages = failure->getMessages();
  ASSERT_EQ(2u, messages.size());
  EXPECT_EQ(catalogue("err_srclist_backup", world.dir("sources.list")), messages.back());
  EXPECT_THAT(messages.front(), HasSubstr(world.dir("sources.list.rk_back")));
  EXPECT_EQ((std::vector<int>{4, 1, 1, 2}), codes(*failure));
  EXPECT_EQ(orig, read_file(world.dir("sources.list")));
  EXPECT_FALSE(apt->sourcesListChanged());
  EXPECT_FALSE(apt->aptConfDUsed());
  EXPECT_TRUE(world.runner.calls.empty());
}

TEST_F(AptSourcesTest, ABrokenRecordIsRefusedBeforeAnyFileIsTouched) {
  write_file(world.dir("sources.list"), "deb x\n");
  world.addProductRecord();
  world.addRecord("tarvo/b.build.inf3", "", "");
  const auto failure = thrown_error([&] { configurator()->configure(); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(catalogue("err_apt_source_line", "apt_repository=\"\" apt_source=\"\"") + "\n",
            failure->getText());
  EXPECT_EQ((std::map<std::string, std::string>{{"sources.list", "deb x\n"}}),
            files(world.apt.path()));
  EXPECT_TRUE(world.runner.calls.empty());
}

// The login of the update source reaches APT through a file of root's
// alone, made anew where a link stood, and never through the lines, which
// every user reads; restore removes it with them.
TEST_F(AptSourcesTest, TheLoginGoesToAFileOfItsOwnNeverIntoTheLines) {
  const std::string orig = "deb http://deb.example/debian bookworm main\n";
  const std::string location = "http://zz:S3cr%40t@u.example/products.inf3";
  const std::string login = "machine http://u.example/tarvo/apt/debian login zz password S3cr@t\n";
  for (const bool dropIn : {false, true}) {
    SCOPED_TRACE(dropIn ? "drop-in" : "append");
    AptWorld scenario;
    if (dropIn) {
      fs::create_directories(scenario.dir("sources.list.d"));
    } else {
      write_file(scenario.dir("sources.list"), orig);
    }
    fs::create_directories(scenario.dir("auth.conf.d"));
    write_file(scenario.dir("victim"), "keep\n");
    fs::create_symlink(scenario.dir("victim"), scenario.dir("auth.conf.d/50lr_ziradizi.conf"));
    scenario.addProductRecord();
    std::map<std::string, std::string> atUpdate;
    unsigned modeAtUpdate = 0;
    scenario.runner.answer("apt-get update", {"", 0, std::nullopt, [&] {
                                                if (!atUpdate.empty()) return;
                                                atUpdate = files(scenario.apt.path());
                                                modeAtUpdate = core_test::mode_of(scenario.dir(
                                                    "auth.conf.d/50lr_ziradizi.conf"));
                                              }});
    DebianAPTConfigurator apt(location, nullptr, &scenario.manager, &scenario.repository,
                              RunSettings(), scenario.apt.path(), &scenario.runner);
    LogTail log;
    apt.configure();
    std::map<std::string, std::string> expected = {{"auth.conf.d/", ""},
                                                   {"auth.conf.d/50lr_ziradizi.conf", login},
                                                   {"victim", "keep\n"}};
    if (dropIn) {
      expected["sources.list.d/"] = "";
      expected["sources.list.d/50lr_ziradizi.list"] = std::string(kH) + kS + "\n";
    } else {
      expected["sources.list"] = orig + "\n" + kH + kS + "\n";
      expected["sources.list.rk_back"] = orig;
    }
    EXPECT_EQ(expected, atUpdate);
    EXPECT_EQ(0600u, modeAtUpdate);
    EXPECT_TRUE(apt.loginFileWritten());
    apt.restore();
    expected.erase("auth.conf.d/50lr_ziradizi.conf");
    expected.erase("sources.list.d/50lr_ziradizi.list");
    expected.erase("sources.list.rk_back");
    if (!dropIn) expected["sources.list"] = orig;
    EXPECT_EQ(expected, files(scenario.apt.path()));
    EXPECT_FALSE(apt.loginFileWritten());
    EXPECT_THAT(log.text(), Not(HasSubstr("S3cr")));
  }
}

// Every failure of configure that follows the login file's write removes
// it; a login the file cannot hold, or no directory for it, changes nothing.
TEST_F(AptSourcesTest, NoFailureLeavesTheLoginFile) {
  const std::string orig = "deb http://deb.example/debian bookworm main\n";
  const std::string location = "http://zz:S3cr%40t@u.example/products.inf3";
  using Files = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    std::string location;
    bool authDirectory;
    std::function<void(AptWorld&)> prepare;
    // The newest message, in the scenario's APT directory.
    std::function<std::string(const AptWorld&)> error;
    Files left;  // beside the list, as it was
  };
  const auto text = [](const std::string& message) {
    return [message](const AptWorld&) { return message; };
  };
  const Case cases[] = {
      {"the backup of the list fails", location, true,
       [](AptWorld& w) { fs::create_directories(w.dir("sources.list.rk_back/inside")); },
       [](const AptWorld& w) { return catalogue("err_srclist_backup", w.dir("sources.list")); },
       {{"auth.conf.d/", ""}, {"sources.list.rk_back/", ""}, {"sources.list.rk_back/inside/", ""}}},
      {"the release check fails", location, true,
       [](AptWorld& w) { w.runner.answer("apt-cache policy", {policyOutput().substr(0, 60)}); },
       text("Not found source for system packages (release 12.11) in APT software sources "
            "configuration"),
       {{"auth.conf.d/", ""}}},
      {"the update is cancelled", location, true,
       [](AptWorld& w) {
         w.runner.answer("apt-get update", {"", 0, std::nullopt, [] {
                                              Progress::requestCancel(SIGINT);
                                              Progress::checkCancel();
                                            }});
       },
       text("Interrupted by user"), {{"auth.conf.d/", ""}}},
      {"a login the file cannot hold", "http://zz:S3cr%20t@u.example/products.inf3", true,
       [](AptWorld&) {},
       text(catalogue("err_apt_login", "http://zz:***@u.example/products.inf3")),
       {{"auth.conf.d/", ""}}},
      {"no directory for the login file", location, false, [](AptWorld&) {},
       [](const AptWorld& w) {
         return catalogue("err_filewrite1", w.dir("auth.conf.d/50lr_ziradizi.conf"),
                          "No such file or directory");
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AptWorld scenario;
    write_file(scenario.dir("sources.list"), orig);
    if (c.authDirectory) fs::create_directories(scenario.dir("auth.conf.d"));
    scenario.addProductRecord();
    c.prepare(scenario);
    DebianAPTConfigurator apt(c.location, nullptr, &scenario.manager, &scenario.repository,
                              RunSettings(), scenario.apt.path(), &scenario.runner);
    const auto failure = thrown_error([&] { apt.configure(); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(c.error(scenario), failure->getMessages().back());
    Files expected = c.left;
    expected["sources.list"] = orig;
    EXPECT_EQ(expected, files(scenario.apt.path()));
    EXPECT_FALSE(apt.loginFileWritten());
  }
}

// A login file that an interrupted run left goes at the next configure,
// whatever that run's source.
TEST_F(AptSourcesTest, ALoginFileLeftByAnInterruptedRunGoes) {
  write_file(world.dir("sources.list"), std::string(kS) + "\n");
  fs::create_directories(world.dir("auth.conf.d"));
  write_file(world.dir("auth.conf.d/50lr_ziradizi.conf"), "machine http://u.example login a password old\n");
  world.addProductRecord();
  std::unique_ptr<DebianAPTConfigurator> apt = configurator();
  apt->configure();
  EXPECT_FALSE(core_test::lexists(world.dir("auth.conf.d/50lr_ziradizi.conf")));
  EXPECT_FALSE(apt->loginFileWritten());
  apt->restore();
}

// ---- The proxy

TEST_F(AptSourcesTest, TheProxyReachesAptThroughTheEnvironment) {
  write_file(world.dir("sources.list"), std::string(kS) + "\n");
  world.addProductRecord();
  set_env("http_proxy", "http://preset:1");
  configurator()->configure();
  EXPECT_EQ("http://preset:1", get_env("http_proxy")) << "no proxy host: left as it was";

  Downloader::proxy.host = "h";
  Downloader::proxy.port = 3128;
  Downloader::proxy.user = "u";
  Downloader::proxy.password = "p@ss:w/rd";
  std::string seenByUpdate;
  world.runner.answer("apt-get update", {"", 0, std::nullopt, [&] {
                                           seenByUpdate = get_env("http_proxy");
                                         }});
  LogTail log;
  configurator()->configure();
  EXPECT_EQ("http://u:p%40ss%3Aw%2Frd@h:3128", seenByUpdate);
  EXPECT_THAT(log.text(), Not(HasSubstr("p@ss")));
  EXPECT_THAT(log.text(), Not(HasSubstr("p%40ss")));
  unset_env("http_proxy");
}

// ---- apt-get update

TEST_F(AptSourcesTest, UpdateFailuresAndWarnings) {
  fs::create_directories(world.dir("sources.list.d"));
  world.addProductRecord();
  {
    world.runner.answer("apt-get update", {"", 100});
    LogTail log;
    std::unique_ptr<DebianAPTConfigurator> apt = configurator();
    apt->configure();
    EXPECT_TRUE(apt->isConfigured());
    EXPECT_THAT(log.text(), HasSubstr("Synchronizing the Debian APT package index files...\n"));
    EXPECT_THAT(log.text(), HasSubstr("Warning: there are errors in 'apt-get update'\n"));
    apt->restore();
  }
  world.runner.answer("apt-get update",
                      {"", 0, error(4, 2, 0, 2) << catalogue("err_exec_signal")});
  const auto failure = thrown_error([&] { configurator()->configure(); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(catalogue("err_aptget_update_exec"), failure->getMessages().back());
  EXPECT_EQ((std::vector<int>{4, 2, 1, 2}), codes(*failure));
}

// ---- apt-cache policy

TEST(AptPolicy, TheReleaseRepositoryAndItsSections) {
  const std::string v12 = "     release v=12.15,o=Debian,a=oldstable,n=bookworm,l=Debian,c=";
  struct Case {
    const char* what;
    std::string vendor;
    std::string version;
    std::vector<std::string> lines;
    bool found;
    std::vector<std::string> warnings;
    bool cdrom;
  };
  const Case cases[] = {
      {"Debian 12 with the archive's newer point release", "Debian", "12.11",
       {v12 + "main,b=amd64\n", v12 + "contrib,b=amd64\n", v12 + "non-free,b=amd64\n"}, true, {},
       false},
      {"only main", "Debian", "12.11", {v12 + "main,b=amd64\n"}, true,
       {"contrib", "non-free"}, false},
      {"the old form", "Debian", "5.0.8",
       {"release v=5.0.8,o=Debian,a=oldstable,n=lenny,l=Debian,c=main\n"}, true,
       {"contrib", "non-free"}, false},
      {"Ubuntu", "Ubuntu", "10.04",
       {" release v=10.04,o=Ubuntu,a=lucid,n=lucid,l=Ubuntu,c=main\n",
        " release v=10.04,o=Ubuntu,a=lucid,n=lucid,l=Ubuntu,c=universe\n"},
       true, {"multiverse"}, false},
      {"another major version", "Debian", "12.11",
       {"     release v=11.9,o=Debian,a=oldoldstable,n=bullseye,l=Debian,c=main,b=amd64\n"}, false,
       {}, false},
      {"a longer number is another major version", "Debian", "12.11",
       {"     release v=120.1,o=Debian,n=x,l=Debian,c=main\n"}, false, {}, false},
      {"no version (testing): any release line", "Debian", "",
       {"     release v=13.0,o=Debian,n=trixie,l=Debian,c=main\n"}, true,
       {"contrib", "non-free"}, false},
      {"the installed status never matches", "Debian", "", {"     release a=now\n"}, false, {},
       false},
      {"a cdrom source", "Debian", "12.11",
       {" 500 cdrom://[Debian GNU/Linux 12.11.0] bookworm/main amd64 Packages\n",
        v12 + "main,b=amd64\n", v12 + "contrib\n", v12 + "non-free\n"},
       true, {}, true},
      {"a line longer than a read", "Debian", "12.11",
       {std::string(5000, 'x') + "\n", v12 + "main\n", v12 + "contrib\n", v12 + "non-free\n"}, true,
       {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    for (const std::string& line : c.lines) text += line;
    FILE* stream = fmemopen(&text[0], text.size(), "r");
    ASSERT_NE(nullptr, stream);
    LogTail log;
    AptPolicyReader reader(c.vendor, c.version);
    forEachAptPiece(stream, [&reader](const std::string& piece) { reader.piece(piece); });
    std::fclose(stream);
    EXPECT_EQ(c.found, reader.result().found);
    EXPECT_EQ(c.cdrom, reader.result().cdromSeen);
    const auto failure =
        thrown_error([&] { reportAptPolicyRelease(reader.result(), c.vendor, c.version); });
    if (c.found) {
      EXPECT_FALSE(failure.has_value());
    } else {
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ("Not found source for system packages (release " + c.version +
                    ") in APT software sources configuration\n",
                failure->getText());
      EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), codes(*failure));
    }
    std::vector<std::string> warnings;
    const std::string logged = log.text();
    for (const char* section : {"universe", "multiverse", "contrib", "non-free"}) {
      if (logged.find(std::string("Warning: not connected '") + section +
                      "' repository section\n") != std::string::npos) {
        warnings.push_back(section);
      }
    }
    EXPECT_EQ(c.warnings, warnings);
  }
}

TEST(AptPolicy, TheDebugLinesOfTheReleaseCheck) {
  LogTail log;
  AptPolicyReader reader("Debian", "12.11");
  reader.piece("     release v=12.15,o=Debian,a=oldstable,n=bookworm,l=Debian,c=main,b=amd64\n");
  EXPECT_EQ(
      "DEBUG: checkSourceForCurrentRelease: find source for OS release 12.11 (search for match "
      "without patch level- 12.11)\n"
      "DEBUG: checkSourceForCurrentRelease: 12.15,o=Debian,a=oldstable,n=bookworm,l=Debian,c=main\n"
      "DEBUG: checkSourceForCurrentRelease: add found section 'main' \n",
      log.text());
}

// The look-up of one name, as the base's getPackage asks it.
class LookupConfigurator : public DebianAPTConfigurator {
 public:
  using DebianAPTConfigurator::DebianAPTConfigurator;
  using DebianAPTConfigurator::findPackage;
};

TEST_F(AptSourcesTest, LookUpsAskAptCachePolicy) {
  struct Case {
    const char* what;
    std::string name;
    ScriptedRunner::Answer answer;
    std::string command;
    std::string version;  // "" for no package
    std::string logLine;
  };
  const Case cases[] = {
      {"a candidate", "zz-extra",
       {"zz-extra:\n  Installed: (none)\n  Candidate: 3.0-1\n  Version table:\n"},
       "output apt-cache policy -- zz-extra 2>/dev/null", "3.0-1",
       "Package zz-extra with version '3.0-1' is available from apt\n"},
      {"no candidate", "zz-extra", {"zz-extra:\n  Installed: (none)\n  Candidate: (none)\n"},
       "output apt-cache policy -- zz-extra 2>/dev/null", "",
       "Package zz-extra not found in apt-cache\n"},
      {"an unknown name", "zz-extra", {""}, "output apt-cache policy -- zz-extra 2>/dev/null", "",
       "Package zz-extra not found in apt-cache\n"},
      {"a name the shell would split", "a b;c", {""},
       "output apt-cache policy -- 'a b;c' 2>/dev/null", "", "Package a b;c not found in apt-cache\n"},
  };
  set_env("LC_ALL", "de_DE.UTF-8");
  unset_env("LANG");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AptWorld scenario;
    scenario.runner.answer(c.command.substr(std::string("output ").size()), c.answer);
    LookupConfigurator apt(kLocation, nullptr, &scenario.manager, &scenario.repository,
                           RunSettings(), scenario.apt.path(), &scenario.runner);
    LogTail log;
    const std::unique_ptr<Package> found(apt.findPackage(c.name));
    EXPECT_EQ(std::vector<std::string>{c.command}, scenario.runner.commands());
    EXPECT_THAT(log.text(), HasSubstr(c.logLine));
    if (c.version.empty()) {
      EXPECT_EQ(nullptr, found);
      continue;
    }
    ASSERT_NE(nullptr, found);
    EXPECT_NE(nullptr, dynamic_cast<const DebPackage*>(found.get()));
    EXPECT_STREQ("zz-extra", found->getName());
    EXPECT_EQ(c.version, found->getVersion().getFullVersion());
    EXPECT_EQ('u', found->getType());
    EXPECT_EQ("package_from_apt_cache", found->getFilename());
  }
  EXPECT_EQ("C", get_env("LC_ALL"));
  EXPECT_EQ("C", get_env("LANG"));

  world.runner.answer("apt-cache policy -- zz", {"E: broken\n", 100});
  LookupConfigurator apt(kLocation, nullptr, &world.manager, &world.repository, RunSettings(),
                         world.apt.path(), &world.runner);
  const auto failure = thrown_error([&] { apt.findPackage("zz-extra"); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(catalogue("err_deb_info_apt_cache", "zz-extra") + "\n", failure->getText());
  EXPECT_EQ((std::vector<int>{4, 1, 1, 2}), codes(*failure));
}

// ---- Order and undo

TEST_F(AptSourcesTest, ConfigureRunsItsStepsInOrderAndReconfigureWritesTheActiveSources) {
  const std::string orig = "deb http://deb.example/debian bookworm main\n";
  write_file(world.dir("sources.list"), orig);
  world.addProductRecord();
  Downloader::proxy.host = "h";
  Downloader::proxy.port = 3128;
  std::string listAtUpdate;
  std::string proxyAtUpdate;
  world.runner.answer("apt-get update", {"", 0, std::nullopt, [&] {
                                           listAtUpdate = read_file(world.dir("sources.list"));
                                           proxyAtUpdate = get_env("http_proxy");
                                         }});
  std::unique_ptr<DebianAPTConfigurator> apt = configurator();
  apt->configure();
  EXPECT_EQ(orig + "\n" + kH + kS + "\n", listAtUpdate);
  EXPECT_EQ("http://h:3128", proxyAtUpdate);
  EXPECT_EQ((std::vector<std::string>{"execute apt-get update (shown)",
                                      "readLines apt-cache policy"}),
            world.runner.commands());

  world.addRecord("addons/c.build.inf3", "", kProductAptSource);
  world.runner.calls.clear();
  apt->reconfigure();
  EXPECT_EQ(orig + "\n" + kH + kS + "\n" + kSB + "\n", read_file(world.dir("sources.list")));
  EXPECT_EQ(orig, read_file(world.dir("sources.list.rk_back")));
  EXPECT_EQ(std::vector<std::string>{"execute apt-get update (shown)"}, world.runner.commands());
  apt->restore();
  EXPECT_EQ(orig, read_file(world.dir("sources.list")));
  EXPECT_FALSE(core_test::lexists(world.dir("sources.list.rk_back")));
  unset_env("http_proxy");
}

TEST_F(AptSourcesTest, TheDropInModeStaysOnceUsed) {
  fs::create_directories(world.dir("sources.list.d"));
  world.addProductRecord();
  std::unique_ptr<DebianAPTConfigurator> apt = configurator();
  apt->configure();
  write_file(world.dir("sources.list"), "deb x\n");
  apt->reconfigure();
  EXPECT_TRUE(apt->aptConfDUsed());
  EXPECT_TRUE(apt->sourcesListChanged());
  apt->restore();
  EXPECT_FALSE(core_test::lexists(world.dir("sources.list.d/50lr_ziradizi.list")));
}

TEST_F(AptSourcesTest, AFailureAfterTheWriteUndoesIt) {
  const std::string orig = "deb http://deb.example/debian bookworm main\n";
  struct Case {
    const char* what;
    bool dropIn;
    bool cancel;
    std::string error;
    std::vector<std::string> commands;
  };
  const std::string notFound =
      "Not found source for system packages (release 12.11) in APT software sources "
      "configuration\n";
  const Case cases[] = {
      {"the release check fails", false, false, notFound,
       {"execute apt-get update (shown)", "readLines apt-cache policy", "execute apt-get update"}},
      {"the update is cancelled", false, true, "Interrupted by user\n",
       {"execute apt-get update (shown)", "execute apt-get update"}},
      {"drop-in: the release check fails", true, false, notFound,
       {"execute apt-get update (shown)", "readLines apt-cache policy"}},
      {"drop-in: the update is cancelled", true, true, "Interrupted by user\n",
       {"execute apt-get update (shown)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AptWorld scenario;
    if (c.dropIn) {
      fs::create_directories(scenario.dir("sources.list.d"));
    } else {
      write_file(scenario.dir("sources.list"), orig);
    }
    scenario.addProductRecord();
    if (c.cancel) {
      scenario.runner.answer("apt-get update", {"", 0, std::nullopt, [] {
                                                  Progress::requestCancel(SIGINT);
                                                  Progress::checkCancel();
                                                }});
    } else {
      scenario.runner.answer("apt-cache policy", {policyOutput().substr(0, 60)});
    }
    DebianAPTConfigurator apt(kLocation, nullptr, &scenario.manager, &scenario.repository,
                              RunSettings(), scenario.apt.path(), &scenario.runner);
    const auto failure = thrown_error([&] { apt.configure(); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(c.error, failure->getText());
    EXPECT_FALSE(apt.isConfigured());
    EXPECT_EQ(c.commands, scenario.runner.commands());
    if (c.dropIn) {
      EXPECT_EQ((std::map<std::string, std::string>{{"sources.list.d/", ""}}),
                files(scenario.apt.path()));
    } else {
      EXPECT_EQ((std::map<std::string, std::string>{{"sources.list", orig}}),
                files(scenario.apt.path()));
    }
  }
}

}  // namespace
