/*
 * Splits a usage text into paragraphs, reads the option entries in them and checks their layout.
 * paragraphs() cuts a piece at blank lines into headings and body, isEntry() picks the blocks that
 * describe an option, and readEntry() separates their option rows from the description.
 * layoutFaults() runs these steps in that order and returns its findings as strings, so an empty
 * result means no fault was found. Positions and indents are byte offsets from zero, while widths
 * come from columns(), which decodes UTF-8.
 */
#include "messages/tests/usage_parser.h"

namespace usage_parser {

// Names stand here without the leading "--", whereas readEntry() and namedOptions() return them
// with it, so a comparison has to add or strip the dashes. The bound has to grow with the list.
const LongOption kLongOptions[69] = {
    {"source-type", false},
    {"source", true},
    {"target", true},
    {"add-source", true},
    {"disable-tarvo-sys-updates", true},
    {"proxy-host", true},
    {"proxy-port", true},
    {"proxy-user", true},
    {"proxy-password", true},
    {"query-status", true},
    {"check-updates", true},
    {"show-all-releases", true},
    {"show-os-list", true},
    {"show-releases", true},
    {"show-installation-types", true},
    {"show-components", true},
    {"show-options", true},
    {"show-packages", true},
    {"show-additional-source-types", true},
    {"show-additional-sources", true},
    {"enable-feedback", true},
    {"disable-feedback", true},
    {"mirror-os", true},
    {"installation-type", true},
    {"install-component", true},
    {"install-everything", true},
    {"upgrade-installed-components", true},
    {"select-product-id", true},
    {"set-option", true},
    {"select-release-id", true},
    {"select-release-latest", true},
    {"select-release-current", true},
    {"enable-xml-output", true},
    {"override-os-name", true},
    {"override-os-vendor", true},
    {"override-os-version", true},
    {"override-os-arch", true},
    {"override-environment", true},
    {"install-system-only", true},
    {"allow-kernel-install", true},
    {"disable-major-updates", true},
    {"upgrade-system-packages", true},
    {"use-existing-ports", true},
    {"no-cvsup", false},
    {"supfile-or-url", false},
    {"cvsup-host", true},
    {"web-interface", true},
    {"ssl-cert", true},
    {"without-ssl", true},
    {"console-interface", true},
    {"disable-browser", true},
    {"with-ssl", true},
    {"service-mode", true},
    {"reinstall-patch", true},
    {"skip-patch", true},
    {"no-clear", true},
    {"truncate-log", true},
    {"separate-logs", true},
    {"no-daemon", true},
    {"notify-email", true},
    {"version", true},
    {"print-version-of-this-binary", true},
    {"set-user-interaction-mode", true},
    {"skip-cleanup", true},
    {"disable-self-upgrade", true},
    {"usage", true},
    {"help", true},
    {"debug", true},
    {"no-space-check", true},
};

// Written without the leading blank, which paragraphs() strips from heading lines.
const char* const kHeadings[12] = {
    "Product and operating system updates source:",
    "Proxy server options:",
    "Select a product version:",
    "Options for selecting components:",
    "Installer options:",
    "Use the following options for selecting and installing packages,",
    "Options for interaction with other software:",
    "FreeBSD specific options:",
    "Override operating system detection results:",
    "Interactive user interface options:",
    "Feedback control options:",
    "General options:",
};

// A line of blanks only yields its full length and an empty line yields 0, so the result is a
// valid position for compare().
std::size_t indentOf(const std::string& line) {
  const std::size_t pos = line.find_first_not_of(' ');
  return pos == std::string::npos ? line.size() : pos;
}

std::vector<Block> paragraphs(const std::string& piece) {
  // Starting with one block keeps back() valid. Every blank line opens another, so " H\n
  // --a\n\n" ends with a spare empty block that is dropped below, leaving one. Only the last block
  // is dropped: an empty one in the middle, from two blank lines in a row, stays.
  std::vector<Block> blocks(1);
  std::size_t start = 0;
  while (start < piece.size()) {
    std::size_t end = piece.find('\n', start);
    if (end == std::string::npos) end = piece.size();
    const std::string line = piece.substr(start, end - start);
    start = end + 1;
    Block& current = blocks.back();
    if (line.empty()) {
      blocks.emplace_back();
    } else if (indentOf(line) == 1 && current.body.empty()) {
      // Only lines indented by one blank before any body line are headings; a later one belongs to
      // the body.
      current.headings.push_back(line.substr(1));
    } else {
      current.body.push_back(line);
    }
  }
  if (blocks.back().headings.empty() && blocks.back().body.empty()) blocks.pop_back();
  return blocks;
}

bool isEntry(const Block& block) {
  // The empty check must come first, as front() needs a line.
  return !block.body.empty() &&
         block.body.front().compare(indentOf(block.body.front()), 2, "--") == 0;
}

namespace {

// Reads "--name" at `pos`; returns the position after the name.
std::size_t readOptionName(const std::string& text, std::size_t pos, std::string& name) {
  // A name is made of lower-case letters and hyphens and includes its dashes, so "--source <x>"
  // read at 0 gives "--source" and returns 8.
  std::size_t end = text.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", pos + 2);
  if (end == std::string::npos) end = text.size();
  name = text.substr(pos, end - pos);
  return end;
}

}  // namespace

Entry readEntry(const Block& block) {
  Entry entry;
  while (entry.optionRows < block.body.size()) {
    const std::string& line = block.body[entry.optionRows++];
    std::string name;
    std::size_t end = readOptionName(line, indentOf(line), name);
    entry.options.push_back(name);
    // A value is written " <dir>" or "[=<dir>]". In "    --target <dir>," the name ends at 12 and
    // the value at 18, where the comma is. Without a closing '>' the rest of the line counts as
    // the value.
    if (line.compare(end, 2, " <") == 0 || line.compare(end, 3, "[=<") == 0) {
      end = line.find('>', end);
      end = end == std::string::npos ? line.size() : end + 1;
      if (end < line.size() && line[end] == ']') ++end;
    }
    entry.optionEnd = end;
    // Only a comma that ends the line announces another option row. Anything else after the
    // option, even a single blank, counts as a description on this line.
    if (line.size() == end + 1 && line[end] == ',') continue;
    entry.descriptionOnOptionLine = line.size() > end;
    break;
  }
  return entry;
}

std::vector<std::string> namedOptions(const std::string& text) {
  std::vector<std::string> names;
  for (std::size_t pos = text.find("--"); pos != std::string::npos;
       pos = text.find("--", pos + 2)) {
    std::string name;
    const std::size_t end = readOptionName(text, pos, name);
    // Alternatives in parentheses are spelled out: "--show-(releases|options)" gives
    // "--show-releases" and "--show-options". Without a closing parenthesis the alternatives run
    // to the end of the text.
    if (end < text.size() && text[end] == '(') {
      const std::size_t close = text.find(')', end);
      const std::string alternatives = text.substr(end + 1, close - end - 1);
      std::size_t from = 0;
      for (std::size_t bar; (bar = alternatives.find('|', from)) != std::string::npos;
           from = bar + 1) {
        names.push_back(name + alternatives.substr(from, bar - from));
      }
      names.push_back(name + alternatives.substr(from));
    } else {
      names.push_back(name);
    }
  }
  return names;
}

std::size_t columns(const std::string& line) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < line.size();) {
    const unsigned char lead = static_cast<unsigned char>(line[i]);
    // The lead byte gives the length of the UTF-8 sequence, and the mask below keeps its payload
    // bits. For E6 97 A5 the length is 3 and the value 0x65E5, which lies in a wide range and
    // counts two columns; C3 A9 gives 0xE9 and counts one.
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < line.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3F);
    }
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
                      (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
                      (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6);
    width += wide ? 2 : 1;
    i += length;
  }
  return width;
}

std::vector<std::string> layoutFaults(const std::string& key, const std::string& piece,
                                      const Layout& layout) {
  static const std::vector<std::string> kSourceGroupOptions = {"--source", "--disable-tarvo-sys-updates",
                                                               "--add-source"};
  const std::size_t kDescriptionIndent = 25;  // descriptions begin in column 26
  std::vector<std::string> faults;
  auto fault = [&faults, &key](const std::string& what, const std::string& line) {
    faults.push_back(key + ": " + what + ": " + line);
  };
  auto tooWide = [&layout](const std::string& line) { return columns(line) > layout.maxColumns; };
  auto startsWith = [](const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
  };
  // The size test guards the subtraction, which would wrap round for a shorter piece.
  if (piece.size() < 2 || piece.compare(piece.size() - 2, 2, "\n\n") != 0)
    fault("does not end with a blank line", "");
  if (piece.find("\n\n\n") != std::string::npos) fault("two blank lines in a row", "");

  for (const Block& block : paragraphs(piece)) {
    for (const std::string& line : block.headings) {
      // The one added is the blank that paragraphs() took off the heading.
      if (columns(line) + 1 > layout.maxColumns) fault("too wide", line);
    }
    if (!isEntry(block)) {
      for (const std::string& line : block.body) {
        if (tooWide(line)) fault("too wide", line);
      }
      continue;
    }
    const Entry entry = readEntry(block);
    for (std::size_t row = 0; row < entry.optionRows; ++row) {
      const std::string& line = block.body[row];
      // readEntry() adds one name per option row, so the same index serves both.
      const bool sourceGroup = std::find(kSourceGroupOptions.begin(), kSourceGroupOptions.end(),
                                         entry.options[row]) != kSourceGroupOptions.end();
      if (indentOf(line) != (sourceGroup ? 2u : 4u)) fault("option not at its indentation", line);
    }
    const std::string& optionLine = block.body[entry.optionRows - 1];
    if (entry.descriptionOnOptionLine) {
      // An option line with nothing but blanks after the option fails here too, since the search
      // then finds no position.
      if (optionLine.find_first_not_of(' ', entry.optionEnd) != kDescriptionIndent)
        fault("description not in column 26", optionLine);
      if (tooWide(optionLine)) fault("too wide", optionLine);
    } else {
      // An option ending at 24 still leaves one blank before the description at 25; one ending at
      // 25 does not, and its description has to start on the next line.
      if (entry.optionEnd < kDescriptionIndent) fault("the description would fit on", optionLine);
      if (entry.optionRows >= block.body.size()) fault("no description", optionLine);
    }
    // Below the option: description lines, notes at the left margin, then
    // an optional example heading with example lines four blanks in.
    bool inExamples = false;
    for (std::size_t row = entry.optionRows; row < block.body.size(); ++row) {
      const std::string& line = block.body[row];
      const std::size_t indent = indentOf(line);
      if (tooWide(line)) fault("too wide", line);
      // Once an example heading has been seen, all rows to the end of the block must be examples.
      // The heading is matched as a whole line, blanks included.
      if (inExamples) {
        if (indent != 4) fault("example not four blanks in", line);
      } else if (std::find(layout.exampleHeadings.begin(), layout.exampleHeadings.end(), line) !=
                 layout.exampleHeadings.end()) {
        inExamples = true;
      } else if (indent == 0) {
        if (!startsWith(line, layout.notePrefix)) fault("text at the left margin", line);
      } else if (indent != kDescriptionIndent) {
        fault("description line not in column 26", line);
      }
    }
  }
  return faults;
}

}  // namespace usage_parser
