// Checks of the English tables that every caller and every translation relies
// on: which keys exist, how many values each text takes, and the texts whose
// exact form other code depends on.
#include <gtest/gtest.h>

#include <boost/format.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "log/log.h"
#include "messages/english_tables.h"
#include "messages/messages.h"

namespace {

// One row of the three included lists. A key missing from them counts as 0, and a count for a key
// in kFloatDirectives goes unused, because that map is asked first.
struct Placeholders {
  const char* key;
  int count;
};

// The number of "%s" of every key that has any; all other keys have none.
const Placeholders kPlaceholders[] = {
#include "placeholders_errors.inc"
#include "placeholders_general.inc"
#include "placeholders_web.inc"
};

// The only texts with another directive: disk-space figures in megabytes.
const std::map<std::string, std::string> kFloatDirectives = {
    {"diskspace_page_total_required", "%.2f%.2f"},
    {"diskspace_page_need_free", "%.2f"},
    {"diskspace_page_dir_required", "%s%.2f"},
};

// Goes by the stored length, not by a terminating zero, so a text with an embedded zero byte is
// checked to its end.
std::string text_of(const MessageEntry& entry) { return std::string(entry.text, entry.length); }

// The printf directives of a text, in order, concatenated.
std::string directives(const std::string& text) {
  // Any '%' that starts neither known form becomes "%?", which no expected string contains, so a
  // stray one fails the comparison: "100% of %s" gives "%?%s". The search resumes one character
  // later, so "%%" counts as two unknown directives. Near the end of the text compare() looks at
  // what is left only, so a final '%' is handled too.
  std::string out;
  for (std::size_t pos = text.find('%'); pos != std::string::npos; pos = text.find('%', pos + 1)) {
    if (text.compare(pos, 2, "%s") == 0) {
      out += "%s";
    } else if (text.compare(pos, 4, "%.2f") == 0) {
      out += "%.2f";
    } else {
      out += "%?";
    }
  }
  return out;
}

// The tests that walk the entries go by this list; a table left out of it would go unchecked by
// them.
const MessageTable* const kTables[] = {&english_general, &english_web, &english_errors};

// A key given twice is decided by its later entry (which one
// TextsWhoseExactFormOthersRelyOn shows); only the two known twins may.
TEST(EnglishTablesTest, EveryKeyOnceButTheTwoKnownTwins) {
  // Counted over all three tables together, so a key repeated in another table is found as well as
  // one repeated in its own.
  std::map<std::string, int> occurrences;
  for (const MessageTable* table : kTables) {
    for (std::size_t i = 0; i < table->size; ++i) ++occurrences[table->entries[i].key];
  }
  for (const auto& [key, n] : occurrences) {
    // Exactly two: a third entry fails, and so does dropping one of the pair.
    if (key == "err_rc_param" || key == "err_empty_version") {
      EXPECT_EQ(2, n) << key;
    } else {
      EXPECT_EQ(1, n) << key;
    }
  }
}

// Every key that the program's code (its tests aside) hands to the
// catalogue as a literal, Messages::getMessage("key"), has an English text:
// a missing one would reach the user as "key_(non_localized)".
TEST(EnglishTablesTest, EveryKeyTheCodeNamesHasAText) {
  namespace fs = std::filesystem;
  std::set<std::string> keys;
  for (const MessageTable* table : kTables) {
    for (std::size_t i = 0; i < table->size; ++i) keys.insert(table->entries[i].key);
  }
  // Matches a literal directly after the parenthesis, so the declaration getMessage(const char*
  // key) and calls that pass a variable are passed over. The search is plain text, so a call
  // inside a comment counts as well.
  const std::string call = "getMessage(\"";
  std::size_t named = 0;
  // An explicit iterator instead of a range-for, because disable_recursion_pending() has to be
  // called on the iterator itself.
  for (auto entry = fs::recursive_directory_iterator(ZIRADIZI_SOURCE_DIR);
       entry != fs::recursive_directory_iterator(); ++entry) {
    const fs::path& path = entry->path();
    if (entry->is_directory()) {
      const std::string name = path.filename().string();
      // Hidden directories, build trees (known by their CMakeCache.txt) and tests are not entered.
      // Tests ask for absent keys on purpose, such as "no_such_key", and would fail the check
      // below.
      if (name[0] == '.' || name == "tests" || fs::exists(path / "CMakeCache.txt")) {
        entry.disable_recursion_pending();
      }
      continue;
    }
    const std::string extension = path.extension().string();
    if (extension != ".cpp" && extension != ".h" && extension != ".inc") continue;
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
      // The search string is 12 characters long, so for getMessage("err_mkdir") the key starts 12
      // after the match and runs to the next quote: "err_mkdir".
      const std::size_t start = at + call.size();
      const std::string key = text.substr(start, text.find('"', start) - start);
      ++named;
      EXPECT_EQ(1u, keys.count(key)) << key << " in " << path.string();
    }
  }
  // Without this, a wrong source directory that holds no such call would let the test pass having
  // checked nothing.
  EXPECT_NE(0u, named) << "no Messages::getMessage(\"key\") found below " << ZIRADIZI_SOURCE_DIR;
}

TEST(EnglishTablesTest, EveryTextTakesExactlyItsValuesAndFormatsCleanly) {
  std::map<std::string, int> expected;
  for (const Placeholders& p : kPlaceholders) {
    // emplace keeps the first count and reports false for a repeated key, so two lists that both
    // claim a key are noticed even when their counts agree.
    EXPECT_TRUE(expected.emplace(p.key, p.count).second) << "listed twice: " << p.key;
  }
  std::set<std::string> seen;
  for (const MessageTable* table : kTables) {
    for (std::size_t i = 0; i < table->size; ++i) {
      const std::string key = table->entries[i].key;
      const std::string text = text_of(table->entries[i]);
      seen.insert(key);
      SCOPED_TRACE(key);

      auto floats = kFloatDirectives.find(key);
      const auto listed = expected.find(key);
      const int count = listed == expected.end() ? 0 : listed->second;
      // The directives the text must have: the fixed string for a disk-space key, otherwise "%s"
      // repeated by the listed count. A count of 2 gives "%s%s", and an unlisted key gives an
      // empty string, so its text may hold no '%' at all.
      const std::string want = floats != kFloatDirectives.end()
                                   ? floats->second
                                   : [count] {
                                       std::string s;
                                       for (int n = 0; n < count; ++n) s += "%s";
                                       return s;
                                     }();
      // Compares order as well as number: "%.2f%s" does not pass for "%s%.2f".
      EXPECT_EQ(want, directives(text));

      // Fed with as many values as it has directives, under every check of
      // the formatter, the text must neither throw nor leave one unfilled.
      try {
        boost::format format(text);
        format.exceptions(boost::io::all_error_bits);
        // Walks the expected directives, not those of the text, so a text with too few or too many
        // makes boost::format throw. For "%s%.2f" it feeds "v" at 0, steps 2, feeds 1.5 at 2,
        // steps 4 and stops at 6.
        for (std::size_t pos = 0; pos < want.size();) {
          if (want.compare(pos, 2, "%s") == 0) {
            format % "v";
            pos += 2;
          } else {
            format % 1.5;
            pos += 4;
          }
        }
        (void)format.str();
      } catch (const boost::io::format_error& e) {
        // Recorded as a failure of this key, so the remaining texts are still checked.
        ADD_FAILURE() << "formatting failed: " << e.what();
      }
    }
  }
  // The reverse direction: a listed key that has lost its text, or was misspelt in a list, was not
  // met in the walk above.
  for (const auto& [key, count] : expected) EXPECT_TRUE(seen.count(key)) << "no text: " << key;
}

// Looks the texts up through a messages_rep of its own instead of reading the tables, so the two
// twin keys show the entry that wins. Spaces and line breaks count: "Unknown parameter in rc file:
// " has to keep its trailing space.
TEST(EnglishTablesTest, TextsWhoseExactFormOthersRelyOn) {
  struct Exact {
    const char* key;
    std::string text;
  };
  const Exact cases[] = {
      {"Ziradizi", "Holvantis Products Installer"},
      {"err_rc_param", "Unknown parameter in rc file: "},
      {"err_empty_version", "Version is not specified. Error in Version, line 91."},
      {"error_rep_none", ""},
      {"web_compcount1", ""},
      {"web_components_deps_intro2", ""},
      {"error_sys_stable", "Not all packages were installed."},
      {"error_sys_unsure",
       "Warning! Not all packages were installed.\nPlease check if your system services are operable."},
      {"error_sys_broken", "Attention! Your software might be inoperable."},
      {"error_rep_again", "Please try installing packages again later."},
      {"error_supp_none", "Please resolve this issue and try installing the packages again."},
      {"error_supp_maybe",
       "Please resolve this issue and try installing the packages again.\nIf you cannot resolve the "
       "issue on your own, contact product technical support for assistance."},
      {"error_supp_need", "Please, contact product technical support."},
      {"user_canceled", "Interrupted by user"},
      {"err_mkdir", "Failed to create the directory %s: %s"},
      {"err_rmfile2", "Unable to delete the file %s: %s"},
      {"err_non_digit", "Invalid number format."},
      // The container agent's road.
      {"zbagent_using", "Holvantis Containers were detected. Trying to connect to ZBAgent..."},
      {"err_zbagent_connect_rsn", "Warning! Failed to connect to ZBAgent: "},
      {"err_zbagent_connect", "Warning: Failed to connect to ZBAgent."},
      {"zbagent_ready", "Connected to ZBAgent successfully."},
      {"process_done", "done"},
      {"process_failed", "failed"},
      {"err_zbag_sendrq", "Failed to submit a request to ZBAgent: %s."},
      {"err_zbag_recvans", "Failed to receive a response from ZBAgent: %s."},
      {"err_zbag_parseans", "Incorrect response from ZBAgent."},
      {"err_zbag_badans", "Incorrect response from ZBAgent."},
      {"err_zbag_unknans", "Incorrect response from ZBAgent."},
      {"err_zbag_emptydta", "Incorrect response from ZBAgent."},
      {"err_zbag_emptysys", "Incorrect response from ZBAgent."},
      {"err_zbag_error", "ZBAgent failed to process a request."},
      {"err_zbagent_resp", "Warning: a malformed response was received from ZBAgent."},
      {"reading_node_kxlist", "Reading a list of KX templates available on the node..."},
      {"err_read_node_kxlist", "Warning: unable to read a list of templates from the node."},
      {"reading_vps_kxlist", "Reading a list of templates installed in the Container."},
      {"no_base_kx", "Warning: an KX template for the base component was not found on the node."},
      {"std_tmpl_detected",
       "Warning: unable to install the product using KX templates because the standard templates "
       "were found inside the Container."},
      {"installing_using_kx", "Installing the selected component using KX templates."},
      {"kxlist_to_upgrade", "The following templates in the Container will be upgraded:"},
      {"kxlist_to_install", "The following templates will be installed in the Container:"},
      {"zbagent_new_packages", "The following new packages will be installed in the Container:"},
      {"zbagent_succeed", "ZBAgent has installed the packages successfully."},
  };
  Log::setConsoleThreshold(-1);
  // Kept as a copy to compare after the lookups. A missing key would log a warning, which the test
  // expects to see as a change in the mail text.
  const std::string mail_before = Log::getMailText();
  Messages::messages_rep english("en_US");
  for (const Exact& c : cases) {
    EXPECT_EQ(c.text, english.getMessage(c.key)) << c.key;
  }
  // Empty texts are present keys, not missing ones.
  EXPECT_EQ(mail_before, Log::getMailText());
  // Put back by hand, as this test has no fixture. The checks above are EXPECT_, which do not
  // leave the function, so a failed one still gets here.
  Log::setConsoleThreshold(0);
}

TEST(EnglishTablesTest, TextEdgesThatCallersDependOn) {
  // "en_US" selects no overlay, so these are the plain English texts whatever locale the
  // process-wide catalogue has.
  Messages::messages_rep english("en_US");
  // The cancel confirmations end up inside JavaScript strings: a backslash
  // and the letter n, never a real line break or a quote.
  for (const char* key : {"web_install_cancel_confirm", "web_iup_cancel_confirm",
                          "web_ac_cancel_confirm", "web_uc_cancel_confirm"}) {
    const std::string& text = english.getMessage(key);
    EXPECT_NE(std::string::npos, text.find("\\n")) << key;
    EXPECT_EQ(std::string::npos, text.find_first_of("\n'\"")) << key;
  }
  EXPECT_EQ(std::string::npos, english.getMessage("err_inf3_osarch").find(", at"));
  // Two spaces after the comma are part of the expected text; tidying them away in the table fails
  // here.
  EXPECT_NE(std::string::npos, english.getMessage("err_repodata_badnumber").find(",  "));
  for (const char* key : {"err_lock_get", "err_no_debpartver"}) {
    const std::string& text = english.getMessage(key);
    // The angle brackets of these two texts are stored as HTML entities, so a page shows them as
    // characters and does not read them as a tag.
    EXPECT_NE(std::string::npos, text.find("&lt;")) << key;
    EXPECT_NE(std::string::npos, text.find("&gt;")) << key;
  }
  // The opposite case to the two above: this text carries real markup, and escaping it would show
  // the tags to the user instead of a line break and a link.
  const std::string& no_avail = english.getMessage("web_releases_no_avail");
  EXPECT_NE(std::string::npos, no_avail.find("<br>"));
  EXPECT_NE(std::string::npos, no_avail.find("<a href=\"preferences.html\">"));
}

}  // namespace
