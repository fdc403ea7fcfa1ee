#ifndef ZIRADIZI_WEBSERVER_PAGES_TESTS_PAGES_TEST_SUPPORT_H
#define ZIRADIZI_WEBSERVER_PAGES_TESTS_PAGES_TEST_SUPPORT_H

// Small helpers of the page renderer tests: parsing an answer text or an
// answer fixture, and counting pieces of rendered text.

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "core/xml_guard.h"

namespace pages_test {

// Parses `text`; the test fails when it is no XML.
inline void parse(TiXmlDocument& doc, const std::string& text) {
  tinybind::ParseResult result = tinybind::guardedParse(doc, text);
  ASSERT_TRUE(result.ok()) << result.description << "\n" << text;
}

// The text of an answer fixture of webserver/pages/tests/answers/.
inline std::string answerFile(const std::string& name) {
  std::ifstream in(std::string(ZIRADIZI_SOURCE_DIR) + "/webserver/pages/tests/answers/" + name);
  std::ostringstream out;
  out << in.rdbuf();
  EXPECT_FALSE(out.str().empty()) << name;
  return out.str();
}

inline std::size_t count(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

inline bool has(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

}  // namespace pages_test

#endif
