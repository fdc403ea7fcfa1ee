// The compatibility check of the selected releases: exact error and warning
// texts and best-with records over small catalogues built from records.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "catalogue/build_manager.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "catalogue/releases_compat.h"
#include "core/error.h"
#include "core/tests/test_support.h"
#include "messages/messages.h"

namespace {

using core_test::thrown_error;

// One release of a catalogue under construction.
struct Row {
  // One of "a", "b" or "c", since the catalogue looks the product name up under this id and throws
  // for others.
  std::string product;
  std::string version;
  // From here on the fields have defaults, so a row can stop early: {"b", "1.0", false} is a
  // release that is not selected, not installed and actual.
  bool selected = true;
  bool installed = false;
  // Pairs of product id and recommended version. One product may occur several times with
  // different versions.
  std::vector<std::pair<std::string, std::string> > bestWith = {};
  // Chooses between ACTUAL and NOT_ACTUAL. The unchecked state cannot be written as a row, so the
  // failure test sets it by hand.
  bool actual = true;
};

// Products "a", "b", "c" named "Alpha", "Beta", "Gamma"; release ids
// "<product>-<version>", names "<Product name> <version>".
struct Catalogue {
  explicit Catalogue(const std::vector<Row>& rows,
                     const std::map<std::string, std::vector<std::string> >& incompatible = {}) {
    const std::map<std::string, std::string> names = {{"a", "Alpha"}, {"b", "Beta"}, {"c", "Gamma"}};
    std::map<std::string, boost::shared_ptr<Product> > products;
    BuildManager::ReleaseList releases;
    for (const Row& row : rows) {
      // The reference points into the map, where a first use creates an empty pointer, so the
      // assignment below fills the map entry itself. Later rows with the same id find it filled
      // and share the one Product, with its incompatibility list already set.
      boost::shared_ptr<Product>& product = products[row.product];
      if (!product) {
        product = boost::make_shared<Product>(row.product, names.at(row.product));
        const auto found = incompatible.find(row.product);
        if (found != incompatible.end()) product->incompatible_with = found->second;
      }
      // The name is put together from the product name and the version, for example "Alpha 3.1".
      // The warnings and log lines are expected to contain it in this form.
      auto release = boost::make_shared<Release>(product, row.product + "-" + row.version,
                                                 product->name + " " + row.version, row.version, "0");
      release->selected = row.selected;
      release->actuality = row.actual ? Release::ACTUAL : Release::NOT_ACTUAL;
      // The installed version is made equal to the release's own, which is what counts as
      // installed.
      if (row.installed) release->installed_version = row.version;
      for (const auto& entry : row.bestWith) release->best_with.insert(entry);
      releases.push_back(release);
    }
    manager = boost::make_shared<BuildManager>(releases);
  }

  // Runs a checker over the catalogue.
  boost::shared_ptr<ReleasesCompatibilityChecker> check() const {
    // A new checker for each call, so the errors, warnings and records come from one walk.
    // accept() takes it over the releases, and the results are read from the checker afterwards.
    auto checker = boost::make_shared<ReleasesCompatibilityChecker>(manager.get(), nullptr);
    manager->accept(*checker);
    return checker;
  }

  boost::shared_ptr<BuildManager> manager;
};

class ReleasesCompat : public ::testing::Test {
 protected:
  // Runs before each test body, because the framework makes a new fixture for each test. The exact
  // English texts then do not depend on a locale set by another test.
  ReleasesCompat() { Messages::setLocale("C"); }
};

TEST_F(ReleasesCompat, IncompatibleProducts) {
  struct Case {
    const char* what;
    std::vector<Row> rows;
    std::map<std::string, std::vector<std::string> > incompatible;
    std::string error;
  };
  const std::string alphaBeta = "The products 'Alpha' and 'Beta' cannot be installed on the same server.";
  const std::string betaAlpha = "The products 'Beta' and 'Alpha' cannot be installed on the same server.";
  // The declaring product is named first, and the errors follow the catalogue order of the
  // declaring releases, joined by line breaks. A list on one side is enough, wherever that release
  // stands. A release takes part only if it is selected, actual and not already installed. Two
  // releases of one product are not held against each other, even when the product lists itself.
  const std::vector<Case> cases = {
      {"a single selected release", {{"a", "1.0"}}, {{"a", {"b"}}}, ""},
      {"both ways", {{"a", "1.0"}, {"b", "1.0"}}, {{"a", {"b"}}, {"b", {"a"}}}, alphaBeta + "\n" + betaAlpha},
      {"both ways, b first in the catalogue", {{"b", "1.0"}, {"a", "1.0"}}, {{"a", {"b"}}, {"b", {"a"}}},
       betaAlpha + "\n" + alphaBeta},
      {"one way", {{"a", "1.0"}, {"b", "1.0"}}, {{"a", {"b"}}}, alphaBeta},
      {"one way, declared by the later release", {{"b", "1.0"}, {"a", "1.0"}}, {{"a", {"b"}}}, alphaBeta},
      {"the other release not selected", {{"a", "1.0"}, {"b", "1.0", false}}, {{"a", {"b"}}}, ""},
      {"the other release installed", {{"a", "1.0"}, {"b", "1.0", true, true}}, {{"a", {"b"}}}, ""},
      {"the checked release installed", {{"a", "1.0", true, true}, {"b", "1.0"}}, {{"a", {"b"}}}, ""},
      {"the checked release not actual", {{"a", "1.0", true, false, {}, false}, {"b", "1.0"}}, {{"a", {"b"}}}, ""},
      {"two releases of one product", {{"a", "1.0"}, {"a", "2.0"}}, {{"a", {"a"}}}, ""},
      {"three products", {{"a", "1.0"}, {"b", "1.0"}, {"c", "1.0"}}, {{"a", {"b", "c"}}},
       alphaBeta + "\nThe products 'Alpha' and 'Gamma' cannot be installed on the same server."},
  };
  for (const Case& c : cases) {
    const auto checker = Catalogue(c.rows, c.incompatible).check();
    EXPECT_EQ(c.error, checker->errorText()) << c.what;
    EXPECT_EQ(!c.error.empty(), checker->isError()) << c.what;
    EXPECT_FALSE(checker->isWarning()) << c.what;
    EXPECT_TRUE(checker->bestWithRecords().empty()) << c.what;
  }
}

// The records flattened: "<id>|<name>|<version>: <id>|<name>|<version>|<instead of>; ...".
std::vector<std::string> flat(const std::vector<ReleasesCompatibilityChecker::BestWithRecord>& records) {
  // Turning the nested records into plain strings lets a whole result be compared at once and
  // printed readably when it differs.
  std::vector<std::string> out;
  for (const auto& record : records) {
    std::string line = record.productId + "|" + record.productName + "|" + record.version + ":";
    for (const auto& entry : record.entries)
      line += " " + entry.productId + "|" + entry.productName + "|" + entry.version + "|" + entry.insteadOf + ";";
    out.push_back(line);
  }
  return out;
}

TEST_F(ReleasesCompat, BestWithAdvice) {
  struct Case {
    const char* what;
    std::vector<Row> rows;
    std::string warning;
    std::vector<std::string> records;
  };
  // Ordered from low to high, while the first case writes its pairs from high to low, so the
  // highest version has to be found by comparison and not by position.
  const std::vector<std::pair<std::string, std::string> > betaOneTwo = {{"b", "1.0"}, {"b", "2.0"}};
  // With 1.0 and 2.0 recommended and 1.5 selected, the advice names 2.0. Selecting 1.0 gives no
  // warning, because any recommended version satisfies the advice. Each warning begins with a line
  // break, unlike the errors above. The text shows full versions and the record the middle part,
  // so "2:2.0-7" becomes 2.0. Advice from one release about two products shares a record with two
  // entries, while advice both ways makes two records.
  const std::vector<Case> cases = {
      {"the highest recommended version",
       {{"a", "3.1-4", true, false, {{"b", "2.0"}, {"b", "1.0"}}}, {"b", "1.5"}},
       "\nAlpha 3.1-4 works better with Beta 2.0, but Beta 1.5 was selected",
       {"a|Alpha|3.1: b|Beta|2.0|1.5;"}},
      {"the selected version is the highest", {{"a", "3.1", true, false, betaOneTwo}, {"b", "2.0"}}, "", {}},
      {"the selected version is a lower one", {{"a", "3.1", true, false, betaOneTwo}, {"b", "1.0"}}, "", {}},
      {"only a third product that is not selected",
       {{"a", "3.1", true, false, {{"c", "2.0"}}}, {"b", "1.5"}, {"c", "1.0", false}}, "", {}},
      {"advice of another release of the product only",
       {{"a", "3.0", false, false, {{"b", "2.0"}}}, {"a", "3.1"}, {"b", "1.5"}}, "", {}},
      {"0.0 is no recommendation", {{"a", "3.1", true, false, {{"b", "0.0"}}}, {"b", "1.5"}}, "", {}},
      {"the advised product installed", {{"a", "3.1", true, false, {{"b", "2.0"}}}, {"b", "1.5", true, true}}, "", {}},
      {"the advising product installed", {{"a", "3.1", true, true, {{"b", "2.0"}}}, {"b", "1.5"}}, "", {}},
      {"full versions in the text, version parts in the record",
       {{"a", "1:3.1-2", true, false, {{"b", "2:2.0-7"}}}, {"b", "1.5-3"}},
       "\nAlpha 1:3.1-2 works better with Beta 2:2.0-7, but Beta 1.5-3 was selected",
       {"a|Alpha|3.1: b|Beta|2.0|1.5;"}},
      {"two products advised by one release",
       {{"a", "3.1", true, false, {{"b", "2.0"}, {"c", "4.0"}}}, {"b", "1.5"}, {"c", "3.0"}},
       "\nAlpha 3.1 works better with Beta 2.0, but Beta 1.5 was selected"
       "\nAlpha 3.1 works better with Gamma 4.0, but Gamma 3.0 was selected",
       {"a|Alpha|3.1: b|Beta|2.0|1.5; c|Gamma|4.0|3.0;"}},
      {"advice both ways",
       {{"a", "3.1", true, false, {{"b", "2.0"}}}, {"b", "1.5", true, false, {{"a", "4.0"}}}},
       "\nAlpha 3.1 works better with Beta 2.0, but Beta 1.5 was selected"
       "\nBeta 1.5 works better with Alpha 4.0, but Alpha 3.1 was selected",
       {"a|Alpha|3.1: b|Beta|2.0|1.5;", "b|Beta|1.5: a|Alpha|4.0|3.1;"}},
  };
  for (const Case& c : cases) {
    const auto checker = Catalogue(c.rows).check();
    EXPECT_EQ(c.warning, checker->warningText()) << c.what;
    EXPECT_EQ(!c.warning.empty(), checker->isWarning()) << c.what;
    EXPECT_EQ(c.records, flat(checker->bestWithRecords())) << c.what;
    // Advice is a warning and must not raise the error state, just as the incompatibility cases
    // above leave the warning state clear.
    EXPECT_FALSE(checker->isError()) << c.what;
  }
}

TEST_F(ReleasesCompat, LogOfTheWalk) {
  core_test::FileThreshold threshold(3);
  core_test::LogTail tail;
  // The rows bring out the different reasons for passing a release over: Alpha 3.0 and Gamma 1.0
  // are not selected, and Gamma 0.9 is installed. Alpha 3.1 and Beta 1.5 remain to be checked
  // against each other.
  const Catalogue catalogue({{"a", "3.0", false, false, {{"b", "2.0"}}},
                             {"a", "3.1"},
                             {"b", "1.5"},
                             {"c", "1.0", false},
                             {"c", "0.9", true, true}});
  catalogue.check();
  const std::string log = tail.text();
  // The lines are looked up one by one, so neither their order nor further lines between them
  // matter here.
  for (const char* line :
       {"DEBUG: Checking selected releases for compatibility with each others.\n",
        "Alpha 3.0 not checked, skip check\n", "ReleasesCompatibilityChecker: check Alpha 3.1\n",
        "  secondary is Beta 1.5 checked and current, check it\n",
        "  debug: ReleasesCompatibilityChecker::isBestWith: have products Alpha 3.1 and Beta 1.5 any best "
        "with link?... yes \n",
        "    ReleasesCompatibilityChecker::reportBest: iterate by Alpha 3.1 best_with records \n",
        "  secondary Gamma 1.0 is not checked for install, skip\n", "  secondary Gamma 0.9 is current, skip\n",
        "Gamma 0.9 is currently installed, skip check\n"}) {
    EXPECT_NE(std::string::npos, log.find(line)) << line << "\n---\n" << log;
  }
  // While Alpha 3.1 is checked, the other release of its product is passed
  // over without a line.
  const std::size_t alpha = log.find("ReleasesCompatibilityChecker: check Alpha 3.1\n");
  const std::size_t beta = log.find("ReleasesCompatibilityChecker: check Beta 1.5\n");
  // If the Alpha line is missing, find gives npos, the largest value, and the test stops here
  // instead of passing that position to substr.
  ASSERT_LT(alpha, beta) << log;
  // The slice between the two headings holds what was logged while Alpha 3.1 was checked. The "not
  // checked" line for Alpha 3.0 belongs to the outer walk and lies before it.
  EXPECT_EQ(std::string::npos, log.substr(alpha, beta - alpha).find("Alpha 3.0")) << log;
}

TEST_F(ReleasesCompat, Failures) {
  // The actuality must be computed before the walk.
  Catalogue unchecked(std::vector<Row>{{"a", "1.0"}});
  // Overwrites the value the constructor has set. The catalogue is therefore not const here,
  // unlike the other ones.
  unchecked.manager->releases.front()->actuality = Release::NOT_CHECKED;
  EXPECT_TRUE(thrown_error([&] { unchecked.check(); }));

  const Catalogue same(std::vector<Row>{{"a", "1.0"}, {"a", "2.0"}});
  // The walk passes over two releases of one product, so it would not reach this error. The
  // checker is made without a walk and isBestWith is called directly with such a pair.
  ReleasesCompatibilityChecker checker(same.manager.get(), nullptr);
  const auto e = thrown_error(
      [&] { checker.isBestWith(*same.manager->releases[0], *same.manager->releases[1]); });
  ASSERT_TRUE(e);
  EXPECT_EQ("An internal error occured in ravel-kit, rev.303666 ReleasesCompatibilityChecker, line 98.",
            e->getMessages().back());
}

}  // namespace
