// The characters of the Russian and Chinese tables: each language's
// repertoire and spacing, the Traditional Chinese tables as the Simplified
// Chinese sentences in the other script, and the script of every ideograph
// as opencc sees it. Each check is also shown to catch its fault on a small
// table built here.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/tests/test_support.h"
#include "messages/tests/translation_checker.h"

namespace {

using namespace translation_checker;

// Turns UTF-8 into code points so that the checks can look at neighbouring characters instead of
// bytes. The lead byte gives the length, and each following byte adds six bits: D0 B8 starts as
// 0x10 and becomes 0x438, the letter и. It expects well-formed text and does not report malformed
// bytes.
std::u32string decode(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = text[i];
    const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : 3;
    char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    // The second condition keeps a sequence cut off at the end of the text from reading past it;
    // the character is then built from the bytes that are there.
    for (int k = 1; k <= extra && i + k < text.size(); ++k) cp = (cp << 6) | (text[i + k] & 0x3F);
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

// The reverse of decode for a single character. 0x4E00, for example, falls in the three-byte
// branch and gives E4 B8 80.
std::string encode(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Covers the basic block of unified ideographs. A character from an extension block does not
// count, so chineseFault reports it as outside the repertoire.
bool isIdeograph(char32_t c) { return c >= 0x4E00 && c <= 0x9FFF; }

// The full-width marks a Chinese text may use. The ellipsis, the corner brackets and the
// full-width blank are not among them and are therefore reported.
const std::u32string kChineseMarks = U"。，；：？！（）“”、";

// What is wrong with the characters and blanks of one Russian text.
std::string russianFault(const std::string& text) {
  const std::u32string s = decode(text);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char32_t c = s[i];
    // The range runs from А to я without a gap but leaves out ё, which lies outside it at 0x451,
    // so a text spelled with ё is reported.
    if (c < 0x80 || (c >= 0x410 && c <= 0x44F)) continue;
    if (c != 0x2013) return "the character " + encode(c) + " is not ASCII, А-я or the en dash";
    // The two end tests come first because they protect the reads of s[i - 1] and s[i + 1]. A dash
    // at either end of the text is a fault for the same reason: it cannot have a blank on both
    // sides.
    if (i == 0 || i + 1 == s.size() || s[i - 1] != ' ' || s[i + 1] != ' ')
      return "an en dash without a blank on each side";
  }
  return "";
}

// What is wrong with the characters and blanks of one Chinese text;
// `errors` for a text of the errors table.
std::string chineseFault(const std::string& text, bool errors) {
  const std::u32string s = decode(text);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char32_t c = s[i];
    const bool mark = kChineseMarks.find(c) != std::u32string::npos;
    if (c >= 0x80 && !isIdeograph(c) && !mark)
      return "the character " + encode(c) + " is not ASCII, an ideograph or one of the marks";
    // The question and exclamation marks belong to kChineseMarks and pass the test above, so the
    // errors table needs this check of its own.
    if (errors && (c == U'？' || c == U'！')) return "an error text with " + encode(c);
    // Starts at the first blank after an ideograph and skips the whole run, so two blanks between
    // ideographs are caught like one. A blank between an ideograph and Latin text or a placeholder
    // is allowed.
    if (c == ' ' && i > 0 && isIdeograph(s[i - 1])) {
      std::size_t next = i;
      while (next < s.size() && s[next] == ' ') ++next;
      if (next < s.size() && isIdeograph(s[next])) return "a blank between two ideographs";
    }
    if (mark && i + 1 < s.size() && s[i + 1] == ' ') {
      std::size_t next = i + 1;
      while (next < s.size() && s[next] == ' ') ++next;
      // Blanks that run to the end of the text are allowed, because a prompt may leave room for
      // the answer after its colon.
      const bool atEnd = next == s.size();
      // A menu item is a letter or digit followed by a closing bracket, or the same with brackets
      // on both sides. In "； P) " the test finds P and then the bracket; in "， (Q) " it finds the
      // opening bracket and the closing one two places on. The comparison with 0x80 comes before
      // isalnum, which is defined just for small values.
      const bool menuItem =
          next + 1 < s.size() && ((s[next] < 0x80 && std::isalnum(static_cast<int>(s[next])) &&
                                   s[next + 1] == ')') ||
                                  (s[next] == '(' && next + 2 < s.size() && s[next + 2] == ')'));
      if (!atEnd && !menuItem) return "a blank after " + encode(c) + " that starts no menu item";
    }
  }
  return "";
}

using FaultOf = std::string (*)(const std::string&, int part);

// Ignores the part so that the Russian check fits the FaultOf signature; its rules are the same in
// all three sub-tables.
std::string russianRowFault(const std::string& text, int) { return russianFault(text); }
std::string chineseRowFault(const std::string& text, int part) {
  return chineseFault(text, part == kErrors);
}

// Collects one line per faulty row, made of the key and the first fault found in its text. A row
// with several faults shows the next one once the first is corrected.
std::vector<std::string> faults(const Tables& tables, FaultOf faultOf) {
  std::vector<std::string> out;
  for (int part = 0; part < 3; ++part) {
    for (const Row& row : tables.part[part]) {
      const std::string fault = faultOf(row.text, part);
      if (!fault.empty()) out.push_back(row.key + ": " + fault);
    }
  }
  return out;
}

TEST(TranslationScripts, RussianAndChineseTextsKeepToTheirCharactersAndBlanks) {
  const std::map<std::string, FaultOf> checks = {
      {"ru", russianRowFault}, {"zh_CN", chineseRowFault}, {"zh_TW", chineseRowFault}};
  for (const auto& c : checks) {
    SCOPED_TRACE(c.first);
    // Comparing with an empty vector instead of testing for emptiness makes the failure message
    // print the faulty keys.
    EXPECT_EQ(std::vector<std::string>{}, faults(tablesOf(language(c.first)), c.second));
  }
}

TEST(TranslationScripts, TheCharacterChecksCatchTheirFaults) {
  struct Case {
    const char* text;
    bool russian;
    bool errors;
  };
  // The first case is wrong through its ё alone, and the dash case through the missing blanks, not
  // through the dash itself. The exclamation mark is a fault because the case is marked as an
  // errors text.
  const Case bad[] = {
      {"Установка завершена, всё готово.", true, false},
      {"Установка «продукта»", true, false},
      {"Загрузка…", true, false},
      {"Версия 1.0–2.0", true, false},
      {"正在安装 程序包", false, false},
      {"正在安装…", false, false},
      {"正在　安装", false, false},
      {"安装失败！", false, true},
      {"警告： 无法连接", false, false},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.text);
    EXPECT_NE("", c.russian ? russianFault(c.text) : chineseFault(c.text, c.errors));
  }
  // The counterpart to the bad cases: blanks after a mark that must stay legal, before a menu item
  // with one bracket or two, and at the end of a prompt.
  const Case good[] = {
      {"Приоритет – число", true, false},
      {"N) 下一页； P) 返回\n选择操作[N]: ", false, false},
      {"请键入编号或字母： ", false, false},
      {"(L) 返回主组件列表， (Q) 取消安装；\n", false, false},
  };
  for (const Case& c : good) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ("", c.russian ? russianFault(c.text) : chineseFault(c.text, c.errors));
  }
}

// Leaves what both scripts must share: placeholders, Latin text, punctuation, blanks and line
// breaks. "选项%s和%s。" and "選項%s和%s。" both become "%s%s。", so they compare equal although their
// ideographs differ.
std::string withoutIdeographs(const std::string& text) {
  std::string out;
  for (char32_t c : decode(text)) {
    if (!isIdeograph(c)) out += encode(c);
  }
  return out;
}

// The keys whose Traditional text departs from the Simplified one outside
// the ideographs: the proxy page names the proxy server in Latin script.
const std::set<std::string> kDerivationExceptions = {"proxy_page_body"};

std::vector<std::string> derivationFaults(const Tables& simplified, const Tables& traditional) {
  std::vector<std::string> out;
  // The general and errors parts are compared; the web part is left out of this check.
  for (int part : {kGeneral, kErrors}) {
    std::map<std::string, std::string> cn;
    for (const Row& row : simplified.part[part]) cn[row.key] = row.text;
    for (const Row& row : traditional.part[part]) {
      if (kDerivationExceptions.count(row.key)) continue;
      const auto it = cn.find(row.key);
      if (it == cn.end()) {
        // Walks the Traditional rows, so a key that Simplified Chinese lacks is reported here
        // before there is anything to compare.
        out.push_back(row.key + ": no Simplified Chinese text");
      } else if (withoutIdeographs(it->second) != withoutIdeographs(row.text)) {
        out.push_back(row.key + ": " + quoted(withoutIdeographs(row.text)) + " where zh_CN has " +
                      quoted(withoutIdeographs(it->second)));
      }
    }
  }
  return out;
}

TEST(TranslationScripts, TraditionalChineseIsTheSimplifiedTextInTheOtherScript) {
  const Tables cn = tablesOf(language("zh_CN"));
  const Tables tw = tablesOf(language("zh_TW"));
  EXPECT_EQ(std::vector<std::string>{}, derivationFaults(cn, tw));

  // A comma that differs is caught.
  Tables altered = tw;
  for (Row& row : altered.part[kErrors]) {
    // The altered text has an ASCII comma and a blank where the table has a full-width mark. That
    // difference survives the removal of the ideographs, and exactly one fault shows that no other
    // row is reported along with it.
    if (row.key == "err_copy3") row.text = "無法將檔案 %s 拷貝到 %s, 因為使用此名稱的檔案已存在。";
  }
  EXPECT_EQ(1u, derivationFaults(cn, altered).size());
}

// The distinct ideographs of the tables that opencc changes with the given
// configuration, less the allowed ones; opencc runs once.
std::string changedIdeographs(const Tables& tables, const std::string& config,
                              const std::set<char32_t>& allowed) {
  // The set removes repeats and sorts, which fixes the order in which characters are written out
  // and later compared with the converted output.
  std::set<char32_t> seen;
  for (int part = 0; part < 3; ++part) {
    for (const Row& row : tables.part[part]) {
      for (char32_t c : decode(row.text)) {
        if (isIdeograph(c)) seen.insert(c);
      }
    }
  }
  std::u32string chars(seen.begin(), seen.end());
  std::string input;
  // One character per line keeps neighbours apart. opencc also converts whole phrases, and
  // characters written side by side could form one by chance and be changed for that reason.
  for (char32_t c : chars) input += encode(c) + "\n";
  // In a directory of its own: another run of these cases beside this one
  // writes the same name.
  const core_test::TempDir dir;
  const std::string path = dir / ("ideographs_" + config);
  core_test::write_file(path, input);
  int status = -1;
  const std::string output = core_test::command_output("opencc -c " + config + " -i " + path, &status);
  // The message is returned as if it were a result. It is not empty, so a caller that expects an
  // empty string fails and prints the reason.
  if (status != 0) return "opencc could not be run (is the opencc package installed?)";
  const std::u32string converted = decode(output);
  std::string changed;
  std::size_t at = 0;
  // Walks the input characters and the converted text in step, skipping the line breaks between
  // them. If the output ends early, after becomes 0 and the remaining characters are reported as
  // changed instead of being passed over.
  for (char32_t c : chars) {
    while (at < converted.size() && converted[at] == '\n') ++at;
    const char32_t after = at < converted.size() ? converted[at] : 0;
    ++at;
    if (after != c && !allowed.count(c)) changed += encode(c) + ">" + encode(after) + " ";
  }
  return changed;
}

TEST(TranslationScripts, OpenccLeavesEveryIdeographInItsScript) {
  // The single character 台 turns into 臺, though 後台 is the Taiwanese word.
  EXPECT_EQ("", changedIdeographs(tablesOf(language("zh_TW")), "s2tw.json", {U'台'}));
  EXPECT_EQ("", changedIdeographs(tablesOf(language("zh_CN")), "t2s.json", {}));

  // A Simplified character left in a Traditional text is caught.
  Tables altered = tablesOf(language("zh_TW"));
  // The added row holds Simplified characters, such as 错, which the configuration turns into 錯.
  // Its key does not matter here, because changedIdeographs looks at the texts alone.
  altered.part[kGeneral].push_back(Row{"process_done", "完成，没有错误"});
  EXPECT_NE("", changedIdeographs(altered, "s2tw.json", {U'台'}));
}

TEST(TranslationScripts, AnUntranslatedCopyOfAnEnglishTextIsRejected) {
  const Tables english = englishTables();
  for (const char* code : {"ru", "zh_CN", "zh_TW"}) {
    SCOPED_TRACE(code);
    Tables altered = tablesOf(language(code));
    for (Row& row : altered.part[kErrors]) {
      if (row.key == "err_non_digit") row.text = "Invalid number format.";
    }
    bool found = false;
    // The fixed rows are passed as an empty list, so the finding has to come from the comparison
    // with the English text and not from a pinned wording.
    for (const Finding& f : check(language(code), english, altered, {})) {
      found = found || (f.rule == "translated" && f.key == "err_non_digit");
    }
    EXPECT_TRUE(found);
  }
}

}  // namespace
