#include "webserver/pages/exchange.h"

#include <tinyxml.h>

#include <algorithm>

#include "core/error.h"
#include "core/utils.h"
#include "core/xml_guard.h"
#include "log/log.h"
#include "messages/messages.h"
#include "webserver/pages/escape.h"
#include "webserver/pages/form_value.h"
#include "webserver/pages/reply.h"
#include "webserver/transport/transport.h"

const char kRequestDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";

namespace {

// This module's own transport handles.
WebUiTransport* pageDriverTransport = nullptr;
WebUiTransport* currentPageTransport = nullptr;
WebUiTransport* localeTransport = nullptr;

// A visitor's text as a log line shows it: quoted, its control bytes
// escaped, and past kShownVisitorBytes cut with the length it had, so that
// one post writes one short line whatever it carries.
constexpr std::size_t kShownVisitorBytes = 64;

std::string shownVisitorText(const std::string& text) {
  if (text.size() <= kShownVisitorBytes) return quote_string(text);
  return quote_string(text.substr(0, kShownVisitorBytes)) + "... (" + std::to_string(text.size()) +
         " bytes)";
}

error frontEndError(const std::string& text) {
  error e(4, 2, 1, 2);
  e << text;
  return e;
}

// The checks shared by checkAnswer and runPage: the root, its name, its
// status. Returns the root or null with `errorText` set.
const TiXmlElement* answerRoot(const TiXmlDocument& document, std::string& errorText) {
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr) {
    errorText = Messages::getMessage("web_err_pl_responce_no_root");
    return nullptr;
  }
  if (root->ValueStr() != "ziradizi") {
    errorText = Messages::getMessage("web_err_pl_responce_wrong_root");
    return nullptr;
  }
  if (root->Attribute("status") == nullptr) {
    errorText = Messages::getMessage("web_err_pl_responce_no_status");
    return nullptr;
  }
  return root;
}

std::string backendErrorText(const TiXmlElement* root) {
  const char* message = root->Attribute("error_message");
  return message != nullptr ? message : "Unknown error occured in backend.";
}

// Answers are parsed with their white space kept: log texts, console
// output and multi-line settings are data.
void parseAnswer(TiXmlDocument& document, const std::string& answer) {
  tinybind::WhiteSpaceKept keep;
  document.Clear();
  tinybind::guardedParse(document, answer);
}

bool renderable(const std::string& status) {
  return status == "ok" || status == "warning" || status == "bad_values" || status == "bad_page";
}

// A "unit" value naming a plain file in the working directory.
bool plainFileName(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  for (const char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

// The checks of a parsed answer that runPage and askBackend share: a
// broken answer and "error" throw; "ok", "warning" and "bad_values" give the
// root's first child element, every other status null.
TiXmlElement* answerElement(TiXmlDocument& document, std::string& status) {
  std::string errorText;
  TiXmlElement* root = const_cast<TiXmlElement*>(answerRoot(document, errorText));
  if (root == nullptr) throw frontEndError(errorText);
  status = root->Attribute("status");
  if (status == "ok" || status == "warning" || status == "bad_values") {
    return root->FirstChildElement();
  }
  if (status == "error") throw frontEndError(backendErrorText(root));
  return nullptr;
}

}  // namespace

bool selfUpgradeStatus(const std::string& status) {
  return status == "prepare_self_upgrade" || status == "start_self_upgrade";
}

std::string requestDocument(const std::string& elements) {
  std::string document = kRequestDeclaration;
  document += "\n<request>";
  document += elements;
  document += "</request>";
  return document;
}

std::string commandRequest(const std::string& command) {
  return requestDocument("  <command value=\"" + command + "\" />");
}

TiXmlElement* startRequest(TiXmlDocument& document, const char* command) {
  document.Clear();
  document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));
  auto* request = new TiXmlElement("request");
  document.LinkEndChild(request);
  auto* commandElement = new TiXmlElement("command");
  commandElement->SetAttribute("value", command);
  request->LinkEndChild(commandElement);
  return request;
}

std::string printRequest(const TiXmlDocument& document) {
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  document.Accept(&printer);
  return printer.Str();
}

std::string sendToBackend(WebUiTransport** handle, const std::string& request) {
  if (*handle == nullptr) *handle = new WebUiTransport(0);
  return (*handle)->sendRequest(request);
}

bool checkAnswer(const std::string& answer, std::string& errorText, std::string& status) {
  TiXmlDocument document;
  parseAnswer(document, answer);
  const TiXmlElement* root = answerRoot(document, errorText);
  if (root == nullptr) return false;
  status = root->Attribute("status");
  if (renderable(status)) return true;
  errorText = backendErrorText(root);
  return false;
}

TiXmlElement* runPage(url_callback_arg* arg, TiXmlDocument& document, const std::string& request,
                      std::string& status, std::string& fieldError, const FormHandler& handler) {
  const bool post = isPost(arg);
  bool loaded = false;
  if (handler && post) {
    std::string answer;
    handler(arg, answer);
    std::string errorText;
    // The back end answers every command with its self-upgrade while it
    // replaces itself: the form was not taken, and the page tells why.
    if (!checkAnswer(answer, errorText, status) && !selfUpgradeStatus(status)) {
      throw frontEndError(errorText);
    }
    if (status == "ok") {
      redirectToCurrentPage(arg);
      status = "redirect";
      return nullptr;
    }
    if (status == "bad_values") fieldError = Messages::getMessage("web_bad_fields_values");
    parseAnswer(document, answer);
    loaded = true;
  }
  if (!loaded && !post) {
    std::string unit;
    if (queryValue(arg, "unit", unit) && plainFileName(unit)) {
      tinybind::WhiteSpaceKept keep;
      document.Clear();
      loaded = tinybind::guardedLoad(document, unit).ok();
    }
  }
  if (!loaded) parseAnswer(document, sendToBackend(&pageDriverTransport, request));

  TiXmlElement* element = answerElement(document, status);
  if (status == "bad_page") redirectToCurrentPage(arg);
  return element;
}

TiXmlElement* askBackend(TiXmlDocument& document, const std::string& request, std::string& status) {
  parseAnswer(document, sendToBackend(&pageDriverTransport, request));
  return answerElement(document, status);
}

const char* currentPageUrl() {
  static const struct {
    const char* id;
    const char* url;
  } kPages[] = {
      {"releases", "/summary.html"},
      {"components", "/select_components.html"},
      {"params", "/cp.html"},
      {"installation", "/install_progress.html"},
      {"update_components", "/update_components.html"},
  };
  try {
    TiXmlDocument document;
    parseAnswer(document, sendToBackend(&currentPageTransport, commandRequest("get_current_page")));
    const TiXmlElement* root = document.RootElement();
    const char* status = root != nullptr ? root->Attribute("status") : nullptr;
    if (root == nullptr || root->ValueStr() != "ziradizi" || status == nullptr ||
        std::string(status) != "ok") {
      return "/summary.html";
    }
    const TiXmlElement* page = root->FirstChildElement("page");
    const char* id = page != nullptr ? page->Attribute("id") : nullptr;
    if (id == nullptr) return "/summary.html";
    for (const auto& entry : kPages) {
      if (std::string(id) == entry.id) return entry.url;
    }
  } catch (...) {
    // Any failure to ask: the summary.
  }
  return "/summary.html";
}

void redirectToCurrentPage(url_callback_arg* arg) { replySeeOther(arg, currentPageUrl()); }

void switchLocale(const std::string& locale) {
  try {
    sendToBackend(&localeTransport,
                  requestDocument("  <command value=\"set_locale\" />  <locale name=\"" +
                                  xmlEscape(locale) + "\" />"));
  } catch (const error&) {
    // The back end follows at its next switch; the front end switches anyway.
  }
  Messages::setLocale(locale);
}

std::string listedLocaleId(const std::string& choice, std::string* refusal) {
  const std::string id = localeId(choice);
  // Letters, digits and the separators of a locale name only: localeId
  // would make "../de_DE" or "C\n..." the listed "en_US".
  const bool plain = std::all_of(choice.begin(), choice.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-' || c == '@';
  });
  if (plain) {
    for (const auto& language : Messages::getLanguages()) {
      if (language.first == id) return id;
    }
  }
  const std::string line = "Web interface: refused the language " + shownVisitorText(choice);
  if (refusal != nullptr) *refusal = line;
  else LogStream(2) << line << "\n";
  return "";
}

void applyLocaleQuery(url_callback_arg* arg) {
  std::string locale;
  if (!queryValue(arg, "locale", locale) || locale.empty()) return;
  const std::string id = listedLocaleId(locale);
  if (!id.empty()) switchLocale(id);
}

std::string descriptionText(const TiXmlElement* element) {
  if (element == nullptr) return "";
  for (const TiXmlElement* child = element->FirstChildElement("description"); child != nullptr;
       child = child->NextSiblingElement("description")) {
    for (const TiXmlNode* node = child->FirstChild(); node != nullptr; node = node->NextSibling()) {
      if (node->ToText() != nullptr) return node->ValueStr();
    }
  }
  return "";
}
