/*
 * Compares the message tables of a translation with the English ones and reports the departures as
 * findings that name the rule, the key and both texts. The settings at the top say for a language
 * which keys, addresses, end blanks and usage options may differ, and exceptions() lists single
 * departures that are accepted with their reason. check() builds a Checker, which first compares
 * the key sets, then runs the text rules row by row, then compares the usage text as a whole, and
 * last applies the rows read by readFixedRows(). Findings pass through Checker::add(), where the
 * accepted departures are dropped. The token rules take text apart in a fixed order, blanking what
 * they have counted, so the order of those steps matters.
 */
#include "messages/tests/translation_checker.h"

#include <tinyxml.h>

#include <boost/format.hpp>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <list>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

#include "messages/english_tables.h"
#include "messages/tests/usage_parser.h"
#include "translations/tables.h"

namespace translation_checker {

// ---------------------------------------------------------------------------
// Settings

namespace {

// The four cancel confirmations stand in single-quoted JavaScript strings
// inside a double-quoted onclick attribute; the three counter pieces stand in
// double-quoted strings of a generated script.
const std::set<std::string> kConfirmations = {"web_install_cancel_confirm", "web_iup_cancel_confirm",
                                              "web_ac_cancel_confirm", "web_uc_cancel_confirm"};
// web() checks the characters of these pieces one by one, and on the third it joins all three
// around the sample counts 3 and 10 to compare the result with the language's counterExample.
const std::set<std::string> kCounters = {"web_compcount1", "web_compcount2", "web_compcount3"};

// The maker's, product and tool names that a translation keeps wherever its
// English text names them, and the names of the two built-in installation
// types, which the wizard lists as they are in every language.
const char* const kNames[] = {
    "Holvantis", "Tarvo",   "Pagecrafter", "Zentrabox", "lorvex",  "ravel-kit",   "rpm",
    "yum",       "Yum",     "zypper",      "Zypper",    "apt-get", "apt-cache",   "dpkg",
    "dpkg-query", "up2date", "cvsup",      "portupgrade", "pkgdb", "portsdb",     "pkg_info",
    "rsync",     "debconf", "curl",        "tzsetup",   "FreeBSD", "Debian",      "ZBAgent",
    "Full",      "Custom",
};

// Keys whose English text names the pager and build commands as commands:
// there the words stay too.
const std::map<std::string, std::vector<std::string>> kCommandWords = {
    {"err_no_pagers", {"less", "more"}},
};

// A translation must not carry these keys: inventory() reports one that is present and does not
// report one that is absent.
const std::vector<std::string> kEnglishOnly = {
    "ask_customer_feedback",        "diskspace_page_dir_required", "diskspace_page_need_free",
    "diskspace_page_required_in_dirs", "diskspace_page_total_required", "web_component_asterisk",
    "web_customer_feedback",        "web_products_installed_success",
};

// Treated like kEnglishOnly, with another reason in the finding. A key that comes into use has to
// leave this list, or its translations are reported as surplus and their texts are not checked.
const std::vector<std::string> kUnread = {
    // general
    "err_comp_version", "err_no_librpm", "error_rep_none", "install_ok_new",
    "message_enter_url", "options_page_body6", "options_select_all_IPs", "packages_page_body7",
    "packages_page_body8", "packages_page_body9", "packages_reqpackages", "ports_cvsup_file_exist",
    "ports_default_sites", "ports_do_csvup", "ports_donot_update", "ports_enter_cvs_host",
    "ports_enter_fileurl", "ports_enter_urls_sep_by_spaces", "ports_page_body1",
    "ports_page_body15", "ports_page_body2", "ports_page_body3", "ports_page_bottom1",
    "ports_page_bottom2", "ports_page_bottom3", "ports_page_hdr", "ports_update_by",
    "wizard_cancel", "wizard_next",
    // web
    "web_err_pl_responce", "web_err_pl_responce_no_prodid", "web_err_pl_responce_no_products",
    "web_global_params", "web_ports_product_sn", "web_downgrade_warning_for_tarvo_10_line1",
    "web_downgrade_warning_for_tarvo_10_line2",
    // errors
    "err_component_not_resolved", "err_date_get", "err_define_os_unameversion",
    "err_define_osarch", "err_define_osversion", "err_mispkg", "err_msi_info_brief",
    "err_no_comps_selected", "err_no_diskspace", "err_no_package", "err_opsys_define",
    "err_rel_notsuit", "err_relid_relready", "err_rename", "err_rmdir", "err_rmfile1",
    "err_srclist_restore", "err_unkn_pkgsys", "err_util_exec", "err_vendor_define",
    "param_password_policy_not_valid", "param_password_policy_too_long",
    "param_password_policy_too_short", "param_password_policy_too_simple",
};

// An address passed to page() in languagePages() must contain "/en/", because the result of the
// search is used unchecked; without that segment replace() would throw std::out_of_range.
const char kRequirementsPage[] = "http://www.holvantis.example/en/products/tarvo/reqs/";
const char kTermsPage[] = "http://www.holvantis.example/en/company/terms/";
// The path segment is "jp" while the language code is "ja", and only this one page is exchanged
// for Japanese, so its entry is written out in makeLanguages() and does not come from
// languagePages().
const char kJapaneseRequirementsPage[] = "http://www.holvantis.example/jp/products/tarvo/reqs/";

// Gives the address changes for a language whose texts link to its own pages: for "de", the "/en/"
// in both addresses becomes "/de/". addresses() then expects the changed address under the key
// named in the entry.
std::vector<AddressException> languagePages(const std::string& segment) {
  // The maker's pages exist per language: the segment replaces "en".
  auto page = [&segment](const char* english) {
    std::string address = english;
    address.replace(address.find("/en/"), 4, "/" + segment + "/");
    return address;
  };
  // A std::list does not move its elements when it grows, so the c_str() pointers taken below stay
  // valid while later calls add more pages; a vector could reallocate and leave them dangling. It
  // is static because the pointers are used long after this function has returned.
  static std::list<std::string> keep;  // owns the translated addresses
  keep.push_back(page(kRequirementsPage));
  const char* requirements = keep.back().c_str();
  keep.push_back(page(kTermsPage));
  const char* terms = keep.back().c_str();
  return {{"releases_no_avail", kRequirementsPage, requirements},
          {"hello_page_body3", kTermsPage, terms}};
}

const char kKnowledgeBase[] = "http://www.holvantis.example/kb/article/9323";
const char kKnowledgeBaseRussian[] = "http://www.holvantis.example/ru/kb/article/9323";

// The usage text's option groups less the feedback options, in print order.
std::vector<std::string> withoutFeedbackGroup() {
  // The group is recognised by its whole heading, colon included. If the heading changes in
  // kHeadings, this comparison has to change with it, or the group stays in the result.
  std::vector<std::string> groups;
  for (const char* heading : usage_parser::kHeadings) {
    if (std::string(heading) != "Feedback control options:") groups.push_back(heading);
  }
  return groups;
}

// Written with their dashes, since usage() compares them with the first word of an option line.
// The whole entry goes, from that line through the empty line that ends it.
const std::vector<std::string> kChineseLeftOutOptions = {
    "--show-installation-types", "--installation-type", "--show-options"};

// The entries are filled by position, so a field added to or moved in Language has to be followed
// in each entry here. An empty list of option groups means that the usage text prints all groups;
// usage() filters only when the list has entries.
std::vector<Language> makeLanguages() {
  std::vector<Language> list;
  list.push_back(Language{"de", "de_DE", &de_DE_general_texts, &de_DE_web_texts,
                          &de_DE_errors_texts, EdgeMode::exact, ConfirmationApostrophe::none, "",
                          "(3 von 10 ausgewählt)", {}, languagePages("de"), true, {}, {}, {}});
  list.push_back(Language{"es", "es_ES", &es_ES_general_texts, &es_ES_web_texts,
                          &es_ES_errors_texts, EdgeMode::exact, ConfirmationApostrophe::none, "",
                          "(3 de 10 seleccionado)", {}, languagePages("es"), true, {}, {}, {}});
  list.push_back(Language{"fr", "fr_FR", &fr_FR_general_texts, &fr_FR_web_texts,
                          &fr_FR_errors_texts, EdgeMode::exact, ConfirmationApostrophe::none, "",
                          "(3 sur 10 sélectionné)", {}, languagePages("fr"), true, {}, {}, {}});
  // Italian keeps every address as in English, leaves the feedback options
  // out of its usage text and escapes the apostrophes of its confirmations.
  const std::vector<std::string> italianGroups = withoutFeedbackGroup();
  // With firstAndLast, edges() asks only whether the first and the last character are blanks, not
  // how many blanks there are. "L'" is what the first line of a confirmation must begin with once
  // its escapes are decoded, so it is written without the backslash.
  list.push_back(Language{
      "it", "it_IT", &it_IT_general_texts, &it_IT_web_texts, &it_IT_errors_texts,
      EdgeMode::firstAndLast, ConfirmationApostrophe::escaped, "L'", "(3 di 10 selezionati)",
      {{"web_password", "\"Password\" is the Italian word as well"},
       {"web_selfupgrade_autorefresh2", "\"link\" is the Italian word as well"}},
      {}, false, italianGroups, {}, {}});
  // Japanese does not separate words by blanks, names the Japanese page of
  // the supported operating systems, and keeps the footer texts English.
  list.push_back(Language{
      "ja", "ja_JP", &ja_JP_general_texts, &ja_JP_web_texts, &ja_JP_errors_texts,
      EdgeMode::script, ConfirmationApostrophe::none, "", "(3 / 10 選択済み)",
      {{"web_copyright", "the copyright line keeps the English wording"},
       {"web_copyright_notice", "the trademark notice keeps the English wording"}},
      {{"releases_no_avail", kRequirementsPage, kJapaneseRequirementsPage}}, false, italianGroups,
      {}, {}});
  // Dutch keeps the display name and the English addresses, writes its own
  // words in front of ".nl" in the example addresses and leaves one entry of
  // the component options out of its usage text.
  list.push_back(Language{
      "nl", "nl_NL", &nl_NL_general_texts, &nl_NL_web_texts, &nl_NL_errors_texts,
      EdgeMode::exact, ConfirmationApostrophe::none, "", "(3 van 10 geselecteerd)",
      {{"Ziradizi", "the display name stays English"},
       {"web_caption", "the display name stays English"},
       {"web_intro2", "the display name stays English"},
       {"web_copyright", "the copyright line keeps the English wording"},
       {"web_selfupgrade_autorefresh2", "\"link\" is the word in use in Dutch"},
       {"web_prodversion_details", "\"Details\" is the word in use in Dutch"},
       {"web_install_product_legend2", "\"up-to-date\" is the word in use in Dutch"}},
      {}, false, italianGroups, {}, {"--show-installation-types"}});
  // Russian keeps the display name in English, points the maker's links to
  // its Russian pages and leaves the feedback options out of its usage text.
  std::vector<AddressException> russianPages = languagePages("ru");
  // Russian also has its own knowledge base page, which languagePages() does not cover, as that
  // address has no "/en/" to replace.
  russianPages.push_back({"mirroring_mode_is_deprecated", kKnowledgeBase, kKnowledgeBaseRussian});
  list.push_back(Language{
      "ru", "ru_RU", &ru_RU_general_texts, &ru_RU_web_texts, &ru_RU_errors_texts, EdgeMode::exact,
      ConfirmationApostrophe::none, "", "(3 из 10 выбрано)",
      {{"Ziradizi", "the display name stays English"},
       {"web_caption", "the display name stays English"},
       {"web_intro2", "the display name stays English"}},
      russianPages, false, withoutFeedbackGroup(), {}, {}});
  // Simplified Chinese keeps the English addresses and leaves three entries
  // of the components options out of its usage text.
  list.push_back(Language{
      "zh_CN", "zh_CN", &zh_CN_general_texts, &zh_CN_web_texts, &zh_CN_errors_texts,
      EdgeMode::script, ConfirmationApostrophe::none, "", "(3/10已选)", {}, {}, false,
      withoutFeedbackGroup(), {}, kChineseLeftOutOptions});
  // Traditional Chinese is the Simplified Chinese text in Traditional
  // characters, with the same settings.
  list.push_back(Language{
      "zh_TW", "zh_TW", &zh_TW_general_texts, &zh_TW_web_texts, &zh_TW_errors_texts,
      EdgeMode::script, ConfirmationApostrophe::none, "", "(3/10已選)", {}, {}, false,
      withoutFeedbackGroup(), {}, kChineseLeftOutOptions});
  return list;
}

}  // namespace

// The list is built on the first call and lives until the program ends, so references to its
// entries can be kept; Checker holds one.
const std::vector<Language>& languages() {
  static const std::vector<Language> list = makeLanguages();
  return list;
}

// The code must match exactly, as in "zh_CN"; a shortened "zh" throws. The returned reference
// points into the list of languages().
const Language& language(const std::string& code) {
  for (const Language& l : languages()) {
    if (code == l.code) return l;
  }
  throw std::runtime_error("no checked language " + code);
}

// A row holds language, key, rule and reason. add() compares the first three exactly and drops all
// findings of that rule for the key, whatever their detail, so a row covers more than the
// departure its reason describes. The reason serves the reader and is not compared.
const std::vector<Exception>& exceptions() {
  // The German and French errors rows of err_rc_param are the complete
  // message of a setting name that does not begin with a letter, a sentence
  // with its full stop, where English ends in ": " for a line about an
  // unknown name. The rc reader now reads err_rc_name_letter and
  // err_rc_unknown_param, one text for each case; the rows stay as they are.
  static const char kWholeSentence[] =
      "worded as the whole message of a name that does not begin with a letter, ending in a full "
      "stop where English ends in \": \"";
  // Static, like the reasons beside it, so that the lambda that builds the rows can name it
  // without capturing anything.
  static const char kRussianLineForm[] =
      "the form of an rc-file line is told in Russian words: 'имя_параметра=значение_параметра'";
  static const char kRussianArguments[] =
      "the argument names in angle brackets are Russian words, all but <id>, <e-mail> and the "
      "argument of --service-mode";
  static const char kRussianLayout[] =
      "the Russian usage text sets every line at the left margin, with no description column";
  static const char kChineseToolName[] =
      "the Chinese text names the tool ravel-kit in place of the display name";
  static const char kChineseQuotes[] =
      "a quoted name or value stands in the Chinese typographic double quotes";
  static const char kChineseLayout[] =
      "the Chinese usage text sets its lines at the left margin, with no description column";
  static const std::vector<Exception> rows = [] {
    std::vector<Exception> all = {
        {"de", "err_rc_param", "edges", kWholeSentence},
        {"fr", "err_rc_param", "edges", kWholeSentence},
        {"es", "err_not_email", "addresses", "the example address is made of Spanish words"},
        {"it", "err_no_space2", "edges",
         "the Italian text ends with its sentence; the line break that ends the English text is "
         "left out"},
        {"it", "usage20", "usage-indent",
         "the Italian paragraph of --install-system-only has its own layout: the option one blank "
         "in, its description at the left margin"},
        // Japanese
        {"ja", "usage10", "usage-indent",
         "the Japanese usage text sets option lines at the left margin"},
        {"ja", "usage20", "usage-indent",
         "the Japanese usage text sets the option one blank in, its description at the left margin"},
        {"ja", "usage30", "usage-indent",
         "the Japanese usage text sets option lines at the left margin, the first one blank in"},
        {"ja", "usage10", "tokens", "the argument names are partly Japanese words"},
        {"ja", "usage30", "tokens",
         "the argument names are partly Japanese words and the environment values stand in "
         "corner brackets"},
        {"ja", "gen_ports_index", "tokens", "one hour is written with the digit, \"1 時間\""},
        {"ja", "err_unpack_noports", "tokens", "the directory name stands in corner brackets"},
        {"ja", "err_inf3_noid", "tokens", "the attribute name stands in corner brackets"},
        {"ja", "err_inf3_relid", "tokens", "the attribute name stands in corner brackets"},
        {"ja", "err_inf3_relname", "tokens", "the attribute name stands in corner brackets"},
        {"ja", "err_inf3_relver", "tokens", "the attribute name stands in corner brackets"},
        {"ja", "err_inf3_bcfg", "tokens", "the attribute name stands in corner brackets"},
        {"ja", "err_inf_fname", "tokens", "the attribute name stands in corner brackets"},
        {"ja", "err_curl_init", "tokens", "the library name stands in corner brackets"},
        {"ja", "err_curl_setup", "tokens", "the library name stands in corner brackets"},
        {"ja", "err_no_apt", "tokens", "the utility name stands in corner brackets"},
        {"ja", "err_bool_val", "tokens", "the accepted words stand in corner brackets"},
        {"ja", "web_mastersite_hint", "tokens",
         "one URL per line is written with digits, \"1 行に 1 つの URL\""},
        {"ja", "web_compcount2", "tokens",
         "the counter separates selected and total by a slash, not a path"},
        // Dutch
        {"nl", "usage10", "tokens", "the argument names that are words are Dutch words"},
        {"nl", "usage30", "tokens", "the argument names that are words are Dutch words"},
        {"nl", "hello_page_body3", "addresses",
         "the Dutch notice holds the heading and the first two points only, so no terms address"},
        {"nl", "err_rc_line", "tokens", "the rc-file line format names its fields in Dutch"},
        {"nl", "err_rc_eqsign", "tokens", "the rc-file line format names its fields in Dutch"},
        {"nl", "err_rc_value", "tokens", "the rc-file line format names its fields in Dutch"},
        {"nl", "err_downgrade", "tokens",
         "the fields of the ADDITIONAL_SOURCE example line are Dutch words"},
        {"nl", "err_ssl_strong_recomended", "tokens",
         "the installer's file name and the example certificate file name are Dutch words"},
        {"nl", "err_exec_pipenoblock", "tokens", "names the pipe as the quoted English word 'pipe'"},
        {"nl", "err_timezone_not_configured", "tokens", "names the user as the quoted word 'root'"},
        {"nl", "err_not_url", "addresses",
         "the format reads protocol://zoekpad with the Dutch word for path"},
        {"nl", "err_not_email", "addresses", "the example address is made of Dutch words under .nl"},
        {"nl", "err_not_domain", "addresses", "the example domain is made of Dutch words under .nl"},
        {"nl", "err_not_domain", "tokens", "the example domain is made of Dutch words under .nl"},
        {"nl", "err_not_hostname", "addresses",
         "the example domain is made of Dutch words under .nl"},
        {"nl", "err_not_hostname", "tokens", "the example domain is made of Dutch words under .nl"},
        // Russian
        {"ru", "releases_upgrade_request2", "edges",
         "the sentence is built so that the appended version ends the first piece; the second "
         "piece begins with the full stop"},
        {"ru", "releases_no_avail", "edges",
         "the text ends with the link and a line break, without a full stop after the address"},
        {"ru", "web_releases_no_avail", "web",
         "the Russian sentence names the source first and the operating system on the second "
         "line, so one line break fewer stands before the link"},
        {"ru", "err_downgrade", "tokens",
         "the fields of the configuration line are named in Russian words, all but <url>"},
        {"ru", "err_rc_line", "tokens", kRussianLineForm},
        {"ru", "err_rc_eqsign", "tokens", kRussianLineForm},
        {"ru", "err_rc_value", "tokens", kRussianLineForm},
        {"ru", "err_not_url", "tokens", "the form of an address is told in Russian words"},
        {"ru", "err_not_url", "addresses", "the form of an address is told in Russian words"},
        {"ru", "usage10", "tokens", kRussianArguments},
        {"ru", "usage30", "tokens", kRussianArguments},
        {"ru", "usage10", "usage-indent", kRussianLayout},
        {"ru", "usage30", "usage-indent", kRussianLayout},
        {"ru", "usage30", "edges", "the Russian layout sets the first option one blank in"},
        // Simplified Chinese
        {"zh_CN", "status_not_locked", "tokens", kChineseToolName},
        {"zh_CN", "install_again", "tokens", kChineseToolName},
        {"zh_CN", "err_apt_reference", "tokens", kChineseToolName},
        {"zh_CN", "err_rc_param", "tokens", kChineseToolName},
        {"zh_CN", "hello_page_hdr", "tokens", "the Chinese welcome names Lumrod, the maker of the installer, in place of Holvantis"},
        {"zh_CN", "err_holdpkgs_list", "tokens", "the Chinese sentence speaks of the installer's configuration file without the display name"},
        {"zh_CN", "hello_page_bottom", "answers", "the Chinese menu joins its items by a full-width semicolon without a blank, so Q) follows it directly"},
        {"zh_CN", "components_page_num_selected", "tokens", "the two counts are joined by a slash, which reads like a path"},
        {"zh_CN", "web_compcount2", "tokens", "the two counts are joined by a slash, which reads like a path"},
        {"zh_CN", "error_supp_contacts_form", "edges", "the Chinese text ends with one line break where English has two"},
        {"zh_CN", "usage20", "edges", "the Chinese paragraph of --install-system-only ends with a single line break"},
        {"zh_CN", "usage10", "markup", "the entries of --installation-type and its kin are left out, with their angle brackets"},
        {"zh_CN", "usage10", "usage-indent", kChineseLayout},
        {"zh_CN", "usage30", "usage-indent", kChineseLayout},
        {"zh_CN", "err_unpack_noports", "tokens", kChineseQuotes},
        {"zh_CN", "err_inf3_noid", "tokens", kChineseQuotes},
        {"zh_CN", "err_inf3_relid", "tokens", kChineseQuotes},
        {"zh_CN", "err_inf3_relname", "tokens", kChineseQuotes},
        {"zh_CN", "err_inf3_relver", "tokens", kChineseQuotes},
        {"zh_CN", "err_inf3_bcfg", "tokens", kChineseQuotes},
        {"zh_CN", "err_inf_fname", "tokens", kChineseQuotes},
        {"zh_CN", "err_curl_init", "tokens", kChineseQuotes},
        {"zh_CN", "err_curl_setup", "tokens", kChineseQuotes},
        {"zh_CN", "err_no_apt", "tokens", kChineseQuotes},
        {"zh_CN", "err_bool_val", "tokens", kChineseQuotes},
    };
    // Traditional Chinese departs where Simplified Chinese does, for the
    // same reasons: its texts are the same sentences in the other script.
    const std::size_t count = all.size();
    // The count is taken before the loop because the loop appends to the same vector; testing
    // against all.size() would also visit the copies. Indices are used since push_back() may move
    // the elements and would invalidate iterators.
    for (std::size_t i = 0; i < count; ++i) {
      if (std::string(all[i].language) == "zh_CN") {
        // The copy is appended first and its language changed afterwards, so the zh_CN row stays
        // as it is. For example, the row for err_rc_param and "tokens" then exists for both
        // scripts with the same reason.
        all.push_back(all[i]);
        all.back().language = "zh_TW";
      }
    }
    return all;
  }();
  return rows;
}

const std::vector<std::string>& englishOnlyKeys() { return kEnglishOnly; }
const std::vector<std::string>& unreadKeys() { return kUnread; }

// ---------------------------------------------------------------------------
// Tables

namespace {

// Keeps table order and repeated keys, which inventory() needs to find a key given twice. The text
// is built from its stored length, so a NUL byte inside it survives and can be reported by
// characters().
void addRows(const MessageTable& table, std::vector<Row>& rows) {
  for (std::size_t i = 0; i < table.size; ++i) {
    rows.push_back(Row{table.entries[i].key,
                       std::string(table.entries[i].text, table.entries[i].length)});
  }
}

}  // namespace

// The sub-table constants serve as indices of part, and kSubTableNames is indexed the same way
// when a finding is made, so the two orders have to agree.
Tables tablesOf(const MessageTable& general, const MessageTable& web, const MessageTable& errors) {
  Tables tables;
  addRows(general, tables.part[kGeneral]);
  addRows(web, tables.part[kWeb]);
  addRows(errors, tables.part[kErrors]);
  return tables;
}

Tables englishTables() { return tablesOf(english_general, english_web, english_errors); }

// All three table pointers of the language are dereferenced without a test, so they must be set.
Tables tablesOf(const Language& language) {
  return tablesOf(*language.general, *language.web, *language.errors);
}

// Searches the language's errors, web and general tables in this order, then the English ones in
// the same order; the first table that has the key decides. A key in both the German web and
// general tables thus gives the web text. A null language searches English alone, and when the key
// is nowhere the result is false and text is left as it was.
bool catalogueText(const Language* language, const std::string& key, std::string& text) {
  std::vector<const MessageTable*> tables;
  if (language != nullptr) tables = {language->errors, language->web, language->general};
  tables.insert(tables.end(), {&english_errors, &english_web, &english_general});
  for (const MessageTable* table : tables) {
    bool found = false;
    // The loop runs on after a match, so the last row of a repeated key wins within a table, the
    // same choice lastText() makes.
    for (std::size_t i = 0; i < table->size; ++i) {
      if (key == table->entries[i].key) {
        text.assign(table->entries[i].text, table->entries[i].length);
        found = true;
      }
    }
    if (found) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Fixed rows

namespace {

// Turns the escapes for line break, double quote and backslash into their characters and throws on
// others, so that a mistyped escape is not compared literally. The four characters a\nb become
// three: a, a line break, b.
std::string unquote(const std::string& body, int line) {
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\\') {
      out += body[i];
      continue;
    }
    // Steps onto the escaped character; a backslash as the last character has none, and reading on
    // would go past the end.
    if (++i == body.size()) throw std::runtime_error("line " + std::to_string(line) + ": lone backslash");
    switch (body[i]) {
      case 'n': out += '\n'; break;
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      default:
        throw std::runtime_error("line " + std::to_string(line) + ": unknown escape \\" + body[i]);
    }
  }
  return out;
}

}  // namespace

// Reads lines made of language, sub-table, key and mode, followed by a text in double quotes. The
// first bad line throws with its number, so a caller gets either all rows or none.
std::vector<FixedRow> readFixedRows(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<FixedRow> rows;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // A comment mark counts only in the first column, and a line of blanks alone is not empty: it
    // goes on and fails for want of a quoted text.
    if (line.empty() || line[0] == '#') continue;
    // The text runs from the first quote to the last one on the line, so an escaped quote inside
    // it does not end it, and anything behind the last quote is ignored. A single quote makes both
    // positions equal and is refused.
    const std::size_t open = line.find('"');
    const std::size_t close = line.rfind('"');
    if (open == std::string::npos || close == open)
      throw std::runtime_error(path + ":" + std::to_string(number) + ": no quoted text");
    std::istringstream fields(line.substr(0, open));
    FixedRow row;
    row.line = number;
    fields >> row.language >> row.subTable >> row.key >> row.mode;
    // Too few words leave mode empty, and a fifth word before the quote lands in extra; both show
    // that the line is not made of four fields.
    std::string extra;
    if (row.mode.empty() || (fields >> extra))
      throw std::runtime_error(path + ":" + std::to_string(number) + ": expected four fields");
    // This check is also what ends the search in Checker::fixedRows(), which walks kSubTableNames
    // until the name matches and has no bound of its own.
    if (row.subTable != "general" && row.subTable != "web" && row.subTable != "errors")
      throw std::runtime_error(path + ":" + std::to_string(number) + ": bad sub-table");
    if (row.mode != "exact" && row.mode != "begins" && row.mode != "holds")
      throw std::runtime_error(path + ":" + std::to_string(number) + ": bad mode");
    row.text = unquote(line.substr(open + 1, close - open - 1), number);
    rows.push_back(row);
  }
  return rows;
}

// The reverse of unquote(): the same three characters are escaped, so a text printed in a finding
// can be copied into a fixed row and reads back as the same text.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Gives an empty string when there are no findings. Since quoted() writes line breaks as escapes,
// the English and the translated text take one line each, however many lines they hold.
std::string describe(const std::vector<Finding>& findings) {
  std::string out;
  for (const Finding& f : findings) {
    out += f.rule + " " + f.language + " " + f.subTable + " " + f.key + ": " + f.detail +
           "\n    English:     " + quoted(f.english) + "\n    translation: " +
           quoted(f.translated) + "\n";
  }
  return out;
}

// ---------------------------------------------------------------------------
// Text helpers

namespace {

// Compares ranges in place of calling the ctype functions, so bytes of a UTF-8 sequence, which may
// be negative as char, count as no letter and the locale has no influence.
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Counts matches that do not overlap: "aa" is found once in "aaa". The needle must not be empty,
// because the search would then stay at the same place for ever.
std::size_t countOf(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t pos = text.find(needle); pos != std::string::npos;
       pos = text.find(needle, pos + needle.size())) {
    ++n;
  }
  return n;
}

// Gives one entry more than there are line breaks: an empty text gives one empty line, and "a\n"
// gives "a" and an empty line. confirmation() and usage() build on this.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// Decodes UTF-8; false for a malformed sequence, an overlong form, a
// surrogate or a code point beyond U+10FFFF.
bool decodeUtf8(const std::string& text, std::vector<char32_t>& out) {
  for (std::size_t i = 0; i < text.size();) {
    // Converted to unsigned because plain char may be signed; a lead byte would then be negative
    // and pass for ASCII. As an example, the bytes E2 82 AC start with 2, go on to 82 and end as
    // the code point 20AC, in hexadecimal.
    const unsigned char b = text[i];
    int extra;
    char32_t cp;
    if (b < 0x80) {
      extra = 0;
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1;
      cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2;
      cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3;
      cp = b & 0x07;
    } else {
      return false;
    }
    // The index of the sequence's last byte has to lie inside the text; a sequence cut off at the
    // end is malformed and must not be read.
    if (extra > 0 && i + extra >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char c = text[i + k];
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // The smallest code point for each count of following bytes. C0 80 decodes to 0, which is
    // below 0x80 for one following byte, and so is refused as an overlong form.
    static const char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out.push_back(cp);
    i += extra + 1;
  }
  return true;
}

// A multiset of tokens, printed for a finding.
using Tokens = std::map<std::string, int>;

// Lists each token as often as its counts differ. With "5" twice in English, and "5" and "7" once
// each in the translation, the result reads: missing "5"; extra "7". Equal counts give an empty
// string.
std::string difference(const Tokens& english, const Tokens& translated) {
  std::string missing, extra;
  std::set<std::string> all;
  for (const auto& t : english) all.insert(t.first);
  for (const auto& t : translated) all.insert(t.first);
  for (const std::string& token : all) {
    const int e = english.count(token) ? english.at(token) : 0;
    const int t = translated.count(token) ? translated.at(token) : 0;
    for (int k = t; k < e; ++k) missing += " " + quoted(token);
    for (int k = e; k < t; ++k) extra += " " + quoted(token);
  }
  std::string out;
  if (!missing.empty()) out += "missing" + missing;
  if (!extra.empty()) out += std::string(out.empty() ? "" : "; ") + "extra" + extra;
  return out;
}

// Every match of `pattern` (its first group when it has one) that `accept`
// takes is counted, in the form `normal` gives it, and blanked out of
// `text`, so that later classes do not see it again.
using Accept = bool (*)(const std::string&);
using Normal = std::string (*)(const std::string&);

// Walks the text match by match and builds the rest in out, which replaces the text only at the
// end, as the match results point into the old one. A token that accept refuses is copied back
// unchanged and stays visible for the next class.
Tokens takeAll(std::string& text, const std::regex& pattern, Accept accept = nullptr,
               Normal normal = nullptr) {
  Tokens tokens;
  std::smatch m;
  std::string::const_iterator from = text.cbegin();
  std::string out;
  auto flags = std::regex_constants::match_default;
  while (std::regex_search(from, text.cend(), m, pattern, flags)) {
    // A pattern with a group uses the part before it to demand a certain character in front. That
    // character belongs to the match but not to the token, so it is copied to the rest and not
    // blanked.
    const int group = m.size() > 1 && m[1].matched ? 1 : 0;
    const std::string token = m[group].str();
    out.append(from, m[group].first);
    if (accept == nullptr || accept(token)) {
      ++tokens[normal == nullptr ? token : normal(token)];
      // As many blanks as the token was long, so that the words on its two sides do not run
      // together into a new token.
      out.append(m[group].length(), ' ');
    } else {
      out.append(m[group].first, m[group].second);
    }
    from = m[group].second;
    // An empty match would be found again at the same place, so one character is copied to get
    // past it.
    if (m[group].length() == 0) {
      if (from == text.cend()) break;
      out += *from++;
    }
    // From the second search on there is a character before the start. Without this flag "^" could
    // match at the place where the search resumes, in the middle of the text.
    flags = std::regex_constants::match_prev_avail;
  }
  out.append(from, text.cend());
  text = out;
  return tokens;
}

// The last character must not be a full stop, comma, semicolon, colon or closing parenthesis, so
// punctuation of the sentence behind an address stays out of the token.
const std::regex kUrl(R"([a-z][a-z0-9+.-]*://[^\s"'<>]*[^\s"'<>.,;:)])");
const std::regex kEmail(R"([A-Za-z0-9._+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)+)");
// Takes any labels in front along with the reserved name. The look-ahead refuses a longer word
// that merely begins like it, such as "example.common".
const std::regex kHost(R"((?:[A-Za-z0-9-]+\.)*(?:example\.com|[A-Za-z0-9-]+\.example)(?![A-Za-z0-9]))");

// The URLs, e-mail addresses and example host names of a text; `text` keeps
// the rest.
Tokens takeAddresses(std::string& text) {
  // The order of the patterns matters: a URL or an e-mail address may contain a host name, and
  // since takeAll() blanks what it takes, that host name is not counted a second time.
  Tokens all;
  for (const std::regex* pattern : {&kUrl, &kEmail, &kHost}) {
    for (const auto& t : takeAll(text, *pattern)) all[t.first] += t.second;
  }
  return all;
}

// The words in front of the reserved example domain become "*".
std::string exampleForm(const std::string& address) {
  static const std::regex domain(R"(^([a-z]+://)?[^/]*?(@|\.)?(example\.com.*)$)");
  std::smatch m;
  if (!std::regex_match(address, m, domain)) return address;
  const std::string front = address.substr(m[1].length(), m.position(3) - m[1].length());
  if (front.empty()) return address;
  return m[1].str() + "*" + m[2].str() + m[3].str();
}

// The file name pattern also matches plain words and numbers. "setup.sh" is accepted, while
// "setup" and "1.2" go back into the text, where the number class later finds 1 and 2.
bool hasDotAndLetter(const std::string& token) {
  return token.find('.') != std::string::npos &&
         std::any_of(token.begin(), token.end(), [](char c) { return isAsciiLetter(c); });
}

// The path pattern allows dots, so a path at the end of a sentence takes the full stop along;
// cutting it makes such a path equal to one in mid-sentence.
std::string withoutFinalDots(const std::string& token) {
  return token.substr(0, token.find_last_not_of('.') + 1);
}

// A null accept takes every match, and a null normal counts the token as it was found.
struct TokenClass {
  const char* name;
  std::regex pattern;
  Accept accept;
  Normal normal;
};

// The verbatim token classes, in the order they are taken out of a text.
const std::vector<TokenClass>& tokenClasses() {
  static const std::vector<TokenClass> classes = {
      {"entity placeholder", std::regex("&lt;(?:file name|line number)&gt;"), nullptr, nullptr},
      {"option", std::regex("--[a-z][a-z-]*"), nullptr, nullptr},
      {"placeholder", std::regex(R"(<[A-Za-z_][A-Za-z0-9_.]*>)"), nullptr, nullptr},
      {"path", std::regex(R"((?:^|[^A-Za-z0-9_.])((?:[A-Za-z0-9_.]*/)+[A-Za-z0-9_.]*))"), nullptr,
       withoutFinalDots},
      {"file name", std::regex(R"((?:^|[^A-Za-z0-9_.])(\.?[A-Za-z0-9_]+(?:\.[A-Za-z0-9_]+)*))"),
       hasDotAndLetter, nullptr},
      {"identifier",
       std::regex(R"([A-Za-z0-9]*[A-Za-z][A-Za-z0-9]*_[A-Za-z0-9_]*|[A-Za-z0-9]*_[A-Za-z0-9_]*[A-Za-z][A-Za-z0-9_]*)"),
       nullptr, nullptr},
      {"quoted word", std::regex(R"((?:^|[^A-Za-z])('[A-Za-z0-9_=.-]+')(?![A-Za-z]))"), nullptr, nullptr},
      {"code name", std::regex(R"([A-Za-z_][A-Za-z0-9_]*\(\)|[A-Za-z]*[a-z][A-Z][A-Za-z0-9]*)"), nullptr,
       nullptr},
      {"number", std::regex("[0-9]+"), nullptr, nullptr},
  };
  return classes;
}

// Finds the name as a whole word, with ASCII letters, digits and "_" as word characters. "rpm" is
// not found in "librpm" but is in "rpm-based", and a name directly beside a Japanese or Chinese
// character counts as well, which scripts without blanks need.
bool hasName(const std::string& text, const std::string& name) {
  for (std::size_t pos = text.find(name); pos != std::string::npos; pos = text.find(name, pos + 1)) {
    const bool before = pos == 0 || !(isAsciiLetter(text[pos - 1]) || isAsciiDigit(text[pos - 1]) ||
                                      text[pos - 1] == '_');
    const std::size_t after = pos + name.size();
    const bool behind = after == text.size() || !(isAsciiLetter(text[after]) ||
                                                  isAsciiDigit(text[after]) || text[after] == '_');
    if (before && behind) return true;
  }
  return false;
}

// The answer items of a console prompt: a capital ASCII letter or a digit
// after a line start, a blank or "(" and followed by ")", and the bracketed
// defaults of up to three characters.
std::vector<std::string> answerItems(const std::string& text) {
  // The items come in text order: "Y) Yes N) No [Y]" gives "Y)", "N)" and "[Y]".
  std::vector<std::string> items;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (((c >= 'A' && c <= 'Z') || isAsciiDigit(c)) && i + 1 < text.size() && text[i + 1] == ')' &&
        (i == 0 || text[i - 1] == '\n' || text[i - 1] == ' ' || text[i - 1] == '(')) {
      items.push_back(std::string(1, c) + ")");
    }
    if (c == '[') {
      const std::size_t close = text.find(']', i);
      // The distance between the brackets is 2 to 4 for one to three bytes inside. A second
      // opening bracket, a blank or a line break before the closing one rules the item out; when
      // there is none at all the search gives npos, which is greater than any position.
      if (close != std::string::npos && close - i >= 2 && close - i <= 4 &&
          text.find_first_of("[\n ", i + 1) > close) {
        items.push_back(text.substr(i, close - i + 1));
      }
    }
  }
  return items;
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : " ") + item;
  return out;
}

// A message is a fragment of a document, so the callers put it inside an element before they pass
// it on.
bool parsesAsXml(const std::string& document) {
  TiXmlDocument xml;
  xml.Parse(document.c_str(), nullptr, TIXML_ENCODING_UTF8);
  return !xml.Error();
}

// A "<" without a following ">" gives the rest of the text as its tag, which the pattern for
// well-formed tags in web() then refuses.
std::vector<std::string> tagsOf(const std::string& text) {
  std::vector<std::string> tags;
  for (std::size_t pos = text.find('<'); pos != std::string::npos; pos = text.find('<', pos + 1)) {
    const std::size_t close = text.find('>', pos);
    tags.push_back(text.substr(pos, close == std::string::npos ? std::string::npos : close - pos + 1));
  }
  return tags;
}

}  // namespace

// Refuses raw quotes of both kinds, raw line breaks and any escape other than \n and \'. The
// stored text L\'x\ny decodes to L'x and y on two lines. After a false result, decoded holds only
// the part before the failure.
bool decodeScriptString(const std::string& content, std::string& decoded) {
  decoded.clear();
  for (std::size_t i = 0; i < content.size(); ++i) {
    const char c = content[i];
    if (c == '\'' || c == '"' || c == '\n' || c == '\r') return false;
    if (c != '\\') {
      decoded += c;
      continue;
    }
    // A backslash at the very end would escape the quote that closes the script string.
    if (i + 1 == content.size()) return false;
    const char next = content[++i];
    if (next == 'n') {
      decoded += '\n';
    } else if (next == '\'') {
      decoded += '\'';
    } else {
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// The rules

namespace {

// Made for a single run: the constructor prepares the lookups, the rules add to findings_, and
// run() hands that list over. The constructor's arguments are held by reference and must outlive
// the object.
class Checker {
 public:
  Checker(const Language& language, const Tables& english, const Tables& translated,
          const std::vector<FixedRow>& fixedRows, bool applyExceptions)
      : language_(language), english_(english), translated_(translated), fixed_(fixedRows),
        applyExceptions_(applyExceptions) {
    // A repeated English key keeps the text of its last row, in line with lastText() on the
    // translated side.
    for (int part = 0; part < 3; ++part) {
      for (const Row& row : english.part[part]) englishText_[part][row.key] = row.text;
    }
    // The keys are not tied to a sub-table. The language's own list comes last, so its reason
    // replaces a general one for the same key.
    for (const std::string& key : kEnglishOnly) notCarried_[key] = "read in English everywhere";
    for (const std::string& key : kUnread) notCarried_[key] = "nothing reads it";
    for (const KeyReason& k : language.englishOnly) notCarried_[k.key] = k.reason;
  }

  std::vector<Finding> run() {
    inventory();
    // Rows without an English counterpart, and rows that should not be carried, have been reported
    // by inventory() and are passed over here. A key given twice has both of its rows checked.
    for (int part = 0; part < 3; ++part) {
      for (const Row& row : translated_.part[part]) {
        const auto english = englishText_[part].find(row.key);
        if (english == englishText_[part].end() || notCarried_.count(row.key)) continue;
        checkRow(static_cast<SubTable>(part), row.key, english->second, row.text);
      }
    }
    usage();
    fixedRows();
    // Moves the list out of the member, so a second call would not start from the same state.
    return std::move(findings_);
  }

 private:
  void add(const char* rule, SubTable part, const std::string& key, const std::string& english,
           const std::string& translated, const std::string& detail) {
    // The one place where findings are added, so an exception works for all rules alike. With
    // applyExceptions_ false the loop ends at once and the accepted departures are reported too.
    for (const Exception& e : exceptions()) {
      if (!applyExceptions_) break;
      if (language_.code == std::string(e.language) && key == e.key && std::string(rule) == e.rule)
        return;
    }
    findings_.push_back(
        Finding{rule, language_.code, kSubTableNames[part], key, english, translated, detail});
  }

  // Gives an empty text for a missing key as well, so a caller that must tell the two apart has to
  // look for the row itself, as fixedRows() does.
  std::string lastText(SubTable part, const std::string& key) const {
    std::string text;
    for (const Row& row : translated_.part[part]) {
      if (row.key == key) text = row.text;
    }
    return text;
  }

  // Each sub-table carries exactly the English keys of the same sub-table
  // that are not left in English, each once.
  void inventory() {
    for (int part = 0; part < 3; ++part) {
      const SubTable p = static_cast<SubTable>(part);
      std::map<std::string, int> seen;
      for (const Row& row : translated_.part[part]) {
        // Testing for exactly 2 reports a key once, even if it appears three or more times.
        if (++seen[row.key] == 2) add("inventory", p, row.key, "", row.text, "key given twice");
        const auto english = englishText_[part].find(row.key);
        // This is told per sub-table, so a key that stands in the wrong one gives two findings:
        // unknown here, and missing where English has it.
        if (english == englishText_[part].end()) {
          add("inventory", p, row.key, "", row.text, "English has no such key in this sub-table");
        } else if (notCarried_.count(row.key) && seen[row.key] == 1) {
          add("inventory", p, row.key, english->second, row.text,
              "key not carried (" + notCarried_.at(row.key) + ")");
        }
      }
      // Keeps a key that English itself repeats from being reported as missing more than once.
      std::set<std::string> reported;
      for (const Row& row : english_.part[part]) {
        if (seen.count(row.key) || notCarried_.count(row.key) || !reported.insert(row.key).second)
          continue;
        add("inventory", p, row.key, englishText_[part].at(row.key), "", "key missing");
      }
    }
  }

  void checkRow(SubTable part, const std::string& key, const std::string& english,
                const std::string& text) {
    characters(part, key, english, text);
    placeholders(part, key, english, text);
    if (english.empty() != text.empty())
      add("empty", part, key, english, text, "a text is empty exactly when English is");
    edges(part, key, english, text);
    if (part == kGeneral) answers(part, key, english, text);
    const bool usagePiece = key == "usage10" || key == "usage20" || key == "usage30";
    // The usage pieces are left to usage(), which first takes out of the English text the option
    // groups and entries that the language omits; compared here, their tokens would all count as
    // missing.
    if (!usagePiece) tokens(part, key, english, text, english);
    addresses(part, key, english, text);
    if (part == kWeb) {
      web(part, key, english, text);
    } else {
      // Outside the web table these are plain characters and not tags, so their number is compared
      // and not their order.
      for (const char* c : {"<", ">", "&"}) {
        if (countOf(english, c) != countOf(text, c))
          add("markup", part, key, english, text, std::string("\"") + c + "\" not as often as in English");
      }
    }
    if (key == "Ziradizi") displayName(part, key, english, text);
    translated(part, key, english, text);
  }

  void characters(SubTable part, const std::string& key, const std::string& english,
                  const std::string& text) {
    // Stops at the first character that is not allowed, so a text with many of them gives one
    // finding. Accented letters have to be single code points: U+00E9 passes, while "e" followed
    // by U+0301 is reported as a combining mark.
    std::vector<char32_t> points;
    if (!decodeUtf8(text, points)) {
      add("characters", part, key, english, text, "not valid UTF-8");
      return;
    }
    for (char32_t c : points) {
      std::string what;
      if (c == 0) {
        what = "a NUL byte";
      } else if ((c < 0x20 && c != '\n') || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
        what = "a control character";
      } else if (c == 0xA0 || c == 0x202F) {
        what = "a no-break space";
      } else if ((c >= 0x200B && c <= 0x200F) || c == 0x2028 || c == 0x2029 || c == 0x2060 ||
                 c == 0xFEFF) {
        what = "an invisible format character";
      } else if (c >= 0x300 && c <= 0x36F) {
        what = "a combining mark";
      }
      if (!what.empty()) {
        std::ostringstream detail;
        detail << what << " (U+" << std::hex << std::uppercase << static_cast<unsigned long>(c) << ")";
        add("characters", part, key, english, text, detail.str());
        return;
      }
    }
    for (const char* marker : {"TODO", "FIXME", "_(non_localized)"}) {
      if (text.find(marker) != std::string::npos)
        add("characters", part, key, english, text, std::string("leftover marker ") + marker);
    }
  }

  void placeholders(SubTable part, const std::string& key, const std::string& english,
                    const std::string& text) {
    const std::size_t want = countOf(english, "%s");
    const std::size_t have = countOf(text, "%s");
    // With the "%s" taken out, a remaining percent sign, as in "100%", is refused, because
    // boost::format would read it as the start of a directive.
    std::string rest = text;
    for (std::size_t pos; (pos = rest.find("%s")) != std::string::npos;) rest.erase(pos, 2);
    if (want != have) {
      add("placeholders", part, key, english, text,
          std::to_string(have) + " \"%s\" where English has " + std::to_string(want));
      return;
    }
    if (rest.find('%') != std::string::npos) {
      add("placeholders", part, key, english, text, "a \"%\" that is not \"%s\"");
      return;
    }
    try {
      boost::format format(text);
      format.exceptions(boost::io::all_error_bits);
      std::vector<std::string> values;
      for (std::size_t n = 0; n < want; ++n) {
        // The control character at both ends sets the sample apart from the words of the text and
        // keeps value 1 from being found inside value 10. The filled text is then searched from
        // left to right, so a value that is lost, doubled or out of order shows.
        values.push_back("\x01value" + std::to_string(n) + "\x01");
        format % values.back();
      }
      const std::string out = format.str();
      std::size_t from = 0;
      for (const std::string& value : values) {
        const std::size_t at = out.find(value, from);
        if (at == std::string::npos || countOf(out, value) != 1) {
          add("placeholders", part, key, english, text, "the values do not come once each, in order");
          return;
        }
        from = at + value.size();
      }
    } catch (const boost::io::format_error& e) {
      add("placeholders", part, key, english, text, std::string("formatting failed: ") + e.what());
    }
  }

  void edges(SubTable part, const std::string& key, const std::string& english,
             const std::string& text) {
    if (english.empty() || text.empty()) return;
    // Blanks and line breaks at an end are taken together as one run. For a text made of nothing
    // else, both functions return the whole text.
    auto leading = [](const std::string& s) {
      return s.substr(0, s.find_first_not_of(" \n"));
    };
    auto trailing = [](const std::string& s) {
      const std::size_t last = s.find_last_not_of(" \n");
      return last == std::string::npos ? s : s.substr(last + 1);
    };
    // Without the blanks, what remains is the number of line breaks at that end, which has to
    // agree in all modes.
    auto breaks = [](std::string s) {
      s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
      return s;
    };
    const std::string el = leading(english), et = trailing(english);
    const std::string tl = leading(text), tt = trailing(text);
    if (breaks(el) != breaks(tl) || breaks(et) != breaks(tt)) {
      add("edges", part, key, english, text, "the line breaks at the ends differ from English");
      return;
    }
    // If English ends in two blanks and the translation in one, exact reports it, firstAndLast
    // accepts it because both end in a blank, and script does not look at blanks at all.
    switch (language_.edges) {
      case EdgeMode::exact:
        if (el != tl || et != tt)
          add("edges", part, key, english, text, "the blanks at the ends differ from English");
        break;
      case EdgeMode::firstAndLast:
        if ((english.front() == ' ') != (text.front() == ' ') ||
            (english.back() == ' ') != (text.back() == ' '))
          add("edges", part, key, english, text, "a blank at the very start or end differs from English");
        break;
      case EdgeMode::script:
        break;
    }
  }

  void answers(SubTable part, const std::string& key, const std::string& english,
               const std::string& text) {
    // Compared as lists, so the items must also come in the English order and equally often.
    const std::vector<std::string> want = answerItems(english);
    const std::vector<std::string> have = answerItems(text);
    if (want != have) {
      add("answers", part, key, english, text,
          "answer items \"" + joined(have) + "\" where English has \"" + joined(want) + "\"");
    }
    // This prompt is answered with whole words, so both must stand in the translation in English,
    // as words of their own.
    if (key == "strong_yesno_bottom" && !(hasName(text, "Yes") && hasName(text, "No")))
      add("answers", part, key, english, text, "the answer words Yes and No are not both named");
  }

  // Verbatim tokens of `text` against those of `reference` (the English text,
  // or for a usage piece the English piece less the groups left out).
  void tokens(SubTable part, const std::string& key, const std::string& english,
              const std::string& text, const std::string& reference, bool withOptions = true) {
    // The reference is what the text is compared with; the english argument only goes into the
    // finding. Both are copied because the classes blank out what they take.
    std::string e = reference, t = text;
    if (kConfirmations.count(key)) {
      // The script escape for a line break is not part of the next word.
      for (std::string* s : {&e, &t}) {
        // In its stored form the escape is a backslash and the letter n. Left as it is, "\nDo"
        // would show the word "nDo", which the code name pattern takes for an identifier with a
        // capital inside.
        for (std::size_t pos; (pos = s->find("\\n")) != std::string::npos;) s->replace(pos, 2, "\n");
      }
    }
    takeAddresses(e);
    takeAddresses(t);
    for (const TokenClass& c : tokenClasses()) {
      const bool optionClass = std::string(c.name) == "option";
      const bool placeholderClass = std::string(c.name) == "placeholder";
      // The tokens are taken out even when the class is not compared below. A placeholder such as
      // <file_name> would otherwise leave "file_name" behind for the identifier class. In web
      // texts web() compares the tags itself, and for the usage pieces usage() compares the option
      // lines.
      Tokens te = takeAll(e, c.pattern, c.accept, c.normal);
      Tokens tt = takeAll(t, c.pattern, c.accept, c.normal);
      if ((optionClass && !withOptions) || (placeholderClass && part == kWeb)) continue;
      if (te != tt) add("tokens", part, key, english, text, std::string(c.name) + ": " + difference(te, tt));
    }
    // Checked in one direction only: a name in the reference must appear at least once in the
    // translation, which may use it more often or name others.
    for (const char* name : kNames) {
      if (hasName(reference, name) && !hasName(text, name))
        add("tokens", part, key, english, text, std::string("the name ") + name + " is missing");
    }
    // Asked of the translation alone, without a look at the English text.
    const auto commands = kCommandWords.find(key);
    if (commands != kCommandWords.end()) {
      for (const std::string& word : commands->second) {
        if (!hasName(text, word)) add("tokens", part, key, english, text, "the command " + word + " is missing");
      }
    }
  }

  void addresses(SubTable part, const std::string& key, const std::string& english,
                 const std::string& text) {
    std::string e = english, t = text;
    Tokens want = takeAddresses(e);
    Tokens have = takeAddresses(t);
    // Moves one expected occurrence from the English address to the translated one. An entry that
    // drops to zero is erased, since the maps are compared as a whole and a zero entry would make
    // them unequal. If English does not hold the address under this key, nothing changes.
    for (const AddressException& a : language_.addresses) {
      if (key != a.key) continue;
      auto it = want.find(a.english);
      if (it != want.end() && it->second > 0) {
        --it->second;
        if (it->second == 0) want.erase(it);
        ++want[a.translated];
      }
    }
    const bool exampleWords = language_.ownExampleWords &&
                              (key == "usage10" || key == "err_not_email" ||
                               key == "err_not_domain" || key == "err_not_hostname");
    if (exampleWords) {
      // Different addresses can fold into the same form, so their counts are added up: two names
      // at example.com become "*@example.com" counted twice.
      Tokens w, h;
      for (const auto& a : want) w[exampleForm(a.first)] += a.second;
      for (const auto& a : have) h[exampleForm(a.first)] += a.second;
      want = w;
      have = h;
    }
    if (want != have) add("addresses", part, key, english, text, difference(want, have));
  }

  void web(SubTable part, const std::string& key, const std::string& english,
           const std::string& text) {
    // Confirmations and counter pieces are script strings and not markup, so they have rules of
    // their own and return before the tag checks.
    if (kConfirmations.count(key)) {
      confirmation(part, key, english, text);
      return;
    }
    if (kCounters.count(key)) {
      if (text.find_first_of("\"\\\n<>&") != std::string::npos)
        add("web", part, key, english, text, "a counter piece holds a quote, backslash, line break or markup");
      // The whole counter is checked once, on its last piece. For German the pieces have to be
      // empty, " von " and " ausgewählt" to give "(3 von 10 ausgewählt)". The other two come from
      // lastText(), so a missing one shows up here as a wrong counter.
      if (key == "web_compcount3") {
        const std::string counter = "(" + lastText(kWeb, "web_compcount1") + "3" +
                                    lastText(kWeb, "web_compcount2") + "10" + text + ")";
        if (counter != language_.counterExample)
          add("web", part, key, english, text,
              "the counter reads " + quoted(counter) + ", not " + quoted(language_.counterExample));
      }
      return;
    }
    // Tags are compared with their attributes and in order, so a changed link target or two
    // swapped tags count as a difference.
    if (tagsOf(english) != tagsOf(text))
      add("web", part, key, english, text, "the tags differ from English");
    for (const std::string& tag : tagsOf(text)) {
      // Accepts tag names and attributes in lower case, with values in double quotes. In "a < b"
      // the tag found is "< b", which does not match and is reported.
      static const std::regex wellFormed(R"(</?[a-z]+(?: [a-z]+="[^"<>&]*")*\s*/?>)");
      if (!std::regex_match(tag, wellFormed)) add("web", part, key, english, text, "a stray \"<\"");
    }
    // The search is tied to the position of the "&", so a reference further on does not excuse it:
    // "R&D &amp; more" is reported for its first "&" only.
    static const std::regex reference(R"(&(?:#[0-9]+|#x[0-9A-Fa-f]+|[A-Za-z]+);)");
    for (std::size_t pos = text.find('&'); pos != std::string::npos; pos = text.find('&', pos + 1)) {
      std::smatch m;
      const std::string from = text.substr(pos);
      if (!std::regex_search(from, m, reference, std::regex_constants::match_continuous))
        add("web", part, key, english, text, "an \"&\" that starts no character reference");
    }
    std::string document = text;
    // An open <br> is fine in HTML but has no end tag, so the XML parser would refuse the text;
    // the copy used for parsing gets the closed form.
    for (std::size_t pos; (pos = document.find("<br>")) != std::string::npos;) document.replace(pos, 4, "<br/>");
    if (!parsesAsXml("<div>" + document + "</div>"))
      add("web", part, key, english, text, "not well-formed inside a div");
  }

  void confirmation(SubTable part, const std::string& key, const std::string& english,
                    const std::string& text) {
    if (countOf(text, "\\n") != 1 || text.find_first_of("\n\"&<") != std::string::npos)
      add("web", part, key, english, text,
          "a confirmation holds one backslash-n and no line break, double quote, \"&\" or \"<\"");
    // What is left after the escapes for a line break should be the backslashes before
    // apostrophes. In L\'a\nb there are two backslashes; less one for the line break leaves one,
    // equal to the one escaped apostrophe, so it passes.
    std::size_t backslashes = countOf(text, "\\");
    backslashes -= countOf(text, "\\n");
    const std::size_t apostrophes = countOf(text, "'");
    const std::size_t escaped = countOf(text, "\\'");
    if (language_.confirmationApostrophe == ConfirmationApostrophe::none) {
      if (apostrophes != 0) add("web", part, key, english, text, "an apostrophe in a confirmation");
      if (backslashes != 0) add("web", part, key, english, text, "a backslash that is not backslash-n");
    } else {
      if (apostrophes != escaped)
        add("web", part, key, english, text, "an apostrophe without its backslash");
      if (backslashes != escaped)
        add("web", part, key, english, text, "a backslash that escapes neither n nor an apostrophe");
    }
    // Parses the text where the page uses it, in the attribute of a link, so that whatever would
    // end the attribute early makes the parse fail.
    if (!parsesAsXml("<a href=\"summary.html\" onclick=\"return confirm('" + text + "')\">x</a>"))
      add("web", part, key, english, text, "the cancel link does not parse");
    std::string decoded;
    if (!decodeScriptString(text, decoded)) {
      add("web", part, key, english, text, "not valid single-quoted script content");
      return;
    }
    // The one line break gives two lines; if it stands at the start or the end of the text, one of
    // them is empty, and that is reported.
    const std::vector<std::string> parts = lines(decoded);
    if (parts.size() != 2 || parts[0].empty() || parts[1].empty()) {
      add("web", part, key, english, text, "the confirmation does not show two lines");
      return;
    }
    // Compared after decoding. An empty beginning matches any first line, so languages that set
    // none pass.
    const std::string begins = language_.confirmationFirstLineBegins;
    if (parts[0].compare(0, begins.size(), begins) != 0)
      add("web", part, key, english, text, "the first line does not begin " + quoted(begins));
  }

  void displayName(SubTable part, const std::string& key, const std::string& english,
                   const std::string& text) {
    // The test for an empty text has to come first, as front() and back() may not be called on an
    // empty string.
    if (text.empty() || text.find('\n') != std::string::npos || text.front() == ' ' ||
        text.back() == ' ' || std::string(".,:;!?").find(text.back()) != std::string::npos)
      add("display-name", part, key, english, text,
          "the display name has a line break, an end blank or final punctuation");
  }

  void translated(SubTable part, const std::string& key, const std::string& english,
                  const std::string& text) {
    std::string letters = text;
    // The "s" of a "%s" is not a word. With it taken out, a text like "%s: " has no letters left
    // and may equal the English one; any byte from 0x80 up counts as a letter.
    for (std::size_t pos; (pos = letters.find("%s")) != std::string::npos;) letters.erase(pos, 2);
    const bool hasLetters = std::any_of(letters.begin(), letters.end(), [](char c) {
      return isAsciiLetter(c) || static_cast<unsigned char>(c) >= 0x80;
    });
    if (!hasLetters || text != english) return;
    for (const KeyReason& k : language_.sameAsEnglish) {
      if (key == k.key) return;
    }
    add("translated", part, key, english, text, "the text is the English text");
  }

  // The usage text: its first line, its option lines in English order and
  // indentation, the one entry of usage20.
  void usage() {
    using namespace usage_parser;
    // An option line is one whose first word begins with two dashes. The piece is kept with it, so
    // that an option that moved to another usage piece is noticed.
    struct OptionLine {
      std::string word;
      std::size_t indent;
      std::string piece;
    };
    // The English option lines, with the groups the language prints, and the
    // English pieces less the other groups.
    std::set<std::string> printed(language_.optionGroups.begin(), language_.optionGroups.end());
    std::vector<OptionLine> englishLines;
    std::map<std::string, std::string> englishKept;
    const std::set<std::string> omitted(language_.omittedOptions.begin(),
                                        language_.omittedOptions.end());
    // Carried on from piece to piece, so the lines before the next heading belong to the last one
    // even across a piece boundary. Lines before the first heading have no group and are kept for
    // all languages.
    std::string group;
    for (const char* piece : kPieceKeys) {
      const auto english = englishText_[kGeneral].find(piece);
      // Without all three English pieces there is nothing to compare with, and the usage text is
      // not checked further.
      if (english == englishText_[kGeneral].end()) return;
      bool headingBefore = false;
      bool skipping = false;  // inside an omitted entry, up to its blank line
      for (const std::string& line : lines(english->second)) {
        const std::size_t indent = indentOf(line);
        // If no blank follows the option word, find() gives npos and the length is still far
        // larger than the line, so substr() takes the rest of it.
        if (line.compare(indent, 2, "--") == 0 &&
            omitted.count(line.substr(indent, line.find(' ', indent) - indent)))
          skipping = true;
        if (skipping) {
          // The empty line that ends an omitted entry is dropped together with it; the next line
          // is looked at normally again.
          skipping = !line.empty();
          continue;
        }
        // A heading is indented by exactly one and is no option. Only the first of several such
        // lines in a row can change the group, and only if its whole text is one of kHeadings.
        const bool heading = indent == 1 && line.compare(1, 2, "--") != 0;
        if (heading && !headingBefore) {
          for (const char* h : kHeadings) {
            if (line.compare(1, std::string::npos, h) == 0) group = h;
          }
        }
        headingBefore = heading;
        if (!printed.empty() && !group.empty() && !printed.count(group)) continue;
        // Puts the kept lines together again with a break after each. As lines() also gives the
        // piece behind the last break, one break is too many at the end: "a\nb\n" comes out as
        // "a\nb\n\n" until pop_back() removes the last.
        englishKept[piece] += line + "\n";
        if (line.compare(indent, 2, "--") == 0)
          englishLines.push_back({line.substr(indent, line.find(' ', indent) - indent), indent, piece});
      }
      if (!englishKept[piece].empty()) englishKept[piece].pop_back();
    }

    std::vector<OptionLine> translatedLines;
    std::string whole;
    for (const char* piece : kPieceKeys) {
      const std::string text = lastText(kGeneral, piece);
      whole += text;
      for (const std::string& line : lines(text)) {
        const std::size_t indent = indentOf(line);
        if (line.compare(indent, 2, "--") == 0)
          translatedLines.push_back({line.substr(indent, line.find(' ', indent) - indent), indent, piece});
      }
      // Here the reference is the English piece less what the language leaves out. Options are
      // excluded because the comparison of the option lines below also looks at their order and
      // piece.
      tokens(kGeneral, piece, englishText_[kGeneral][piece], text, englishKept[piece], false);
    }
    const std::string firstLine = whole.substr(0, whole.find('\n'));
    if (firstLine.find("zedeviduv_ozozirovi") == std::string::npos)
      add("usage-first-line", kGeneral, "usage10", englishText_[kGeneral]["usage10"],
          lastText(kGeneral, "usage10"), "the first line does not name zedeviduv_ozozirovi");

    // The parser's table holds the names without dashes, so they are added to match the form in
    // which the usage text names an option.
    std::set<std::string> known;
    for (const LongOption& option : kLongOptions) known.insert(std::string("--") + option.name);
    for (const std::string& name : namedOptions(whole)) {
      if (!known.count(name))
        add("usage-options", kGeneral, "usage", "", whole, "names an option the parser does not know: " + name);
    }
    const std::size_t common = std::min(englishLines.size(), translatedLines.size());
    for (std::size_t i = 0; i < common; ++i) {
      const OptionLine& e = englishLines[i];
      const OptionLine& t = translatedLines[i];
      if (e.word != t.word || e.piece != t.piece) {
        add("usage-options", kGeneral, t.piece, englishText_[kGeneral][e.piece], lastText(kGeneral, t.piece),
            "option line " + std::to_string(i + 1) + " is " + t.word + " in " + t.piece +
                " where English has " + e.word + " in " + e.piece);
        break;
      }
      if (e.indent != t.indent)
        add("usage-indent", kGeneral, t.piece, englishText_[kGeneral][e.piece], lastText(kGeneral, t.piece),
            "option line " + t.word + " is indented by " + std::to_string(t.indent) +
                " where English has " + std::to_string(e.indent));
    }
    if (englishLines.size() != translatedLines.size())
      add("usage-options", kGeneral, "usage", "", whole,
          std::to_string(translatedLines.size()) + " option lines where English has " +
              std::to_string(englishLines.size()));

    // Comparing with a list of one element demands that the option is named exactly once and no
    // other beside it.
    const std::string middle = lastText(kGeneral, "usage20");
    if (namedOptions(middle) != std::vector<std::string>{"--install-system-only"} ||
        middle.empty() || middle.back() != '\n')
      add("usage-system-only", kGeneral, "usage20", englishText_[kGeneral]["usage20"], middle,
          "usage20 must name --install-system-only alone and end with a line break");
  }

  void fixedRows() {
    for (const FixedRow& row : fixed_) {
      if (row.language != language_.code) continue;
      // Ends because readFixedRows() has let only known sub-table names through; rows made in
      // another way must keep to that as well.
      int part = 0;
      while (row.subTable != kSubTableNames[part]) ++part;
      const SubTable p = static_cast<SubTable>(part);
      // Looked up separately since lastText() gives an empty text for a missing key, which a row
      // expecting an empty text would otherwise accept.
      bool present = false;
      for (const Row& r : translated_.part[part]) present = present || r.key == row.key;
      const std::string text = lastText(p, row.key);
      bool ok = present;
      if (row.mode == "exact") ok = ok && text == row.text;
      // A text shorter than the expected beginning compares as unequal and so does not match.
      if (row.mode == "begins") ok = ok && text.compare(0, row.text.size(), row.text) == 0;
      if (row.mode == "holds") ok = ok && text.find(row.text) != std::string::npos;
      // The expected text takes the place of the English one in this finding, so describe() prints
      // it under the heading "English:".
      if (!ok)
        add("fixed", p, row.key, row.text, text,
            "fixed row of line " + std::to_string(row.line) + " (" + row.mode + ") does not match");
    }
  }

  const Language& language_;
  const Tables& english_;
  const Tables& translated_;
  const std::vector<FixedRow>& fixed_;
  const bool applyExceptions_;
  // One map per sub-table, from key to English text. usage() reads it with operator[], which would
  // add an empty entry for an unknown key, so it first makes sure that its three keys exist.
  std::map<std::string, std::string> englishText_[3];
  // From a key to the reason why a translation leaves it out; inventory() puts the reason into its
  // finding.
  std::map<std::string, std::string> notCarried_;
  std::vector<Finding> findings_;
};

}  // namespace

// Uses a new Checker for each call, so nothing carries over from one language to the next. An
// empty result means that no rule found a departure, or, with applyExceptions set, none beyond the
// accepted ones.
std::vector<Finding> check(const Language& language, const Tables& english,
                           const Tables& translated, const std::vector<FixedRow>& fixedRows,
                           bool applyExceptions) {
  return Checker(language, english, translated, fixedRows, applyExceptions).run();
}

}  // namespace translation_checker
