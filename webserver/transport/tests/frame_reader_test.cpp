/*
 * Feeds FrameReader whole, split and faulty frames and checks the state after each call. Good
 * frames must give the same document however they are cut, and complete only with the last byte.
 * Faulty ones run through one parameterised test, which also shows that only reset() makes the
 * reader usable again.
 */
#include "webserver/transport/frame_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using webui::FrameReader;
using State = FrameReader::State;

TEST(FrameReaderTest, SplitAtEveryPositionCompletesExactlyAtTheAnnouncedLength) {
  const std::string document = "<request><command value=\"get_progress\"/></request>";
  const std::string frame = "  " + std::to_string(document.size()) + "\n" + document;
  // The document has 50 bytes and the frame 55, so there are 56 splits. The first and last pass an
  // empty piece, which must leave the state as it is.
  for (std::size_t split = 0; split <= frame.size(); ++split) {
    SCOPED_TRACE(split);
    FrameReader reader;
    const State first = reader.add(frame.data(), split);
    EXPECT_EQ(first, split == frame.size() ? State::kComplete : State::kIncomplete);
    const State second = reader.add(frame.data() + split, frame.size() - split);
    EXPECT_EQ(second, State::kComplete);
    EXPECT_EQ(reader.document(), document);
    EXPECT_EQ(reader.announced(), document.size());
  }
}

TEST(FrameReaderTest, ByteByByteIsIncompleteUntilTheLastByte) {
  // The markup ends after 10 bytes but 11 are announced, so the length and not the closing bracket
  // decides the end.
  const std::string whole = "11\n<request/>x";
  FrameReader reader;
  for (std::size_t at = 0; at + 1 < whole.size(); ++at) {
    ASSERT_EQ(reader.add(&whole[at], 1), State::kIncomplete) << at;
  }
  EXPECT_EQ(reader.add(&whole.back(), 1), State::kComplete);
  EXPECT_EQ(reader.document(), "<request/>x");
}

// The name becomes part of the test's name, so it may hold only letters and digits; the reason
// need only be a part of the reader's text.
struct BrokenCase {
  const char* name;
  std::string bytes;
  const char* reason;
};

class FrameReaderBrokenTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(FrameReaderBrokenTest, IsBrokenAtOnceAndStaysSo) {
  const BrokenCase& c = GetParam();
  FrameReader reader;
  EXPECT_EQ(reader.add(c.bytes.data(), c.bytes.size()), State::kBroken);
  EXPECT_NE(reader.reason().find(c.reason), std::string::npos) << reader.reason();
  // These bytes are a complete frame by themselves, so refusing them here and accepting them after
  // reset() shows that the state was kept.
  EXPECT_EQ(reader.add("0\n", 2), State::kBroken);
  EXPECT_TRUE(reader.document().empty());
  reader.reset();
  EXPECT_EQ(reader.add("0\n", 2), State::kComplete);
  EXPECT_EQ(reader.reason(), "");
}

// The limit is 16 * 1024 * 1024 = 16777216, and the first case is one above it. The eleven digits
// fail without waiting for a line end.
INSTANTIATE_TEST_SUITE_P(
    Headers, FrameReaderBrokenTest,
    ::testing::Values(BrokenCase{"AboveTheLimit", "16777217\n",
                                 "a request of 16777217 bytes, more than the 16777216"},
                      BrokenCase{"ElevenDigits", "12345678901", "longer than 10 digits"},
                      BrokenCase{"Letter", "a", "not a decimal length"},
                      BrokenCase{"SignedLength", "+5\nhello", "not a decimal length"},
                      BrokenCase{"BlankInsideTheDigits", "1 2\n", "not a decimal length"},
                      BrokenCase{"CarriageReturn", "5\r\nhello", "not a decimal length"},
                      BrokenCase{"EmptyLength", "\n", "not a decimal length"},
                      BrokenCase{"MoreThanAnnounced", "2\nabc", "more bytes than announced"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameReaderTest, LimitItselfIsAcceptedAndBytesAfterCompletionBreakTheFrame) {
  FrameReader reader;
  const std::string header = std::to_string(webui::kMaxRequestBytes) + "\n";
  EXPECT_EQ(reader.add(header.data(), header.size()), State::kIncomplete);
  // The space is reserved from the header alone, before any of the body arrives.
  EXPECT_GE(reader.document().capacity(), webui::kMaxRequestBytes);
  const std::string body(webui::kMaxRequestBytes, 'x');
  EXPECT_EQ(reader.add(body.data(), body.size()), State::kComplete);
  EXPECT_EQ(reader.add("y", 1), State::kBroken);
  EXPECT_EQ(reader.reason(), "more bytes than announced");
}

TEST(FrameReaderTest, EmptyDocumentIsCompleteAtTheLineEnd) {
  FrameReader reader;
  // More digits could still follow the 0, so only the line feed settles the length.
  EXPECT_EQ(reader.add("0", 1), State::kIncomplete);
  EXPECT_FALSE(reader.headerRead());
  EXPECT_EQ(reader.add("\n", 1), State::kComplete);
  EXPECT_EQ(reader.document(), "");
}

}  // namespace
