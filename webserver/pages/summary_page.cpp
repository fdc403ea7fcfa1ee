// The summary page "/summary.html": one row per product of the back end's
// releases list and the three operations, each a link when it applies.

#include <sstream>

#include <boost/format.hpp>
#include <tinyxml.h>

#include "core/error.h"
#include "core/opsys.h"
#include "messages/messages.h"
#include "webserver/pages/escape.h"
#include "webserver/pages/exchange.h"
#include "webserver/pages/login.h"
#include "webserver/pages/page_forms.h"
#include "webserver/pages/page_frame.h"
#include "webserver/pages/pages.h"
#include "webserver/pages/reply.h"
#include "webserver/pages/session.h"
#include "webserver/pages/summary_rows.h"

namespace {

// The page's own head elements and content inside the shared frame.
const char kSummaryHead[] = "  {@meta_refresh}\n";
const char kSummaryContent[] = R"page(    <div class="actions">
      <ul class="clear">
        <li class="install_upgrade_product{@iu_operation_status}"><div>{@iu_product_link}{web_ins_upg_product}{@iu_operation_link_end} <span>{web_ins_upg_product_rem}</span></div></li>
        <li class="add_remove_components{@ac_operation_status}"><div>{@a_component_link}{web_add_components}{@ac_operation_link_end} <span>{web_add_components_rem}</span></div></li>
        <li class="update_components{@uc_operation_status}"><div>{@u_component_link}{web_update_components}{@uc_operation_link_end} <span>{web_update_components_rem}</span></div></li>
      </ul>
    </div>
    <table cellspacing="0" class="product_summary">
      <caption>{@web_products_summary}</caption>
      <tbody>
        {@products_summary}
      </tbody>
    </table>
)page";

const std::string kSummaryTemplate =
    framedDocument(kPlainDocument, kHeadIndent,
                   kSummaryHead + pageStyleSheets(kHeadIndent) + pageTitle(kHeadIndent), "",
                   framedPageBody("", "{web_short_intro}", pageTabs(true), kSummaryContent, true));

std::string releasesRequest(url_callback_arg* arg) {
  const WebSession* session = loggedInSession(arg);
  const std::string id = session != nullptr ? sessionId(*session) : std::string();
  return requestDocument(" <command value=\"get_releases_list\" session_id=\"" + xmlEscape(id) + "\" />");
}

std::string osDescription() {
  std::ostringstream out;
  out << Opsys();
  return out.str();
}

// The message of a self-upgrade `status`: the heading of the download or of
// the restart, then the note that the page reloads by itself.
std::string selfUpgradeNote(const std::string& status) {
  std::string note = "<h2 style=\"margin-top: 10%; margin-bottom: 10%; text-align: center;\">" +
                     Messages::getMessage(status == "prepare_self_upgrade" ? "web_selfupgrade_prepare"
                                                                            : "web_selfupgrade_ready") +
                     "</h2>";
  selfUpgradeRefreshNote(note);
  return note;
}

// Writes the page: the operations that the action flags allow as links, the
// others disabled, the rows and the message box.
void replySummary(url_callback_arg* arg, PageVars& vars, const std::string& rows, int flags,
                  const std::string& errorText, const std::string& warning) {
  if (flags & kInstallOrUpgrade) {
    vars["iu_product_link"] = "<a href=\"iup.html\">";
    vars["iu_operation_link_end"] = "</a>";
  } else {
    vars["iu_operation_status"] = " disabled";
  }
  if (flags & kAddComponents) {
    vars["a_component_link"] = "<a href=\"add_components.html\">";
    vars["ac_operation_link_end"] = "</a>";
  } else {
    vars["ac_operation_status"] = " disabled";
  }
  if (flags & kUpdateComponents) {
    vars["u_component_link"] = "<a href=\"update_components.html\">";
    vars["uc_operation_link_end"] = "</a>";
  } else {
    vars["uc_operation_status"] = " disabled";
  }
  vars["products_summary"] = rows;
  vars["error_message"] = messageBox(errorText, warning);
  replyPage(arg, kSummaryTemplate, vars);
}

}  // namespace

void summaryPage(url_callback_arg* arg) {
  if (!requireLogin(arg)) return;
  TiXmlDocument doc;
  PageAnswer answer = askBackend(arg, doc, releasesRequest(arg));
  if (answer.replied()) return;
  const std::string& status = answer.status;
  std::string& warning = answer.fieldError;
  const std::string& errorText = answer.errorText;
  const TiXmlElement* first = answer.first;

  PageVars vars;
  std::string rows;
  int flags = 0;
  if (selfUpgradeStatus(status)) {
    warning += selfUpgradeNote(status);
    vars["meta_refresh"] = "<meta http-equiv=\"refresh\" content=\"5\">";
  } else if (status == "no_connect") {
    // The back end does not send this status today; the page stands ready for it.
    warning = "<div class=\"msg-warning\">" + Messages::getMessage("web_warn_server") + "<br /><a href=\"#\">" +
              Messages::getMessage("web_try_reconnect") + "</a> " + Messages::getMessage("web_warn_server_or") +
              " <a href=\"preferences.html\">" + Messages::getMessage("web_check_settings") + "</a>" +
              Messages::getMessage("web_warn_server_end") + "</div>\n";
  } else if (errorText.empty()) {
    for (const TiXmlElement* e = first; e != nullptr; e = e->NextSiblingElement()) {
      if (e->ValueStr() == "products") {
        productsSummaryRows(e, rows, flags);
        break;
      }
    }
    if (!rows.empty()) {
      vars["web_products_summary"] = Messages::getMessage("web_products_summary");
    } else {
      warning = (boost::format(Messages::getMessage("web_releases_no_avail")) % htmlEscape(osDescription())).str();
    }
  }

  replySummary(arg, vars, rows, flags, errorText, warning);
}

void replySelfUpgradeSummary(url_callback_arg* arg, const std::string& status) {
  PageVars vars;
  // The reply stands at the address of the posted form: the reload asks for
  // the summary page.
  vars["meta_refresh"] = "<meta http-equiv=\"refresh\" content=\"5; url=/summary.html\">";
  replySummary(arg, vars, std::string(), 0, std::string(), selfUpgradeNote(status));
}
