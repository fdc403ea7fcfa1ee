// "/log.html": the installer's log since the installation began (at most
// its last 1,000,000 bytes) as the attachment
// "holvantis-installation-log.txt".

#include <tinyxml.h>

#include <string>

#include "core/error.h"
#include "webserver/pages/exchange.h"
#include "webserver/pages/login.h"
#include "webserver/pages/pages.h"
#include "webserver/pages/reply.h"

namespace {

// At most the log's last 1,000,000 bytes: with the head, the reply stays
// within the server's 1 MiB reply buffer that the browser expects it in.
const char kLogCommand[] = "  <command value=\"get_log\" size=\"1000000\" />";

// The first text node of the first `log` element from `first` on, or null.
const TiXmlText* logText(const TiXmlElement* first) {
  for (const TiXmlElement* element = first; element != nullptr;
       element = element->NextSiblingElement()) {
    if (element->ValueStr() != "log") continue;
    for (const TiXmlNode* node = element->FirstChild(); node != nullptr;
         node = node->NextSibling()) {
      if (const TiXmlText* text = node->ToText()) return text;
    }
    return nullptr;
  }
  return nullptr;
}

}  // namespace

void logPage(url_callback_arg* arg) {
  if (!requireLogin(arg)) return;
  TiXmlDocument document;
  std::string status;
  std::string warning;
  const TiXmlElement* first = nullptr;
  try {
    first = runPage(arg, document, requestDocument(kLogCommand), status, warning);
  } catch (const error& e) {
    const std::string text = e.getText();
    replyText(arg, text.data(), static_cast<unsigned>(text.size()));
    return;
  }
  if (status == "redirect" || status == "bad_page") return;
  // Without a log the attachment is empty: a complete reply all the same.
  replyAttachmentHeader(arg, "holvantis-installation-log.txt", "text/plain");
  if (const TiXmlText* text = logText(first)) replyAppend(arg, text->ValueStr());
  arg->flags |= ARG_END_OF_OUTPUT;
}
