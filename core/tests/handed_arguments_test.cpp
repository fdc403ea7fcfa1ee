// The secret words of a started installer's arguments, handed over in the
// environment and put back at its start.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/handed_arguments.h"
#include "core/utils.h"

namespace {

using Words = std::vector<std::string>;

// The word after "--pw" is secret, and so is any word holding "@".
Words mask(const Words& words) {
  Words masked = words;
  for (std::size_t i = 0; i < masked.size(); ++i) {
    if (i > 0 && words[i - 1] == "--pw") masked[i] = "***";
    if (words[i].find('@') != std::string::npos) masked[i] = "u:***@h";
  }
  return masked;
}

// The handed-argument variables of the environment, "NAME=value" each.
Words handedVariables() {
  Words found;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string(*entry).rfind(kHandedArgumentPrefix, 0) == 0) found.emplace_back(*entry);
  }
  return found;
}

class HandedArguments : public ::testing::Test {
 protected:
  void TearDown() override { withdrawHandedArguments(); }
};

TEST_F(HandedArguments, SecretWordsTravelInTheEnvironmentAndComeBack) {
  const Words words = {"prog", "--pw", "S3cret", "--source", "u:p4ss@h", "--pw"};
  const Words shown = mask(words);
  setHandedArguments(words, shown);
  EXPECT_EQ((Words{"ZIRADIZI_ARGUMENT_2=S3cret", "ZIRADIZI_ARGUMENT_4=u:p4ss@h"}),
            handedVariables());
  // A second hand-over replaces the first one whole.
  setHandedArguments(Words{"prog", "--pw", "0ther"}, Words{"prog", "--pw", "***"});
  EXPECT_EQ((Words{"ZIRADIZI_ARGUMENT_2=0ther"}), handedVariables());
  setHandedArguments(words, shown);
  EXPECT_EQ(words, takeHandedArguments(shown, mask));
  EXPECT_TRUE(handedVariables().empty());
  // Taken once: a second start finds nothing to put back.
  EXPECT_EQ(shown, takeHandedArguments(shown, mask));
}

TEST_F(HandedArguments, WithdrawnOnceTheStartedProgramHasThem) {
  setHandedArguments(Words{"prog", "--pw", "S3cret"}, Words{"prog", "--pw", "***"});
  withdrawHandedArguments();
  EXPECT_TRUE(handedVariables().empty());
}

// Variables that do not fit the arguments received are dropped, whatever
// they hold, and change nothing.
TEST_F(HandedArguments, AHandOverThatDoesNotFitIsNotTaken) {
  const Words received = {"prog", "--pw", "***", "--target", "/t"};
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> variables;
    Words expected;
  };
  const std::vector<Case> cases = {
      {"one that fits", {{"2", "S3cret"}}, {"prog", "--pw", "S3cret", "--target", "/t"}},
      {"at a place whose word is no secret", {{"4", "/other"}}, received},
      {"fitting and not fitting together", {{"2", "S3cret"}, {"4", "/other"}}, received},
      {"past the last word", {{"5", "x"}}, received},
      {"a place with a leading zero", {{"02", "S3cret"}}, received},
      {"a place that is no number", {{"2x", "S3cret"}}, received},
      {"no place at all", {{"", "S3cret"}}, received},
      {"a place too large to count", {{"99999999999999999999", "S3cret"}}, received},
  };
  for (const Case& c : cases) {
    for (const auto& [place, value] : c.variables) {
      set_env(kHandedArgumentPrefix + place, value);
    }
    EXPECT_EQ(c.expected, takeHandedArguments(received, mask)) << c.what;
    EXPECT_TRUE(handedVariables().empty()) << c.what;
  }
}

}  // namespace
