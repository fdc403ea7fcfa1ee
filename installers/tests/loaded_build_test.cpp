// What the installers take from a build description loaded by the build
// loader: the components' bootstrap actions and the micro-update patch
// descriptions the build names.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "components/bootstrapper.h"
#include "core/opsys.h"
#include "loader/tests/loader_test_support.h"
#include "micro_updates/micro_update_manager.h"
#include "micro_updates/mu_installed_db.h"

namespace {

using core_test::TempDir;
using core_test::write_file;
using loader_test::LoaderRun;

// An update source with the product "alpha", release A1, whose one build
// has the component "base" with `bootstrapper` as its bootstrapper element.
// `buildExtra` is added to the build's element in the product file.
void writeSource(const std::string& root, const std::string& bootstrapper,
                 const std::string& buildExtra = "") {
  const std::string files[][2] = {
      {"products.inf3",
       "<?xml version=\"1.0\"?>\n<vendors><vendor><products>"
       "<product id=\"alpha\" name=\"Alpha\" reference=\"alpha/alpha.inf3\"/>"
       "</products></vendor></vendors>\n"},
      {"alpha/alpha.inf3",
       "<?xml version=\"1.0\"?>\n<product id=\"alpha\" name=\"Alpha\"><keypackages><keypackage>"
       "base-pkg</keypackage></keypackages><release id=\"A1\" name=\"Alpha 1\" version=\"1.0\" "
       "upgrade_allowed_from=\"0.1\"><build os_name=\"Linux\" os_vendor=\"Debian\" "
       "os_version=\"12\" os_arch=\"x86_64\" config=\"1.0/a.build.inf3\"" + buildExtra +
           "/></release></product>\n"},
      {"alpha/1.0/a.build.inf3",
       "<?xml version=\"1.0\"?>\n<build os_name=\"Linux\" os_vendor=\"Debian\" os_version=\"12\" "
       "os_arch=\"x86_64\" environment=\"default\" build_dir=\"dist\">\n<product id=\"alpha\">"
       "<keypackages><keypackage>base-pkg</keypackage></keypackages><release id=\"A1\" "
       "version=\"1.0\" parameters_file=\"/etc/alpha.params\"/></product>\n"
       "<component name=\"base\" description=\"Base\"><keypackages><keypackage name=\"base-pkg\"/>"
       "</keypackages><package name=\"base-pkg\" version=\"1.0\" release=\"1\" arch=\"amd64\" "
       "file=\"base-pkg_1.0-1_amd64.deb\" md5=\"0123456789abcdef0123456789abcdef\" size=\"10\" "
       "buildtime=\"1\"/>\n" + bootstrapper + "</component>\n"
       "<diskspace><directory_use path=\"/opt\" value=\"10M\"/></diskspace>\n</build>\n"},
  };
  for (const auto& file : files) {
    const std::string path = root + "/" + file[0];
    ASSERT_EQ(0, std::system(("mkdir -p '" + path.substr(0, path.rfind('/')) + "'").c_str()));
    write_file(path, file[1]);
  }
}

Opsys debian12() { return Opsys("Linux", "Debian", "12", "x86_64", ""); }

// The actions are the "action" children of the component's bootstrapper
// element; once loaded they run for the selected component.
TEST(LoadedBuildTest, BootstrapActionsComeFromTheBootstrapperElement) {
  TempDir source;
  TempDir out;
  const std::string record = out.path() + "/record";
  write_file(record, "");
  writeSource(source.path(),
              "<bootstrapper><action sequence=\"prep\" sequence-order=\"2\" exec-cmd=\"echo second >> " +
                  record + "\"/><action sequence=\"prep\" exec-cmd=\"echo first >> " + record +
                  "\"/><action sequence=\"prep\" stage=\"commit\" exec-cmd=\"echo commit >> " + record +
                  "\"/></bootstrapper>\n");
  LoaderRun run(source.path(), debian12());
  run.select("A1");
  run.load();
  ASSERT_EQ(1u, run.components.components.size());
  run.components.components[0]->selected = true;
  EXPECT_TRUE(Bootstrapper::performActions(run.components, "prep"));
  EXPECT_EQ("first\nsecond\ncommit\n", core_test::read_file(record));
}

// A malformed action fails the release's loading with the reader's text.
TEST(LoadedBuildTest, AMalformedActionFailsTheRelease) {
  struct Case {
    const char* what;
    std::string action;
    std::string failure;
  };
  const Case cases[] = {
      {"no command", "<action sequence=\"prep\"/>",
       "tinybind: There is no attribute 'exec-cmd' in element action"},
      {"an order that is not a number",
       "<action sequence=\"prep\" sequence-order=\"1x\" exec-cmd=\"true\"/>",
       "release A1: Invalid number format.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir source;
    writeSource(source.path(), "<bootstrapper>" + c.action + "</bootstrapper>\n");
    LoaderRun run(source.path(), debian12());
    run.select("A1");
    std::string failure = "none";
    try {
      run.walk();
    } catch (const BuildLoader::ErrLoadRelease& e) {
      failure = "release " + e.release.lock()->id + ": " + e.getText();
    } catch (const tinybind::err& e) {
      failure = "tinybind: " + e.text.substr(0, e.text.find(" (row:"));
    }
    EXPECT_EQ(c.failure, failure);
  }
}

// The micro-update step after the installation, over the patch
// descriptions a loaded build names: one that cannot be fetched is logged
// and passed over, and the step says there are no patches; one that holds a
// patch of the release makes the step apply it and record it.
TEST(LoadedBuildTest, PatchDescriptionsOfALoadedBuildReachTheMicroUpdateStep) {
  const std::vector<std::string> noPanelScript;
  MicroUpdateManager::setPanelScripts(&noPanelScript);
  for (const bool present : {false, true}) {
    SCOPED_TRACE(present ? "a patch of the release" : "a missing description");
    TempDir source;
    TempDir home;
    MUInstalledDB::setDbPath(home / "microupdates.xml");
    writeSource(source.path(), "", " patches=\"1.0/patches.xml\"");
    if (present) {
      write_file(source / "alpha/1.0/patches.xml",
                 "<patches><product id=\"alpha\" version=\"1.0\"><patch version=\"1\" "
                 "timestamp=\"t\"><package><shell cmd=\"echo applied > " + home / "shell.out" +
                     "\"/></package></patch></product></patches>");
    }
    core_test::LogTail log;
    bool result = !present;
    {
      LoaderRun run(source.path(), debian12());
      run.select("A1");
      run.load();
      MicroUpdateManager microUpdates(&run.fetcher, &run.components, RunSettings());
      microUpdates.parseBuildUrls(run.loader->releaseBuilds);
      RkComponent* base = run.components.getMainComponent("alpha");
      base->status = 1;
      base->selected = true;
      ::testing::internal::CaptureStderr();
      result = microUpdates.installPatches(nullptr, &run.repository);
      ::testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(present, result);
    if (present) {
      EXPECT_EQ("applied\n", core_test::read_file(home / "shell.out"));
      EXPECT_NE(std::string::npos, core_test::read_file(home / "microupdates.xml")
                                       .find("<product id=\"alpha\" version=\"1.0\">"));
    } else {
      EXPECT_NE(std::string::npos,
                log.text().find("Unable to process patch config: alpha/1.0/patches.xml: The file "))
          << log.text();
      EXPECT_NE(std::string::npos,
                log.text().find("Patch will not be installed since there are no patches available.\n"))
          << log.text();
    }
  }
  MUInstalledDB::setDbPath("");
  MicroUpdateManager::setPanelScripts(nullptr);
}

}  // namespace
