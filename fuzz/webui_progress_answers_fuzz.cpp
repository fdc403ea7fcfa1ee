// The web front end's readers of the progress, preferences and icon answers
// over the bytes of one back-end answer: the progress feed's JSON text, the
// progress page's rows and console, the preferences record with the request
// it sends back, and the icon's base64 data. Whatever the bytes, nothing
// escapes, the feed holds no raw control character (JSON.parse would stop
// the page on one), no answer value turns into markup, the preferences
// request is well-formed XML, and the decoder writes at most three bytes per
// four characters.

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/tinybind.h"
#include "core/xml_guard.h"
#include "webserver/pages/install_progress.h"
#include "webserver/pages/preferences.h"
#include "webserver/pages/product_icon.h"
#include "webserver/pages/progress_feed.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// Markup that only an answer value could have brought. The only images the
// rows write themselves are the gauge's.
void checkNoInjectedMarkup(const std::string& text) {
  static const char* const kForeign[] = {"<script", "<iframe", "<svg", "javascript:"};
  for (const char* foreign : kForeign) check(text.find(foreign) == std::string::npos);
  static const std::string kGaugeImage = "<img src=\"images/gauge/";
  for (std::size_t at = text.find("<img"); at != std::string::npos; at = text.find("<img", at + 1)) {
    check(text.compare(at, kGaugeImage.size(), kGaugeImage) == 0);
  }
}

void checkFeed(const TiXmlElement* first) {
  const std::string feed = progressFeedText(first);
  check(feed.size() >= 2 && feed.front() == '[' && feed.back() == ']');
  for (char c : feed) check(static_cast<unsigned char>(c) >= 0x20);
}

void checkProgressPage(const TiXmlElement* first) {
  PageVars vars;
  for (const TiXmlElement* element = first; element != nullptr;
       element = element->NextSiblingElement()) {
    if (element->ValueStr() == "products") addProgressRows(element, vars);
    if (element->ValueStr() == "console") addConsoleContent(element, vars);
  }
  for (const auto& entry : vars) checkNoInjectedMarkup(entry.second);
}

void checkPreferences(const TiXmlElement* preferences) {
  WebPreferences prefs;
  try {
    readPreferences(preferences, prefs);
  } catch (const tinybind::err&) {
    return;
  }
  for (const std::string* error : {&prefs.mirrorError, &prefs.sourcePathError,
                                   &prefs.targetPathError, &prefs.proxyError, &prefs.authError,
                                   &prefs.tarballError, &prefs.portsDirError, &prefs.cvsupError,
                                   &prefs.masterSiteError}) {
    checkNoInjectedMarkup(*error);
  }
  check(prefs.proxyPassword.empty());
  TiXmlDocument request;
  check(tinybind::guardedParse(request, preferencesRequest(prefs)).ok());
}

void checkIcon(const TiXmlElement* data) {
  for (const TiXmlNode* node = data->FirstChild(); node != nullptr; node = node->NextSibling()) {
    const TiXmlText* text = node->ToText();
    if (text == nullptr) continue;
    const std::string& value = text->ValueStr();
    std::vector<unsigned char> bytes;
    base64Decode(value.data(), value.data() + value.size(), bytes);
    check(bytes.size() <= value.size() / 4 * 3 + 2);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tinybind::WhiteSpaceKept kept;
  TiXmlDocument document;
  if (!tinybind::guardedParse(document, std::string(reinterpret_cast<const char*>(data), size)).ok()) {
    return 0;
  }
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr) return 0;
  const TiXmlElement* first = root->FirstChildElement();
  checkFeed(first);
  checkProgressPage(first);
  for (const TiXmlElement* top = first; top != nullptr; top = top->NextSiblingElement()) {
    if (top->ValueStr() == "preferences") checkPreferences(top);
    if (top->ValueStr() == "data") checkIcon(top);
  }
  return 0;
}
