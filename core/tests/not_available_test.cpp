/*
 * Calls not_available with a name and checks the error it throws: one message built from that
 * name, the same text with a line end added, fixed codes and no tags.
 */
#include "core/not_available.h"

#include <gtest/gtest.h>

namespace {

TEST(NotAvailableTest, ThrowsOneInternalMessageNamingWhatIsMissing) {
  try {
    not_available("FileFetcher");
    FAIL() << "not_available returned";
  } catch (const error& e) {
    ASSERT_EQ(e.getMessages().size(), 1u);
    EXPECT_EQ(e.getMessages().front(), "FileFetcher is not available in this build.");
    EXPECT_EQ(e.getText(), "FileFetcher is not available in this build.\n");
    EXPECT_EQ(e.getClass(), 3);
    EXPECT_EQ(e.getRetry(), 1);
    EXPECT_EQ(e.getSystemState(), 1);
    EXPECT_EQ(e.getSupport(), 3);
    EXPECT_TRUE(e.getTags().empty());
  }
}

}  // namespace
