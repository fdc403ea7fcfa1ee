// The BSD ports configurator in the sandbox, one case per sandbox (the
// template root, the index path and the environment are process-wide):
// construction and overrides, the ports tree and its archives, the
// indexes, the restore, and the files made from the product's templates.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/error.h"
#include "package_tools/freebsd_ports/bsd_ports_configurator.h"
#include "package_tools/tests/bsd_ports_test_support.h"
#include "core/fileops.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "core/utils.h"
#include "messages/messages.h"

namespace {

using bsd_test::calls;
using bsd_test::control;
using bsd_test::kDate;
using bsd_test::kPortsFixture;
using bsd_test::kProductArchive;
using bsd_test::kRelease;
using bsd_test::PortsSandbox;
using bsd_test::resetJournal;
using bsd_test::sh;
using core_test::catalogue;
using core_test::codes;
using core_test::LogTail;
using core_test::read_file;
using core_test::thrown_error;
using core_test::write_file;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The messages of an error, newest first.
std::vector<std::string> messages(const error& e) {
  // The getMessages order is oldest first, so the reverse iterators put the context added last at
  // index 0 and the cause below it at index 1. The cases below rely on those two positions.
  return std::vector<std::string>(e.getMessages().rbegin(), e.getMessages().rend());
}

// The -a option matters because one of the prefixes looked for starts with a dot. When grep
// matches nothing it exits with 1, and "|| true" turns that into a successful command with empty
// output, which reads as false here. The prefix is used as a grep pattern anchored at the start of
// the name.
bool anyEntry(const std::string& directory, const std::string& prefix) {
  return !sh("ls -a " + directory + " | grep '^" + prefix + "' || true").empty();
}

// ---- Construction and overrides

using Construction = PortsSandbox;

TEST_F(Construction, WithoutTimeZoneFailsAndChangesNothing) {
  sh("rm -f /etc/localtime");
  const auto e = thrown_error([&] { make(); });
  ASSERT_TRUE(e);
  EXPECT_EQ("There is no /etc/localtime file in the system.\nRun tzsetup as root to set up your "
            "timezone\n",
            e->getText());
  EXPECT_EQ((std::vector<int>{4, 2, 1, 2}), codes(*e));
  // The constructor gives up before its first side effect: no make.conf, no ports directory, and
  // an empty journal of commands.
  EXPECT_FALSE(fileops::exists("/etc/make.conf"));
  EXPECT_FALSE(fileops::exists("/usr/ports"));
  EXPECT_THAT(calls(), IsEmpty());
}

// The archive that configure deploys, from the tree on disk, its date line
// and the settings (the rows that ask the run mode are in the make.conf
// cases' program, which sets the start-up record).
TEST_F(Construction, PortsTarballFollowsTheTreeAndItsDate) {
  // This is the archive the build offers. It is the expected answer where the tree is missing or
  // carries another date and the settings name no archive.
  const std::string build = manager.portsArchiveUrl;
  struct Row {
    const char* name;
    bool tree;
    std::string dateLines;
    std::string archive;
    std::string expected;
    std::string logged;
  };
  // An empty expected value means there is nothing to deploy. The third row shows that a tree with
  // the build's date wins even over an archive named in the settings, and the last row that a
  // later date line in the file overrides an earlier one. The rows without a tree have an empty
  // logged text, which HasSubstr finds in any log, so they check the archive alone.
  const std::vector<Row> rows = {
      {"no tree", false, "", "", build, ""},
      {"no tree, own archive", false, "", "/srv/p.tgz", "/srv/p.tgz", ""},
      {"the build's date", true, "RK_EXTRACTED_PORTS_DATE: " + kDate + "\n", "/srv/p.tgz", "",
       "RK_EXTRACTED_PORTS_DATE from UPDATING file: " + kDate + "\n"},
      {"another date", true, "RK_EXTRACTED_PORTS_DATE: 2010-01-01\n", "", build,
       "system ports version not match with current: " + kDate + "\n"},
      {"the later of two dates", true,
       "RK_EXTRACTED_PORTS_DATE: 2010-01-01\nx\nRK_EXTRACTED_PORTS_DATE: " + kDate + "\n", "", "",
       "RK_EXTRACTED_PORTS_DATE from UPDATING file: " + kDate + "\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The date lines are appended to UPDATING, so a tree left from the previous row would bring
    // its own dates into this one.
    sh("rm -rf /usr/ports");
    if (row.tree) {
      // The empty date leaves UPDATING without a date line, so the row's own lines are the ones
      // that decide.
      systemTree("/usr/ports", "");
      sh("printf '%s' '" + row.dateLines + "' >> /usr/ports/UPDATING");
    }
    PortsConfiguration ports;
    ports.ports_tarball = row.archive;
    // The tail must begin before make, since the date is compared, and the result logged, while
    // the configurator is being constructed.
    const LogTail log;
    EXPECT_EQ(row.expected, make(ports)->ports_tarball());
    EXPECT_THAT(log.text(), HasSubstr(row.logged));
  }
}

TEST_F(Construction, DistfilesGetTheDistributionSubdirectory) {
  struct Row {
    std::string settings;
    std::string makeConf;
    std::string expected;
  };
  // The first row holds two sites separated by a space: the one without the variable gets it
  // appended, the one that already has it stays unchanged. In the second row the run of trailing
  // slashes shrinks to one before the variable is added. The third takes the sites from make.conf
  // because the settings are empty, and with both empty nothing is added.
  const std::vector<Row> rows = {
      {"ftp://a/distfiles/ http://b/${DIST_SUBDIR}/x", "",
       "ftp://a/distfiles/${DIST_SUBDIR}/ http://b/${DIST_SUBDIR}/x"},
      {"///", "", "/${DIST_SUBDIR}/"},
      {"", "MASTER_SITE_OVERRIDE=ftp://m/d/\n", "ftp://m/d/${DIST_SUBDIR}/"},
      {"", "", ""},
  };
  systemTree();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.settings + "|" + row.makeConf);
    // The file is written anew in every row. Otherwise the override of the third row would still
    // be there for the fourth, which expects an empty result.
    write_file("/etc/make.conf", row.makeConf);
    PortsConfiguration ports;
    ports.distfiles = row.settings;
    EXPECT_EQ(row.expected, make(ports)->distfiles());
  }
}

TEST_F(Construction, OverrideConfiguration) {
  // The directory has to exist: the first override below leaves portsdir alone while it is there,
  // and the second changes it once it is gone.
  sh("mkdir -p /opt/bsd/held");
  ::setenv("PORTSDIR", "/opt/bsd/held", 1);
  PortsConfiguration initial;
  initial.distfiles = "ftp://a/";
  const auto configurator = make(initial);
  const std::string chosen = configurator->ports_tarball();
  // An empty archive here would make the later check, that the override keeps it, pass without
  // proving anything.
  ASSERT_FALSE(chosen.empty());

  PortsConfiguration empty;
  empty.portsdir = "/opt/bsd/other";
  const LogTail log;
  configurator->overrideConfiguration(empty);
  EXPECT_EQ(chosen, configurator->ports_tarball());
  EXPECT_EQ("", configurator->distfiles());
  EXPECT_EQ("", configurator->cvsup_host());
  EXPECT_EQ("/opt/bsd/held", configurator->portsdir());
  EXPECT_THAT(log.text(), HasSubstr("Ports configuration: override configuration: ports_tarball=" +
                                    chosen + ", distfiles=, cvsup_host=, portsdir=/opt/bsd/held\n"));

  // With the held directory removed, the same request for /opt/bsd/other is now accepted.
  sh("rmdir /opt/bsd/held");
  PortsConfiguration given;
  given.ports_tarball = "/srv/p.tgz";
  given.distfiles = "ftp://b/";
  given.cvsup_host = "cvsup.example.org";
  given.portsdir = "/opt/bsd/other";
  configurator->overrideConfiguration(given);
  EXPECT_EQ("/srv/p.tgz", configurator->ports_tarball());
  // Taken as given: not rewritten with the subdirectory.
  EXPECT_EQ("ftp://b/", configurator->distfiles());
  EXPECT_EQ("cvsup.example.org", configurator->cvsup_host());
  EXPECT_EQ("/opt/bsd/other", configurator->portsdir());
}

// ---- Make variables and markers

using Tree = PortsSandbox;

TEST_F(Tree, MakeVariablesAndThePortsDirectory) {
  const auto configurator = make();
  // Construction may run commands of its own. Clearing the journal leaves the calls of getMakeVar
  // alone in it, which the exact ElementsAre match needs.
  resetJournal();
  {
    const LogTail log;
    EXPECT_EQ("", configurator->getMakeVar("", "PORTSDIR"));
    // A journal line holds the program, the directory it ran in and its arguments. The empty
    // directory passed to getMakeVar shows up here as the root.
    EXPECT_THAT(calls(), ElementsAre("make / -V PORTSDIR .MAIN"));
    EXPECT_THAT(log.text(), HasSubstr("getMakeVar: PORTSDIR=''\n"));
  }
  {
    control("make", "/ -V PORTSDIR*", "fail 2");
    const LogTail log;
    // The directory does not exist, so the command already stops at cd. The failure is logged and
    // comes back as an empty value, not as an exception, so a caller can't tell it from an unset
    // variable without the log.
    EXPECT_EQ("", configurator->getMakeVar("/nowhere", "PORTSDIR"));
    EXPECT_THAT(log.text(), HasSubstr("getMakeVar: ERROR: ziradizi: Error in execution of cd\n"));
    // The forced failure of make would otherwise stay in force for the rest of this case.
    sh("rm -f " + bsd_test::kControl);
  }
  struct Row {
    const char* env;
    std::string makeConf;
    std::string expected;
  };
  // The rows give the order of precedence: the environment, then make.conf, then the default
  // /usr/ports. Trailing slashes are dropped from either source, so "/x/ports//" becomes
  // "/x/ports".
  const std::vector<Row> rows = {
      {"/x/ports//", "PORTSDIR=/y/ports\n", "/x/ports"},
      {nullptr, "PORTSDIR=/y/ports/\n", "/y/ports"},
      {nullptr, "", "/usr/ports"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    if (row.env != nullptr) {
      ::setenv("PORTSDIR", row.env, 1);
    } else {
      ::unsetenv("PORTSDIR");
    }
    write_file("/etc/make.conf", row.makeConf);
    // One configurator serves all the rows, so getPortsDir has to look at the environment and
    // make.conf again on each call and not answer from what it found at construction.
    EXPECT_EQ(row.expected, configurator->getPortsDir());
  }
}

TEST_F(Tree, ExtractedPortsDate) {
  const auto configurator = make();
  // A missing tree and a tree whose UPDATING has no date line both give an empty date, not an
  // error.
  EXPECT_EQ("", configurator->getExtractedPortsDate());
  systemTree("/usr/ports", "");
  EXPECT_EQ("", configurator->getExtractedPortsDate());
  // Three lines test the parsing. The last one starts with a space and is not counted, because the
  // key must stand at the start of a line. Of the other two the later wins, and its value is the
  // whole rest of the line, "2011-08-01 x".
  sh("printf 'RK_EXTRACTED_PORTS_DATE: 2010-01-01\\nRK_EXTRACTED_PORTS_DATE: 2011-08-01 x\\n"
     " RK_EXTRACTED_PORTS_DATE: 2012\\n' >> /usr/ports/UPDATING");
  EXPECT_EQ("2011-08-01 x", configurator->getExtractedPortsDate());
}

TEST_F(Tree, MarkersExpireAfterAnHour) {
  const auto configurator = make();
  const std::string marker = "/tmp/ziradizi_last_m";
  // A marker that does not exist counts as expired, so a first run does its work.
  EXPECT_TRUE(configurator->lastRunMarkerExpired("m", 3600));

  configurator->touchLastRunMarker("m");
  EXPECT_EQ(0600u, core_test::mode_of(marker));
  struct stat st;
  ASSERT_EQ(0, ::stat(marker.c_str(), &st));
  // The limit itself still counts as fresh: at an age of exactly 3600 seconds the marker holds,
  // and at 3601 it has expired.
  for (const auto& row : std::vector<std::pair<long, bool>>{{0, false}, {3600, false}, {3601, true}}) {
    const std::time_t now = st.st_mtime + row.first;
    // The clock is set relative to the marker's own modification time, so the ages are exact
    // however long the test takes.
    bsd_ports_testing::setClock([now] { return now; });
    EXPECT_EQ(row.second, configurator->lastRunMarkerExpired("m", 3600)) << row.first;
  }
  // Back to the real clock, since the steps below compare against times that touch puts on the
  // file.
  bsd_ports_testing::setClock(nullptr);

  // A marker left two hours ago is the same file after the next touch, and
  // its time is the touch's.
  sh("touch -d '-2 hours' " + marker);
  // Equal inode numbers before and after show that a proper marker is updated in place and not
  // replaced by a new file.
  const std::string inode = sh("stat -c %i " + marker);
  ASSERT_TRUE(configurator->lastRunMarkerExpired("m", 3600));
  configurator->touchLastRunMarker("m");
  EXPECT_EQ(inode, sh("stat -c %i " + marker));
  EXPECT_FALSE(configurator->lastRunMarkerExpired("m", 3600));
}

TEST_F(Tree, MarkersNeverFollowAPlantedEntry) {
  const auto configurator = make();
  const std::string marker = "/tmp/ziradizi_last_m";
  // A link to a file that counts as a fresh marker (this user's, a single
  // name, just touched) is no marker itself.
  configurator->touchLastRunMarker("fresh");
  // This makes sure that the link's target would pass as a fresh marker by itself, so the expiry
  // seen through the link can come from the link alone.
  ASSERT_FALSE(configurator->lastRunMarkerExpired("fresh", 3600));
  sh("ln -s /tmp/ziradizi_last_fresh " + marker);
  EXPECT_TRUE(configurator->lastRunMarkerExpired("m", 3600));
  sh("rm -f " + marker);

  write_file("/tmp/target", "keep");
  // The old date and the content make any change to the target visible: a touch that went through
  // the link would move its time away from 2001.
  sh("touch -d '2001-01-01 00:00:00' /tmp/target && ln -s /tmp/target " + marker);
  EXPECT_TRUE(configurator->lastRunMarkerExpired("m", 3600));
  configurator->touchLastRunMarker("m");
  struct stat st;
  // lstat looks at the entry itself. With stat, a link still in place would be reported as the
  // regular file it points to.
  ASSERT_EQ(0, ::lstat(marker.c_str(), &st));
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ("keep", read_file("/tmp/target"));
  EXPECT_EQ("2001-01-01", sh("date -r /tmp/target +%F | tr -d '\\n'"));
  EXPECT_FALSE(configurator->lastRunMarkerExpired("m", 3600));

  // Another user's file counts as expired and is replaced by this user's.
  sh("chown 65534 " + marker);
  EXPECT_TRUE(configurator->lastRunMarkerExpired("m", 3600));
  // Ownership can't be judged from age, so the file is replaced even though it was touched a
  // moment ago, and the new one belongs to the effective user.
  configurator->touchLastRunMarker("m");
  EXPECT_EQ(std::to_string(::geteuid()) + "\n", sh("stat -c %u " + marker));

  // A second name of another file (fresh, this user's) is no marker, and
  // the touch neither changes that file's mode nor its time.
  sh("rm -f " + marker + " && chmod 0644 /tmp/target && touch -d '-5 minutes' /tmp/target && ln /tmp/target " +
     marker);
  // Mode and time are taken together. The target was set to 0644 while a marker has 0600, and its
  // time lies five minutes back, so a change of either through the second name would show.
  const std::string before = sh("stat -c '%a %Y' /tmp/target");
  EXPECT_TRUE(configurator->lastRunMarkerExpired("m", 3600));
  configurator->touchLastRunMarker("m");
  EXPECT_EQ(before, sh("stat -c '%a %Y' /tmp/target"));
  // A link count of 1 proves that the marker is now a file of its own and no longer a name of
  // /tmp/target.
  EXPECT_EQ("regular empty file 1\n", sh("stat -c '%F %h' " + marker));

  // Another user's directory is moved aside whole, with what it holds.
  sh("rm -f " + marker + " && mkdir -p " + marker + "/full && chown -R 65534 " + marker);
  EXPECT_TRUE(configurator->lastRunMarkerExpired("m", 3600));
  {
    const LogTail log;
    configurator->touchLastRunMarker("m");
    EXPECT_THAT(log.text(), HasSubstr("Warning: the marker " + marker +
                                      " was made anew (a directory of another user, moved to " +
                                      marker + ".moved-"));
  }
  EXPECT_EQ("regular empty file\n", sh("stat -c %F " + marker));
  // The end of the new name is not fixed, hence the wildcard. The content keeps its owner, so the
  // directory was renamed and not copied or emptied.
  EXPECT_EQ("65534\n", sh("stat -c %u " + marker + ".moved-*/full"));
  EXPECT_FALSE(configurator->lastRunMarkerExpired("m", 3600));

  // What cannot be replaced (a directory of this user's own) is a warning
  // with the system's reason, never a failure, and counts as no marker.
  sh("rm -rf " + marker + " " + marker + ".moved-* && mkdir -p " + marker + "/full");
  {
    const LogTail log;
    EXPECT_NO_THROW(configurator->touchLastRunMarker("m"));
    EXPECT_THAT(log.text(),
                HasSubstr("Warning: unable to update the marker " + marker + ": Is a directory\n"));
  }
  // The directory and what it holds are left untouched after the failed update, and the next run
  // does its work again because the marker still counts as missing.
  EXPECT_TRUE(fileops::is_directory(marker + "/full"));
  EXPECT_TRUE(configurator->lastRunMarkerExpired("m", 3600));
}

// ---- The system ports archive

using SystemPorts = PortsSandbox;

TEST_F(SystemPorts, DirectDeploymentReplacesTheTree) {
  systemTree();
  write_file("/usr/ports/old-only", "x");
  const auto configurator = make();
  // The mode depends on this path: for /usr/ports the archive replaces the tree as a whole, while
  // another directory gets the merge tested further below.
  ASSERT_EQ("/usr/ports", configurator->portsdir());
  const LogTail log;
  configurator->deploySystemPorts(manager.portsArchiveUrl);
  EXPECT_FALSE(fileops::exists("/usr/ports/old-only"));
  EXPECT_TRUE(fileops::is_file("/usr/ports/lang/perl5.8/Makefile"));
  // The date line is the last thing in UPDATING. It is what a later run compares with the build's
  // date to decide whether a deployment is needed.
  EXPECT_TRUE(ends_with(read_file("/usr/ports/UPDATING"), "\nRK_EXTRACTED_PORTS_DATE: " + kDate + "\n"));
  EXPECT_EQ(kDate, configurator->getExtractedPortsDate());
  // Temporary entries are looked for in /tmp and, under a hidden name, beside the tree in /usr.
  // Both places must be empty of them after a successful deployment.
  EXPECT_FALSE(anyEntry("/tmp", "ziradizi_ports_"));
  EXPECT_FALSE(anyEntry("/usr", ".ziradizi_ports_"));
  EXPECT_THAT(log.text(), HasSubstr("File downloading " + manager.portsArchiveUrl + ": "));
  EXPECT_THAT(log.text(), HasSubstr("Ports dir is /usr/ports, exract ports archive to it directly\n"));
}

// A file URL names a local archive, in any case of its scheme: it is used
// in place, as a path is, and never handed to the downloader.
TEST_F(SystemPorts, AFileUrlIsALocalArchive) {
  systemTree();
  for (const std::string scheme : {"file://", "FILE://"}) {
    SCOPED_TRACE(scheme);
    // Each round needs the file again, since the deployment of the round before took it away. Its
    // absence afterwards proves that the archive was really unpacked.
    write_file("/usr/ports/old-only", "x");
    const auto configurator = make();
    const LogTail log;
    configurator->deploySystemPorts(scheme + kRelease + "/updates/ports.tgz");
    EXPECT_FALSE(fileops::exists("/usr/ports/old-only"));
    EXPECT_TRUE(fileops::is_file("/usr/ports/lang/perl5.8/Makefile"));
    EXPECT_THAT(log.text(), HasSubstr("Extract system ports archive from file " + kRelease +
                                      "/updates/ports.tgz\n"));
    EXPECT_THAT(log.text(), Not(HasSubstr("File downloading")));
  }
}

// Every failure of the deployment keeps the old tree and leaves no
// temporary directory behind.
TEST_F(SystemPorts, FailuresKeepTheOldTree) {
  const std::string truncated = "/tmp/fbsd-truncated.tgz";
  // The first archive is cut to 2000 bytes, so it exists and is not empty but can't be unpacked.
  // The second has no content at all and is refused with a message of its own.
  sh("head -c 2000 " + kRelease + "/updates/ports.tgz > " + truncated + " && : > /tmp/fbsd-empty.tgz");
  const std::string context = "Failed to install the system ports collection:";
  struct Row {
    std::string archive;
    std::vector<std::string> newest;
    std::vector<int> codes;
  };
  // The last two rows are refused as addresses: a bare file name is neither an absolute path nor a
  // URL, and a URL that ends in a slash names no file.
  const std::vector<Row> rows = {
      {truncated, {context, catalogue("err_unpack_ports", truncated)}, {4, 1, 1, 2}},
      {"/tmp/fbsd-missing.tgz", {context, "Failed to find the file /tmp/fbsd-missing.tgz."}, {4, 2, 1, 2}},
      {"/tmp/fbsd-empty.tgz", {context, "The file /tmp/fbsd-empty.tgz is empty."}, {4, 1, 1, 2}},
      {"ports.tar.gz", {context, catalogue("err_bad_ports_url")}, {2, 1, 1, 1}},
      {server->url("/files/tarvo/9.5.4/updates/"), {context, catalogue("err_bad_ports_url")}, {2, 1, 1, 1}},
  };
  systemTree();
  write_file("/usr/ports/old-only", "x");
  // The same configurator goes through all the rows, so a failed deployment must also leave it
  // able to run the next one.
  const auto configurator = make();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.archive);
    const auto e = thrown_error([&] { configurator->deploySystemPorts(row.archive); });
    ASSERT_TRUE(e);
    const std::vector<std::string> got = messages(*e);
    // The check keeps the range below inside the vector. Only the newest messages are compared,
    // since older ones may follow them, such as what a failed command printed.
    ASSERT_GE(got.size(), row.newest.size());
    EXPECT_EQ(row.newest, std::vector<std::string>(got.begin(), got.begin() + row.newest.size()));
    EXPECT_EQ(row.codes, codes(*e));
    EXPECT_TRUE(fileops::exists("/usr/ports/old-only"));
    EXPECT_TRUE(fileops::is_file("/usr/ports/Makefile"));
    EXPECT_FALSE(anyEntry("/tmp", "ziradizi_ports_"));
    EXPECT_FALSE(anyEntry("/usr", ".ziradizi_ports_"));
  }
}

TEST_F(SystemPorts, MergeModeKeepsWhatTheArchiveLacks) {
  const std::string tree = "/opt/bsd/portstree";
  systemTree(tree);
  // The first two directories exist in no archive and must survive. The file inside lang/perl5.8
  // lies in a port that the archive does bring.
  sh("mkdir -p " + tree + "/own/x " + tree + "/lang/own-port && echo old > " + tree +
     "/lang/perl5.8/old-only");
  ::setenv("PORTSDIR", tree.c_str(), 1);
  const auto configurator = make();
  ASSERT_EQ(tree, configurator->portsdir());
  configurator->deploySystemPorts(manager.portsArchiveUrl);
  EXPECT_TRUE(fileops::is_directory(tree + "/own/x"));
  EXPECT_TRUE(fileops::is_directory(tree + "/lang/own-port"));
  // The merge works by whole ports: lang/perl5.8 is replaced with the archive's directory, so its
  // extra file goes, while the neighbour lang/own-port in the same category stays.
  EXPECT_FALSE(fileops::exists(tree + "/lang/perl5.8/old-only"));
  EXPECT_TRUE(fileops::is_file(tree + "/lang/perl5.8/Makefile"));
  EXPECT_EQ(kDate, configurator->getExtractedPortsDate());

  // The emptied directory stays until the restore removes it.
  const std::string extracted = configurator->sysports_tmpdir();
  // A find result of 0 means that the path begins with this prefix. The extraction directory lies
  // inside the ports tree itself.
  EXPECT_EQ(0u, extracted.find(tree + "/tmp_extract_ports_"));
  EXPECT_TRUE(fileops::is_directory(extracted));
  configurator->doRestoreSystem();
  EXPECT_FALSE(fileops::exists(extracted));
}

TEST_F(SystemPorts, MergeModeRefusesArchivesWithoutATree) {
  const std::string tree = "/opt/bsd/portstree";
  // The first archive has no ports directory at all. The second has one, with a category in it but
  // no Makefile at the top, so it gets past the first check and fails at the next.
  sh("mkdir -p /tmp/a/other /tmp/b/ports/lang && echo x > /tmp/a/other/f && echo x > "
     "/tmp/b/ports/lang/f && tar czf /tmp/noports.tgz -C /tmp/a . && tar czf /tmp/nomakefile.tgz "
     "-C /tmp/b .");
  ::setenv("PORTSDIR", tree.c_str(), 1);
  const auto configurator = make();
  const auto noPorts = thrown_error([&] { configurator->deploySystemPorts("/tmp/noports.tgz"); });
  ASSERT_TRUE(noPorts);
  // Index 1 is the cause; index 0 holds the context that deploySystemPorts adds around it.
  EXPECT_EQ("The ports archive file /tmp/noports.tgz does not contain the 'ports' directory.",
            messages(*noPorts)[1]);
  EXPECT_EQ((std::vector<int>{1, 1, 1, 3}), codes(*noPorts));
  const auto noMakefile = thrown_error([&] { configurator->deploySystemPorts("/tmp/nomakefile.tgz"); });
  ASSERT_TRUE(noMakefile);
  // The message names the Makefile in the target tree and not in the archive. The test creates no
  // tree beforehand, so no older Makefile there can satisfy the check.
  EXPECT_EQ("Unable to find the file " + tree + "/Makefile in the extracted ports archive.",
            messages(*noMakefile)[1]);
  EXPECT_EQ((std::vector<int>{1, 1, 1, 3}), codes(*noMakefile));
}

// ---- The product ports archives

using ProductPorts = PortsSandbox;

TEST_F(ProductPorts, DeployedOncePerHourForTheSameArchives) {
  systemTree();
  const auto configurator = make();
  configurator->deployProductPorts();
  EXPECT_TRUE(fileops::is_file("/usr/ports/lumrod/trv-base/Makefile"));
  // Two records of the deployment are kept: the archive names in the working directory and the
  // time in the marker under /tmp. A later run is skipped when the names match and the marker is
  // fresh.
  EXPECT_EQ(kProductArchive, read_file("LAST_PRODUCT_PORTS_URLS_FILE"));
  EXPECT_TRUE(fileops::is_file("/tmp/ziradizi_last_deployProductPorts"));
  ASSERT_EQ(1u, configurator->extracted_product().size());

  // Removing the deployed ports shows whether the next call does anything: a skipped deployment
  // does not look at the tree and so does not bring them back.
  sh("rm -rf /usr/ports/lumrod");
  {
    const LogTail log;
    configurator->deployProductPorts();
    EXPECT_THAT(log.text(),
                HasSubstr("skip extract products ports- it was done less than 60 minutes ago\n"));
    EXPECT_FALSE(fileops::exists("/usr/ports/lumrod"));
    EXPECT_EQ(1u, configurator->extracted_product().size());
  }
  // A different list overrides the fresh marker, and the second entry in extracted_product shows
  // that a real extraction followed.
  write_file("LAST_PRODUCT_PORTS_URLS_FILE", "another.tgz");
  configurator->deployProductPorts();
  EXPECT_TRUE(fileops::is_file("/usr/ports/lumrod/trv-base/Makefile"));
  EXPECT_EQ(2u, configurator->extracted_product().size());
}

// A system ports tree put in place after the product ports were deployed
// (as every run over a build that names no ports date does) takes them
// away: the deployment that follows brings them back, though their marker
// is fresh and the list unchanged. Into the tree then in place the marker
// saves the work again, and so it does for a run that keeps the tree.
TEST_F(ProductPorts, DeployedAgainIntoANewSystemTree) {
  systemTree();
  // This configurator is gone at the end of the line, but its marker and list stay on disk and are
  // what the next one finds.
  make()->deployProductPorts();
  ASSERT_TRUE(fileops::is_file("/usr/ports/lumrod/trv-base/Makefile"));
  const std::string skip = "skip extract products ports- it was done less than 60 minutes ago\n";

  const auto configurator = make();
  configurator->deploySystemPorts(manager.portsArchiveUrl);
  ASSERT_FALSE(fileops::exists("/usr/ports/lumrod"));
  {
    const LogTail log;
    configurator->deployProductPorts();
    EXPECT_THAT(log.text(), Not(HasSubstr(skip)));
  }
  EXPECT_TRUE(fileops::is_file("/usr/ports/lumrod/trv-base/Makefile"));
  // The count belongs to this configurator alone; the extraction done by the first one is not in
  // it.
  EXPECT_EQ(1u, configurator->extracted_product().size());
  EXPECT_EQ(kProductArchive, read_file("LAST_PRODUCT_PORTS_URLS_FILE"));

  // This one has put no system tree in place, so nothing forces it to deploy and the marker
  // decides. The loop also shows that for the other configurator the forced deployment happens
  // once and not on every later call.
  const auto keeping = make();
  for (BSDPortsConfigurator* next : {configurator.get(), keeping.get()}) {
    const LogTail log;
    next->deployProductPorts();
    EXPECT_THAT(log.text(), HasSubstr(skip));
  }
  EXPECT_EQ(1u, configurator->extracted_product().size());
}

// The list of the last deployment lies in the working directory, which may
// be another user's. Whatever stands at its name after a deployment (the
// marker still fresh) skips the next one only as this user's own file that
// nobody else may write: anything else is warned of, the ports are deployed
// again, and the name then holds a new file of this user's with the
// archive names; the files that the entry named stay as they were. Where no
// file can stand at the name, the deployment goes on without it.
TEST_F(ProductPorts, OnlyItsOwnListSkipsTheNextDeployment) {
  systemTree();
  const std::string list = "LAST_PRODUCT_PORTS_URLS_FILE";
  // Root's files: one holding the archive names, one holding others.
  const std::string names = "/tmp/names", other = "/tmp/other";
  write_file(names, kProductArchive + "\n");
  write_file(other, "keep\n");
  // Making the working directory another user's is the setting this case is about: that user could
  // put any entry at the list's name.
  sh("chown 65534 .");
  const auto configurator = make();
  // This leaves the fresh marker that each row needs. Without it the deployments below would run
  // for lack of a marker and say nothing about the list.
  configurator->deployProductPorts();
  struct Row {
    const char* name;
    std::string plant;
    const char* refusal;  // the catalogue key of the warning's reason, or null
    bool written;         // a new list stands at the name afterwards
  };
  // The second name of a file is read without a warning, but its content does not match, so the
  // ports are deployed again; the new list must then be a new file, or the other file would be
  // overwritten. The FIFO has no writer, so a plain blocking open of it would hang the test. The
  // directory is the one entry that can't be replaced, hence written is false.
  const std::vector<Row> rows = {
      {"a link to root's file of the names", "ln -s " + names + " " + list, "file_not_regular", true},
      {"a second name of root's file of other names", "ln " + other + " " + list, nullptr, true},
      {"another user's file of the names", "cp " + names + " " + list + " && chown 65534 " + list,
       "file_owned_by_other", true},
      {"root's file of the names that its group may change",
       "cp " + names + " " + list + " && chmod 0664 " + list, "file_writable_by_others", true},
      {"a directory", "mkdir " + list, "file_not_regular", false},
      {"a FIFO", "mkfifo " + list, "file_not_regular", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sh("rm -rf " + list + " && " + row.plant);
    // The count is taken anew for each row, because extracted_product grows by one with every
    // deployment.
    const std::size_t deployed = configurator->extracted_product().size();
    const LogTail log;
    configurator->deployProductPorts();
    EXPECT_EQ(deployed + 1, configurator->extracted_product().size());
    EXPECT_THAT(log.text(), Not(HasSubstr("skip extract products ports")));
    if (row.refusal != nullptr) {
      EXPECT_THAT(log.text(), HasSubstr(catalogue("warn_file_not_read", list,
                                                  Messages::getMessage(row.refusal))));
    } else {
      EXPECT_THAT(log.text(), Not(HasSubstr(list + " is not read")));
    }
    // Both files of root are compared in every row, so a write through the link or the second name
    // would show up at once.
    EXPECT_EQ(kProductArchive + "\n", read_file(names));
    EXPECT_EQ("keep\n", read_file(other));
    struct stat st;
    // lstat is needed so that a link still standing at the name is not mistaken for the new file.
    ASSERT_EQ(0, ::lstat(list.c_str(), &st));
    if (row.written) {
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(::geteuid(), st.st_uid);
      EXPECT_EQ(0644u, st.st_mode & 07777);
      EXPECT_EQ(1u, st.st_nlink);
      EXPECT_EQ(kProductArchive, read_file(list));
    } else {
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_THAT(log.text(), HasSubstr("Can't write " + list + ": Is a directory\n"));
    }
    // The list is the sole entry in the working directory, so writing it leaves no temporary file
    // behind, not even in the row where the name could not be taken.
    EXPECT_THAT(core_test::directory_names("."), ElementsAre(list));
  }

  // The list the last row left skips the next deployment.
  const std::size_t deployed = configurator->extracted_product().size();
  // This depends on the order of the rows: the last one must be one that leaves a written list.
  // After the directory row there would be no list to skip by.
  const LogTail log;
  configurator->deployProductPorts();
  EXPECT_EQ(deployed, configurator->extracted_product().size());
  EXPECT_THAT(log.text(), HasSubstr("skip extract products ports- it was done less than 60 minutes ago\n"));
}

TEST_F(ProductPorts, AFailureCarriesItsContext) {
  systemTree();
  // The shortened copy goes through /tmp/cut because the shell would empty the archive before head
  // could read it if the output went straight to the same file.
  sh("head -c 100 " + kRelease + "/dist/lumrod-ports.tgz > /tmp/cut && mv /tmp/cut " + kRelease +
     "/dist/lumrod-ports.tgz");
  const auto configurator = make();
  const auto e = thrown_error([&] { configurator->deployProductPorts(); });
  ASSERT_TRUE(e);
  EXPECT_EQ("Failed to install product ports:", messages(*e)[0]);
  EXPECT_EQ((std::vector<int>{4, 1, 1, 2}), codes(*e));
  // A failed deployment leaves no marker, so the next run tries again instead of skipping for an
  // hour.
  EXPECT_FALSE(fileops::exists("/tmp/ziradizi_last_deployProductPorts"));
  // The directory of the failed extraction is known, so the restore
  // removes it.
  ASSERT_EQ(1u, configurator->extracted_product().size());
  EXPECT_TRUE(fileops::is_directory(configurator->extracted_product()[0]));
  configurator->doRestoreSystem();
  EXPECT_FALSE(anyEntry("/usr/ports", "tmp_extract_ports_"));
}

// ---- Indexes

using Index = PortsSandbox;

TEST_F(Index, SystemIndexUpdate) {
  systemTree("/usr/ports", "2010-01-01");
  const auto configurator = make();
  resetJournal();
  {
    // portsdb fetches the index: only the marker follows.
    configurator->updateSystemPortsIndex();
    EXPECT_EQ(std::vector<std::string>{"portsdb " + work.path() + " -F"}, calls());
    EXPECT_TRUE(fileops::is_file("/tmp/ziradizi_last_update_freebsd_ports_index"));
  }
  {
    resetJournal();
    const LogTail log;
    configurator->updateSystemPortsIndex();
    EXPECT_THAT(calls(), IsEmpty());
    EXPECT_THAT(log.text(), HasSubstr("skip update freeBSD system ports index - it was done less "
                                      "than 60 min ago\n"));
  }
  // Without the marker the update runs again. The portsdb failure set next stays in force to the
  // end of this case, also for the last call.
  sh("rm /tmp/ziradizi_last_update_freebsd_ports_index");
  control("portsdb", "-F", "fail 1");
  {
    resetJournal();
    const LogTail log;
    configurator->updateSystemPortsIndex();
    // The order matters: the download is tried first, and the index is built with make only after
    // it has failed. A successful build then leaves the same marker as a download.
    EXPECT_EQ((std::vector<std::string>{"portsdb " + work.path() + " -F", "make /usr/ports index"}),
              calls());
    EXPECT_THAT(log.text(), HasSubstr("Warning: failed to download ports index.\nPorts index was not "
                                      "found in the system.\nCreating a ports index file. This "
                                      "operation can take up to one hour.\n"));
    EXPECT_TRUE(fileops::is_file("/tmp/ziradizi_last_update_freebsd_ports_index"));
  }
  sh("rm /tmp/ziradizi_last_update_freebsd_ports_index");
  // Now both ways fail, the download and the build. A failed download alone is a warning, but with
  // no index from either the update throws.
  control("make", "/usr/ports index", "fail 2");
  const auto e = thrown_error([&] { configurator->updateSystemPortsIndex(); });
  ASSERT_TRUE(e);
  EXPECT_EQ("Failed to generate ports index file.", messages(*e)[0]);
  EXPECT_EQ((std::vector<int>{4, 1, 1, 2}), codes(*e));
  // No marker is left, so the next run tries again and does not take the index for current.
  EXPECT_FALSE(fileops::exists("/tmp/ziradizi_last_update_freebsd_ports_index"));
}

TEST_F(Index, ReindexPorts) {
  systemTree();
  productPorts();
  const auto configurator = make();
  resetJournal();
  // These two steps may fail without stopping the run: each becomes a warning, and pkgdb still
  // runs after portsdb has failed.
  control("portsdb", "-u", "fail 1");
  control("pkgdb", "--update", "fail 1");
  {
    const LogTail log;
    configurator->reindexPorts();
    EXPECT_THAT(calls(), ElementsAre("make /usr/ports/lumrod index", HasSubstr("portsdb "),
                                     HasSubstr("pkgdb ")));
    EXPECT_THAT(log.text(), HasSubstr("Warning: unable to update binary index.\n"));
    EXPECT_THAT(log.text(), HasSubstr("Warning: Failed to update the packages database.\n"));
  }
  // The make step is different, as its failure is an error. The single call in the journal shows
  // that portsdb and pkgdb are not started after it.
  control("make", "/usr/ports/lumrod index", "fail 2");
  resetJournal();
  const auto e = thrown_error([&] { configurator->reindexPorts(); });
  ASSERT_TRUE(e);
  EXPECT_EQ("Failed to append product ports description to the ports index:", messages(*e)[0]);
  EXPECT_EQ((std::vector<int>{4, 1, 1, 3}), codes(*e));
  EXPECT_EQ(1u, calls().size());
}

TEST_F(Index, IndexFileName) {
  // The directory is empty, with no Makefile for make to work from, so no index name comes from
  // make and the directory itself is searched.
  sh("mkdir -p /usr/ports");
  const auto configurator = make();
  {
    const LogTail log;
    EXPECT_EQ("", configurator->getIndexFileName());
    EXPECT_THAT(log.text(), HasSubstr("Notice: try to find index file in portsdir\n"));
  }
  // Both names match a search for an index, and the one with a version suffix is preferred over
  // the plain INDEX.
  sh("touch /usr/ports/INDEX /usr/ports/INDEX-6");
  EXPECT_EQ("/usr/ports/INDEX-6", configurator->getIndexFileName());
  sh("rm /usr/ports/INDEX /usr/ports/INDEX-6");
  // None now: the one found last in the process.
  EXPECT_EQ("/usr/ports/INDEX-6", configurator->getIndexFileName());

  sh("rm -rf /usr/ports");
  systemTree();
  {
    // make names INDEX-8, which exists: no probing.
    const LogTail log;
    EXPECT_EQ("/usr/ports/INDEX-8", configurator->getIndexFileName());
    EXPECT_THAT(log.text(), Not(HasSubstr("Notice: try to find index file")));
  }
  // make still names INDEX-8, but the file is gone. The search then finds INDEX-5, and what is
  // found on disk takes precedence over the name remembered from the earlier call.
  sh("rm /usr/ports/INDEX-8 && touch /usr/ports/INDEX-5");
  const LogTail log;
  EXPECT_EQ("/usr/ports/INDEX-5", configurator->getIndexFileName());
  EXPECT_THAT(log.text(), HasSubstr("Warning: index filename from make is INDEX-8 but it does not "
                                    "exist in /usr/ports\nNotice: try to find index file in portsdir\n"));
}

// ---- Restore

using Restore = PortsSandbox;

TEST_F(Restore, RemovesTemporariesAndDatabasesAndNeverThrows) {
  systemTree();
  const auto configurator = make();
  configurator->deployProductPorts();
  const std::string extracted = configurator->extracted_product().at(0);
  // The four directories test how names are matched. The first two begin with tmp_extract_ports_
  // and are to be removed; tmp_extract_portsX lacks the last underscore, and in the fourth the
  // pattern is not at the start of the name.
  sh("touch /var/db/pkg/pkgdb.db /usr/ports/INDEX-8.db && mkdir -p /usr/ports/tmp_extract_ports_old1/x "
     "/usr/ports/tmp_extract_ports_busy /usr/ports/tmp_extract_portsX /usr/ports/keep_tmp_extract_ports_1");
  // A mounted file system keeps the directory from being removed, even by root, which gives the
  // restore one failure to report and carry on from. The mount itself needs root's rights.
  ASSERT_EQ(0, ::mount("tmpfs", "/usr/ports/tmp_extract_ports_busy", "tmpfs", 0, nullptr));
  const LogTail log;
  configurator->doRestoreSystem();
  EXPECT_FALSE(fileops::exists(extracted));
  EXPECT_FALSE(fileops::exists("/var/db/pkg/pkgdb.db"));
  EXPECT_FALSE(fileops::exists("/usr/ports/INDEX-8.db"));
  EXPECT_FALSE(fileops::exists("/usr/ports/tmp_extract_ports_old1"));
  EXPECT_TRUE(fileops::exists("/usr/ports/tmp_extract_portsX"));
  EXPECT_TRUE(fileops::exists("/usr/ports/keep_tmp_extract_ports_1"));
  EXPECT_THAT(log.text(), HasSubstr("Notice: remove orphaned temporary directory "
                                    "/usr/ports/tmp_extract_ports_old1\n"));
  // The text is compared up to the colon, as the reason that follows comes from the system.
  EXPECT_THAT(log.text(), HasSubstr("Warning! failed to remove the temporary directory "
                                    "/usr/ports/tmp_extract_ports_busy: "));
  // The installed product ports and the tree stay.
  EXPECT_TRUE(fileops::is_file("/usr/ports/lumrod/trv-base/Makefile"));
  ::umount("/usr/ports/tmp_extract_ports_busy");
}

// After an interruption the restore asks make nothing: the index found
// earlier names the database to remove.
TEST_F(Restore, AnInterruptedRunRunsNoCommand) {
  systemTree();
  const auto configurator = make();
  // This call has to come before the interruption: it is what makes the index name known, so the
  // restore can find INDEX-8.db without asking make.
  ASSERT_EQ("/usr/ports/INDEX-8", configurator->getIndexFileName());
  sh("touch /var/db/pkg/pkgdb.db /usr/ports/INDEX-8.db");
  Progress::requestCancel(2);
  // checkCancel throwing proves that the cancellation is in force before the restore starts.
  EXPECT_TRUE(thrown_error([] { Progress::checkCancel(); }));
  // getIndexFileName above may have run make, so the journal is cleared to leave just what the
  // restore does.
  resetJournal();
  configurator->doRestoreSystem();
  EXPECT_THAT(calls(), IsEmpty());
  EXPECT_FALSE(fileops::exists("/var/db/pkg/pkgdb.db"));
  EXPECT_FALSE(fileops::exists("/usr/ports/INDEX-8.db"));
}

}  // namespace
