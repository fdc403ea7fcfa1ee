// The answer documents that are too big to quote, compared with golden
// files (webui/tests/golden/): the raw text as the back end sends
// it, made in-process from the fixture update sources with the real
// catalogue reader, for systems fixed through the OS overrides.
//
// ZIRADIZI_WRITE_GOLDEN=1 in the environment writes the files anew (and
// fails the test, so that the new text is looked at before it is kept).

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "catalogue/build_manager.h"
#include "core/opsys.h"
#include "core/tests/test_support.h"
#include "error_reports/error_report.h"
#include "packages/repository.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"
#include "webui/backend_protocol.h"
#include "webui/tests/document_support.h"

#ifndef ZIRADIZI_WEBUI_GOLDEN
#error "ZIRADIZI_WEBUI_GOLDEN must name webui/tests/golden"
#endif

namespace {

using document_test::printed;

const std::string kScriptSource = ZIRADIZI_SCRIPT_SOURCE;
const std::string kUpdateSource = ZIRADIZI_FIXTURE_UPDATE_SOURCE;

class GoldenDocuments : public ::testing::Test {
 protected:
  GoldenDocuments() { error_report_testing::setConsentDirectory(consent_.path()); }
  ~GoldenDocuments() override {
    error_report_testing::setConsentDirectory("");
    Opsys::resetProcessState();
  }

  // Every later Opsys() describes this Linux system.
  static void useSystem(const std::string& vendor, const std::string& version,
                        const std::string& arch) {
    Opsys::resetProcessState();
    Opsys::setDetectionSource("/nonexistent-os-root", [] {
      return Opsys::KernelNames{"Linux", "x86_64"};
    });
    Opsys::setOverrideVendor(vendor);
    Opsys::setOverrideVersion(version);
    Opsys::setOverrideArch(arch);
  }

  // The answer to get_releases_list over the catalogue of `source` (a
  // directory holding products.inf3) as the loop has it: the releases that
  // cannot be installed here dropped, nothing installed; the release
  // `selected` (of product `product`) selected when given.
  std::string releasesAnswer(const std::string& source, const std::string& product = "",
                             const std::string& selected = "") {
    const SourceUrl url(source + "/products.inf3");
    const FileFetcher fetcher(SourceUrl(url.getDirectory()), work_.path() + "/target");
    BuildManager catalogue(fetcher, url.getFileName());
    Repository installed;
    catalogue.checkReleasesActuality(&installed, Opsys(), "/nonexistent-version-root");
    catalogue.removeNotActualReleases();
    if (!selected.empty()) catalogue.selectRelease(product, selected);
    BackendProtocol protocol;
    protocol.startAnswer();
    protocol.sendReleases(catalogue, fetcher);
    return printed(protocol.answerRoot());
  }

  static void expectGolden(const std::string& name, const std::string& text) {
    const std::string path = std::string(ZIRADIZI_WEBUI_GOLDEN) + "/" + name;
    const char* write = std::getenv("ZIRADIZI_WRITE_GOLDEN");
    if (write != nullptr && std::string(write) == "1") {
      core_test::write_file(path, text);
      ADD_FAILURE() << "wrote " << path;
      return;
    }
    EXPECT_EQ(text, core_test::read_file(path)) << name;
  }

  core_test::TempDir work_;

 private:
  core_test::TempDir consent_;
};

TEST_F(GoldenDocuments, ReleasesOfTheScriptSource) {
  useSystem("Debian", "12", "i686");
  expectGolden("releases_script_source.xml", releasesAnswer(kScriptSource));
}

TEST_F(GoldenDocuments, ReleasesOfTheUpdateSource) {
  useSystem("Debian", "12", "x86_64");
  expectGolden("releases_update_source.xml", releasesAnswer(kUpdateSource, "tarvo", "TARVO_9_5_4"));
}

// A release whose build for this system is deprecated stays in the
// catalogue but leaves the answer; its product stays, with no releases.
TEST_F(GoldenDocuments, ReleasesWithADeprecatedBuild) {
  useSystem("Debian", "12", "i686");
  const std::string source = work_.path() + "/source";
  ASSERT_EQ(std::system(("cp -r " + kScriptSource + " " + source).c_str()), 0);
  const std::string other = source + "/other/other.inf3";
  std::string text = core_test::read_file(other);
  const std::string build = "config=\"1.0/debian-i386.build.inf3\"";
  ASSERT_NE(text.find(build), std::string::npos);
  text.replace(text.find(build), build.size(), build + " deprecated=\"true\"");
  core_test::write_file(other, text);
  expectGolden("releases_deprecated_build.xml", releasesAnswer(source));
}

// A release whose build description cannot be read leaves the answer with
// one level-0 line naming it; the other releases stay.
TEST_F(GoldenDocuments, AReleaseWithoutItsBuildDescriptionIsLeftOut) {
  useSystem("Debian", "12", "i686");
  const std::string source = work_.path() + "/source";
  ASSERT_EQ(std::system(("cp -r " + kScriptSource + " " + source).c_str()), 0);
  ASSERT_EQ(std::remove((source + "/other/1.0/debian-i386.build.inf3").c_str()), 0);
  core_test::LogTail log;
  const std::string answer = releasesAnswer(source);
  EXPECT_NE(answer.find("<release id=\"TARVO_1_0\""), std::string::npos) << answer;
  EXPECT_NE(answer.find("<product name=\"Other\" id=\"other\"><releases /></product>"),
            std::string::npos)
      << answer;
  const std::string text = log.text();
  EXPECT_NE(text.find("Can't get installation types for OTHER_1_0\n: "), std::string::npos) << text;
}

}  // namespace
