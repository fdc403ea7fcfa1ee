#ifndef ZIRADIZI_CORE_TESTS_XML_STREAM_ORACLE_H
#define ZIRADIZI_CORE_TESTS_XML_STREAM_ORACLE_H

// The element stream against the whole-document guarded load, for its tests
// and its fuzz target: what a reader gets from each (the root's children
// printed, with the row and column of every node and attribute, and the
// error as type, code, text, row and column), and where the two part.

#include <tinyxml.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/tinybind.h"
#include "core/xml_guard.h"
#include "core/xml_stream.h"

namespace xml_stream_oracle {

// A child printed, then every node and attribute below it with its place.
inline std::string describe(const TiXmlElement& child) {
  TiXmlPrinter printer;
  child.Accept(&printer);
  std::string text = printer.Str();
  auto place = [](const TiXmlBase& item) {
    return "@" + std::to_string(item.Row()) + ":" + std::to_string(item.Column());
  };
  const TiXmlNode* node = &child;
  while (node != nullptr) {
    text += " " + node->ValueStr() + place(*node);
    if (const TiXmlElement* element = node->ToElement()) {
      for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        text += " " + a->NameTStr() + place(*a);
      }
    }
    if (node->FirstChild() != nullptr) {
      node = node->FirstChild();
      continue;
    }
    while (node != &child && node->NextSibling() == nullptr) node = node->Parent();
    node = node == &child ? nullptr : node->NextSibling();
  }
  return text;
}

inline std::string describe(const tinybind::parse_err& e) {
  return "parse_err " + std::to_string(e.code) + " '" + e.text + "' " + std::to_string(e.row) +
         ":" + std::to_string(e.col);
}

inline std::string describe(const tinybind::err& e) {
  return "err " + std::to_string(e.code) + " '" + e.text + "'";
}

struct Outcome {
  std::vector<std::string> children;
  std::string error;     // "" when the document was read to its end
  std::string repeated;  // the error of one more call after a failure
};

// The whole load: tinybind::Document and root(name) for the outcome, and
// the children TinyXML built (also those before a failure) from the same
// guarded load.
inline Outcome wholeLoad(const std::string& path, const std::string& rootName) {
  Outcome outcome;
  TiXmlDocument partial;
  tinybind::guardedLoad(partial, path);
  if (const TiXmlElement* root = partial.FirstChildElement()) {
    for (const TiXmlElement* c = root->FirstChildElement(); c; c = c->NextSiblingElement()) {
      outcome.children.push_back(describe(*c));
    }
  }
  try {
    tinybind::Document document(path);
    document.root(rootName);
  } catch (const tinybind::parse_err& e) {
    outcome.error = describe(e);
  } catch (const tinybind::err& e) {
    outcome.error = describe(e);
  }
  outcome.repeated = outcome.error;
  return outcome;
}

inline Outcome streamed(tinybind::ElementStream& stream, const std::string& rootName) {
  Outcome outcome;
  auto failure = [&](const auto& call) {
    try {
      call();
    } catch (const tinybind::parse_err& e) {
      return describe(e);
    } catch (const tinybind::err& e) {
      return describe(e);
    }
    return std::string();
  };
  TiXmlDocument document;
  outcome.error = failure([&] {
    stream.expectRoot(rootName);
    while (const TiXmlElement* child = stream.next(document)) {
      outcome.children.push_back(describe(*child));
    }
  });
  if (!outcome.error.empty()) outcome.repeated = failure([&] { stream.next(document); });
  return outcome;
}

// What differs between the two ("" when nothing does). Where the whole load
// fails, the stream hands out the complete children before the failure
// (none are compared where the guard refused the whole text unread), and
// every call after the failure repeats it.
inline std::string difference(const Outcome& whole, const Outcome& stream) {
  if (stream.error != whole.error) {
    return "error: stream \"" + stream.error + "\", whole load \"" + whole.error + "\"";
  }
  if (stream.repeated != stream.error) return "a later call gave \"" + stream.repeated + "\"";
  std::size_t compared = whole.children.size();
  if (!whole.error.empty()) {
    if (whole.error.find(tinybind::xmlTooDeepText()) != std::string::npos ||
        whole.error.find(tinybind::xmlTooManyAttributesText()) != std::string::npos) {
      return "";
    }
    if (stream.children.size() > whole.children.size()) {
      return "more children than TinyXML built before the failure";
    }
    compared = stream.children.size();
  } else if (stream.children.size() != whole.children.size()) {
    return std::to_string(stream.children.size()) + " children, the whole load has " +
           std::to_string(whole.children.size());
  }
  for (std::size_t i = 0; i < compared; ++i) {
    if (stream.children[i] != whole.children[i]) {
      return "child " + std::to_string(i) + ": stream \"" + stream.children[i] +
             "\", whole load \"" + whole.children[i] + "\"";
    }
  }
  return "";
}

}  // namespace xml_stream_oracle

#endif
