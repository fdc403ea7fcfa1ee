#include "webserver/pages/page_forms.h"

#include "core/error.h"
#include "core/tinybind.h"
#include "webserver/pages/escape.h"
#include "webserver/pages/form_value.h"
#include "webserver/pages/login.h"

PageAnswer askBackend(url_callback_arg* arg, TiXmlDocument& doc, const std::string& request,
                      const FormHandler& handler) {
  PageAnswer answer;
  try {
    answer.first = runPage(arg, doc, request, answer.status, answer.fieldError, handler);
  } catch (const error& e) {
    answer.errorText = e.getText();
    answer.first = nullptr;
    answer.answered = false;
  }
  if (answer.answered && handler && isPost(arg) && selfUpgradeStatus(answer.status)) {
    // The posted form was not taken: until the newer installer runs, the
    // back end answers every command with its self-upgrade. The user sees
    // the summary's note, which follows the upgrade on the summary page.
    replySelfUpgradeSummary(arg, answer.status);
    answer.selfUpgradeShown = true;
  }
  return answer;
}

std::string answerWarningText(const TiXmlElement* first) {
  for (const TiXmlElement* e = first; e != nullptr; e = e->NextSiblingElement()) {
    if (e->ValueStr() == "warning") return htmlEscape(tinybind::text(e));
  }
  return std::string();
}

std::string messageBox(const std::string& errorText, const std::string& warningMarkup) {
  if (!errorText.empty()) return "    <div class=\"msg-error\">" + htmlEscape(errorText) + "</div>\n";
  if (!warningMarkup.empty()) return "    <div class=\"msg-warning\">" + warningMarkup + "</div>\n";
  return std::string();
}

void replyPage(url_callback_arg* arg, const std::string& templ, PageVars& vars) {
  vars["csrf_token"] = csrfHiddenInput(arg);
  replyHtmlHeader(arg);
  expandTemplate(arg, templ, &vars);
  arg->flags |= ARG_END_OF_OUTPUT;
}
