// The console wizard's confirmation hook: an internal error until the
// wizard sets it, the question handed over and the answer passed back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package_tools/freebsd_ports/freebsd_settings.h"
#include "core/tests/test_support.h"

namespace {

TEST(ConfirmationHook, InternalErrorUntilSetAndAgainWhenCleared) {
  const auto unset = core_test::thrown_error([] { askStrongYesNo("Keep your ports?"); });
  ASSERT_TRUE(unset);
  EXPECT_NE(unset->getText().find("An internal error occured"), std::string::npos);
  EXPECT_NE(unset->getText().find("freebsd_settings, line "), std::string::npos);
  EXPECT_EQ(core_test::codes(*unset), (std::vector<int>{3, 1, 1, 3}));

  std::vector<std::string> asked;
  setConfirmationHook([&asked](const std::string& question) {
    asked.push_back(question);
    return asked.size() == 1 ? kAnswerYes : kAnswerNo;
  });
  EXPECT_EQ(askStrongYesNo("first\nquestion?"), 203);
  EXPECT_EQ(askStrongYesNo("second?"), 204);
  EXPECT_EQ(asked, (std::vector<std::string>{"first\nquestion?", "second?"}));

  setConfirmationHook(nullptr);
  EXPECT_TRUE(core_test::thrown_error([] { askStrongYesNo("again?"); }));
}

}  // namespace
