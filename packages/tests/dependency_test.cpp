// Dependencies: parsing and printing of dependency texts, the matching of a
// requirement against a provide, file dependencies with their MD5 records
// and link targets, clones, and the failures of both kinds.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/tests/test_support.h"
#include "packages/dependency.h"
#include "packages/intern.h"
#include "packages/package.h"

namespace {

using core_test::catalogue;
using core_test::codes;
using core_test::thrown_error;

// The tests append the place named in the message to this prefix and compare the whole text, so a
// change to either part, the number included, fails them.
const std::string kInternalPrefix = "An internal error occured in ravel-kit, rev.303666 ";

// An empty version column stands for a dependency without a condition, so the expected
// hasVersion() is derived from it. For "foo   >=   2" the parser gives name foo, op_ge and version
// 2, and printing joins them with single blanks as "foo >= 2".
TEST(DependencyLogical, ParsesNameOperatorAndVersion) {
  struct Row {
    std::string text;
    std::string name;
    DependencyLogical::op_t op;
    std::string version;  // full text; "" for none
    std::string print;
  };
  using D = DependencyLogical;
  const Row rows[] = {
      {"perl >= 5.8", "perl", D::op_ge, "5.8", "perl >= 5.8"},
      {"foo = 1:2.0-3", "foo", D::op_eq, "1:2.0-3", "foo = 1:2.0-3"},
      {"foo < 2", "foo", D::op_lt, "2", "foo < 2"},
      {"foo > 2", "foo", D::op_gt, "2", "foo > 2"},
      {"foo <= 2", "foo", D::op_le, "2", "foo <= 2"},
      {"foo", "foo", D::op_none, "", "foo"},
      // Blanks around the operator are not part of name or operator.
      {"foo   >=   2", "foo", D::op_ge, "2", "foo >= 2"},
      // Without a blank before the operator the name is the first character:
      // one character and an operator it is.
      {"a> 2", "a", D::op_gt, "2", "a > 2"},
      {"a<= 2", "a", D::op_le, "2", "a <= 2"},
      // A word before the last blank that does not end an operator: the
      // whole text is the name, blanks included.
      {"foo bar", "foo bar", D::op_none, "", "foo bar"},
      {"perl >= 5.8 ", "perl >= 5.8 ", D::op_none, "", "perl >= 5.8 "},
      {" /usr/bin/perl", " /usr/bin/perl", D::op_none, "", " /usr/bin/perl"},
      // Position 0 is never a separator.
      {"> 2", "> 2", D::op_none, "", "> 2"},
      {"rpmlib(CompressedFileNames) <= 3.0.4-1", "rpmlib(CompressedFileNames)", D::op_le, "3.0.4-1",
       "rpmlib(CompressedFileNames) <= 3.0.4-1"},
  };
  for (const Row& row : rows) {
    DependencyLogical dependency(row.text, nullptr);
    // Both sides are character pointers, so this compares addresses and shows that the name was
    // interned; the next check compares the characters.
    EXPECT_EQ(dependency.getName(), intern(row.name)) << row.text;
    EXPECT_EQ(dependency.name(), row.name) << row.text;
    EXPECT_EQ(dependency.getOperator(), row.op) << row.text;
    EXPECT_EQ(dependency.hasVersion(), !row.version.empty()) << row.text;
    if (dependency.hasVersion()) {
      EXPECT_EQ(dependency.getVersion().getFullVersion(), row.version) << row.text;
    }
    EXPECT_EQ(printed(dependency), row.print) << row.text;
  }
}

// A comparison word outside the five is read by its length and first
// character, as the maker's header lists expect (Debian's ">>" and "<<"
// among them), and the level-2 log line names it. A word with no blank
// before it keeps the name whole: the comparison is the run of '<', '=' and
// '>' that ends it, so "foo> 2" asks for foo, not for a package "f".
TEST(DependencyLogical, AnyOtherComparisonIsReadByItsLengthAndFirstCharacter) {
  // In these rows a logged word that starts with '>' is read as >= and one that starts with '<' as
  // <=, while other words are read as =. So ">=>" becomes ">=", but "->" and "bar=" become "=".
  struct Row {
    std::string text;
    std::string name;
    DependencyLogical::op_t op;
    std::string read;  // the comparison as printed
    std::string word;  // named by the log line; "" for none
  };
  using D = DependencyLogical;
  const Row rows[] = {
      {"foo => 2", "foo", D::op_eq, "=", "=>"},
      {"foo >> 2", "foo", D::op_ge, ">=", ">>"},
      {"foo << 2", "foo", D::op_le, "<=", "<<"},
      {"foo == 2", "foo", D::op_eq, "=", "=="},
      {"foo =< 2", "foo", D::op_eq, "=", "=<"},
      {"foo >=> 2", "foo", D::op_ge, ">=", ">=>"},
      {"foo= 2", "foo", D::op_eq, "=", ""},
      {"foo> 2", "foo", D::op_gt, ">", ""},
      {"foo<= 2", "foo", D::op_le, "<=", ""},
      {"foo -> 2", "foo", D::op_eq, "=", "->"},
      {"foo bar= 2", "foo", D::op_eq, "=", "bar="},
      {"ab> 2", "ab", D::op_gt, ">", ""},
      {"foo=> 2", "foo", D::op_eq, "=", "=>"},
  };
  for (const Row& row : rows) {
    core_test::LogTail tail;
    DependencyLogical dependency(row.text, nullptr);
    EXPECT_EQ(dependency.getName(), intern(row.name)) << row.text;
    EXPECT_EQ(dependency.getOperator(), row.op) << row.text;
    EXPECT_EQ(dependency.getVersion().getFullVersion(), "2") << row.text;
    EXPECT_EQ(printed(dependency), row.name + " " + row.read + " 2") << row.text;
    // Only the opening of the message is searched, so a row without a word fails on a log line of
    // any wording about its text. For "foo> 2" the run ">" is one of the five and nothing is
    // logged; in "foo=> 2" the run "=>" is not, and the line must appear.
    const std::size_t logged = tail.text().find("The dependency '" + row.text + "'");
    if (row.word.empty()) {
      EXPECT_EQ(logged, std::string::npos) << row.text << "\n" << tail.text();
    } else {
      const std::string line = "The dependency '" + row.text + "' compares with '" + row.word +
                               "', none of =, <, <=, >=, >: it is read as '" + row.read + "'.\n";
      EXPECT_NE(tail.text().find(line), std::string::npos) << line << tail.text();
    }
  }
}

// The version is what follows the last blank, so "foo >= " ends in an operator with nothing after
// it and the constructor throws. In "perl >= 5.8 " above, the word before the last blank is no
// operator, and the whole text becomes a name instead of an error.
TEST(DependencyLogical, EmptyVersionAfterAnOperatorIsRefused) {
  for (const char* text : {"foo >= ", "foo >=  ", "foo => "}) {
    const auto e = thrown_error([&] { DependencyLogical dependency(text, nullptr); });
    ASSERT_TRUE(e) << text;
    EXPECT_EQ(e->getMessages().back(), catalogue("err_empty_version")) << text;
  }
}

TEST(DependencyLogical, EmptyTextNamesTheOwnerAndIsAnInternalError) {
  Package owner("dep-test-owner", "1.0-2");
  owner.setArch("i386");
  std::ostringstream address;
  // The log shows the owner's address in bare hexadecimal: std::hex on an integer writes no 0x,
  // unlike the usual output of a pointer. A null owner gives a plain 0 in the same place.
  address << std::hex << reinterpret_cast<std::uintptr_t>(&owner);
  struct Row {
    Package* owner;
    std::string line;
  };
  const Row rows[] = {
      {nullptr, "Error: empty data for dependency of package 0\n"},
      {&owner, "Error: empty data for dependency of package " + address.str() + " dep-test-owner-1.0-2.i386\n"},
  };
  for (const Row& row : rows) {
    // The cast gives both elements one type; with a bare nullptr the element type of the braced
    // list could not be deduced. Empty and null text must end in the same error.
    for (const char* text : {"", static_cast<const char*>(nullptr)}) {
      core_test::LogTail tail;
      const auto e = thrown_error([&] { DependencyLogical dependency(text, row.owner); });
      ASSERT_TRUE(e);
      EXPECT_EQ(codes(*e), (std::vector<int>{3, 1, 1, 3}));
      EXPECT_EQ(e->getMessages().back(), kInternalPrefix + "DependencyLogical, line 27.");
      EXPECT_NE(tail.text().find(row.line), std::string::npos) << tail.text();
    }
  }
}

// The requirement is asked with the provide as argument. A side without a condition covers all
// versions, so "perl >= 5.8" matches "perl". "perl < 5.8" and "perl <= 5.8" share the versions
// below 5.8, but "perl >= 5.8" and "perl < 5.8" share none. The epoch is compared before the
// version: "foo > 1:1.0" accepts "foo = 2:0.1", because epoch 2 outranks 1 although 0.1 is below
// 1.0.
TEST(DependencyLogical, RequirementMatchesProvideWhenTheRangesOverlap) {
  struct Row {
    const char* require;
    const char* provide;
    bool match;
  };
  const Row rows[] = {
      {"perl >= 5.8", "perl = 5.8.8", true},
      {"perl >= 5.8", "perl", true},
      {"perl >= 5.8", "perl > 5.0", true},
      {"perl >= 5.8", "perl = 5.6", false},
      {"perl >= 5.8", "perl < 5.8", false},
      {"perl < 5.8", "perl <= 5.8", true},
      {"perl > 5.8", "perl = 5.8", false},
      {"perl", "perl = 1", true},
      {"perl = 5.8", "perl >= 5.8", true},
      {"perl = 5.8", "perl > 5.8", false},
      {"perl > 5.8", "perl >= 5.8", true},
      {"perl < 5.8", "perl > 5.0", true},
      {"perl > 6", "perl < 5", false},
      {"perl >= 5.8", "perlx = 5.8", false},
      // An epoch of 0 counts as none; a present non-zero epoch is higher
      // than none.
      {"foo >= 1.0", "foo = 1:0.5", true},
      {"foo = 1.0", "foo = 1:0.5", false},
      {"foo = 1:0.5", "foo = 9.0", false},
      {"foo >= 1:0.5", "foo = 9.0", false},
      {"foo < 1:0.5", "foo = 9.0", true},
      {"foo = 0:1.0", "foo = 1.0", true},
      {"foo = 1.0", "foo = 0:1.0", true},
      {"foo = 2:1.0", "foo = 1:9.0", false},
      {"foo > 1:1.0", "foo = 2:0.1", true},
      {"foo = 1:1.0", "foo = 1:1.0", true},
      // A release missing on either side does not count.
      {"foo = 1.0-1", "foo = 1.0", true},
      {"foo = 1.0", "foo = 1.0-7", true},
      {"foo = 1.0-1", "foo = 1.0-2", false},
      {"foo < 1.0-2", "foo = 1.0-1", true},
  };
  for (const Row& row : rows) {
    DependencyLogical require(row.require, nullptr);
    DependencyLogical provide(row.provide, nullptr);
    EXPECT_EQ(require.matches(provide), row.match) << row.require << " against " << row.provide;
  }
}

TEST(DependencyLogical, NamesComparedAndHashedByPointer) {
  const std::string first = "perl";
  // Building this name at run time keeps it from being the same literal as the first, so equal
  // pointers from getName() have to come from interning.
  std::string second = "per";
  second += "l";
  DependencyLogical a((first + " >= 5").c_str(), nullptr);
  DependencyLogical b(second, nullptr);
  DependencyLogical other("perl-base", nullptr);
  EXPECT_EQ(a.getName(), b.getName());
  EXPECT_TRUE(a.matches(b));
  EXPECT_TRUE(a.sameName(b));
  EXPECT_FALSE(a.identical(b)) << "the conditions differ";
  EXPECT_FALSE(a.sameName(other));
  // One of the two has a condition and the other has none, so equal hashes show that the condition
  // takes no part in the hash.
  EXPECT_EQ(a.hash(), b.hash());

  // identical() is stricter than matches(): "foo = 1.0" matches "foo = 0:1.0" in the table above,
  // yet the two are not identical, because a written epoch or release counts as a difference here.
  // Extra blanks do not count, since parsing drops them.
  struct Row {
    const char* left;
    const char* right;
    bool identical;
  };
  const Row rows[] = {
      {"foo >= 1.0", "foo >= 1.0", true},  {"foo >= 1.0", "foo >=  1.0", true},
      {"foo >= 1.0", "foo > 1.0", false},  {"foo = 1.0", "foo = 1.0-0", false},
      {"foo = 1.0", "foo = 0:1.0", false}, {"foo", "foo", true},
      {"foo", "foo = 1", false},           {"foo", "bar", false},
  };
  for (const Row& row : rows) {
    DependencyLogical left(row.left, nullptr);
    DependencyLogical right(row.right, nullptr);
    EXPECT_EQ(left.identical(right), row.identical) << row.left << " / " << row.right;
  }
}

// A null owner is replaced by one package that logical and file dependencies share, so getOwner()
// gives a real package even when none was passed. The addresses must be equal, not just the
// printed names.
TEST(DependencyLogical, OwnerlessDependenciesShareTheDummyMasterPackage) {
  DependencyLogical a("a", nullptr);
  DependencyFile b("/b", 0, "", nullptr);
  ASSERT_NE(a.getOwner(), nullptr);
  EXPECT_EQ(a.getOwner(), b.getOwner());
  std::ostringstream owner;
  owner << *a.getOwner();
  EXPECT_EQ(owner.str(), "dummy_masterpackage_for_dependency-1.2.3");
  EXPECT_EQ(a.getOwner()->getType(), 'd');

  Package package("dep-owner", "1");
  DependencyLogical owned("x", &package);
  EXPECT_EQ(owned.getOwner(), &package);
}

// The resolved list keeps its order and ends with null at any length, and a
// clear followed by a new fill (a rebuild) leaves only the new provides.
TEST(Dependency, ResolvedListKeepsOrderAcrossClears) {
  // The requirement is given bare pointers, so the provides are declared first and are destroyed
  // after it.
  std::vector<std::unique_ptr<DependencyLogical>> provides;
  for (int i = 0; i < 4; ++i) provides.emplace_back(new DependencyLogical("lib = " + std::to_string(i), nullptr));
  DependencyLogical require("lib", nullptr);
  // The counts grow to 4, drop to 1 and rise to 3, so an entry left over from a longer fill would
  // show up behind a shorter one.
  for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{4}, std::size_t{1}, std::size_t{3}}) {
    require.clearResolved();
    // Filling from the highest index down makes the order differ from that of creation: a count of
    // 3 adds "lib = 2", "lib = 1" and "lib = 0", and the list must return them in that order.
    for (std::size_t i = 0; i < count; ++i) require.addResolved(provides[count - 1 - i].get());
    for (std::size_t i = 0; i < count; ++i) {
      EXPECT_EQ(require.getResolved(i), provides[count - 1 - i].get()) << count << " provides, entry " << i;
    }
    EXPECT_EQ(require.getResolved(count), nullptr) << count << " provides";
    // One place past the terminator must read as null too; after the drop from 4 to 1, that is
    // where the third entry of the old fill would be seen.
    EXPECT_EQ(require.getResolved(count + 1), nullptr) << count << " provides";
  }
}

TEST(DependencyLogical, CloneSharesTheConditionAndStartsUnresolved) {
  DependencyLogical provide("perl = 5.8.8", nullptr);
  std::unique_ptr<DependencyLogical> original(new DependencyLogical("perl >= 5.8", nullptr));
  // Resolving the original before cloning gives the later null check its meaning: the clone has to
  // start without a provide that the original really has.
  original->addResolved(&provide);
  std::unique_ptr<Dependency> clone(original->clone());
  auto* logical = dynamic_cast<DependencyLogical*>(clone.get());
  ASSERT_NE(logical, nullptr);
  EXPECT_EQ(&logical->getVersion(), &original->getVersion()) << "the version object is shared";
  EXPECT_TRUE(logical->identical(*original));
  EXPECT_EQ(logical->getOwner(), original->getOwner());
  EXPECT_EQ(clone->getResolved(0), nullptr);
  EXPECT_EQ(original->getResolved(0), &provide);
  EXPECT_EQ(original->getResolved(1), nullptr);

  // The shared version has to last until its last holder is gone. Both checks below read it
  // through the clone, one to print it and one to compare 5.8 with 5.8.8.
  original.reset();
  EXPECT_EQ(printed(*clone), "perl >= 5.8") << "the clone outlives the original's version";
  EXPECT_TRUE(clone->matches(provide));
}

// While a VersionSharing object lives, new conditions with equal version text get one version
// object from it. Nested sharings behave as a stack: current() returns the innermost, goes back to
// the outer one when the inner ends, and is null when none is left.
TEST(VersionSharing, ConditionsOfEqualTextShareOneVersionOnlyWhileASharingLives) {
  DependencyLogical before("a >= 1.2-3", nullptr);
  // Declared outside the block so that these dependencies outlive the sharing; their versions must
  // stay readable after it is destroyed.
  std::unique_ptr<DependencyLogical> first, second, other, failed;
  {
    VersionSharing sharing;
    EXPECT_EQ(VersionSharing::current(), &sharing);
    first.reset(new DependencyLogical("a >= 1.2-3", nullptr));
    second.reset(new DependencyLogical("b < 1.2-3", nullptr));
    other.reset(new DependencyLogical("a >= 1.2-30", nullptr));
    {
      VersionSharing inner;
      EXPECT_EQ(VersionSharing::current(), &inner);
      DependencyLogical nested("c = 1.2-3", nullptr);
      EXPECT_NE(&nested.getVersion(), &first->getVersion()) << "the innermost sharing serves";
    }
    EXPECT_EQ(VersionSharing::current(), &sharing);
    // A text that builds no version is refused every time, not remembered.
    for (int i = 0; i < 2; ++i) {
      // The same text is tried twice because an entry left behind by the first failure could make
      // the second attempt end differently.
      const auto e = thrown_error([&] { failed.reset(new DependencyLogical("d >=  ", nullptr)); });
      ASSERT_TRUE(e);
      EXPECT_EQ(e->getMessages().back(), catalogue("err_empty_version"));
    }
  }
  EXPECT_EQ(VersionSharing::current(), nullptr);
  DependencyLogical after("a >= 1.2-3", nullptr);

  // The version text alone decides: name and operator differ between "a >= 1.2-3" and "b < 1.2-3",
  // yet both hold one version. "1.2-30" only begins with that text and gets its own.
  EXPECT_EQ(&first->getVersion(), &second->getVersion());
  EXPECT_NE(&first->getVersion(), &other->getVersion());
  // The dependencies before and after were built while no sharing was alive, so neither joins in,
  // although their text is the same.
  EXPECT_NE(&first->getVersion(), &before.getVersion());
  EXPECT_NE(&first->getVersion(), &after.getVersion());
  EXPECT_EQ(printed(*second), "b < 1.2-3");
  EXPECT_EQ(first->getOperator(), DependencyLogical::op_ge);
  EXPECT_EQ(second->getOperator(), DependencyLogical::op_lt);
  EXPECT_EQ(printed(*other), "a >= 1.2-30");
  // The shared version outlives the dependency it was made for.
  first.reset();
  EXPECT_EQ(second->getVersion().getFullVersion(), "1.2-3");
  // The constructor threw before reset() was reached, so the pointer was never set.
  EXPECT_EQ(failed, nullptr);
}

// The cut comes after the last slash, which stays with the directory, so joining the two parts
// gives the path back. A path ending in a slash has an empty base name, and one without a slash an
// empty directory. The last row has a directory of 302 characters, so the split may not rely on
// short paths.
TEST(DependencyFile, PathSplitsIntoInternedDirectoryAndBaseName) {
  struct Row {
    std::string path;
    std::string directory;
    std::string base;
  };
  const Row rows[] = {
      {"/usr/bin/perl", "/usr/bin/", "perl"},
      {"/perl", "/", "perl"},
      {"/usr/lib/", "/usr/lib/", ""},
      {"perl", "", "perl"},
      {"/" + std::string(300, 'p') + "/x", "/" + std::string(300, 'p') + "/", "x"},
  };
  for (const Row& row : rows) {
    DependencyFile file(row.path, 0, "", nullptr);
    EXPECT_EQ(file.getDirectory(), intern(row.directory)) << row.path;
    EXPECT_EQ(file.getBaseName(), intern(row.base)) << row.path;
    EXPECT_EQ(printed(file), row.path);
    EXPECT_EQ(file.name(), row.path);
  }
}

// For files the path is the whole identity: mode, checksum and link target play no part in
// matches(), identical(), sameName() or hash(). Logical dependencies differ here, as their
// identical() also compares the condition. Code that needs to know whether the contents agree has
// to compare getMd5OrLink() itself.
TEST(DependencyFile, MatchesOnlyFilesOfTheSamePathWhateverModeAndChecksum) {
  const std::string digest = "0123456789abcdef0123456789abcdef";
  DependencyFile require("/usr/bin/perl", 0, "", nullptr);
  DependencyFile regular("/usr/bin/perl", 0100755, digest, nullptr);
  DependencyFile link("/usr/bin/perl", 0120777, "/usr/bin/perl5.8", nullptr);
  DependencyFile elsewhere("/usr/local/bin/perl", 0100755, digest, nullptr);
  DependencyLogical logical("/usr/bin/perl", nullptr);
  EXPECT_TRUE(require.matches(regular));
  EXPECT_TRUE(require.matches(link));
  EXPECT_TRUE(require.identical(link));
  EXPECT_TRUE(require.sameName(regular));
  EXPECT_EQ(require.hash(), link.hash());
  EXPECT_FALSE(require.matches(elsewhere));
  EXPECT_FALSE(require.matches(logical)) << "a file never matches a logical provide of that name";
  EXPECT_FALSE(logical.matches(require));
  EXPECT_FALSE(logical.sameName(require));
}

// The file type bits of the mode decide how the text is stored. For a regular file it becomes a
// checksum, with upper-case hex digits returned in lower case; for the other types in the table it
// is kept unchanged as a link target, even for a directory. A regular file with an empty text has
// no checksum, and getMd5() is null.
TEST(DependencyFile, ModeDecidesBetweenChecksumAndLinkTarget) {
  const std::string digest = "0123456789ABCDEF0123456789abcdef";
  struct Row {
    std::int32_t mode;
    std::string text;
    bool regular;
    bool directory;
    bool hasMd5;
    std::string md5OrLink;
  };
  const Row rows[] = {
      {0100644, digest, true, false, true, "0123456789abcdef0123456789abcdef"},
      // A SHA-256 digest, as current package tools write them, is kept whole.
      {0100644, digest + digest, true, false, true,
       "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"},
      {0, digest, true, false, true, "0123456789abcdef0123456789abcdef"},  // no type bits: regular
      {0100644, "", true, false, false, ""},
      {0120777, "/usr/bin/a", false, false, false, "/usr/bin/a"},
      {040755, "", false, true, false, ""},
      {040755, "anything", false, true, false, "anything"},
      {020644, "", false, false, false, ""},
  };
  for (const Row& row : rows) {
    DependencyFile file("/usr/bin/x", row.mode, row.text, nullptr);
    EXPECT_EQ(file.isRegularFile(), row.regular) << std::oct << row.mode;
    EXPECT_EQ(file.isDirectory(), row.directory) << std::oct << row.mode;
    EXPECT_EQ(file.getMd5() != nullptr, row.hasMd5) << std::oct << row.mode;
    EXPECT_EQ(file.getMd5OrLink(), row.md5OrLink) << std::oct << row.mode;
    EXPECT_EQ(file.getMode(), row.mode);
    if (!row.hasMd5) {
      EXPECT_EQ(file.getLinkTarget(), intern(row.md5OrLink));
    }
  }

  DependencyFile file("/usr/bin/x", 0100644, digest, nullptr);
  // Keeping the pointer lets the next check show that the record itself stays in place, not merely
  // that its digits are equal.
  const DependencyFile::md5rep_t* first = file.getMd5();
  file.setMd5OrLink("");
  EXPECT_EQ(file.getMd5(), first) << "an empty text changes nothing";
  file.setMd5OrLink(std::string(32, 'f').c_str());
  EXPECT_EQ(file.getMd5OrLink(), std::string(32, 'f'));
}

// The constructor itself checks the text and throws, so no object results. "abc" fails on its
// length, 3 in the message; the 32-character text starting with g passes the length check and
// fails on that character, reported with its code 103.
TEST(DependencyFile, BadChecksumBuildsNothing) {
  struct Row {
    std::string text;
    std::string message;
  };
  const Row rows[] = {
      {"abc", "MD5 string size is not 32- 3 abc"},
      {"g" + std::string(31, '0'), "MD5 string contains non-hex symbol: g (103)"},
  };
  for (const Row& row : rows) {
    // googletest allows one stderr capture at a time, so each round ends its capture before the
    // next begins. The captured text is dropped.
    testing::internal::CaptureStderr();
    const auto e = thrown_error([&] { DependencyFile file("/a", 0100644, row.text, nullptr); });
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(e) << row.text;
    EXPECT_EQ(codes(*e), (std::vector<int>{3, 1, 1, 3}));
    EXPECT_EQ(e->getMessages().back(), row.message);
  }
  // A symbolic link takes the same text as its target.
  DependencyFile link("/a", 0120777, "abc", nullptr);
  EXPECT_EQ(link.getMd5OrLink(), "abc");
}

// The originals differ in type, yet both clones report mode 12345, no checksum and no link target.
// A clone is still identical() to its original, since only the paths count there, but it cannot
// stand in for it where contents are compared.
TEST(DependencyFile, CloneKeepsThePathAndForgetsModeAndChecksum) {
  Package owner("file-owner", "1");
  DependencyFile regular("/usr/bin/a", 0100755, std::string(32, 'a'), &owner);
  DependencyFile link("/usr/bin/l", 0120777, "/usr/bin/a", &owner);
  for (const DependencyFile* original : {&regular, &link}) {
    std::unique_ptr<Dependency> clone(original->clone());
    auto* file = dynamic_cast<DependencyFile*>(clone.get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getMode(), 12345);
    EXPECT_EQ(file->getMd5OrLink(), "");
    EXPECT_EQ(file->getMd5(), nullptr);
    EXPECT_EQ(file->getOwner(), &owner);
    EXPECT_TRUE(file->identical(*original));
    EXPECT_EQ(printed(*file), printed(*original));
  }
}

// The operators are called directly because a plain new expression would pass the right size. A
// derived class that added fields and inherited the operator would ask for its own larger size and
// get this error.
TEST(DependencyPools, RequestsOfAnotherSizeAreInternalErrors) {
  struct Row {
    std::function<void()> request;
    std::string message;
  };
  const Row rows[] = {
      {[] { DependencyFile::operator new(sizeof(DependencyFile) + 8); }, kInternalPrefix + "DependencyFile, line 177."},
      {[] { DependencyFile::md5rep_t::operator new(8); }, kInternalPrefix + "md5rep, line 8."},
  };
  for (const Row& row : rows) {
    const auto e = thrown_error(row.request);
    ASSERT_TRUE(e);
    EXPECT_EQ(codes(*e), (std::vector<int>{3, 1, 1, 3}));
    EXPECT_EQ(e->getMessages().back(), row.message);
  }
}

TEST(DependencyPools, FileDependenciesComeFromChunksAndStayDistinct) {
  // More than one chunk of 16384: every object is distinct and keeps its
  // own path, checksum and link.
  std::vector<std::unique_ptr<DependencyFile>> files;
  // Index 16384 is the first object beyond a full chunk, so 100 objects need a second one.
  const int count = 16384 + 100;
  for (int i = 0; i < count; ++i) {
    const std::string path = "/pool/" + std::to_string(i);
    if (i % 2 == 0) {
      // Room for 32 hex digits and the terminator. Padding gives the number the length of a
      // checksum: 16 becomes thirty zeros followed by 10.
      char digest[33];
      std::snprintf(digest, sizeof digest, "%032x", i);
      files.emplace_back(new DependencyFile(path, 0100644, digest, nullptr));
    } else {
      files.emplace_back(new DependencyFile(path, 0120777, "/target/" + std::to_string(i), nullptr));
    }
  }
  // Reading starts after all objects exist, so a later object written over an earlier one would
  // show. The step is odd, so the samples 0, 997, 1994 and so on up to 15952 alternate between
  // regular files and links.
  for (int i = 0; i < count; i += 997) {
    EXPECT_EQ(files[i]->name(), "/pool/" + std::to_string(i));
    char digest[33];
    std::snprintf(digest, sizeof digest, "%032x", i);
    EXPECT_EQ(files[i]->getMd5OrLink(), i % 2 == 0 ? std::string(digest) : "/target/" + std::to_string(i));
  }
  EXPECT_NE(files[0].get(), files[16384].get());
}

// The rule is a prefix match on "rpmlib(" at position 0: the parenthesis must be there, and a
// leading blank is enough to miss. Both functions must agree on each row, and isRpmlibName() has
// to answer false for null.
TEST(Dependency, RpmlibRequirementsAreIgnored) {
  struct Row {
    const char* text;
    bool ignored;
  };
  const Row rows[] = {
      {"rpmlib(CompressedFileNames) <= 3.0.4-1", true},
      {"rpmlib(", true},
      {"librpm", false},
      {"rpmlib", false},
      {" rpmlib(x)", false},
      {"", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(isIgnoredRequire(row.text), row.ignored) << row.text;
    EXPECT_EQ(isRpmlibName(row.text), row.ignored) << row.text;
  }
  EXPECT_FALSE(isRpmlibName(nullptr));
}

}  // namespace
