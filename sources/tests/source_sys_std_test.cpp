// The version files of the standard products, read below a scratch root that
// stands in for the machine's "/".

#include "sources/source_sys_std.h"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/tests/test_support.h"
#include "log/log.h"

namespace {

using core_test::LogTail;
using core_test::TempDir;

// A scratch root with optional panel and site builder version files.
class VersionRoot {
 public:
  // std::nullopt leaves a version file out altogether, while an empty string creates an empty one.
  // The tests depend on the difference: an absent panel file means not installed, an empty one is
  // an error.
  VersionRoot(const std::optional<std::string>& panel,
              const std::optional<std::string>& pagecrafter) {
    if (panel) {
      // ::mkdir creates one level at a time, so each parent has to stand before its child in the
      // list.
      make_dirs({"/usr", "/usr/local", "/usr/local/trv"});
      core_test::write_file(panel_path(), *panel);
    }
    if (pagecrafter) {
      make_dirs({"/opt", "/opt/pagecrafter"});
      core_test::write_file(root_ / "opt/pagecrafter/.version", *pagecrafter);
    }
  }

  const std::string& path() const { return root_.path(); }
  std::string panel_path() const { return root_ / "usr/local/trv/version"; }

 private:
  void make_dirs(const std::vector<std::string>& dirs) {
    for (const std::string& dir : dirs) ::mkdir((root_.path() + dir).c_str(), 0755);
  }

  TempDir root_;
};

// The result joins the first and fourth values of the first line with a '-'. Runs of spaces and
// tabs count as one separator, a quoted part is one value, and values after the fourth are
// ignored. So "9.5 beta" 'a b' y 77 holds four values and gives "9.5 beta-77".
TEST(StdProductVersion, PanelFileGivesVersionAndBuild) {
  struct Case {
    std::string content;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"9.5.4 x y 1234\n", "9.5.4-1234"},
      {"9.5.4 x y 1234", "9.5.4-1234"},
      {"  9.5.4\tx  y\t1234 extra more\r\n", "9.5.4-1234"},
      {"\"9.5 beta\" 'a b' y 77\n", "9.5 beta-77"},
      {"9.5.4 x y 1234\nignored second line\n", "9.5.4-1234"},
  };
  for (const Case& c : cases) {
    // A fresh root for each case keeps the file of one case out of the next.
    const VersionRoot root(c.content, std::nullopt);
    EXPECT_EQ(c.expected, std_product_version::tarvo(root.path())) << c.content;
  }
}

TEST(StdProductVersion, PanelFileWithTooFewValuesIsAnError) {
  // Only the first line counts, even when a later one holds enough values.
  for (const char* content : {"", "\n", "9.5.4 x y\n", "\n9.5.4 x y 1234\n"}) {
    // The empty string still makes a file here, so this case meets an empty panel file, not a
    // missing one.
    const VersionRoot root(content, std::nullopt);
    for (const char* product : {"tarvo", "TARVO_9_5_4"}) {
      const auto e = core_test::thrown_error([&] {
        std_product_version::product(root.path(), product, "Linux");
      });
      // ASSERT leaves the test at once, which keeps the lines below from dereferencing an empty
      // result.
      ASSERT_TRUE(e) << '"' << content << "\" " << product;
      EXPECT_EQ(std::vector<int>({4, 1, 1, 3}), core_test::codes(*e));
      EXPECT_EQ("Error in product description file " + root.panel_path() + ".\n", e->getText());
    }
  }
}

TEST(StdProductVersion, ProductIdAndOperatingSystem) {
  struct Case {
    std::optional<std::string> panel;
    std::optional<std::string> pagecrafter;
    std::string product;
    std::string os;
    std::string expected;
  };
  // The "10.0" row needs versions compared by number: as text, "10.0" would sort before "8.2.0"
  // and count as old enough for FreeBSD. In the "9.5.4-2" row, joining version and build gives
  // "9.5.4-2-1"; a cut at the last '-' would leave "9.5.4-2".
  const std::vector<Case> cases = {
      {"9.5.4 x y 1234\n", std::nullopt, "tarvo", "Linux", "9.5.4"},
      // A newer panel counts as not installed on FreeBSD, for the id "tarvo"
      // only.
      {"8.2.0 x y 1\n", std::nullopt, "tarvo", "FreeBSD", "8.2.0"},
      {"8.2.1 x y 1\n", std::nullopt, "tarvo", "FreeBSD", ""},
      {"10.0 x y 1\n", std::nullopt, "tarvo", "FreeBSD", ""},
      {"8.2.1 x y 1\n", std::nullopt, "tarvo", "Linux", "8.2.1"},
      {"8.2.1 x y 1\n", std::nullopt, "TARVO_8_2_1", "FreeBSD", "8.2.1"},
      {"9.5.4 x y 1\n", std::nullopt, "TARVO", "Linux", "9.5.4"},
      // Only the exact "tarvo" and the upper-case prefix read the panel file.
      {"9.5.4 x y 1\n", std::nullopt, "Tarvo", "Linux", ""},
      {"9.5.4 x y 1\n", std::nullopt, "tarvo2", "Linux", ""},
      {"9.5.4 x y 1\n", "10.1.0\n", "oskel", "Linux", ""},
      // The build part goes, cut at the first '-'.
      {"9.5.4-2 x y 1\n", std::nullopt, "tarvo", "Linux", "9.5.4"},
      {std::nullopt, "10.1.0-3-4 ignored words\n", "pagecrafter", "Linux", "10.1.0"},
      {std::nullopt, "\n\t 10.1.0\n", "pagecrafter", "FreeBSD", "10.1.0"},
      {std::nullopt, "", "pagecrafter", "Linux", ""},
      {"9.5.4 x y 1\n", std::nullopt, "pagecrafter", "Linux", ""},
      {std::nullopt, "10.1.0\n", "tarvo", "Linux", ""},
  };
  for (const Case& c : cases) {
    const VersionRoot root(c.panel, c.pagecrafter);
    EXPECT_EQ(c.expected, std_product_version::product(root.path(), c.product, c.os))
        << c.panel.value_or("(no panel)") << " / " << c.pagecrafter.value_or("(no pagecrafter)")
        << " / " << c.product << " / " << c.os;
  }
}

// The build part stays here, unlike in product(), which cuts it off.
TEST(StdProductVersion, PagecrafterFileGivesItsFirstWord) {
  const VersionRoot root(std::nullopt, "  10.1.0-3 built today\n");
  EXPECT_EQ("10.1.0-3", std_product_version::pagecrafter(root.path()));
}

TEST(StdProductVersion, MissingFilesAreNotInstalledAndLogOnlyDebugLines) {
  const VersionRoot root(std::nullopt, std::nullopt);
  const LogTail open_the_scratch_log;
  // The threshold is shared by the whole process, so it is kept for the last line to put back.
  const int threshold = Log::fileThreshold();

  // Nothing at all reaches a log that keeps levels 0 to 2.
  Log::setFileThreshold(2);
  const LogTail quiet;
  EXPECT_EQ("", std_product_version::tarvo(root.path()));
  EXPECT_EQ("", std_product_version::pagecrafter(root.path()));
  // A missing file gives an empty string without an error, for both panel ids as well as for an id
  // that matches no product.
  for (const char* product : {"tarvo", "TARVO_9", "pagecrafter", "other"}) {
    EXPECT_EQ("", std_product_version::product(root.path(), product, "FreeBSD")) << product;
  }
  // Read before the threshold goes up, so that the debug lines provoked below can't show up in
  // this text.
  EXPECT_EQ("", quiet.text());

  Log::setFileThreshold(3);
  const LogTail debug;
  // The return values were checked above; these calls are repeated only for the lines they log.
  std_product_version::tarvo(root.path());
  std_product_version::pagecrafter(root.path());
  const std::string text = debug.text();
  EXPECT_NE(std::string::npos,
            text.find("Can't open Tarvo version file, assume Tarvo is not installed.\n"))
      << text;
  EXPECT_NE(std::string::npos, text.find("pagecrafter version file " + root.path() +
                                         "/opt/pagecrafter/.version not exists.\n"))
      << text;
  // The checks above are EXPECT, not ASSERT, so a failed one still reaches this line and later
  // tests get their threshold back.
  Log::setFileThreshold(threshold);
}

}  // namespace
