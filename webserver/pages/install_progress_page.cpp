/*
 * Turns the back end's XML answer into table rows and console markup and expands them into a
 * constant template whose script keeps them current. installProgressPage collects all parts in one
 * PageVars while it walks the answer's elements, and writes to the reply only after that walk. The
 * script finds its targets by ids made of the product id and a suffix such as _waiting, so the
 * suffixes in addProgressRow and those in the script must change together.
 */
#include "webserver/pages/install_progress.h"

#include <tinyxml.h>

#include <string>

#include "core/error.h"
#include "core/utils.h"
#include "messages/messages.h"
#include "webserver/pages/escape.h"
#include "webserver/pages/exchange.h"
#include "webserver/pages/login.h"
#include "webserver/pages/page_forms.h"
#include "webserver/pages/page_frame.h"
#include "webserver/pages/pages.h"

namespace {

// An inline style, because the script's show and hide set the same element's style.display and so
// override it. The leading space separates it from the attribute before it.
const char kHidden[] = " style=\"display: none\"";

const char* hiddenUnless(bool shown) { return shown ? "" : kHidden; }

// One note span of a row.
void appendNote(std::string& row, const char* cssClass, const std::string& id, const char* suffix,
                bool shown, const char* key) {
  // The id goes into the attribute as it stands, so the caller must pass it already HTML-escaped.
  row += "      <span class=\"";
  row += cssClass;
  row += "\" id=\"" + id + suffix + "\"";
  row += hiddenUnless(shown);
  row += '>';
  row += Messages::getMessage(key);
  row += "</span>\n";
}

// One image of the gauge, hidden when `hidden`.
void appendGaugeImage(std::string& row, const char* file, const char* alt, const std::string& id,
                      const char* suffix, bool hidden) {
  row += "<img src=\"images/gauge/";
  row += file;
  row += '"';
  // A null alt leaves the attribute out altogether, as for the two ends of the gauge.
  if (alt != nullptr) {
    row += " alt=\"";
    row += alt;
    row += '"';
  }
  row += " id=\"" + id + suffix + "\"";
  if (hidden) row += kHidden;
  row += " />";
}

// The page: its script follows the feed's answers; the row ids it addresses
// are those addProgressRow writes.
const char kTitle[] = "  <title>Holvantis Products Installer</title>\n";
// Element 0 of the feed's answer lists the products; element 1, when present and not empty,
// carries console output that is added to what is shown. A product that is waiting, started or in
// progress schedules the next request one second after this answer; an empty answer, a failed
// request or no such product ends the polling. A percentage of 37 sets the two bar cells to 37%
// and 63% and swaps the start and first-half images; the end images change only at 100.
const char kHead[] = R"PAGE(  <script type="text/javascript" src="/js/prototype.js"></script>
  <script type="text/javascript">
  //<![CDATA[
    function show(id, how) { var e = $(id); if (e) e.style.display = how || 'block'; }
    function hide(id) { var e = $(id); if (e) e.style.display = 'none'; }

    function do_ajax() {
      new Ajax.Request('/percentage.html', {
        method: 'get',
        onSuccess: function(transport) { parseResponse(transport); },
        onFailure: function() {
          alert("Server stop responding.\nTry reload page to restore connection.");
        }
      });
    }

    function updateProgress(prodId, percentage) {
      var p = parseInt(percentage, 10);
      if (isNaN(p) || p < 0) p = 0;
      if (p >= 100) p = 100;
      $(prodId + '_filled_part').width = p + '%';
      $(prodId + '_empty_part').width = (100 - p) + '%';
      if (p != 0) {
        hide(prodId + '_start_image_empty');
        hide(prodId + '_empty_half1');
        show(prodId + '_start_image_filled', 'inline');
        show(prodId + '_filled_half1', 'inline');
      }
      if (p == 100) {
        hide(prodId + '_end_image_empty');
        hide(prodId + '_empty_half2');
        show(prodId + '_end_image_filled', 'inline');
        show(prodId + '_filled_half2', 'inline');
      }
    }

    function onlyNote(prodId, shown) {
      var notes = ['_waiting', '_progress', '_ok', '_error', '_inprogress'];
      for (var i = 0; i < notes.length; i++) {
        if (notes[i] == shown) show(prodId + notes[i]); else hide(prodId + notes[i]);
      }
    }

    function parseResponse(transport) {
      var answer = transport.responseText.evalJSON();
      var needRepeat = false;
      var success = true;
      if (answer.length == 0) {
        show('successor');
        return;
      }
      var products = answer[0];
      for (var i = 0; i < products.length; i++) {
        var prodId = products[i].prodId;
        switch (products[i].status) {
          case 'waiting': onlyNote(prodId, '_waiting'); needRepeat = true; break;
          case 'started': onlyNote(prodId, '_inprogress'); needRepeat = true; break;
          case 'in_progress':
            onlyNote(prodId, '_progress');
            updateProgress(prodId, products[i].percentage);
            needRepeat = true;
            break;
          case 'completed': onlyNote(prodId, '_ok'); break;
          case 'failed': onlyNote(prodId, '_error'); success = false; break;
        }
      }
      if (answer.length > 1 && answer[1].length > 0) {
        $('console_content').innerHTML += answer[1][0].output;
        $('console').scrollTop = $('console').scrollHeight;
      }
      if (needRepeat) {
        setTimeout(do_ajax, 1000);
        return;
      }
      show('successor');
      show('inactivity_note');
      hide('progress_indicator');
      if (success) {
        hide('console');
        show('msg_success');
      } else {
        show('error_note');
      }
    }
  //]]>
  </script>
)PAGE";
// Names with @ are entries of PageVars whose values contain finished markup, so whatever fills
// them must have been escaped beforehand. successor_visibility stands where an attribute belongs
// and therefore holds a whole style attribute, not just a value.
const char kContent[] = R"PAGE(    <table cellspacing="0" class="product_summary">
      <caption>{@progress_caption}</caption>
      <tbody>
{@products_status}
      </tbody>
    </table>
    <div class="progress-indicator" id="progress_indicator">{web_operations_log}</div>
    <div class="msg-warning" id="error_note" style="display: none">
      <p>Some errors occured during installation.</p>
      <a href="log.html">Download error log</a>
    </div>
    <div class="progress" id="console"><div id="console_content">{@console_content}</div></div>
    <div class="msg-success" id="msg_success" style="display: none">{web_products_installed_success}</div>
    <div class="button-container simple" id="successor" {@successor_visibility}>
      <form action="/summary.html" method="get">
        <button type="submit"><span>OK</span></button>
      </form>
    </div>
    <div class="note-simple" id="inactivity_note" style="display: none">{web_progress_inactivity}</div>
)PAGE";

// The page inside the shared frame.
const std::string kTemplate =
    framedDocument(kXmlDeclaration, kHeadIndent, pageStyleSheets(kHeadIndent) + kTitle + kHead,
                   " onload=\"$('console').style.height = '300px'; do_ajax();\"",
                   installationPageBody(kContent));

}  // namespace

// Splits at the exact sequence of tag and line feed, so a "<br />" without the line feed counts as
// program output and is escaped. For example, "a<b<br />\nc" becomes "a&lt;b<br />\nc". Empty
// input gives an empty string.
std::string progressConsoleMarkup(const std::string& console) {
  static const std::string kLineEnd = "<br />\n";
  std::string out;
  // An eighth more than the input leaves room for some escapes; longer results still grow as
  // needed.
  out.reserve(console.size() + console.size() / 8);
  std::size_t start = 0;
  while (true) {
    std::size_t end = console.find(kLineEnd, start);
    // When no line end is left, npos as the length takes the whole rest, which is escaped before
    // the loop stops.
    out += htmlEscape(console.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    out += kLineEnd;
    start = end + kLineEnd.size();
  }
  return out;
}

// The row is built locally and appended at the end, so a product that is turned away leaves no
// partial markup. The notes and the gauge are all written whatever the status, because the script
// only shows and hides elements and creates none. The gauge starts at 0% even for a product in
// progress; the feed's answer moves it.
void addProgressRow(const TiXmlElement* product, PageVars& vars) {
  const char* idValue = product->Attribute("id");
  const char* name = product->Attribute("name");
  const char* action = product->Attribute("action");
  const char* version = product->Attribute("version");
  // This must stay ahead of the std::string conversions below, which may not be given a null
  // pointer.
  if (idValue == nullptr || name == nullptr || action == nullptr || version == nullptr) return;
  const char* statusValue = nullptr;
  for (const TiXmlElement* progress = product->FirstChildElement("progress"); progress != nullptr;
       progress = progress->NextSiblingElement("progress")) {
    // Each child overwrites the former one's result, even with null: if the last child has no
    // status attribute, the product gets no row although an earlier child had one.
    statusValue = progress->Attribute("status");
  }
  if (statusValue == nullptr) return;

  const std::string status = statusValue;
  // Every action other than "install" is worded as an upgrade.
  const bool install = std::string(action) == "install";
  const std::string id = htmlEscape(idValue);
  std::string row;
  row.reserve(2048);
  row += "  <tr>\n    <th><div class=\"product\" style=\"background-image: url('"
         "/get_enabled_product_icon?prod_id=";
  // Two layers: percent-encoding for the query value, then HTML escaping for the attribute around
  // it. The raw idValue goes in, since encoding the escaped id would send the entities' characters
  // as part of the product id.
  row += htmlEscape(percent_encode(idValue));
  row += "');\">";
  row += htmlEscape(name);
  row += " <span class=\"status\">";
  row += Messages::getMessage(install ? "web_progress_install" : "web_progress_upgrade");
  row += " v. ";
  row += htmlEscape(version);
  row += "</span></div></th>\n    <td>\n";
  const char* done = install ? "web_progress_installed" : "web_progress_upgraded";
  // The comparisons exclude one another, so at most one of the four notes and the gauge is
  // visible; a status not named here leaves all five hidden.
  appendNote(row, "note-wait", id, "_waiting", status == "waiting", "web_progress_waiting");
  appendNote(row, "note-ok", id, "_ok", status == "completed", done);
  appendNote(row, "note-error", id, "_error", status == "failed", "process_failed");
  appendNote(row, "note-wait", id, "_inprogress", status == "started", "web_inprogress");
  row += "      <table width=\"100%\" cellspacing=\"0\" class=\"gauge\" id=\"" + id + "_progress\"";
  row += hiddenUnless(status == "in_progress");
  row += "><tr>\n        <td>";
  // Each place in the gauge gets an empty and a filled image, the filled one hidden, so that the
  // script can swap them without loading new markup.
  appendGaugeImage(row, "begin-empty.gif", nullptr, id, "_start_image_empty", false);
  appendGaugeImage(row, "begin-filled.gif", nullptr, id, "_start_image_filled", true);
  row += "</td>\n        <td width=\"0%\" class=\"bar-filled\" id=\"" + id + "_filled_part\">";
  appendGaugeImage(row, "empty.gif", "0% completed", id, "_empty_half1", false);
  appendGaugeImage(row, "fill.gif", "0% completed", id, "_filled_half1", true);
  row += "</td>\n        <td width=\"100%\" class=\"bar-empty\" id=\"" + id + "_empty_part\">";
  appendGaugeImage(row, "empty.gif", "100% to go", id, "_empty_half2", false);
  appendGaugeImage(row, "fill.gif", "100% to go", id, "_filled_half2", true);
  row += "</td>\n        <td>";
  appendGaugeImage(row, "end-empty.gif", nullptr, id, "_end_image_empty", false);
  appendGaugeImage(row, "end-filled.gif", nullptr, id, "_end_image_filled", true);
  row += "</td>\n      </tr></table>\n    </td>\n  </tr>\n";
  vars["products_status"] += row;
  // One such product is enough: the entry is not cleared here, so a completed product later in the
  // list does not bring the OK block back.
  if (status == "waiting" || status == "in_progress") {
    vars["successor_visibility"] = "style=\"display:none\"";
  }
}

void addProgressRows(const TiXmlElement* products, PageVars& vars) {
  for (const TiXmlElement* product = products->FirstChildElement("product"); product != nullptr;
       product = product->NextSiblingElement("product")) {
    addProgressRow(product, vars);
  }
}

void addConsoleContent(const TiXmlElement* console, PageVars& vars) {
  // Children that are not text are passed over. Without a text node the console entry stays
  // untouched.
  for (const TiXmlNode* node = console->FirstChild(); node != nullptr; node = node->NextSibling()) {
    if (const TiXmlText* text = node->ToText()) {
      // TinyXML has already decoded the XML entities in this value, so it must be escaped again
      // for HTML.
      vars["console_content"] += progressConsoleMarkup(text->ValueStr());
      return;
    }
  }
}

void installProgressPage(url_callback_arg* arg) {
  // On false the request has been answered or is still waiting for something, so nothing may be
  // written here.
  if (!requireLogin(arg)) return;
  // Declared outside the try block because first points into this document, which must live until
  // the loop below is done.
  TiXmlDocument document;
  std::string status;
  std::string message;
  std::string errorText;
  const TiXmlElement* first = nullptr;
  // A failed exchange does not end the request: its text is kept for the message box, and the page
  // is sent without caption, rows or console text.
  try {
    first = runPage(arg, document, commandRequest("get_progress"), status, message);
  } catch (const error& e) {
    errorText = e.getText();
    first = nullptr;
  }
  // Checked before the HTML header is written, so that for these two statuses nothing of this page
  // is added to the reply.
  if (status == "bad_page" || status == "redirect") return;

  PageVars vars;
  // The installation had ended before this page was asked for (a reload, or
  // a browser led here from a form of an earlier page): the page says so.
  std::string note;
  if (first != nullptr) {
    vars["progress_caption"] = Messages::getMessage("web_progress_caption");
    // The two kinds of element fill separate entries, so their order does not matter; elements
    // with other names are skipped.
    for (const TiXmlElement* element = first; element != nullptr;
         element = element->NextSiblingElement()) {
      if (element->ValueStr() == "products") {
        addProgressRows(element, vars);
        const char* finished = element->Attribute("finished");
        if (finished != nullptr && std::string(finished) == "true") {
          note = Messages::getMessage("web_installation_ended");
        }
      } else if (element->ValueStr() == "console") {
        addConsoleContent(element, vars);
      }
    }
  }
  // At most one of the two texts is filled: after an exception first is null, the loop is skipped
  // and the note stays empty.
  vars["error_message"] = messageBox(errorText, note);
  replyHtmlHeader(arg);
  expandTemplate(arg, kTemplate, &vars);
  // Set only once the whole page has been expanded, since it declares the reply complete.
  arg->flags |= ARG_END_OF_OUTPUT;
}
