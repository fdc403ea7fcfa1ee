// The package base: construction, fields, printed form and default file
// name, and the base readInfo.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/tests/test_support.h"
#include "log/log.h"
#include "packages/intern.h"
#include "packages/package.h"

namespace {

using core_test::catalogue;
using core_test::codes;
using core_test::thrown_error;

// Goes through operator<<, so that the rows below can hold it against printed() and expect the
// same text from both.
std::string streamed(const Package& package) {
  std::ostringstream out;
  out << package;
  return out.str();
}

TEST(Package, NewPackageHasInternedNameAndEmptyFields) {
  const std::string name = "package-test-fresh";
  Package package(name, "1.0-2");
  // Both sides are const char pointers, so EXPECT_EQ compares addresses, not letters; the arch
  // check below needs EXPECT_STREQ to compare the text.
  EXPECT_EQ(package.getName(), intern(name)) << "the name is the pool's pointer";
  EXPECT_EQ(package.getVersion().getFullVersion(), "1.0-2");
  EXPECT_EQ(package.getType(), 'n');
  EXPECT_STREQ(package.getArch(), "");
  EXPECT_EQ(package.getBuildTime(), 0u);
  EXPECT_TRUE(package.getMd5().isZero());
  EXPECT_EQ(package.getInstallTime(), 0);
  EXPECT_EQ(package.getSize(), 0);
  EXPECT_EQ(package.getSource(), nullptr);
}

TEST(Package, EmptyVersionTextIsRefused) {
  const auto e = thrown_error([] { Package package("foo", ""); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->getMessages().back(), catalogue("err_empty_version"));
}

TEST(Package, PrintedFormAndDefaultFileName) {
  struct Row {
    const char* version;  // null: no version at all
    const char* arch;     // null: never set
    std::string print;
    std::string filename;
  };
  // The printed form keeps the whole version, while the default file name drops the release and
  // the arch but keeps the epoch: 2:1.0-3 on i386 prints as foo-2:1.0-3.i386 and gives foo-2:1.0.
  // An arch never set is left out of the print; an empty one prints as noarch.
  const Row rows[] = {
      {"2:1.0-3", "i386", "foo-2:1.0-3.i386", "foo-2:1.0"},
      {"2:1.0", "i386", "foo-2:1.0.i386", "foo-2:1.0"},
      {"1.0-3", nullptr, "foo-1.0-3", "foo-1.0"},
      {"1.0-3", "", "foo-1.0-3.noarch", "foo-1.0"},
      {nullptr, "x86_64", "foo.x86_64", "foo-(no version)"},
      {nullptr, nullptr, "foo", "foo-(no version)"},
  };
  for (const Row& row : rows) {
    // The conditional has type Version* in both cases, so a row without a version still reaches
    // the constructor that takes a Version pointer.
    Package package("foo", row.version ? new Version(row.version) : nullptr);
    // A null arch must skip the call, since setArch turns null into noarch and the row would then
    // print foo-1.0-3.noarch.
    if (row.arch) package.setArch(row.arch);
    EXPECT_EQ(streamed(package), row.print);
    EXPECT_EQ(printed(package), row.print);
    EXPECT_EQ(package.getFilename(), row.filename) << row.print;
  }
}

TEST(Package, DefaultFileNameIsFixedOnFirstUseAndAGivenOneIsKept) {
  Package named("foo", "1.0-1");
  named.setFilename("dir/foo-1.0-1.i386.rpm");
  EXPECT_EQ(named.getFilename(), "dir/foo-1.0-1.i386.rpm");

  Package unnamed("foo", "1.0-1");
  // A reference, so it is compared before setFilename("") can change the string it refers to.
  const std::string& first = unnamed.getFilename();
  EXPECT_EQ(first, "foo-1.0");
  unnamed.setFilename("");
  EXPECT_EQ(unnamed.getFilename(), "foo-1.0") << "an emptied name is derived again";
}

TEST(Package, MissingVersionIsTheNullPointerError) {
  Package package("foo", static_cast<Version*>(nullptr));
  EXPECT_FALSE(package.hasVersion());
  // Construction accepts the null version; the error comes only on access, so code that may meet
  // such a package has to ask hasVersion first.
  const auto e = thrown_error([&] { package.getVersion(); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->getClass(), 3);
  EXPECT_NE(e->getMessages().back().find("Try of use NULL pointer"), std::string::npos);
}

TEST(Package, ArchIsInternedAndEmptyMeansNoarch) {
  Package package("foo", "1");
  const std::string arch = "x86_64";
  package.setArch(arch);
  EXPECT_EQ(package.getArch(), intern("x86_64"));
  package.setArch("");
  EXPECT_EQ(package.getArch(), intern("noarch"));
  package.setArch("i386");
  package.setArch(static_cast<const char*>(nullptr));
  // The i386 set in between matters: without it, a null that changed nothing would pass on the
  // noarch left by the empty string.
  EXPECT_EQ(package.getArch(), intern("noarch"));
}

TEST(Package, SetTypeChains) {
  Package package("foo", "1");
  EXPECT_EQ(package.setType('b'), &package);
  EXPECT_EQ(package.getType(), 'b');
  EXPECT_EQ(package.setType('s')->setType('u')->getType(), 'u');
}

TEST(Package, NumbersFromTextKeepTheOldValueOnBadInput) {
  struct Row {
    std::string text;
    bool ok;
    // Compared only when ok is true; refused rows just carry 0.
    std::int64_t value;
  };
  // Empty text counts as 0 and a leading plus is accepted, but a leading space, a letter or a dot
  // is refused. The last accepted number is 2^63 - 1, for the unsigned build time as well as for
  // the size.
  const Row rows[] = {
      {"1234", true, 1234},
      {"", true, 0},
      {"+7", true, 7},
      {"2147483647", true, 2147483647},
      {"12a", false, 0},
      {" 12", false, 0},
      // Times after 2038 and files over 2 GiB are valid; only the 64-bit
      // range is a limit.
      {"2147483648", true, 2147483648LL},
      {"3000000000", true, 3000000000LL},
      {"9223372036854775807", true, 9223372036854775807LL},
      {"9223372036854775808", false, 0},
      {"1.5", false, 0},
  };
  for (const Row& row : rows) {
    // The starting values 99 and 55 occur in no row, so a value kept after an error can't be
    // confused with one parsed from the text.
    Package package("foo", "1");
    package.setBuildTime(99u);
    package.setSize("55");
    const auto buildError = thrown_error([&] { package.setBuildTime(row.text); });
    const auto sizeError = thrown_error([&] { package.setSize(row.text); });
    // These asserts end the test on a mismatch, so the else branch below never dereferences an
    // empty error.
    ASSERT_EQ(!buildError, row.ok) << row.text;
    ASSERT_EQ(!sizeError, row.ok) << row.text;
    if (row.ok) {
      EXPECT_EQ(package.getBuildTime(), static_cast<std::uint64_t>(row.value));
      EXPECT_EQ(package.getSize(), row.value);
    } else {
      EXPECT_EQ(buildError->getMessages().back(), catalogue("err_non_digit"));
      EXPECT_EQ(codes(*buildError), (std::vector<int>{0, 0, 0, 0})) << "a catcher fills the codes";
      EXPECT_EQ(package.getBuildTime(), 99u) << row.text;
      EXPECT_EQ(package.getSize(), 55) << row.text;
    }
  }
}

TEST(Package, Md5FromText) {
  Package package("foo", "1");
  package.setMd5("D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(md5ToHex(package.getMd5()), "d41d8cd98f00b204e9800998ecf8427e");
  package.setMd5(static_cast<const char*>(nullptr));
  // The digest set above was not zero, so this shows that null clears it.
  EXPECT_TRUE(package.getMd5().isZero());
  const auto e = thrown_error([&] { package.setMd5("abc"); });
  ASSERT_TRUE(e);
  // The message carries the length found and then the text itself, here 3 and abc.
  EXPECT_EQ(e->getText(), "MD5 string size is not 32- 3 abc\n");
}

TEST(Package, BaseClassCannotRead) {
  Package package("foo", "1");
  const auto e = thrown_error([&] { package.readInfo(); });
  ASSERT_TRUE(e);
  // Unlike the number setters, which leave the codes at zero for a catcher, readInfo throws with
  // its codes already filled.
  EXPECT_EQ(codes(*e), (std::vector<int>{0, 1, 1, 3}));
  EXPECT_EQ(e->getText(), "Internal error: the readInfo() method is not supported by the Package class\n");
}

TEST(Package, LoggedAsPrinted) {
  core_test::LogTail tail;
  Package package("logged-package", "3:2.1-7");
  package.setArch("ppc");
  LogStream(2) << "seen " << package << std::endl;
  // The newline in the expected text proves that nothing follows the arch; the search allows for
  // other text before it.
  EXPECT_NE(tail.text().find("seen logged-package-3:2.1-7.ppc\n"), std::string::npos) << tail.text();
}

}  // namespace
