#include "packages/deb_package.h"

#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <boost/format.hpp>

#include "core/error.h"
#include "core/shell_quote.h"
#include "core/system_cmd.h"
#include "messages/messages.h"

namespace {

// The line without the white space around it.
std::string trimmed(const char* begin, const char* end) {
  while (begin < end && std::strchr(" \t\r\n\f\v", *begin) != nullptr) ++begin;
  while (end > begin && std::strchr(" \t\r\n\f\v", end[-1]) != nullptr) --end;
  return std::string(begin, end);
}

// The rest of `line` after `prefix`, when the line begins with it.
bool field(const std::string& line, const char* prefix, std::string& value) {
  const std::size_t length = std::strlen(prefix);
  if (line.compare(0, length, prefix) != 0) return false;
  value = line.substr(length);
  return true;
}

// A line buffer of getline(3), released at the end of the read.
struct LineBuffer {
  char* data = nullptr;
  std::size_t size = 0;
  ~LineBuffer() { std::free(data); }
};

}  // namespace

DebPackage::DebPackage(const std::string& name, DebVersion* version) : Package(name, version) {}

DebPackage::DebPackage(const std::string& name, const std::string& versionText)
    : Package(name, std::make_unique<DebVersion>(versionText).release()) {}

DebPackage::~DebPackage() = default;

void DebPackage::readInfo() {
  const std::string file = getFilename();
  try {
    SystemCmd cmd("dpkg -I " + shell_quote(file) + " control", SystemCmd::READ, true);
    // Whole lines, however long: a piece of a long line must never be taken
    // for a field.
    LineBuffer buffer;
    ssize_t length;
    while ((length = getline(&buffer.data, &buffer.size, cmd.file)) >= 0) {
      const std::string line = trimmed(buffer.data, buffer.data + length);
      std::string value;
      if (field(line, "Package: ", value)) {
        setName(value.c_str());
      } else if (field(line, "Version: ", value)) {
        replaceVersion(std::make_unique<DebVersion>(value).release());
      } else if (field(line, "Architecture: ", value)) {
        setArch(value);
      }
    }
    // The command's own failure comes first: it says more than a missing
    // version.
    cmd.close();
    if (!hasVersion()) throw INTERNAL_ERROR();
    readFileInfo();
  } catch (error& e) {
    e.pushMessage(4, 1, 1, 2) << boost::format(Messages::getMessage("err_pkgread")) % file;
    throw;
  }
}
