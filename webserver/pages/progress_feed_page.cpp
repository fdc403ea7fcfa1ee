/*
 * Turns the XML answer of one get_progress_delta exchange into JSON text for the polling script.
 * progressFeedPage checks the login, runs the exchange and writes head and body; progressFeedText
 * walks the top-level elements in document order and hands each products or console element to its
 * writer. The writers append to the one string passed down, so brackets and commas come out right
 * only in this order of calls.
 */
#include "webserver/pages/progress_feed.h"

#include <tinyxml.h>

#include <string>

#include "core/error.h"
#include "webserver/pages/exchange.h"
#include "webserver/pages/json_text.h"
#include "webserver/pages/login.h"
#include "webserver/pages/pages.h"
#include "webserver/pages/reply.h"


bool writeProductProgress(const TiXmlElement* product, bool first, std::string& out) {
  const char* id = product->Attribute("id");
  if (id == nullptr) return false;
  const char* status = nullptr;
  const char* percentage = nullptr;
  // Both pointers are overwritten on every pass, even with null, so values of an earlier child
  // never mix with those of the last one.
  for (const TiXmlElement* progress = product->FirstChildElement("progress"); progress != nullptr;
       progress = progress->NextSiblingElement("progress")) {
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
    if (writeProductProgress(product, first, out)) first = false;
  }
  out += ']';
}

void writeConsoleDelta(const TiXmlElement* console, std::string& out) {
  // Child elements and comments ahead of the text are passed over, since ToText gives null for
  // them.
  for (const TiXmlNode* node = console->FirstChild(); node != nullptr; node = node->NextSibling()) {
    if (const TiXmlText* text = node->ToText()) {
      out += "{ \"output\": ";
      appendReencodedLiteral(out, text->ValueStr());
      out += '}';
      return;
    }
  }
}

std::string progressFeedText(const TiXmlElement* first) {
  std::string out = "[";
  for (const TiXmlElement* element = first; element != nullptr;
       element = element->NextSiblingElement()) {
    if (element->ValueStr() == "products") {
      writeProductsProgress(element, out);
    } else if (element->ValueStr() == "console") {
      // The console array is the second element: an answer without
      // products still gives valid JSON of that shape.
      if (out.size() == 1) out += "[]";
      // A size of 1 means that only the opening bracket is there. A lone console with the text "a"
      // thus gives [[], [{ "output": "a"}]].
      out += ", [";
      writeConsoleDelta(element, out);
      out += ']';
    }
  }
  out += ']';
  return out;
}

void progressFeedPage(url_callback_arg* arg) {
  if (!requireLogin(arg)) return;
  TiXmlDocument document;
  std::string status;
  std::string message;
  const TiXmlElement* first = nullptr;
  try {
    // Only `error` is handled here; any other exception leaves the function and becomes the 500
    // page in callGuarded.
    first = runPage(arg, document, commandRequest("get_progress_delta"), status, message);
  } catch (const error&) {
    // The script reads "[]" as the end of the installation's reporting.
    first = nullptr;
  }
  // For these two statuses neither head nor feed text is added, and the end flag stays as it is at
  // this point.
  if (status == "bad_page" || status == "redirect") return;
  // The feed's own two cache headers stand in place of the pages'
  // "Cache-Control: no-store".
  replyHead(arg, "200 OK", "text/plain; charset=utf-8",
            "Pragma: No-cache\r\n"
            "Cache-Control: post-check=0, pre-check=0, no-store, no-cache, must-revalidate, "
            "post-check=0, pre-check=0\r\n",
            false);
  replyAppend(arg, progressFeedText(first));
  arg->flags |= ARG_END_OF_OUTPUT;
}
