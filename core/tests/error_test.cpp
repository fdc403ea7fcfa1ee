/*
 * Pins down how error keeps its messages and its four codes (class, retry, system state, support,
 * in that order) and turns them into text. A message is streamed in with <<, and catchers add
 * further ones with pushMessage or pushInnerMessage, which fill codes still at 0. getText gives
 * each message a line, and getReport appends advice picked by the codes.
 */
#include "core/error.h"

#include <gtest/gtest.h>

#include <boost/format.hpp>
#include <vector>

#include "messages/messages.h"

namespace {

struct ReportCase {
  const char* name;
  int codes[4];
  const char* message;
  std::string expected_report;
};

TEST(ErrorTest, ReportAddsTheAdviceTheCodesSelect) {
  const std::string stable = "Not all packages were installed.";
  const std::string unsure = Messages::getMessage("error_sys_unsure");
  const std::string broken = "Attention! Your software might be inoperable.";
  const std::string again = "Please try installing packages again later.";
  const std::string supp_none = "Please resolve this issue and try installing the packages again.";
  const std::string supp_maybe = Messages::getMessage("error_supp_maybe");
  const std::string supp_need = "Please, contact product technical support.";

  // System state picks the first advice line, retry 2 adds the try-again line and support picks
  // the last: {1, 2, 2, 2} gives unsure, again, supp_maybe. With state 0 the first line stays
  // empty, hence the double newline in the retry case. Class 2 gets the text alone whatever its
  // other codes here, and out-of-range codes add nothing.
  const ReportCase cases[] = {
      {"nothing set", {0, 0, 0, 0}, "", "\n"},
      {"internal", {3, 1, 1, 3}, "X", "X\n" + stable + "\n" + supp_need},
      {"repository, retry", {1, 2, 2, 2}, "X", "X\n" + unsure + "\n" + again + "\n" + supp_maybe},
      {"user: text alone", {2, 2, 3, 3}, "X", "X\n"},
      {"retry without state", {4, 2, 0, 1}, "X", "X\n\n" + again + "\n" + supp_none},
      {"broken, no support", {6, 1, 3, 0}, "X", "X\n" + broken},
      {"codes out of range", {5, 7, 9, 4}, "X", "X\n"},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    error e(c.codes[0], c.codes[1], c.codes[2], c.codes[3]);
    e << c.message;
    EXPECT_EQ(std::string(c.message) + "\n", e.getText());
    EXPECT_EQ(c.expected_report, e.getReport());
  }
}

TEST(ErrorTest, ClassNames) {
  // Indexed by class: 1 to 6 have names, while 0 and 7 lie outside and share the fallback.
  const char* const expected[] = {"e_class broken", "repository", "user",         "internal",
                                  "system",         "dependencies", "packages", "e_class broken"};
  for (int cls = 0; cls <= 7; ++cls) {
    EXPECT_STREQ(expected[cls], error(cls, 0, 0, 0).getClassName()) << cls;
  }
  EXPECT_STREQ("e_class broken", error().getClassName());
}

enum class UpdateMode { none = 0, patch = 3 };

TEST(ErrorTest, CatchersAddContextNewestFirstAndFillOnlyUnsetCodes) {
  error caught;
  try {
    try {
      throw error(5, 0, 1, 0) << "A " << 42 << ' ' << UpdateMode::patch;
    } catch (error& e) {
      e.pushMessage(4, 1, 1, 2)
          << boost::format(Messages::getMessage("err_mkdir")) % "/a" % "Not a directory";
      // The bare throw passes on the same object, with the context added through the reference.
      throw;
    }
  } catch (error& e) {
    caught = e;
  }
  EXPECT_EQ("Failed to create the directory /a: Not a directory\nA 42 3\n", caught.getText());
  // From (5, 0, 1, 0), pushing (4, 1, 1, 2) changes only the zeros: (5, 1, 1, 2).
  EXPECT_EQ(5, caught.getClass());
  EXPECT_EQ(1, caught.getRetry());
  EXPECT_EQ(1, caught.getSystemState());
  EXPECT_EQ(2, caught.getSupport());
}

TEST(ErrorTest, InnerMessageGoesFirstWhileAppendsStillReachTheNewest) {
  error e(0, 0, 0, 0);
  e << "outer";
  e.pushInnerMessage(6, 1, 2, 3) << " and more";
  // The pushed inner message stays empty and prints as the second, blank line, because << went to
  // "outer".
  EXPECT_EQ("outer and more\n\n", e.getText());
  EXPECT_EQ(6, e.getClass());
  EXPECT_EQ(3, e.getSupport());
}

TEST(ErrorTest, CopiesKeepMessagesCodesAndTags) {
  error e(1, 2, 3, 1);
  e << "first";
  e.pushMessage(0, 0, 0, 0) << "second";
  e.addTag(0).addTag(1);
  const error copy = e;
  EXPECT_EQ(e.getMessages(), copy.getMessages());
  EXPECT_EQ(e.getReport(), copy.getReport());
  EXPECT_TRUE(copy.hasTag(0));
  EXPECT_TRUE(copy.hasTag(1));
  EXPECT_FALSE(copy.hasTag(2));
}

TEST(ErrorTest, WithCodesReplacesEveryCodeAndKeepsMessagesAndTags) {
  error e(4, 2, 2, 2);
  e << "inner";
  e.pushMessage(0, 0, 0, 0) << "outer";
  e.addTag(1);
  // Unlike pushMessage, this overwrites codes that are already set: (4, 2, 2, 2) becomes (1, 1, 1,
  // 3).
  const error copy = with_codes(e, 1, 1, 1, 3);
  EXPECT_EQ(e.getMessages(), copy.getMessages());
  EXPECT_EQ((std::vector<int>{1, 1, 1, 3}),
            (std::vector<int>{copy.getClass(), copy.getRetry(), copy.getSystemState(), copy.getSupport()}));
  EXPECT_TRUE(copy.hasTag(1));
  EXPECT_FALSE(copy.hasTag(0));
}

TEST(ErrorTest, InternalErrorNamesRevisionUnitAndLine) {
  error e = internal_error("PkgManager", 2818);
  EXPECT_EQ("An internal error occured in ravel-kit, rev.303666 PkgManager, line 2818.",
            e.getMessages().back());
  EXPECT_EQ(3, e.getClass());
  EXPECT_EQ(1, e.getRetry());
  EXPECT_EQ(1, e.getSystemState());
  EXPECT_EQ(3, e.getSupport());

  error other = internal_error("Installer", 10, 3, 1, 0, 2);
  EXPECT_EQ(0, other.getSystemState());
  EXPECT_EQ(2, other.getSupport());

  // INTERNAL_ERROR records the line it stands on, so it must directly follow this one; a line put
  // between them breaks the expected number.
  const int line = __LINE__ + 1;
  error here = INTERNAL_ERROR();
  EXPECT_EQ("An internal error occured in ravel-kit, rev.303666 error_test, line " +
                std::to_string(line) + ".",
            here.getMessages().back());
}

TEST(ErrorTest, SourceUnitNameDropsDirectoryAndExtension) {
  EXPECT_EQ("PkgManager", source_unit_name("/src/packages/PkgManager.cpp"));
  EXPECT_EQ("main", source_unit_name("main.cc"));
  // The dots of the leading ../ must not count as the start of an extension.
  EXPECT_EQ("checked_pointer", source_unit_name("../core/checked_pointer"));
}

}  // namespace
