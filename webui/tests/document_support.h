#ifndef ZIRADIZI_WEBUI_TESTS_DOCUMENT_SUPPORT_H
#define ZIRADIZI_WEBUI_TESTS_DOCUMENT_SUPPORT_H

// What the tests of the answer documents share: the compact printed form
// of a node (as the transport sends it), a request document parsed for a
// reader, and the bytes of base64 text.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/tinybind.h"
#include "core/xml_guard.h"

namespace document_test {

inline std::string printed(const TiXmlNode& node) {
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  node.Accept(&printer);
  return printer.Str();
}

// A request document parsed through the guarded parse.
struct Request {
  explicit Request(const std::string& xml) {
    EXPECT_TRUE(tinybind::guardedParse(document, xml).ok()) << xml;
  }
  tinybind::Element root() { return tinybind::Element(document.RootElement()); }

  TiXmlDocument document;
};

// The bytes of base64 text, line breaks and padding skipped; throws on any
// other character.
inline std::vector<unsigned char> decodedBase64(const std::string& text) {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<unsigned char> bytes;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == '=') continue;
    const auto value = alphabet.find(c);
    if (value == std::string::npos) throw std::runtime_error("not base64");
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<unsigned char>((bits >> count) & 0xff));
    }
  }
  return bytes;
}

}  // namespace document_test

#endif
