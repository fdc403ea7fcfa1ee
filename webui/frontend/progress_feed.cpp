/*
 * Turns the back end's answer about progress into JSON text for the browser. progressFeedText
 * walks the sibling elements and hands products and console to their writers, which all append to
 * one string. The result is an outer array with the products' array first and the console's array
 * second.
 */
#include "webui/frontend/progress_feed.h"

#include "webui/frontend/json_text.h"

#include <tinyxml.h>

#include <string>

namespace webui {

const char kProgressDeltaRequest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
    "<request>  <command value=\"get_progress_delta\" /></request>";

bool writeProductProgress(const TiXmlElement* product, bool first, std::string& out) {
  const char* id = product->Attribute("id");
  // Nothing has been appended when this returns false, so a skipped product leaves no trace in the
  // array.
  if (id == nullptr) return false;
  const char* status = nullptr;
  const char* percentage = nullptr;
  for (const TiXmlElement* progress = product->FirstChildElement("progress"); progress != nullptr;
       progress = progress->NextSiblingElement("progress")) {
    // Each progress child overwrites both values, so the last one counts; if it lacks a
    // percentage, an earlier one is not kept.
    status = progress->Attribute("status");
    percentage = progress->Attribute("percentage");
  }
  if (status == nullptr) return false;
  if (!first) out += ", ";
  out += "{ \"prodId\": ";
  out += jsonString(id);
  out += ", \"status\": ";
  out += jsonString(status);
  out += ' ';
  if (percentage != nullptr) {
    out += ", \"percentage\": ";
    out += jsonString(percentage);
  }
  out += '}';
  return true;
}

void writeProductsProgress(const TiXmlElement* products, std::string& out) {
  out += '[';
  bool first = true;
  for (const TiXmlElement* product = products->FirstChildElement("product"); product != nullptr;
       product = product->NextSiblingElement("product")) {
    // The flag falls only after an object was really written; otherwise a skipped first product
    // would leave a leading comma.
    if (writeProductProgress(product, first, out)) first = false;
  }
  out += ']';
}

void writeConsoleDelta(const TiXmlElement* console, std::string& out) {
  for (const TiXmlNode* node = console->FirstChild(); node != nullptr; node = node->NextSibling()) {
    if (const TiXmlText* text = node->ToText()) {
      out += "{ \"output\": ";
      appendReencodedLiteral(out, text->ValueStr());
      out += '}';
      // Only the first text node is reported; a console element without text leaves its array
      // empty.
      return;
    }
  }
}

std::string progressFeedText(const TiXmlElement* first) {
  std::string out = "[";
  // A null first element skips the loop and gives "[]".
  for (const TiXmlElement* element = first; element != nullptr;
       element = element->NextSiblingElement()) {
    if (element->ValueStr() == "products") {
      writeProductsProgress(element, out);
    } else if (element->ValueStr() == "console") {
      // The console array is the second element: an answer without
      // products still gives valid JSON of that shape.
      if (out.size() == 1) out += "[]";
      out += ", [";
      writeConsoleDelta(element, out);
      out += ']';
    }
  }
  out += ']';
  return out;
}

}  // namespace webui
