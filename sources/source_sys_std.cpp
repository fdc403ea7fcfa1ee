/*
 * Finds the installed version of two products by reading small text files below a given root.
 * product picks the reader by product id, then cuts the build part off and applies the FreeBSD
 * limit. A file that is not there gives an empty version, while a panel file with too few values
 * throws, and product lets that error through.
 */
#include "sources/source_sys_std.h"

#include <fstream>
#include <vector>

#include <boost/format.hpp>

#include "core/error.h"
#include "core/fileops.h"
#include "core/split.h"
#include "core/version.h"
#include "log/log.h"
#include "messages/messages.h"
#include "sources/source_sys.h"

namespace std_product_version {

const char* const kTarvoDir = "/usr/local/trv";
const char* const kTarvoFile = "version";
const char* const kPagecrafterFile = "/opt/pagecrafter/.version";

std::string tarvo(const std::string& root) {
  const std::string path = root + kTarvoDir + "/" + kTarvoFile;
  std::ifstream in(path);
  if (!in.is_open()) {
    LogStream(3) << "Can't open Tarvo version file, assume Tarvo is not installed." << std::endl;
    return "";
  }
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> values = split_space_separated(line);
  if (values.size() < 4) {
    throw error(4, 1, 1, 3) << boost::format(Messages::getMessage("err_bad_prodverfile")) % path;
  }
  return values[0] + "-" + values[3];
}

std::string pagecrafter(const std::string& root) {
  const std::string path = root + kPagecrafterFile;
  if (!fileops::exists(path)) {
    LogStream(3) << "pagecrafter version file " << path << " not exists." << std::endl;
    return "";
  }
  std::ifstream in(path);
  // The extraction skips leading blanks and line ends, so the word need not stand on the first
  // line.
  std::string word;
  if (!(in >> word)) return "";
  return word;
}

std::string product(const std::string& root, const std::string& productId,
                    const std::string& osName) {
  std::string version;
  if (productId == "tarvo" || productId.compare(0, 5, "TARVO") == 0) {
    version = tarvo(root);
  } else if (productId == "pagecrafter") {
    version = pagecrafter(root);
  }
  // "8.1.0-5" becomes "8.1.0"; without a '-' find gives npos and the whole text stays. The cut
  // comes first so that the comparison below sees no build part.
  version = version.substr(0, version.find('-'));
  // On FreeBSD only a panel up to 8.2.0 counts as an installed standard product.
  if (!version.empty() && productId == "tarvo" && osName == "FreeBSD" &&
      Version(version) > Version("8.2.0")) {
    version.clear();
  }
  return version;
}

}  // namespace std_product_version
