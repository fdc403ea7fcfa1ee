/*
 * Decodes the texts of a language's tables into code points and reports the characters and
 * spacings that its conventions do not allow. check() looks up the language's function in one
 * static map and runs it over the rows of every part, gathering the faults in table order.
 * checkedLanguages() reads its codes from the same map, so a language added there is both listed
 * and checked. An empty result means that no fault was found.
 */
#include "messages/tests/script_checks.h"

#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>

namespace script_checks {

namespace {

using translation_checker::Row;
using translation_checker::Tables;

// The code points of a UTF-8 text; an invalid sequence gives U+FFFD, which
// no check allows.
std::vector<char32_t> codePoints(const std::string& text) {
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The leading one bits give the length of the sequence. A continuation byte (10xxxxxx) or a
    // byte from 0xF8 up cannot start one and gives 0.
    const std::size_t length = lead < 0x80            ? 1
                               : (lead >> 5) == 0x6   ? 2
                               : (lead >> 4) == 0xE   ? 3
                               : (lead >> 3) == 0x1E  ? 4
                                                      : 0;
    // A bad lead byte, or a sequence cut off by the end of the text, costs one byte, so the loop
    // still advances. The length test also keeps text[i + k] below in bounds.
    if (length == 0 || i + length > text.size()) {
      points.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask drops the length bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. EF BC 9F
    // gives 0xF, then 0x3FC, then 0xFF1F.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    points.push_back(c);
    i += length;
  }
  return points;
}

std::string hex(char32_t c) {
  std::ostringstream out;
  out << "U+" << std::hex << std::uppercase << static_cast<unsigned long>(c);
  return out.str();
}

bool isAsciiAlnum(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Kana (the prolonged sound mark included) and CJK ideographs.
bool isJapaneseScript(char32_t c) {
  // Japanese punctuation such as U+300C lies outside both ranges, so a Latin run may touch a
  // corner bracket.
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF);
}

using TextCheck = std::function<void(const std::string& key, const std::string& text,
                                     std::vector<Fault>& faults)>;

// The cancel confirmations write their line break as backslash-n: a line
// break, not a letter n.
std::string withScriptBreaks(const std::string& key, std::string text) {
  static const char* const kConfirmations[] = {"web_install_cancel_confirm",
                                               "web_iup_cancel_confirm", "web_ac_cancel_confirm",
                                               "web_uc_cancel_confirm"};
  for (const char* confirmation : kConfirmations) {
    if (key != confirmation) continue;
    // Left as it is, the n would count as a Latin letter touching the Japanese text after it. Each
    // replacement shortens the text by one, so searching again from the front ends.
    for (std::size_t pos; (pos = text.find("\\n")) != std::string::npos;) text.replace(pos, 2, "\n");
  }
  return text;
}

void japanese(const std::string& key, const std::string& text, std::vector<Fault>& faults) {
  const std::vector<char32_t> p = codePoints(withScriptBreaks(key, text));
  for (char32_t c : p) {
    std::string what;
    if (c == 0xFF1F) what = "a full-width question mark";
    if ((c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A))
      what = "a full-width digit or Latin letter";
    if (c >= 0xFF61 && c <= 0xFF9F) what = "a half-width katakana";
    if (c == 0x2026) what = "an ellipsis character";
    if (c == 0xFFFD) what = "invalid UTF-8";
    // The ranges above are disjoint, so a character gives at most one fault here.
    if (!what.empty()) faults.push_back({key, what + " (" + hex(c) + ")"});
  }
  // Each run of ASCII letters, digits or "%s" stands one blank away from
  // kana or kanji on either side.
  auto inRun = [&p](std::size_t i) {
    // A percent sign belongs to a run only before an s. In "100% 完了" the run is "100", and the
    // sign after it ends the spacing check without a fault.
    return isAsciiAlnum(p[i]) || (p[i] == '%' && i + 1 < p.size() && p[i + 1] == 's') ||
           (p[i] == 's' && i > 0 && p[i - 1] == '%');
  };
  for (std::size_t i = 0; i < p.size();) {
    if (!inRun(i)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < p.size() && inRun(end)) ++end;
    // Before the run.
    std::size_t blanks = 0;
    // A run at the edge of the text, or next to something other than kana or kanji, may have any
    // number of blanks. In "使 OS  の" the run is characters 2 to 3: one blank before it passes, two
    // after it give a fault ending at character 4.
    std::size_t before = i;
    while (before > 0 && p[before - 1] == ' ') --before, ++blanks;
    if (before > 0 && isJapaneseScript(p[before - 1]) && blanks != 1)
      faults.push_back({key, std::to_string(blanks) + " blanks before the Latin run at character " +
                                 std::to_string(i) + " of " + translation_checker::quoted(text)});
    blanks = 0;
    std::size_t after = end;
    while (after < p.size() && p[after] == ' ') ++after, ++blanks;
    if (after < p.size() && isJapaneseScript(p[after]) && blanks != 1)
      faults.push_back({key, std::to_string(blanks) + " blanks after the Latin run ending at character " +
                                 std::to_string(end) + " of " + translation_checker::quoted(text)});
    i = end;
  }
}

void dutch(const std::string& key, const std::string& text, std::vector<Fault>& faults) {
  // The precomposed letters with a diaeresis are the only ones beyond ASCII.
  static const std::u32string kDiaeresis =
      U"\u00C4\u00CB\u00CF\u00D6\u00DC\u00E4\u00EB\u00EF\u00F6\u00FC\u00FF\u0178";
  for (char32_t c : codePoints(text)) {
    // Only the listed letters pass, so the é of "café" is reported as U+E9.
    if (c < 0x80 || kDiaeresis.find(c) != std::u32string::npos) continue;
    std::string what = "a character other than ASCII or a letter with a diaeresis";
    if (c >= 0x300 && c <= 0x36F) what = "a combining mark";
    if (c >= 0x2018 && c <= 0x201F) what = "a typographic quotation mark";
    if (c == 0x2026) what = "an ellipsis character";
    faults.push_back({key, what + " (" + hex(c) + ")"});
  }
}

const std::map<std::string, TextCheck>& checks() {
  static const std::map<std::string, TextCheck> table = {
      {"ja", japanese},
      {"nl", dutch},
  };
  return table;
}

}  // namespace

const std::vector<std::string>& checkedLanguages() {
  static const std::vector<std::string> codes = [] {
    std::vector<std::string> list;
    for (const auto& c : checks()) list.push_back(c.first);
    return list;
  }();
  return codes;
}

std::vector<Fault> check(const std::string& code, const Tables& tables) {
  const auto found = checks().find(code);
  // The code is looked up before any row is read, so an unknown one throws even for empty tables.
  if (found == checks().end()) throw std::runtime_error("no script check for " + code);
  std::vector<Fault> faults;
  for (const auto& part : tables.part) {
    for (const Row& row : part) found->second(row.key, row.text, faults);
  }
  return faults;
}

std::string describe(const std::vector<Fault>& faults) {
  std::string out;
  for (const Fault& f : faults) out += f.key + ": " + f.detail + "\n";
  return out;
}

}  // namespace script_checks
