#ifndef ZIRADIZI_MESSAGES_TESTS_CATALOGUE_FIXTURE_H
#define ZIRADIZI_MESSAGES_TESTS_CATALOGUE_FIXTURE_H

// What the tests of the translated catalogues share: a fixture that keeps
// the console quiet and puts the process-wide catalogue back to English,
// and a text filled with values as the program fills it.

#include <gtest/gtest.h>

#include <boost/format.hpp>
#include <string>
#include <vector>

#include "log/log.h"
#include "messages/messages.h"

namespace catalogue_test {

class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override { Log::setConsoleThreshold(-1); }
  void TearDown() override {
    Messages::setLocale("en_US");
    Log::setConsoleThreshold(0);
  }
};

// TEXT with VALUES in order; a count that does not fit the text throws.
inline std::string filled(const std::string& text, const std::vector<std::string>& values) {
  boost::format format(text);
  format.exceptions(boost::io::all_error_bits);
  for (const std::string& value : values) format % value;
  return format.str();
}

}  // namespace catalogue_test

#endif
