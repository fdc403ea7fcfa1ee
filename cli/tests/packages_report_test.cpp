// The package report: numbering, markers and notes of the text form, groups,
// counters and byte totals of the XML form, over packages and repositories
// built in code.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/tests/test_support.h"
#include "messages/messages.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "services/packages_reporter.h"
#include "services/reporter.h"

namespace {

const char kXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";
const char kNoPackages[] = "No additional packages are required for installation of selected components.\n";
const char kKernelNote[] = "Note: new kernel installation required\n";

// A repository of packages made by the case, which its package store owns.
class PackagesReport : public ::testing::Test {
 protected:
  PackagesReport() {
    Messages::setLocale("C");
    Reporter::xml_output = false;
    Reporter::status_prefix.clear();
  }
  ~PackagesReport() override { Reporter::xml_output = false; }

  // A package of the given type in the repository, providing its own name.
  const Package* add(const char* name, const char* version, char type, std::int64_t size = 0) {
    Package* package = repository.adoptPackage(std::unique_ptr<Package>(new Package(name, version)), nullptr);
    package->setType(type);
    package->setArch("i386");
    package->setSize(std::to_string(size));
    package->addProvide(std::string(name));
    return package;
  }
  const Package* installed(const char* name, const char* version) { return add(name, version, 's'); }

  std::string print(const cpkgs_t& list, bool xml = false) {
    Reporter::xml_output = xml;
    PackagesReporter report(list, &repository);
    std::ostringstream out;
    report.put(out);
    return out.str();
  }

  static std::string document(const std::string& payload) {
    return std::string(kXmlHead) + "<ziradizi status=\"ok\">" + payload + "</ziradizi>\n";
  }

  Repository repository;
};

TEST_F(PackagesReport, NumberingRunsAcrossGroups) {
  installed("zf-spam", "0.9-1");
  installed("oldtool", "1.0-1");
  installed("zf-legacy", "1.0-1");
  Package* renamed = const_cast<Package*>(add("newtool", "2.0-1", 'b'));
  renamed->addObsolete("oldtool");
  // A listed namesake keeps an obsoleted package from being removed.
  Package* again = const_cast<Package*>(add("zf-base", "1.0-2", 'b'));
  again->addObsolete("zf-legacy");
  const Package* legacy = add("zf-legacy", "2.0-1", 'b');
  const Package* spam = add("zf-spam", "0.8-1", 'b');  // older than the installed one

  EXPECT_EQ(
      "  1. [I] newtool-2.0-1.i386\n"
      "  2. [I] zf-base-1.0-2.i386\n"
      "  3. [U] zf-legacy-2.0-1.i386\n"
      "  4. [U] zf-spam-0.8-1.i386\n"
      "  5. [R] oldtool-1.0-1.i386\n",
      print({spam, legacy, again, renamed}));
}

TEST_F(PackagesReport, DummiesKernelAndNothingToDo) {
  struct Case {
    const char* what;
    std::vector<const char*> dummies;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"empty list", {}, kNoPackages},
      {"dummies only", {"dummy-a", "dummy-b"}, kNoPackages},
      {"a kernel among the dummies", {"dummy-a", "kernel"}, std::string(kKernelNote) + kNoPackages},
  };
  for (const Case& c : cases) {
    cpkgs_t list;
    for (const char* name : c.dummies) list.push_back(add(name, "1.0", 'd'));
    EXPECT_EQ(c.expected, print(list)) << c.what;
  }
}

TEST_F(PackagesReport, RemoversShowOnlyWhatTheyRemove) {
  installed("kernel", "2.6.18-1");
  const Package* kernel = add("kernel", "2.6.20-1", 'b');
  installed("gone", "1.0-1");
  const Package* remover = repository.addRemoverFor("gone");
  EXPECT_EQ(
      "  1. [U] kernel-2.6.20-1.i386\n"
      "  2. [R] gone-1.0-1.i386\n" +
          std::string(kKernelNote),
      print({remover, kernel}));
}

TEST_F(PackagesReport, XmlGroupsAndCounters) {
  installed("zf-spam", "0.9-1");
  installed("kernel", "2.6.18-1");
  installed("oldtool", "1.0-1");
  installed("libsys", "1.0-1");
  Package* build = const_cast<Package*>(add("zf-base", "1.0-2", 'b', 300));
  build->addObsolete("oldtool");
  const cpkgs_t list = {
      build,
      add("zf-spam", "1.0-2", 'b', 200),
      add("kernel", "2.6.20-1", 'b', 1000),
      add("libnew", "3:2.0-1", 'u', 40),
      add("libsys", "1.1-1", 'u', 5),
      add("libsys", "1.0-1", 's', 7),     // an installed package is never listed
      add("virtual", "1.0", 'd', 9),      // a dummy of no group
  };
  EXPECT_EQ(document(
                "<packages>"
                "<system_packages install_num=\"1\" upgrade_num=\"1\" remove_num=\"1\" bytes=\"45\">"
                "<package action=\"install\" name=\"libnew\" version=\"3:2.0\" release=\"1\" arch=\"i386\" size=\"40\" />"
                "<package action=\"upgrade\" name=\"libsys\" version=\"1.1\" release=\"1\" arch=\"i386\" size=\"5\" />"
                "<package action=\"remove\" name=\"oldtool\" version=\"1.0\" release=\"1\" arch=\"i386\" size=\"0\" />"
                "</system_packages>"
                "<kernel_packages install_num=\"1\" bytes=\"1000\">"
                "<package action=\"upgrade\" name=\"kernel\" version=\"2.6.20\" release=\"1\" arch=\"i386\" size=\"1000\" />"
                "</kernel_packages>"
                "<build_packages install_num=\"1\" upgrade_num=\"1\" remove_num=\"0\" bytes=\"500\">"
                "<package action=\"install\" name=\"zf-base\" version=\"1.0\" release=\"2\" arch=\"i386\" size=\"300\" />"
                "<package action=\"upgrade\" name=\"zf-spam\" version=\"1.0\" release=\"2\" arch=\"i386\" size=\"200\" />"
                "</build_packages></packages>"),
            print(list, true));
}

TEST_F(PackagesReport, XmlEmptyListAndByteTotalsBeyond32Bits) {
  EXPECT_EQ(document("<packages><system_packages install_num=\"0\" upgrade_num=\"0\" remove_num=\"0\" bytes=\"0\" />"
                     "<kernel_packages install_num=\"0\" bytes=\"0\" />"
                     "<build_packages install_num=\"0\" upgrade_num=\"0\" remove_num=\"0\" bytes=\"0\" />"
                     "</packages>"),
            print({}, true));

  // 3 GiB + 2 GiB: above 2^32, where the low 32 bits would read 1 GiB.
  const std::int64_t three = std::int64_t(3) << 30;
  const std::int64_t two = std::int64_t(2) << 30;
  const std::string xml = print({add("big-a", "1.0-1", 'b', three), add("big-b", "1.0-1", 'b', two)}, true);
  EXPECT_NE(std::string::npos,
            xml.find("<build_packages install_num=\"2\" upgrade_num=\"0\" remove_num=\"0\" bytes=\"5368709120\">"))
      << xml;
  EXPECT_NE(std::string::npos, xml.find("size=\"3221225472\"")) << xml;
}

// The packages of the script-source fixture's components, with the fixture's
// zf-spam 0.9 installed.
TEST_F(PackagesReport, FixtureSelections) {
  installed("zf-spam", "0.9");
  installed("zf-webmail", "2.0");
  const Package* base = add("zf-base", "1.0-2", 'b', 61);
  const Package* spam = add("zf-spam", "1.0-2", 'b', 62);
  const cpkgs_t everything = {base,
                              spam,
                              add("zf-logs", "1.0-2", 'b', 61),
                              add("zf-graphs", "1.0-2", 'b', 63),
                              add("zf-stats", "1.0-2", 'b', 62),
                              add("kernel", "2.6.18-1", 'b', 64),
                              add("zf-backup", "1.0-1", 'b', 63)};
  const std::string golden = std::string(ZIRADIZI_CLI_GOLDEN) + "/";
  EXPECT_EQ(core_test::read_file(golden + "show_packages_everything.txt"), print(everything));
  EXPECT_EQ(core_test::read_file(golden + "show_packages_typical.txt"), print({base, spam}));
  EXPECT_EQ(document("<packages><system_packages install_num=\"0\" upgrade_num=\"0\" remove_num=\"0\" bytes=\"0\" />"
                     "<kernel_packages install_num=\"0\" bytes=\"0\" />"
                     "<build_packages install_num=\"0\" upgrade_num=\"1\" remove_num=\"0\" bytes=\"62\">"
                     "<package action=\"upgrade\" name=\"zf-spam\" version=\"1.0\" release=\"2\" arch=\"i386\" "
                     "size=\"62\" /></build_packages></packages>"),
            print({spam}, true));
}

TEST_F(PackagesReport, NullRepositoryFails) {
  PackagesReporter report({}, nullptr);
  std::ostringstream out;
  EXPECT_THROW(report.put(out), error);
}

}  // namespace
