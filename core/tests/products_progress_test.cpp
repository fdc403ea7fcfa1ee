// The per-release progress table: the registry of live objects and the
// package entries that the installation side writes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/products_progress.h"
#include "core/tests/test_support.h"

// The table keeps releases by shared pointer only; a name is all it reads.
class Release {
 public:
  explicit Release(std::string releaseName) : name(std::move(releaseName)) {}
  std::string name;
};

namespace {

using ::testing::HasSubstr;
using core_test::thrown_error;

std::string address(const void* object) {
  std::ostringstream out;
  out << object;
  return out.str();
}

TEST(ProductsProgress, RegistryHoldsTheOneLiveObject) {
  core_test::LogTail tail;
  EXPECT_EQ(ProductsProgress::instance(), nullptr);
  std::string created;
  {
    ProductsProgress progress;
    created = address(&progress);
    EXPECT_EQ(ProductsProgress::instance(), &progress);
    {
      ProductsProgress second;
      const auto failure = thrown_error([] { ProductsProgress::instance(); });
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(failure->getClass(), 3);
      EXPECT_THAT(failure->getText(), HasSubstr("ProductsProgress, line 40."));
    }
    EXPECT_EQ(ProductsProgress::instance(), &progress);
  }
  EXPECT_EQ(ProductsProgress::instance(), nullptr);
  const std::string log = tail.text();
  EXPECT_THAT(log, HasSubstr("ProductsProgress::ProductsProgress(): _instance=" + created + "\n"));
  EXPECT_THAT(log, HasSubstr("ProductsProgress::~ProductsProgress(): this=" + created + "\n"));
}

TEST(ProductsProgress, EntriesAreReplacedByNameAndUnknownNamesIgnored) {
  core_test::LogTail tail;
  ProductsProgress progress;
  const boost::shared_ptr<Release> one(new Release("One"));
  const boost::shared_ptr<Release> two(new Release("Two"));
  progress.add_product_package(one, "pkg");
  progress.set_progress(1, "pkg");
  // Registered again for another release: release and stage are replaced.
  progress.add_product_package(two, "pkg");
  progress.set_progress(3, "never-registered");

  const auto table = progress.packages();
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.at("pkg").release, two);
  EXPECT_EQ(table.at("pkg").stage, 0);
  progress.set_progress(-10000, "pkg");
  EXPECT_EQ(progress.packages().at("pkg").stage, -10000);

  const std::string log = tail.text();
  EXPECT_THAT(log, HasSubstr("ProductsProgress::add_product_package: 'One': pkg\n"));
  EXPECT_THAT(log, HasSubstr("ProductsProgress::add_product_package: 'Two': pkg\n"));
  EXPECT_THAT(log, HasSubstr("ProductsProgress::set_progress: never-registered stage 3\n"));
}

// One package of a progress table: its name, the index of its release and
// its stage.
struct Entry {
  const char* name;
  int release;
  int stage;
};
// One line the progress should give: the index of its release, its state
// and percent.
struct Line {
  int release;
  int state;
  int percent;
};

std::vector<boost::shared_ptr<Release>> makeReleases(int count) {
  std::vector<boost::shared_ptr<Release>> releases;
  for (int i = 0; i < count; ++i) {
    releases.emplace_back(new Release("R" + std::to_string(i)));
  }
  return releases;
}

std::vector<Line> linesOf(const std::vector<ProductsProgress::ReleaseProgress>& list,
                          const std::vector<boost::shared_ptr<Release>>& releases) {
  std::vector<Line> lines;
  for (const auto& line : list) {
    int index = -1;
    for (std::size_t i = 0; i < releases.size(); ++i) {
      if (releases[i] == line.release) index = static_cast<int>(i);
    }
    lines.push_back(Line{index, line.state, line.percent});
  }
  return lines;
}

std::string show(const std::vector<Line>& lines) {
  std::ostringstream out;
  for (const Line& line : lines) {
    out << "{R" << line.release << " " << line.state << " " << line.percent << "} ";
  }
  return out.str();
}

// The states and percentages of the web page's progress lines, one row per
// situation of the package table.
TEST(ProductsProgressReport, StatesAndPercentsPerRelease) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    bool running;
    std::vector<Line> expected;
    std::string logged;
  };
  const Case cases[] = {
      {"one package downloaded, one registered: 1 of 6 units", {{"a", 0, 1}, {"b", 0, 0}}, false,
       {{0, 2, 16}}, ""},
      {"every package installed is still in progress, never completed",
       {{"a", 0, 3}, {"b", 0, 3}}, false, {{0, 2, 100}}, ""},
      {"nothing done before the package tool runs", {{"a", 0, 0}, {"b", 0, 0}}, false,
       {{0, 0, 0}}, ""},
      {"nothing done while the package tool runs", {{"a", 0, 0}, {"b", 0, 0}}, true, {{0, 1, 0}},
       ""},
      {"a failed package fails its release only",
       {{"a", 0, -10000}, {"b", 0, 3}, {"c", 1, 1}}, false, {{0, -10000, 50}, {1, 2, 33}}, ""},
      {"a release whose every package failed", {{"a", 0, -10000}}, true, {{0, -10000, 0}}, ""},
      {"new releases follow their first package by name, not their address",
       {{"a", 2, 0}, {"b", 0, 3}, {"c", 1, 1}, {"d", 2, 3}}, false,
       {{2, 2, 50}, {0, 2, 100}, {1, 2, 33}}, ""},
      {"a stage above the units is cut to 100 percent", {{"a", 0, 5}}, false, {{0, 2, 100}},
       "DEBUG: ProductsProgress::get_progress(): percents too big- 166, strip to 100\n"},
      {"a negative sum of units gives 0 percent", {{"a", 0, -2}}, false, {{0, 2, 0}},
       "WARNING: Internal error in ProductsProgress::get_progress(): num_done[rel]=-2 - percent "
       "is negative, droped\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    core_test::LogTail tail;
    const auto releases = makeReleases(3);
    ProductsProgress progress;
    for (const Entry& entry : c.entries) {
      progress.add_product_package(releases[entry.release], entry.name);
      progress.set_progress(entry.stage, entry.name);
    }
    if (c.running) progress.setInstallRunning();
    std::vector<ProductsProgress::ReleaseProgress> list;
    progress.get_progress(list);
    const std::vector<Line> lines = linesOf(list, releases);
    std::vector<Line> expected = c.expected;
    EXPECT_EQ(show(expected), show(lines));
    EXPECT_THAT(tail.text(), HasSubstr(c.logged));
  }
}

// The package table belongs to the last registration of a name, and the
// page's lines keep their places from one call to the next.
TEST(ProductsProgressReport, KeepsTheCallersLinesAndCountsEachNameOnce) {
  core_test::LogTail tail;
  const auto releases = makeReleases(3);
  ProductsProgress progress;

  std::vector<ProductsProgress::ReleaseProgress> list;
  progress.get_progress(list);
  EXPECT_TRUE(list.empty());
  EXPECT_THAT(tail.text(), HasSubstr("ProductsProgress::get_progress: no data for now \n"));

  // A line of the caller for a release not in the table stays as it is; the
  // line of a release in the table is updated in place.
  list.push_back(ProductsProgress::ReleaseProgress{releases[2], 7, 7});
  list.push_back(ProductsProgress::ReleaseProgress{releases[1], 0, 0});
  progress.add_product_package(releases[0], "shared");
  progress.set_progress(3, "shared");
  progress.add_product_package(releases[1], "shared");
  progress.add_product_package(releases[1], "other");
  progress.set_progress(3, "other");
  progress.set_progress(3, "never-registered");
  progress.get_progress(list);
  EXPECT_EQ(show({{2, 7, 7}, {1, 2, 50}}), show(linesOf(list, releases)));

  // The same call on a list that already holds the lines changes nothing.
  const std::string before = show(linesOf(list, releases));
  progress.get_progress(list);
  EXPECT_EQ(before, show(linesOf(list, releases)));
}

// The web back end reads the progress from its own thread while the
// installation thread may destroy the installer, and the table with it, at
// any moment.
TEST(ProductsProgressReport, TheGuardedReaderAnswersOrSaysNoInstance) {
  std::vector<ProductsProgress::ReleaseProgress> list;
  EXPECT_FALSE(ProductsProgress::currentProgress(list));
  const auto releases = makeReleases(1);
  {
    ProductsProgress progress;
    progress.add_product_package(releases[0], "a");
    progress.set_progress(1, "a");
    ASSERT_TRUE(ProductsProgress::currentProgress(list));
    EXPECT_EQ(show({{0, 2, 33}}), show(linesOf(list, releases)));
    {
      ProductsProgress second;
      const auto failure =
          thrown_error([&] { ProductsProgress::currentProgress(list); });
      ASSERT_TRUE(failure.has_value());
      EXPECT_THAT(failure->getText(), HasSubstr("ProductsProgress, line 40."));
    }
  }
  list.clear();
  EXPECT_FALSE(ProductsProgress::currentProgress(list));
  EXPECT_TRUE(list.empty());
}

// Run under ThreadSanitizer as well: a reader polling while objects full of
// packages come and go must neither race nor read a destroyed table.
TEST(ProductsProgressReport, AReaderPollsWhileObjectsComeAndGo) {
  const auto releases = makeReleases(2);
  std::atomic<bool> done{false};
  std::atomic<int> answered{0};
  int bad = 0;
  std::thread reader([&] {
    while (!done) {
      std::vector<ProductsProgress::ReleaseProgress> list;
      if (!ProductsProgress::currentProgress(list)) continue;
      ++answered;
      for (const auto& line : list) {
        if (line.percent < 0 || line.percent > 100 || !line.release) ++bad;
      }
    }
  });
  for (int i = 0; i < 1000; ++i) {
    ProductsProgress progress;
    for (int p = 0; p < 20; ++p) {
      const std::string name = "pkg" + std::to_string(p);
      progress.add_product_package(releases[p % 2], name);
      progress.set_progress(p % 4, name);
    }
    // The first object waits for an answer, so that the reader surely
    // overlaps the objects' coming and going that follows.
    while (i == 0 && answered == 0) std::this_thread::yield();
  }
  done = true;
  reader.join();
  EXPECT_EQ(0, bad);
  EXPECT_GT(answered, 0);
}

}  // namespace
