// Saving options.ini (bytes, round trip through the options' reader, merge,
// atomic replacement, modes) and the exported parameter files (modes,
// refusals, removal), with the log kept free of secret values.

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/param_types.h"
#include "components/tests/param_fixture.h"
#include "core/tests/test_support.h"
#include "services/options.h"
#include "services/settings_file.h"

namespace {

using core_test::read_file;
using core_test::TempDir;
using core_test::write_file;
using param_test::componentOf;
using param_test::declare;

// The options' own reader of "<home>/.ziradizi/options.ini".
ParamManager::Settings readBack(const std::string& home) {
  Options reader(home);
  reader.readComponentSettings(home);
  return reader.componentSettings;
}

// A source whose file reader is the options' reader.
struct RealReader : param_test::FakeSource {
  RealReader() {
    reader = [](std::istream& file) {
      Options options((std::string()));
      options.readComponentSettings(file);
      return options.componentSettings;
    };
  }
};

std::string settingsFile(const TempDir& home) { return home / ".ziradizi/options.ini"; }

TEST(ParamFiles, SettingsFileBytesAndRoundTrip) {
  TempDir home;
  RealReader source;
  const std::unique_ptr<RkComponent> b = componentOf("b");
  const std::unique_ptr<RkComponent> a = componentOf("a");
  {
    ParamManager manager(home.path());
    declare(manager, b.get(), R"(<settings>
        <setting id="z" type="string"/><setting id="y" type="string" default-value="d"/>
      </settings>)");
    declare(manager, a.get(), R"(<settings>
        <setting id="odd" type="string"/><setting id="utf" type="string"/>
        <setting id="lit" type="string"/><setting id="hash" type="string"/>
        <setting id="secret" type="string" behaviour="secure"/>
        <setting id="pw" type="password"/>
      </settings>)");
    manager.params[0]->setValue("1");
    manager.params[2]->setValue("\\\"\t");
    manager.params[3]->setValue("\xc3\xa9");
    manager.params[4]->setValue("\\x41");
    manager.params[5]->setValue("a # b  c");
    manager.params[6]->setValue("never");
    manager.params[7]->setValue("Secret123");
    manager.saveToFile();
  }
  EXPECT_EQ(
      "[a]\nodd=\"\\\\\\\"\\x09\"\nutf=\"\\xc3\\xa9\"\nlit=\"\\\\x41\"\nhash=\"a # b  c\"\n"
      "pw=\"Secret123\"\n\n\n\n"
      "[b]\nz=\"1\"\n\n\n\n",
      read_file(settingsFile(home)));
  const ParamManager::Settings expected = {
      {"a",
       {{"odd", "\\\"\t"}, {"utf", "\xc3\xa9"}, {"lit", "\\x41"}, {"hash", "a # b  c"},
        {"pw", "Secret123"}}},
      {"b", {{"z", "1"}}}};
  EXPECT_EQ(expected, readBack(home.path()));
  EXPECT_EQ(0700u, core_test::mode_of(home / ".ziradizi"));
  EXPECT_EQ(0600u, core_test::mode_of(settingsFile(home)));
}

TEST(ParamFiles, SavingMergesWithTheOldFile) {
  TempDir home;
  RealReader source;
  ::mkdir((home / ".ziradizi").c_str(), 0700);
  write_file(settingsFile(home),
             "[c]\nother=\"kept\"\n\n\n\n[a]\nzeta=\"old z\"\nx=\"old x\"\nkey=\"old secret\"\n"
             "alpha=\"unset this run\"\n");
  const std::unique_ptr<RkComponent> a = componentOf("a");
  {
    ParamManager manager(home.path());
    declare(manager, a.get(), R"(<settings>
        <setting id="x" type="string"/><setting id="key" type="string" behaviour="secure"/>
        <setting id="alpha" type="string"/>
      </settings>)");
    manager.params[0]->setValue("new x");
  }  // the destructor saves when nobody did
  EXPECT_EQ("[a]\nx=\"new x\"\nalpha=\"unset this run\"\nzeta=\"old z\"\n\n\n\n"
            "[c]\nother=\"kept\"\n\n\n\n",
            read_file(settingsFile(home)));
}

// A boolean given "true" is saved as "true" while the setting of its branch
// is still missing (the component then counts as not configured).
TEST(ParamFiles, ABooleanWhoseBranchWaitsIsSavedWithItsOwnValue) {
  TempDir home;
  RealReader source;
  const std::unique_ptr<RkComponent> a = componentOf("a");
  {
    ParamManager manager(home.path());
    declare(manager, a.get(), R"(<settings>
        <setting id="ssl" type="boolean" default-value="false">
          <setting id="cert" type="string"/>
        </setting>
      </settings>)");
    ASSERT_TRUE(manager.params[0]->setValue("yes"));
    EXPECT_EQ(0, manager.countConfiguredComponents());
  }
  EXPECT_EQ("[a]\nssl=\"true\"\n\n\n\n", read_file(settingsFile(home)));
}

// The descriptors of this process open on the file with `device` and
// `inode`.
int descriptorsOn(dev_t device, ino_t inode) {
  int count = 0;
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  while (const struct dirent* entry = ::readdir(fds)) {
    struct stat status;
    const std::string path = std::string("/proc/self/fd/") + entry->d_name;
    if (entry->d_name[0] == '.' || ::stat(path.c_str(), &status) != 0) continue;
    if (status.st_dev == device && status.st_ino == inode) ++count;
  }
  ::closedir(fds);
  return count;
}

// A save reads the old file whole through one opening (where its owner and
// mode are checked) and gives that text to the program's reader: while the
// reader runs, the file is no longer open, and the reader does not go back
// to the path (it is gone by then).
TEST(ParamFiles, SavingReadsTheOldFileThroughOneOpening) {
  TempDir home;
  ::mkdir((home / ".ziradizi").c_str(), 0700);
  write_file(settingsFile(home), "[c]\nother=\"kept\"\n\n\n\n[a]\nx=\"old x\"\n");
  struct stat file;
  ASSERT_EQ(0, ::stat(settingsFile(home).c_str(), &file));

  // The program's source, with a look at the open descriptors before each
  // read and the path taken away.
  struct Watching : ParamManager::SettingsSource {
    Watching() : previous(ParamManager::settingsSource()) {
      installComponentSettingsSource();
      program = ParamManager::setSettingsSource(this);
    }
    ~Watching() override { ParamManager::setSettingsSource(previous); }
    const ParamManager::Settings& optionSettings() override { return program->optionSettings(); }
    ParamManager::Settings readSettingsFile(std::istream& in) override {
      openings.push_back(descriptorsOn(device, inode));
      ::unlink(path.c_str());
      return program->readSettingsFile(in);
    }
    ParamManager::SettingsSource* const previous;
    ParamManager::SettingsSource* program = nullptr;
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<int> openings;
  } source;
  source.path = settingsFile(home);
  source.device = file.st_dev;
  source.inode = file.st_ino;

  const std::unique_ptr<RkComponent> a = componentOf("a");
  {
    ParamManager manager(home.path());
    declare(manager, a.get(), R"(<settings><setting id="x" type="string"/></settings>)");
    manager.params[0]->setValue("new x");
    manager.saveToFile();
  }
  EXPECT_EQ(std::vector<int>{0}, source.openings);
  EXPECT_EQ("[a]\nx=\"new x\"\n\n\n\n[c]\nother=\"kept\"\n\n\n\n", read_file(settingsFile(home)));
}

TEST(ParamFiles, AFileThatCannotBeReadOrWrittenIsLeftAlone) {
  TempDir home;
  RealReader source;
  ::mkdir((home / ".ziradizi").c_str(), 0700);
  const std::unique_ptr<RkComponent> a = componentOf("a");

  const std::string broken = "x=\"before any section\"\n";
  write_file(settingsFile(home), broken);
  {
    core_test::LogTail log;
    ParamManager manager(home.path());
    declare(manager, a.get(), R"(<settings><setting id="x" type="string"/></settings>)");
    manager.params[0]->setValue("v");
    manager.saveToFile();
    EXPECT_NE(std::string::npos, log.text().find("cannot be read and is left unchanged"));
  }
  EXPECT_EQ(broken, read_file(settingsFile(home)));

  // A write that fails (the file-size limit, in a child process) is
  // reported, and leaves the old file and no temporary file behind. The
  // child's standard error comes through a pipe, which the limit does not
  // cut; its exit status says whether saveToFile returned (0) or threw (2).
  const std::string old = "[a]\nx=\"old\"\n\n\n\n";
  write_file(settingsFile(home), old);
  int childErr[2];
  ASSERT_EQ(0, ::pipe(childErr));
  const pid_t child = ::fork();
  ASSERT_LE(0, child);
  if (child == 0) {
    ::close(childErr[0]);
    ::dup2(childErr[1], STDERR_FILENO);
    ::signal(SIGXFSZ, SIG_IGN);
    int code = 0;
    try {
      ParamManager manager(home.path());
      declare(manager, a.get(), R"(<settings><setting id="x" type="string"/></settings>)");
      manager.params[0]->setValue(std::string(4096, 'v'));
      struct rlimit limit = {1024, 1024};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      manager.saveToFile();
    } catch (...) {
      code = 2;
    }
    ::_exit(code);
  }
  ::close(childErr[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = ::read(childErr[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  ::close(childErr[0]);
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  EXPECT_NE(std::string::npos, report.find("ERROR: Unable to create the file .ziradizi/options.ini\n"))
      << report;
  EXPECT_EQ(old, read_file(settingsFile(home)));
  EXPECT_EQ(0, std::system(("test $(ls " + home / ".ziradizi" + " | wc -l) -eq 1").c_str()));

  // A plain file in place of the directory: nothing saved.
  TempDir other;
  write_file(other / ".ziradizi", "plain");
  core_test::LogTail log;
  {
    ParamManager manager(other.path());
    declare(manager, a.get(), R"(<settings><setting id="x" type="string"/></settings>)");
    manager.params[0]->setValue("v");
  }
  EXPECT_NE(std::string::npos,
            log.text().find("ERROR: path " + other / ".ziradizi" + " exists, but it is not directory"));
}

TEST(ParamFiles, ExportWritesPrivateFilesAndRemovesOnlyItsOwn) {
  TempDir home;
  TempDir out;
  const std::string path = out / "params";
  const std::unique_ptr<RkComponent> a = componentOf("a", 1, path);
  const std::unique_ptr<RkComponent> none = componentOf("n", 1, "");
  core_test::LogTail log;
  {
    ParamManager manager(home.path());
    declare(manager, a.get(), R"(<settings>
        <setting id="pw" type="password"/><setting id="key" type="string" behaviour="secure"/>
        <setting id="h" type="hidden"/><setting id="unset" type="string" default-value="d"/>
      </settings>)");
    declare(manager, none.get(), R"(<settings><setting id="n" type="string"/></settings>)");
    manager.params[0]->setValue("Secret123");
    manager.params[1]->setValue("Zk3yQ");
    manager.params[2]->setValue("hid");
    manager.params[4]->setValue("dropped");
    ::umask(022);
    manager.exportToFiles();
    EXPECT_EQ("pw=\"Secret123\"\nkey=\"Zk3yQ\"\nh=\"hid\"\n", read_file(path));
    EXPECT_EQ(0600u, core_test::mode_of(path));
    EXPECT_EQ(std::vector<std::string>{path}, manager.exportedFiles);
    // An installation tried again exports anew over this run's own file.
    manager.params[0]->setValue("Secret456");
    manager.exportToFiles();
    EXPECT_EQ("pw=\"Secret456\"\nkey=\"Zk3yQ\"\nh=\"hid\"\n", read_file(path));
    EXPECT_EQ(std::vector<std::string>{path}, manager.exportedFiles);
    manager.params[0]->setValue("Secret123");
    manager.saveToFile();
  }
  EXPECT_FALSE(core_test::lexists(path));
  // Secure and hidden values are not saved; a regular password is.
  EXPECT_EQ("[a]\npw=\"Secret123\"\n\n\n\n[n]\nn=\"dropped\"\n\n\n\n",
            read_file(settingsFile(home)));
  const std::string text = log.text();
  EXPECT_EQ(std::string::npos, text.find("Secret123")) << text;
  EXPECT_EQ(std::string::npos, text.find("Zk3yQ")) << text;
  EXPECT_NE(std::string::npos, text.find("DEBUG: export to file param pw=********"));

  // A file replaced after the export is not this run's any more (the
  // exported one is moved aside, so that its inode stays taken).
  RealReader source;
  {
    ParamManager manager(home.path());
    declare(manager, a.get(), R"(<settings><setting id="v" type="string"/></settings>)");
    manager.params[0]->setValue("1");
    manager.exportToFiles();
    ::rename(path.c_str(), (out / "moved").c_str());
    write_file(path, "someone else's");
  }
  EXPECT_EQ("someone else's", read_file(path));
  EXPECT_EQ("v=\"1\"\n", read_file(out / "moved"));
}

// The export comes before any package has made the product's directories:
// the missing ones are made, 0755 whatever the umask; a directory that
// cannot be made fails the export with the system's reason.
TEST(ParamFiles, ExportMakesTheMissingDirectoriesOfItsFile) {
  TempDir home;
  TempDir out;
  const std::string path = out / "product/etc/params";
  const std::unique_ptr<RkComponent> a = componentOf("a", 1, path);
  const mode_t old = ::umask(077);
  {
    ParamManager manager(home.path());
    declare(manager, a.get(), R"(<settings><setting id="v" type="string"/></settings>)");
    manager.params[0]->setValue("1");
    manager.exportToFiles();
    EXPECT_EQ("v=\"1\"\n", read_file(path));
    EXPECT_EQ(0755u, core_test::mode_of(out / "product"));
    EXPECT_EQ(0755u, core_test::mode_of(out / "product/etc"));
  }
  EXPECT_FALSE(core_test::lexists(path));

  write_file(out / "file", "");
  const std::string blocked = out / "file/etc/params";
  const std::unique_ptr<RkComponent> b = componentOf("b", 1, blocked);
  {
    ParamManager manager(home.path());
    declare(manager, b.get(), R"(<settings><setting id="v" type="string"/></settings>)");
    manager.params[0]->setValue("1");
    const auto failure = core_test::thrown_error([&] { manager.exportToFiles(); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(0u, failure->getText().find("Unable to create the file " + blocked + ": ")) << failure->getText();
    EXPECT_NE(std::string::npos, failure->getText().find(": File exists")) << failure->getText();
  }
  ::umask(old);
}

TEST(ParamFiles, ExportRefusesWhateverStandsAtThePath) {
  TempDir home;
  TempDir out;
  write_file(out / "foreign", "keep");
  ::symlink((out / "foreign").c_str(), (out / "link").c_str());
  // A link to a file that does not exist yet: the export must not create it.
  ::symlink((out / "created").c_str(), (out / "dangling").c_str());
  ::mkdir((out / "dir").c_str(), 0755);
  // A second name of another file: writing through it would empty that file.
  write_file(out / "other", "keep too");
  ::link((out / "other").c_str(), (out / "hardlink").c_str());
  struct Case {
    const char* name;
    const char* what;
  };
  for (const Case& c : {Case{"foreign", "a file"}, Case{"link", "a symbolic link"},
                        Case{"dangling", "a symbolic link"}, Case{"dir", "not a regular file"},
                        Case{"hardlink", "a file"}}) {
    const std::string path = out / c.name;
    const std::unique_ptr<RkComponent> a = componentOf("a", 1, path);
    core_test::LogTail log;
    {
      ParamManager manager(home.path());
      declare(manager, a.get(), R"(<settings><setting id="v" type="string"/></settings>)");
      manager.params[0]->setValue("1");
      const auto failure = core_test::thrown_error([&] { manager.exportToFiles(); });
      ASSERT_TRUE(failure) << c.name;
      EXPECT_EQ("Unable to create the file " + path + ": it already exists (" + c.what +
                    ") and this run did not create it: it is left as it is and nothing is exported "
                    "(remove it if an interrupted run left it)\n",
                failure->getText());
      EXPECT_EQ((std::vector<int>{4, 1, 1, 2}), core_test::codes(*failure));
      EXPECT_TRUE(manager.exportedFiles.empty()) << c.name;
    }
    EXPECT_NE(std::string::npos,
              log.text().find("ERROR: the parameters file " + path + " already exists (" + c.what +
                              ") and this run did not create it: it is left as it is"))
        << log.text();
    // The end of the run removed nothing it did not create.
    EXPECT_TRUE(core_test::lexists(path)) << c.name;
  }
  EXPECT_EQ("keep", read_file(out / "foreign"));
  EXPECT_EQ("keep too", read_file(out / "other"));
  EXPECT_FALSE(core_test::lexists(out / "created"));
  struct stat dir;
  EXPECT_TRUE(::lstat((out / "dir").c_str(), &dir) == 0 && S_ISDIR(dir.st_mode));
}

TEST(ParamFiles, LoadingFromTheOptionsMasksSecrets) {
  TempDir home;
  param_test::FakeSource source;
  source.settings = {{"a", {{"admin_password", "Secret123"}, {"api_key", "Zk3yQ"}, {"n", "x"}}}};
  const std::unique_ptr<RkComponent> a = componentOf("a");
  core_test::LogTail log;
  ParamManager manager(home.path());
  declare(manager, a.get(), R"(<settings>
      <setting id="admin_password" type="password" min-length="20"/>
      <setting id="api_key" type="string" behaviour="secure"/>
      <setting id="n" type="string"/>
    </settings>)");
  manager.loadFromOptions();
  const std::string text = log.text();
  EXPECT_EQ(std::string::npos, text.find("Secret123")) << text;
  EXPECT_EQ(std::string::npos, text.find("Zk3yQ")) << text;
  EXPECT_NE(std::string::npos,
            text.find("DEBUG: ParamLoader: set component from option: [a][admin_password]=********"));
  EXPECT_NE(std::string::npos, text.find("DEBUG: ParamLoader: set component from option: [a][n]=x"));
  EXPECT_NE(std::string::npos,
            text.find("Warning: the value given for the setting a/admin_password was rejected. "
                      "The specified password is too short."));
}

TEST(ParamFiles, TheOptionsReaderLogsNoValue) {
  TempDir home;
  ::mkdir((home / ".ziradizi").c_str(), 0700);
  write_file(settingsFile(home), "[a]\npw=\"Secret123\"\n");
  core_test::LogTail log;
  EXPECT_EQ("Secret123", readBack(home.path()).at("a").at("pw"));
  EXPECT_EQ(std::string::npos, log.text().find("Secret123"));
  EXPECT_NE(std::string::npos, log.text().find("read options.ini: 'pw' = '********'"));
}

}  // namespace
