/*
 * Fills a package from its file name: one regular expression splits the name, and readInfo hands
 * the pieces to the setters of Package.
 */
#include "packages/std_package.h"

#include <memory>

#include <boost/format.hpp>

#include "core/error.h"
#include "core/regexp.h"
#include "core/version.h"
#include "log/log.h"
#include "messages/messages.h"

namespace {

// Sub-expressions: 1 directory, 2 name, 3 version, 4 build number,
// 5 operating system, 6 architecture.
const char* const kFileNameRule = "(.*)/(.*)_v(.*)_build(.*)_os_(.+_.+)_(.+).sh";

// The size test comes first because the subtraction would wrap around for a text shorter than the
// suffix.
bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

StdPackage::StdPackage(const std::string& name, const std::string& versionText)
    : Package(name, versionText) {}

StdPackage::~StdPackage() = default;

void StdPackage::readInfo() {
  const std::string file = getFilename();
  LogStream(1) << "readInfo " << file << std::endl;

  static const Regexp rule(kFileNameRule, true);
  Regexp match = rule;
  if (!match.matchSub(file)) {
    throw error(1, 1, 1, 3) << boost::format(Messages::getMessage("err_std_fn_not_match_re")) % file;
  }

  setName(match.getMatch(2).c_str());
  // The longest OS part swallows the "x86" of an "x86_64" architecture.
  std::string arch = match.getMatch(6);
  // For "_os_CentOS_5_x86_64.sh" part 5 is "CentOS_5_x86" and part 6 is "64"; without "_x86"
  // before it, a "64" stays as it is.
  if (arch == "64" && endsWith(match.getMatch(5), "_x86")) arch = "x86_64";
  setArch(arch);

  replaceVersion(std::make_unique<Version>(match.getMatch(3) + "-" + match.getMatch(4)).release());
  // Reads the name and version back, so it must follow setName and replaceVersion.
  addProvide(std::string(getName()) + " = " + getVersion().getFullVersion());

  readFileInfo();
}
