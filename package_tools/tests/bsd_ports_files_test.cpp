// The files of the BSD ports configurator in the sandbox, one case per
// sandbox: "/etc/make.conf" with its backup, the choices that follow the run
// mode, the files made from the product's templates, and whole configure
// and restore runs.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalogue/release.h"
#include "core/error.h"
#include "components/component.h"
#include "package_tools/freebsd_ports/bsd_ports_configurator.h"
#include "package_tools/freebsd_ports/freebsd_settings.h"
#include "package_tools/freebsd_ports/install_pkg.h"
#include "package_tools/tests/bsd_ports_test_support.h"
#include "core/fileops.h"
#include "core/tests/test_support.h"
#include "core/utils.h"
#include "messages/messages.h"

namespace {

using bsd_test::calls;
using bsd_test::control;
using bsd_test::kDate;
using bsd_test::kRelease;
using bsd_test::PortsSandbox;
using bsd_test::registered;
using bsd_test::resetJournal;
using bsd_test::sh;
using core_test::catalogue;
using core_test::codes;
using core_test::LogTail;
using core_test::read_file;
using core_test::thrown_error;
using core_test::write_file;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

const std::string kMakeConf = "/etc/make.conf";
const std::string kBackup = "/etc/make.conf.rkbackup";
// The include block that stays in /etc/make.conf.
const std::string K =
    "\n## This is appended by Ziradizi from Lumrod for \n## make software installation from ports "
    "with proper params.\n.if exists(/usr/local/etc/make.conf)\n.include "
    "\"/usr/local/etc/make.conf\"\n.endif\n\n\n";

// Gives a missing file the text "(absent)", so a table row can expect absence through the same
// string comparison as content. The brackets keep it apart from an empty file, which reads as "".
std::string fileOrAbsent(const std::string& path) {
  return fileops::exists(path) ? read_file(path) : std::string("(absent)");
}

// getenv returns null for an unset variable, and building a std::string from null is undefined,
// hence the check. The "(unset)" text also tells a variable that was never exported from one
// exported as empty, which the failure cases of the pkgtools tests depend on.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string("(unset)") : std::string(value);
}

// Shared fixture of the suites below. MakeConf, RunMode, Templates and WholeRun are aliases of
// this one class, so they differ in the reported suite name and not in set-up. No configurator is
// made here: a test first arranges the tree and `runSettings`, then builds one, because the
// settings are taken at construction.
class Files : public PortsSandbox {
 protected:
  // The confirmation hook is process-wide. Clearing it keeps an answer set by one case from
  // reaching another; the run mode test counts on finding no hook when it expects the internal
  // error.
  ~Files() override { setConfirmationHook(nullptr); }

  // Has to follow changes made directly under /var/db/pkg, such as registered(), so that the
  // repository learns of them before a configurator consults it.
  void refreshInstalled() { manager.refreshSystemSource(); }

  // A source manager like the fixture's whose build directory URL is
  // `url` (how a build directory with odd bytes reaches the configurator).
  std::unique_ptr<SourceManager> managerWithBuildUrl(const std::string& url) {
    // The new manager shares the fixture's repository, while the fetcher is copied so that
    // changing its base URLs leaves the fixture's own fetcher alone. The ports archive URL and
    // date are carried over to keep the choice of ports tree the same. Configurators hold the
    // result by raw pointer, so the caller must keep it alive longer than they live.
    std::unique_ptr<SourceManager> other(new SourceManager(&repository, true));
    FileFetcher odd(*fetcher);
    odd.baseUrls = {url};
    other->addBuildSources(odd, build);
    other->portsArchiveUrl = manager.portsArchiveUrl;
    other->portsArchiveDate = kDate;
    return other;
  }

  // A configurator over `sources`, made with the current run settings.
  std::unique_ptr<bsd_test::TestConfigurator> makeOver(
      SourceManager* sources, const PortsConfiguration& ports = PortsConfiguration()) {
    // `runSettings` is read at this call, so a test that changes the settings has to do so first
    // and then make a new configurator. `sources` stays owned by the caller.
    return std::unique_ptr<bsd_test::TestConfigurator>(new bsd_test::TestConfigurator(
        &repository, &components, ports, sources, *fetcher, runSettings, nullptr));
  }
};

// ---- /etc/make.conf

using MakeConf = Files;

// Runs one tune and restore cycle per row with a single configurator, which also shows that a
// cycle leaves nothing behind in the object that would disturb the next. Tuning yields the file's
// own text, then the include block K, then the temporary lines V; the backup and the restored file
// are the same text without V.
TEST_F(MakeConf, TuneAndRestoreFromEveryStartingState) {
  runSettings.freeBsd.portsIndexUrl = "http://index.example.org/INDEX-8.bz2";
  PortsConfiguration ports;
  ports.distfiles = "ftp://d.example.org/distfiles/";
  const auto configurator = make(ports);
  const std::string distfiles = "ftp://d.example.org/distfiles/${DIST_SUBDIR}/";
  // The blank at the end belongs to the expected value, in the file as well as in the exported
  // variable.
  const std::string sites = buildUrl() + "/distfiles/ ";
  // The lines that exist only between tuning and restoring. Their order matters here because whole
  // file contents are compared.
  const std::string V = "MASTER_SITE_OVERRIDE=" + distfiles + "\nMASTER_SITES=" + sites +
                        "\nMASTER_SITE_INDEX=http://index.example.org/INDEX-8.bz2\n"
                        "X11BASE=${LOCALBASE}\n";
  const std::string X = "CPUTYPE?=core2\n";
  // This file already has the include line, so K must not be added a second time: the tuned text
  // is `included + V`, and restoring gives back exactly `included`.
  const std::string included = "A=1\n.include \"/usr/local/etc/make.conf\"\n";
  // The state after a run that tuned the file and never restored it. Together with the backup X +
  // K, tuning must start again from the backup, giving X + K + V and not V twice.
  const std::string leftover = X + K + V;
  // An older form of the block. Removal goes from its "##" line through "OLD=1" and stops at the
  // blank line, so "A=1", the blank line and "B=2" remain, and K is then added after them.
  const std::string old =
      "A=1\n## This is appended by Ziradizi from Lumrod for \n.error You must include "
      "/usr/local/etc/make.conf provided from Lumrod to compile software from ports with proper "
      "params\nOLD=1\n\nB=2\n";
  struct Row {
    const char* name;
    const char* before;  // null: absent
    // Empty means that no backup file is created before tuning, not that an empty one is.
    std::string backupBefore;
    std::string tuned;
    std::string backup;
    std::string restored;
    // Searched for as a substring, so an empty string matches whatever was logged and such a row
    // makes no claim about the log.
    std::string logged;
  };
  // The `before` pointers refer to the strings declared above, which must therefore outlive this
  // table.
  const std::vector<Row> rows = {
      {"absent", nullptr, "", K + V, K, K, ""},
      {"own settings", X.c_str(), "", X + K + V, X + K, X + K, ""},
      {"include line present", included.c_str(), "", included + V, included, included, ""},
      {"old block", old.c_str(), "", "A=1\n\nB=2\n" + K + V, "A=1\n\nB=2\n" + K, "A=1\n\nB=2\n" + K,
       "trash detected in make.conf, remove\n"},
      {"left by an interrupted run", leftover.c_str(), X + K, X + K + V, X + K, X + K,
       "Notice: make.conf was restored from previous ziradizi's backup.\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The pattern takes away the file, its backup and a leftover "/etc/make.conf.new" together, so
    // each row starts from its own columns alone.
    sh("rm -f /etc/make.conf*");
    if (row.before != nullptr) write_file(kMakeConf, row.before);
    if (!row.backupBefore.empty()) write_file(kBackup, row.backupBefore);
    // Created before the call under test, since the check reads the log text that the call
    // produces.
    const LogTail log;
    configurator->tuneMakeConf();
    EXPECT_EQ(row.tuned, fileOrAbsent(kMakeConf));
    // The backup already contains the include block, which is why restoring keeps K in the file
    // and takes away just V.
    EXPECT_EQ(row.backup, fileOrAbsent(kBackup));
    EXPECT_THAT(log.text(), HasSubstr(row.logged));
    // Tuning also exports the sites, so tools that read the environment get the same values as
    // those that read make.conf.
    EXPECT_EQ(sites, env("MASTER_SITES"));
    EXPECT_EQ(distfiles, env("MASTER_SITE_OVERRIDE"));
    configurator->restore_make_conf();
    EXPECT_EQ(row.restored, fileOrAbsent(kMakeConf));
    EXPECT_FALSE(fileops::exists(kBackup));
    EXPECT_FALSE(fileops::exists("/etc/make.conf.new"));
  }

  // Without an index URL there is no index line.
  runSettings.freeBsd = FreeBsdSettings();
  sh("rm -f /etc/make.conf*");
  // A fresh configurator is needed because the one above was made while an index URL was set.
  make(ports)->tuneMakeConf();
  EXPECT_THAT(read_file(kMakeConf), Not(HasSubstr("MASTER_SITE_INDEX")));
}

// make.conf is code that root's make evaluates: a value with a line end is
// refused before anything is written, and a '$' reaches make as a '$'.
TEST_F(MakeConf, HostileValuesAreRefusedOrQuoted) {
  write_file(kMakeConf, "CPUTYPE?=core2\n");
  // Written out unchanged, this URL would end the MASTER_SITES line and leave ".error boom/" as a
  // line of its own, which make would obey as a directive.
  const auto broken = managerWithBuildUrl("http://h.example.org/x\n.error boom/");
  const auto refused = std::unique_ptr<bsd_test::TestConfigurator>(
      new bsd_test::TestConfigurator(&repository, &components, PortsConfiguration(), broken.get(),
                                     *fetcher, runSettings, nullptr));
  const auto e = thrown_error([&] { refused->tuneMakeConf(); });
  ASSERT_TRUE(e);
  // back() is the message added last, on the way up. getText() prints it first with the cause
  // below, as the later case of the unwritable file shows.
  EXPECT_EQ("Unable to modify the file /etc/make.conf.", e->getMessages().back());
  EXPECT_EQ((std::vector<int>{1, 1, 1, 2}), codes(*e));
  // Not even the include block was added and no backup exists, so the refusal comes before the
  // first write. Failures further along leave K in place instead.
  EXPECT_EQ("CPUTYPE?=core2\n", read_file(kMakeConf));
  EXPECT_FALSE(fileops::exists(kBackup));

  const auto dollar = managerWithBuildUrl("http://h.example.org/a$b/");
  const auto quoted = std::unique_ptr<bsd_test::TestConfigurator>(
      new bsd_test::TestConfigurator(&repository, &components, PortsConfiguration(), dollar.get(),
                                     *fetcher, runSettings, nullptr));
  quoted->tuneMakeConf();
  // The URL is taken from the manager and not from the literal above, so the expectation follows
  // the form in which the manager hands it out.
  const std::string url = dollar->getBuildUrls().front();
  std::string line = url;
  // In a makefile "$$" stands for one '$', so "a$b" has to be written as "a$$b"; a single '$'
  // would make make expand a variable named b. The environment is not parsed that way and keeps
  // the plain form, which the next checks compare.
  line.replace(line.find('$'), 1, "$$");
  EXPECT_THAT(read_file(kMakeConf), HasSubstr("\nMASTER_SITES=" + line + "/distfiles/ \n"));
  EXPECT_EQ(url + "/distfiles/ ", env("MASTER_SITES"));
  // make reads the plain URL back.
  EXPECT_EQ(url + "/distfiles/\n", sh("cd /usr && make -V MASTER_SITES -f /dev/null"));
}

// Every local user may read make.conf: while its lines carry a login (of
// any of the three kinds of site, a user name alone included) it is a file
// of root's alone, made anew; the restore gives it its own mode and owner
// back. One that cannot be made anew fails the tuning without the login.
TEST_F(MakeConf, ALoginMakesItRootsAloneUntilTheRestore) {
  const std::string X = "CPUTYPE?=core2\n";
  const auto withLogin = managerWithBuildUrl("http://u:pw@h.example.org/x/");
  // One row per place a login can come from, plus one without. `sources` is borrowed from the
  // fixture or from `withLogin`, both of which outlive the table.
  struct Row {
    const char* name;
    SourceManager* sources;
    const char* distfiles;
    const char* indexUrl;
    const char* tuned;  // stat's "%a %U %G" of the tuned file
  };
  // The index row has "u@" without a password, and the distribution row hides its login in the
  // second of two sites, so a check of the first site or of "user:password" alone would miss them.
  const std::vector<Row> rows = {
      {"no login", &manager, "ftp://d.example.org/", "http://index.example.org/INDEX-8.bz2",
       "664 root staff\n"},
      {"a build URL", withLogin.get(), "", "", "600 root root\n"},
      {"a distribution-file site", &manager, "ftp://d.example.org/ ftp://u:pw@e.example.org/", "",
       "600 root root\n"},
      {"the index URL", &manager, "", "http://u@index.example.org/INDEX-8.bz2", "600 root root\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The tuning exports its sites, and the configurator takes make's
    // MASTER_SITE_OVERRIDE when it is given none: a row's login would
    // reach the next one.
    bsd_test::unsetToolVariables();
    sh("rm -rf /etc/make.conf*");
    write_file(kMakeConf, X);
    // Mode 664 and group staff are chosen to differ from what a newly made file of root's would
    // get. That makes it visible both that a tuning without a login leaves them alone and that the
    // restore brings them back.
    sh("chmod 0664 /etc/make.conf && chgrp staff /etc/make.conf");
    PortsConfiguration ports;
    ports.distfiles = row.distfiles;
    runSettings.freeBsd.portsIndexUrl = row.indexUrl;
    const auto configurator = makeOver(row.sources, ports);
    configurator->tuneMakeConf();
    EXPECT_EQ(row.tuned, sh("stat -c '%a %U %G' /etc/make.conf"));
    // The override line is expected in every row, also where `distfiles` is empty.
    EXPECT_THAT(read_file(kMakeConf), HasSubstr(X + K + "MASTER_SITE_OVERRIDE="));
    EXPECT_FALSE(fileops::exists("/etc/make.conf.new"));
    configurator->restore_make_conf();
    EXPECT_EQ(X + K, read_file(kMakeConf));
    // The mode and group are checked after the content because the tuned file was a different,
    // newly made one: putting back the text alone would leave it at 600 root root.
    EXPECT_EQ("664 root staff\n", sh("stat -c '%a %U %G' /etc/make.conf"));
  }

  // A directory with something in it occupies the name of the new file. It can be neither opened
  // for writing nor removed by a plain unlink or rmdir, so the tuning has no way to make the file
  // anew.
  sh("rm -rf /etc/make.conf* && mkdir /etc/make.conf.new/ /etc/make.conf.new/in");
  write_file(kMakeConf, X);
  const auto configurator = makeOver(withLogin.get());
  const auto e = thrown_error([&] { configurator->tuneMakeConf(); });
  ASSERT_TRUE(e);
  EXPECT_EQ("Unable to modify the file /etc/make.conf.\nCan't write file /etc/make.conf.new\n",
            e->getText());
  // The include block is already in the file at this point, but no line with the login is: the
  // failure falls between those two steps.
  EXPECT_EQ(X + K, read_file(kMakeConf));

  // A new file that cannot be renamed over make.conf (a mount point, which
  // every step before the rename reads and writes through) is removed.
  sh("rm -rf /etc/make.conf* && printf '%s' '" + X + "' > /etc/make.conf && "
     "mount --bind /etc/make.conf /etc/make.conf");
  // Renaming onto a mount point fails with "Device or resource busy", so this reaches the last
  // step of making the file anew after the earlier ones have succeeded.
  const auto unrenamed = thrown_error([&] { configurator->tuneMakeConf(); });
  // Unmounted before the assertions, because a failing ASSERT leaves the test at once and would
  // otherwise keep the mount in the sandbox.
  sh("umount /etc/make.conf");
  ASSERT_TRUE(unrenamed);
  EXPECT_EQ("Unable to modify the file /etc/make.conf.", unrenamed->getMessages().back());
  EXPECT_THAT(unrenamed->getText(), HasSubstr("Device or resource busy"));
  EXPECT_FALSE(fileops::exists("/etc/make.conf.new"));
  EXPECT_EQ(X + K, read_file(kMakeConf));
}

TEST_F(MakeConf, AFailingRestoreKeepsTheBackup) {
  const auto configurator = make();
  // make.conf is a directory with content here, and a file cannot be renamed over a directory, so
  // putting the backup in place must fail.
  sh("mkdir -p /etc/make.conf/inside && echo saved > " + kBackup);
  const LogTail log;
  // The failure is logged as a warning and not thrown, so a caller cannot learn of it from an
  // exception. The backup has to survive, being the remaining copy of the saved text.
  configurator->restore_make_conf();
  EXPECT_THAT(log.text(),
              HasSubstr("Warning: Can't restore make.conf from previous ziradizi's backup: "));
  EXPECT_THAT(log.text(), HasSubstr("Unable to put /etc/make.conf.rkbackup in place of "
                                    "/etc/make.conf: Is a directory\n"));
  EXPECT_EQ("saved\n", read_file(kBackup));
}

// ---- What the run mode decides

using RunMode = Files;

// With a tree of unknown date, modes 1 and 2 follow the configuration: tarball mode 2 keeps the
// tree, while 0 or 1 picks the build's archive. Mode 0 asks instead, and the answer wins over the
// tarball mode, as the last row shows with mode 2 and a replaced tree. An empty ports_tarball()
// means the tree is kept.
TEST_F(RunMode, AnUndatedTreeIsReplacedUnlessKeptOrConfirmed) {
  systemTree("/usr/ports", "");
  // Hides the fixture's `build` member within this test; here the name is the URL of the build's
  // ports archive.
  const std::string build = manager.portsArchiveUrl;
  struct Row {
    const char* name;
    int runMode;
    int tarballMode;
    int answer;  // 0: no question expected
    std::string expected;
    std::string logged;
  };
  const std::vector<Row> rows = {
      {"command line", 1, 0, 0, build, ""},
      {"command line, kept", 1, 2, 0, "", "do not touch system ports, banned from config options\n"},
      {"web, kept", 2, 2, 0, "", "do not touch system ports, banned from config options\n"},
      {"web", 2, 1, 0, build, ""},
      {"wizard, keep", 0, 0, 203, "", ""},
      {"wizard, replace", 0, 2, 204, build, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    runSettings.freeBsd.runMode = row.runMode;
    PortsConfiguration ports;
    ports.tarball_mode = row.tarballMode;
    std::vector<std::string> asked;
    const LogTail log;
    // The question is put while the configurator is being constructed, so the log and the list of
    // questions must exist before this line. The callback refers to both `asked` and `row`, which
    // live to the end of the loop body.
    const auto configurator = make(ports, [&](const std::string& question) {
      asked.push_back(question);
      return row.answer;
    });
    EXPECT_EQ(row.expected, configurator->ports_tarball());
    EXPECT_EQ(row.answer == 0 ? 0u : 1u, asked.size());
    if (!asked.empty()) {
      // The question is whether to leave the ports alone, so agreeing keeps the tree and refusing
      // replaces it.
      EXPECT_EQ(Messages::getMessage("ports_dont_touch"), asked.front());
    }
    EXPECT_THAT(log.text(), HasSubstr("RK_EXTRACTED_PORTS_DATE from UPDATING file: \n"));
    EXPECT_THAT(log.text(), HasSubstr(row.logged));
  }

  // The wizard's question through the process-wide hook, an internal error
  // while no wizard has set it.
  runSettings.freeBsd.runMode = FreeBsdSettings::kTextUi;
  // Making the configurator is enough to raise the error, since no callback was passed and the
  // hook is still unset. This case must therefore come before the hook is set below.
  const auto e = thrown_error([&] { make(); });
  ASSERT_TRUE(e);
  EXPECT_NE(e->getText().find("An internal error occured"), std::string::npos) << e->getText();
  // Agreeing through the hook has the same effect as the row that keeps the tree: no archive is
  // chosen. The fixture's destructor takes the hook away again.
  setConfirmationHook([](const std::string&) { return kAnswerYes; });
  EXPECT_EQ("", make()->ports_tarball());
}

// ---- Templates

using Templates = Files;

TEST_F(Templates, FoundInTheFirstExtractedArchiveOncePerProcess) {
  systemTree();
  const auto configurator = make();
  // Asking for a template before any product archive has been extracted is an error, so
  // deployProductPorts() has to come first.
  const auto none = thrown_error([&] { configurator->getTemplatePath("/local/etc/make.conf"); });
  ASSERT_TRUE(none);
  EXPECT_EQ("Can't find any ports archive in build with 'local' directory (where I can get "
            "templates?)\n",
            none->getText());
  EXPECT_EQ((std::vector<int>{1, 1, 1, 3}), codes(*none));

  configurator->deployProductPorts();
  const std::string first = configurator->extracted_product().at(0);
  EXPECT_EQ(first + "/local/etc/make.conf", configurator->getTemplatePath("/local/etc/make.conf"));
  const auto missing = thrown_error([&] { configurator->getTemplatePath("/local/etc/none"); });
  ASSERT_TRUE(missing);
  EXPECT_EQ("Can't find template for '/local/etc/none' in product's ports archive\n",
            missing->getText());

  // A later extraction does not move the root.
  write_file("LAST_PRODUCT_PORTS_URLS_FILE", "another");
  // The list of URLs recorded in the file just written no longer matches the product's, so this
  // deploy extracts again and a second directory joins the list.
  configurator->deployProductPorts();
  ASSERT_EQ(2u, configurator->extracted_product().size());
  // The template root stays at the first extraction even though a newer one exists, so paths
  // handed out earlier remain consistent with later ones.
  EXPECT_EQ(first + "/share/mk/tarvo.install.mk",
            configurator->getTemplatePath("/share/mk/tarvo.install.mk"));

  configurator->installMakeConfTemplate();
  configurator->installTarvoInstallMk();
  EXPECT_EQ(read_file(first + "/local/etc/make.conf"), read_file("/usr/local/etc/make.conf"));
  EXPECT_EQ(read_file(first + "/share/mk/tarvo.install.mk"),
            read_file("/usr/share/mk/tarvo.install.mk"));
}

// Once ports-common is installed, a template path such as "/local/etc/make.conf" resolves below
// /usr, to "/usr/local/etc/make.conf", ahead of the extracted archive.
TEST_F(Templates, PortsCommonsFilesComeFirst) {
  systemTree();
  const auto configurator = make();
  configurator->deployProductPorts();
  configurator->reinstallPortsCommon();
  ASSERT_TRUE(configurator->ports_common_installed());
  ASSERT_TRUE(fileops::is_file("/usr/local/etc/make.conf"));
  EXPECT_EQ("/usr/local/etc/make.conf", configurator->getTemplatePath("/local/etc/make.conf"));
  // An old date makes a rewrite visible. Template and destination are now the same file, so the
  // install calls must leave it untouched; copying would move the date to today.
  sh("touch -d '2001-01-01' /usr/local/etc/make.conf /usr/share/mk/tarvo.install.mk");
  configurator->installMakeConfTemplate();
  configurator->installTarvoInstallMk();
  EXPECT_EQ("2001-01-01\n", sh("date -r /usr/local/etc/make.conf +%F"));
  EXPECT_EQ("2001-01-01\n", sh("date -r /usr/share/mk/tarvo.install.mk +%F"));

  // Falls back per file: with one installed template gone, the extracted copy is used and a
  // warning is logged, although ports-common still counts as installed.
  sh("rm /usr/local/etc/supfile.templ");
  const LogTail log;
  EXPECT_EQ(configurator->extracted_product().at(0) + "/local/etc/supfile.templ",
            configurator->getTemplatePath("/local/etc/supfile.templ"));
  EXPECT_THAT(log.text(), HasSubstr("Warning: trv-ports-common present in system, but file "
                                    "/usr/local/etc/supfile.templ is not exists\n"));
}

TEST_F(Templates, Supfile) {
  // A tree of another date: configure would deploy the build's archive.
  systemTree("/usr/ports", "2010-01-01");
  const auto configurator = make();
  configurator->deployProductPorts();
  const std::string templ = configurator->getTemplatePath("/local/etc/supfile.templ");
  write_file(templ, "*default host=@@HOST@@\n*default prefix=@@PREFIX@@\n*default date=@@DATE@@\nports-all\n");
  PortsConfiguration ports;
  ports.cvsup_host = "cvsup.example.org";
  // Called again after each change to `ports` below, since the supfile is written from the
  // configurator's settings.
  configurator->overrideConfiguration(ports);
  {
    const LogTail log;
    configurator->writeSupfile();
    // The prefix appears as "\/usr" because '/' separates the parts of the sed command. The date
    // is that of the build's archive, not the 2010-01-01 of the tree in place.
    EXPECT_THAT(log.text(), HasSubstr("Execute command sed -e 's/@@HOST@@/cvsup.example.org/' -e "
                                      "'s/@@PREFIX@@/\\/usr/' -e 's/@@DATE@@/2011-08-01/' " +
                                      templ + " > /usr/local/etc/supfile\n"));
    EXPECT_EQ("*default host=cvsup.example.org\n*default prefix=/usr\n*default date=2011-08-01\n"
              "ports-all\n",
              read_file("/usr/local/etc/supfile"));
  }
  // The host as the browser gave it, whatever it holds; another archive
  // than the build's has no date.
  const std::string hostile = "a/b&c\\d'e$(touch /tmp/pwned)";
  // Each character of this host means something on the way: '/' ends a sed part, '&' inserts the
  // match, a backslash escapes, a quote closes the shell's string and "$(" starts a command. All
  // must arrive literally.
  ports.cvsup_host = hostile;
  // With an archive other than the build's no date is known, and the supfile gets "." instead.
  ports.ports_tarball = "/srv/p.tgz";
  configurator->overrideConfiguration(ports);
  configurator->writeSupfile();
  EXPECT_EQ("*default host=" + hostile + "\n*default prefix=/usr\n*default date=.\nports-all\n",
            read_file("/usr/local/etc/supfile"));
  EXPECT_FALSE(fileops::exists("/tmp/pwned"));

  // Quoting cannot help with a line end: the text after it would become a supfile line of its own.
  // The host is refused before sed runs, which the missing log line confirms.
  ports.cvsup_host = "h\n*default base=/";
  configurator->overrideConfiguration(ports);
  resetJournal();
  const LogTail log;
  const auto e = thrown_error([&] { configurator->writeSupfile(); });
  ASSERT_TRUE(e);
  EXPECT_EQ(catalogue("err_cvsup_create", "/usr/local/etc/supfile", templ), e->getMessages().back());
  EXPECT_THAT(log.text(), Not(HasSubstr("Execute command sed")));

  // Works with the supfile left by the last successful write. The journal line shows the working
  // directory first and then the arguments.
  configurator->runCvsup();
  EXPECT_THAT(calls(), Contains("cvsup " + work.path() + " /usr/local/etc/supfile"));
  control("cvsup", "*", "fail 1");
  const auto failed = thrown_error([&] { configurator->runCvsup(); });
  ASSERT_TRUE(failed);
  EXPECT_EQ("Unable to update the system ports using the cvsup utility:", failed->getMessages().back());
  EXPECT_EQ((std::vector<int>{4, 1, 1, 2}), codes(*failed));
}

// Adds a configurator and the path of its pkgtools template to the shared fixture. A test sets the
// run settings, calls prepare() with the template text, and then runs preparePkgtoolsConf().
class Pkgtools : public Files {
 protected:
  // PKGTOOLS_CONF is cleared so that a later "(unset)" proves that the failing call did not export
  // it, whatever an earlier step left.
  void prepare(const std::string& templateText) {
    systemTree();
    remake(templateText);
    ::unsetenv("PKGTOOLS_CONF");
  }
  // A configurator made anew (with the current run settings) over the same
  // tree, with the template in its product ports.
  void remake(const std::string& templateText) {
    // The order is fixed: the template path can be asked for only after the product ports are
    // extracted, and the text is then written over the extracted template.
    configurator = make();
    configurator->deployProductPorts();
    templ = configurator->getTemplatePath("/local/etc/pkgtools.conf.templ");
    write_file(templ, templateText);
  }
  std::unique_ptr<bsd_test::TestConfigurator> configurator;
  std::string templ;
};

// Holds the insert point exactly once, as required. The array takes the place of that line, so
// "module PkgConfig" and "end" stay around it.
const char kPkgtoolsTemplate[] =
    "# pkgtools\nmodule PkgConfig\n  TARVO_ZIRADIZI_INSERT_POINT_FOR_PKG_SITES_ARRAY\nend\n";

// The sites come in a fixed order: the build's and the updates' URLs, then the system's own, then
// those of the settings, which are split at blanks. Product URLs go through sprintf so that Ruby
// fills in the platform; the others are plain strings.
TEST_F(Pkgtools, SitesOfTheProductTheSystemAndTheSettings) {
  runSettings.freeBsd.pkgSites = "http://pkg.example.net/a/ http://pkg.example.net/b/";
  prepare(kPkgtoolsTemplate);
  // The sandbox's ruby reports this file's content as the sites of the system's own configuration;
  // a failing ruby further down makes them disappear.
  write_file("/tmp/fbsd-standin.pkg-sites",
             "ftp://ftp.example.org/pub/FreeBSD/packages-8-stable/\n");
  configurator->preparePkgtoolsConf();
  EXPECT_EQ("# pkgtools\nmodule PkgConfig\n  PKG_SITES = [\n    sprintf('" + buildUrl() +
                "/packages/', OS_PLATFORM),\n    sprintf('" + updatesUrl() +
                "/packages/', OS_PLATFORM),\n"
                "    'ftp://ftp.example.org/pub/FreeBSD/packages-8-stable/',\n"
                "    'http://pkg.example.net/a/',\n    'http://pkg.example.net/b/',\n  ]\nend\n",
            read_file("/usr/local/etc/pkgtools.conf.lumrod"));
  EXPECT_EQ("/usr/local/etc/pkgtools.conf.lumrod", env("PKGTOOLS_CONF"));

  // Each value stays one Ruby literal.
  write_file("/tmp/fbsd-standin.pkg-sites", "ftp://x/it's\\\n");
  // A site from the settings is a plain literal and not a sprintf format, so its '%' stays single.
  // The configurator is remade because the settings changed.
  runSettings.freeBsd.pkgSites = "http://p/100%";
  remake(kPkgtoolsTemplate);
  configurator->preparePkgtoolsConf();
  EXPECT_THAT(read_file("/usr/local/etc/pkgtools.conf.lumrod"),
              HasSubstr("    'ftp://x/it\\'s\\\\',\n    'http://p/100%',\n  ]\n"));

  // Without the system's sites when ruby fails.
  control("ruby", "*", "fail 1");
  const LogTail log;
  // Unreadable system sites are not fatal: they are left out with a log line, and the file is
  // still written.
  configurator->preparePkgtoolsConf();
  EXPECT_THAT(log.text(), HasSubstr("Can't read binary package sources from pkgtools.conf\n"));
  EXPECT_THAT(read_file("/usr/local/etc/pkgtools.conf.lumrod"), Not(HasSubstr("ftp://x/")));
}

TEST_F(Pkgtools, AQuoteOrPercentInAProductUrlStaysLiteral) {
  prepare(kPkgtoolsTemplate);
  const auto odd = managerWithBuildUrl(server->url("/files/100%'/"));
  const auto other = std::unique_ptr<bsd_test::TestConfigurator>(new bsd_test::TestConfigurator(
      &repository, &components, PortsConfiguration(), odd.get(), *fetcher, runSettings, nullptr));
  // This configurator extracts nothing itself; it uses the template that prepare() put in place
  // through the fixture's one.
  other->preparePkgtoolsConf();
  std::string url = odd->getBuildUrls().front();
  const std::string::size_type at = url.find("100%'");
  // Stops here if the manager handed the URL out in another form, since replace() with npos would
  // throw instead of giving a clear failure.
  ASSERT_NE(std::string::npos, at);
  // Two layers of escaping meet in a product URL: sprintf needs '%' doubled and the Ruby string
  // needs a backslash before the quote, so the five characters 100%' become 100%%\'.
  url.replace(at, 5, "100%%\\'");
  EXPECT_THAT(read_file("/usr/local/etc/pkgtools.conf.lumrod"),
              HasSubstr("    sprintf('" + url + "/packages/', OS_PLATFORM),\n"));
}

// The pkgtools file stays after the run: root's alone while one of its
// sites carries a login, whichever list the site comes from.
TEST_F(Pkgtools, ASiteWithALoginMakesItRootsAlone) {
  prepare(kPkgtoolsTemplate);
  const auto withLogin = managerWithBuildUrl("http://u:pw@h.example.org/x/");
  struct Row {
    const char* name;
    SourceManager* sources;
    const char* systemSite;
    const char* pkgSites;
    const char* mode;
  };
  // Every list is tried on its own with the others free of logins, and the settings row has its
  // login in the second site, so the whole of each list must be examined.
  const std::vector<Row> rows = {
      {"no login", &manager, "ftp://ftp.example.org/packages/", "http://pkg.example.net/a/",
       "644 root\n"},
      {"a product URL", withLogin.get(), "", "", "600 root\n"},
      {"a site of the system's", &manager, "ftp://u:pw@ftp.example.org/packages/", "",
       "600 root\n"},
      {"a site of the settings", &manager, "",
       "http://pkg.example.net/a/ http://u:pw@pkg.example.net/b/", "600 root\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    write_file("/tmp/fbsd-standin.pkg-sites", row.systemSite);
    // Set before makeOver(), which takes the settings for the new configurator.
    runSettings.freeBsd.pkgSites = row.pkgSites;
    makeOver(row.sources)->preparePkgtoolsConf();
    EXPECT_EQ(row.mode, sh("stat -c '%a %U' /usr/local/etc/pkgtools.conf.lumrod"));
  }
}

TEST_F(Pkgtools, TemplatesWithoutExactlyOneInsertPointAreRefused) {
  struct Row {
    std::string text;
    const char* key;
  };
  // Two insert points in the first row and none in the second; each has its own message, which
  // names the template's path.
  const std::vector<Row> rows = {
      {std::string(kPkgtoolsTemplate) + "  TARVO_ZIRADIZI_INSERT_POINT_FOR_PKG_SITES_ARRAY\n",
       "err_pkg_tools_mlt"},
      {"# pkgtools\nend\n", "err_pktools_nosubst"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    prepare(row.text);
    const auto e = thrown_error([&] { configurator->preparePkgtoolsConf(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(catalogue(row.key, templ) + "\n", e->getText());
    EXPECT_EQ((std::vector<int>{1, 1, 1, 3}), codes(*e));
    // The variable must not point tools at a file that was never produced, so the refusal has to
    // come before the export.
    EXPECT_EQ("(unset)", env("PKGTOOLS_CONF"));
  }
}

TEST_F(Pkgtools, TheSystemReleaseMustHaveANumber) {
  prepare(kPkgtoolsTemplate);
  // "CURRENT-p1" does contain a digit, but not as a leading release number, so it must not be
  // taken for release 1.
  control("uname", "-r", "print CURRENT-p1");
  const auto e = thrown_error([&] { configurator->preparePkgtoolsConf(); });
  ASSERT_TRUE(e);
  EXPECT_EQ("Failed to detect the system release number.\n", e->getText());
  EXPECT_EQ((std::vector<int>{4, 1, 1, 2}), codes(*e));
  EXPECT_EQ("(unset)", env("PKGTOOLS_CONF"));
}

}  // namespace

namespace {

// ---- Whole runs

using WholeRun = Files;

// configure over a machine without ports: the build's snapshot, the
// utility ports, the product ports and every generated file; restore puts
// make.conf back to its include block and removes the temporaries.
TEST_F(WholeRun, ConfigureThenRestore) {
  registered("trv-legacy-tools-1.0");
  // Without this the repository would not know the package just registered, which configure is
  // expected to remove.
  refreshInstalled();
  const auto configurator = make();
  configurator->configure();
  ASSERT_TRUE(configurator->isConfigured());

  EXPECT_EQ(kDate, configurator->getExtractedPortsDate());
  EXPECT_TRUE(configurator->sysports_from_build());
  EXPECT_FALSE(fileops::exists("/var/db/pkg/trv-legacy-tools-1.0"));
  // None of these was there before: configure installed the utility ports and ports-common itself.
  for (const char* pkg : {"perl-5.8.9_3", "ruby-1.8.7.248_1,1", "db41-4.1.25_4", "ruby18-bdb-0.6.5_1",
                          "portupgrade-2.4.6,2", "ports-common-1.0"}) {
    EXPECT_TRUE(fileops::is_directory(std::string("/var/db/pkg/") + pkg)) << pkg;
  }
  EXPECT_TRUE(fileops::is_file("/var/db/ports/squirrelmail/options"));
  EXPECT_THAT(read_file(kMakeConf), HasSubstr("MASTER_SITES="));
  EXPECT_TRUE(fileops::is_file("/usr/share/mk/tarvo.install.mk"));
  EXPECT_TRUE(fileops::is_file("/usr/local/etc/make.conf"));
  // The build's own snapshot: neither the system index nor the system's
  // package sites are asked for.
  EXPECT_THAT(calls(), Not(Contains(HasSubstr("portsdb " + work.path() + " -F"))));
  EXPECT_THAT(calls(), Not(Contains(HasSubstr("ruby "))));
  EXPECT_THAT(read_file("/usr/local/etc/pkgtools.conf.lumrod"), HasSubstr(buildUrl()));
  EXPECT_EQ("/usr/ports", env("PORTSDIR"));

  // Port look-ups: the base keeps the answer, so make runs once.
  resetJournal();
  Package* squirrelmail = configurator->getPackage("mail/squirrelmail");
  ASSERT_NE(nullptr, squirrelmail);
  // The same pointer comes back because the base keeps the package, so the caller must not delete
  // it. The single journal line confirms that the second look-up ran no make.
  EXPECT_EQ(squirrelmail, configurator->getPackage("mail/squirrelmail"));
  EXPECT_EQ(1u, calls().size());

  // A key port that neither the build nor the repository knows is found
  // through the ports tree, so its component counts as one to install.
  build->release.lock()->actuality = Release::ACTUAL;
  build->release.lock()->update_mode = Release::MODE_INSTALL;
  RkComponent webmail(build, "webmail", "Webmail", "", {{{"mail/squirrelmail"}, {}}});
  // Establishes the precondition: with the repository ignorant of the port, the look-up through
  // the configurator is what can turn the status into "install".
  ASSERT_EQ(nullptr, repository.findNewestPackage("squirrelmail"));
  const auto failed = thrown_error([&] { webmail.checkInstalled(&repository, configurator.get()); });
  ASSERT_FALSE(failed) << failed->getText();
  EXPECT_EQ("install", webmail.getStatusWord());

  // Creates the two database files that restore has to remove, so that their absence afterwards
  // means something.
  sh("touch /var/db/pkg/pkgdb.db /usr/ports/INDEX-8.db");
  configurator->restore();
  // There was no make.conf at the start, so the include block alone is left. It stays on purpose
  // of the design: the backup is taken after the block is added.
  EXPECT_EQ(K, read_file(kMakeConf));
  EXPECT_FALSE(fileops::exists(kBackup));
  EXPECT_FALSE(fileops::exists("/etc/make.conf.new"));
  EXPECT_FALSE(fileops::exists("/var/db/pkg/pkgdb.db"));
  EXPECT_FALSE(fileops::exists("/usr/ports/INDEX-8.db"));
  // ls fails when nothing matches; "|| true" turns that into an empty result, which is the
  // expected outcome.
  EXPECT_EQ("", sh("ls -d /usr/ports/tmp_extract_ports_* /tmp/ziradizi_ports_* 2>/dev/null || true"));
  EXPECT_TRUE(fileops::is_file("/usr/ports/lumrod/trv-base/Makefile"));
  EXPECT_TRUE(fileops::is_file("/usr/local/etc/pkgtools.conf.lumrod"));
}

// A failure after the product ports were extracted: the error leaves
// configure unchanged, and what restore undoes is already undone.
TEST_F(WholeRun, AFailedConfigureUndoesItself) {
  // Lets configure get as far as installing ports-common, by which time make.conf is tuned and the
  // product archive is extracted, so there is something to undo.
  control("make", "*/lumrod/ports-common clean install", "fail 2");
  const auto configurator = make();
  const auto e = thrown_error([&] { configurator->configure(); });
  ASSERT_TRUE(e);
  EXPECT_EQ("An error occurred during installation of the ports-common package.",
            e->getMessages().back());
  EXPECT_FALSE(configurator->isConfigured());
  EXPECT_EQ(K, read_file(kMakeConf));
  EXPECT_FALSE(fileops::exists(kBackup));
  EXPECT_EQ("", sh("ls -d /usr/ports/tmp_extract_ports_* 2>/dev/null || true"));

  // Nothing left for restore to do.
  write_file(kMakeConf, "changed\n");
  write_file(kBackup, "backup\n");
  // If a restore were still pending, it would put "backup" over "changed". The file staying as it
  // is shows that the failed configure already finished the job.
  configurator->restore();
  EXPECT_EQ("changed\n", read_file(kMakeConf));
}

// After the sources changed: make.conf and pkgtools.conf again, and the
// product archives extracted anew from the files fetched before, whatever
// the once-per-hour marker says.
TEST_F(WholeRun, ReconfigureFollowsTheSources) {
  systemTree();
  const auto configurator = make();
  configurator->deployProductPorts();
  // Removing the extracted ports makes a new extraction visible, and the old date on the marker
  // shows below whether reconfigure touched it.
  sh("touch -d '2001-01-01' /tmp/ziradizi_last_deployProductPorts && rm -rf /usr/ports/lumrod");
  write_file(kMakeConf, "CPUTYPE?=core2\n");
  configurator->reconfigure();
  EXPECT_EQ(2u, configurator->extracted_product().size());
  EXPECT_TRUE(fileops::is_file("/usr/ports/lumrod/trv-base/Makefile"));
  // Two extractions but one request: the second used the archive fetched for the first.
  EXPECT_EQ(1, server->count("/files/" + bsd_test::kProductArchive));
  EXPECT_EQ("2001-01-01\n", sh("date -r /tmp/ziradizi_last_deployProductPorts +%F"));
  EXPECT_THAT(read_file(kMakeConf), HasSubstr("CPUTYPE?=core2\n" + K + "MASTER_SITE_OVERRIDE="));
  EXPECT_TRUE(fileops::is_file("/usr/local/etc/pkgtools.conf.lumrod"));
}

TEST_F(WholeRun, PrepareAfterConfigure) {
  const auto configurator = make();
  configurator->configure();
  std::unique_ptr<Package> trvBase(Package::createPackageObject("trv-base", "9.5.4", "lumrod/trv-base"));
  RkComponent* base = components.createComponent(build, "base", "base", "", {}).get();
  components.nodes.push_back(components.sharedComponent(base));
  // The component holds a plain pointer, so `trvBase` must stay alive while the configurator works
  // through the components.
  base->packages = {trvBase.get()};
  resetJournal();
  configurator->prepare();
  // The order is part of the check: the product ports are cleaned first, conflicts are removed
  // next, and the pre-install target runs last.
  EXPECT_EQ((std::vector<std::string>{"make /usr/ports/lumrod clean",
                                      "make /usr/ports/lumrod/trv-base all-conflicts",
                                      "make /usr/ports/lumrod/trv-base product-pre-cmd"}),
            calls());
  const InstallerPtr installer = configurator->createInstaller(&components);
  EXPECT_NE(nullptr, dynamic_cast<InstallPkg*>(installer.get()));
}

}  // namespace
