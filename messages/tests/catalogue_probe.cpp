// Prints what the catalogue made of this process's environment: the locale
// name, one text, and what was logged. Usage: catalogue_probe <output dir>
// writes <dir>/locale, <dir>/text, <dir>/mail, and opens <dir>/log as the log
// file so that the pending detail lines can be read.
#include <fstream>
#include <string>

#include "log/log.h"
#include "messages/messages.h"

namespace {

void put(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  put(dir + "/locale", Messages::getLocale());
  put(dir + "/text", Messages::getMessage("user_canceled"));
  put(dir + "/mail", Log::getMailText());
  Log::open(dir + "/log", true);
  return 0;
}
