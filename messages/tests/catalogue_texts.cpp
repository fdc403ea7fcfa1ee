// Prints the catalogue texts of one checked language as a JSON object, for
// the system tests that read translated pages (the console wizard in a
// terminal, the web pages in a browser) and must not keep copies of the
// tables:
//
//   catalogue_texts <code>     ("it", "de", "ja", "zh_TW" ...)
//
//   {"locale": "it_IT",
//    "texts":   {"<key>": T(key) under the language, ...},
//    "english": {"<key>": the English text, ...}}
//
// Every key of the English tables is listed once, with the text the catalogue
// shows for it (translation_checker::catalogueText).
#include <cstdio>
#include <exception>
#include <iostream>
#include <set>
#include <string>

#include "messages/tests/translation_checker.h"

namespace {

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void printObject(const std::set<std::string>& keys, const translation_checker::Language* language) {
  std::cout << "{";
  const char* separator = "\n";
  for (const std::string& key : keys) {
    std::string text;
    translation_checker::catalogueText(language, key, text);
    std::cout << separator << "  " << jsonString(key) << ": " << jsonString(text);
    separator = ",\n";
  }
  std::cout << "}";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: catalogue_texts <language code>\n";
    return 2;
  }
  try {
    const translation_checker::Language& language = translation_checker::language(argv[1]);
    std::set<std::string> keys;
    const translation_checker::Tables english = translation_checker::englishTables();
    for (const auto& part : english.part) {
      for (const translation_checker::Row& row : part) keys.insert(row.key);
    }
    std::cout << "{\"locale\": " << jsonString(language.locale) << ",\n\"texts\": ";
    printObject(keys, &language);
    std::cout << ",\n\"english\": ";
    printObject(keys, nullptr);
    std::cout << "}\n";
    return std::cout.good() ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "catalogue_texts: " << e.what() << "\n";
    return 1;
  }
}
