#include "messages/tests/usage_parser.h"

namespace usage_parser {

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

std::size_t indentOf(const std::string& line) {
  const std::size_t pos = line.find_first_not_of(' ');
  return pos == std::string::npos ? line.size() : pos;
}

std::vector<Block> paragraphs(const std::string& piece) {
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
      current.headings.push_back(line.substr(1));
    } else {
      current.body.push_back(line);
    }
  }
  if (blocks.back().headings.empty() && blocks.back().body.empty()) blocks.pop_back();
  return blocks;
}

bool isEntry(const Block& block) {
  return !block.body.empty() &&
         block.body.front().compare(indentOf(block.body.front()), 2, "--") == 0;
}

namespace {

// Reads "--name" at `pos`; returns the position after the name.
std::size_t readOptionName(const std::string& text, std::size_t pos, std::string& name) {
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
    if (line.compare(end, 2, " <") == 0 || line.compare(end, 3, "[=<") == 0) {
      end = line.find('>', end);
      end = end == std::string::npos ? line.size() : end + 1;
      if (end < line.size() && line[end] == ']') ++end;
    }
    entry.optionEnd = end;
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

}  // namespace usage_parser
