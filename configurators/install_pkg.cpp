#include "configurators/install_pkg.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "common/error.h"
#include "core/log/log.h"
#include "core/progress.h"
#include "core/split.h"
#include "packages/repository.h"

namespace {

// The index fields the loader uses (1-based numbers of the format).
constexpr std::size_t kIndexFields = 13;
constexpr std::size_t kNameField = 1;
constexpr std::size_t kDirectoryField = 2;
constexpr std::size_t kRunDependsField = 12;

// Whether a dependency name can stand alone in a requirement: a blank would
// make the dependency parser read a relation ("a >= 1") or fail on an empty
// version ("a = "), and a control character has no place in a name.
bool plainName(const std::string& name) {
  for (const char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) return false;
  }
  return true;
}

// The position of the last '-' of a "name-version" text, or npos when the
// text has none or begins with it (then it names no package).
std::size_t nameVersionDash(const std::string& text) {
  const std::size_t dash = text.rfind('-');
  return dash == 0 ? std::string::npos : dash;
}

}  // namespace

void loadPortsIndex(std::istream& index, const std::string& portsdir, Repository& repository) {
  std::string base = portsdir;
  while (!base.empty() && base.back() == '/') base.pop_back();
  const std::string prefix = base + "/";

  // New packages stay owned here until the whole file is read, so that a
  // cancel or a failure leaves neither the repository changed nor a leak.
  std::vector<std::unique_ptr<Package>> fresh;
  std::map<std::string, std::string> runDepends;

  std::string line;
  std::string name;
  std::vector<std::size_t> bars;
  for (unsigned long number = 1; index.good(); ++number) {
    Progress::checkCancel();
    if (!std::getline(index, line)) break;

    // The '|' separators up to the one that ends field 12; the count of all
    // of them only for the short-line warning.
    bars.clear();
    for (std::size_t at = line.find('|'); at != std::string::npos && bars.size() < kIndexFields - 1;
         at = line.find('|', at + 1)) {
      bars.push_back(at);
    }
    if (bars.size() < kIndexFields - 1) {
      std::size_t fields = 1;
      for (const char c : line) fields += c == '|' ? 1 : 0;
      LogStream(3) << "Warning: line " << number << " contains " << fields
                   << " fields, less than 13, skip it" << "\n";
      continue;
    }
    // field k (1-based) runs from after bar k-1 to bar k.
    const auto field = [&](std::size_t k) {
      const std::size_t begin = k == 1 ? 0 : bars[k - 2] + 1;
      return line.substr(begin, bars[k - 1] - begin);
    };
    if (base.empty()) throw internal_error("InstallPkg", 342);

    const std::string nameVersion = field(kNameField);
    const std::size_t directoryBegin = bars[kDirectoryField - 2] + 1;
    if (line.compare(directoryBegin, prefix.size(), prefix) != 0 ||
        directoryBegin + prefix.size() > bars[kDirectoryField - 1]) {
      LogStream(3) << "Warning: ports dir of " << nameVersion << " not in " << base << ", skip"
                   << "\n";
      continue;
    }
    const bool product =
        line.compare(directoryBegin + prefix.size(), 7, "lumrod/") == 0 &&
        directoryBegin + prefix.size() + 7 <= bars[kDirectoryField - 1];

    const std::size_t dash = nameVersionDash(nameVersion);
    if (dash == std::string::npos) {
      LogStream(3) << "Warning: line " << number << ": name-ver field broken: " << nameVersion
                   << ", skip" << "\n";
      continue;
    }
    name.assign(nameVersion, 0, dash);
    if (repository.findNewestPackage(name) == nullptr) {
      try {
        fresh.emplace_back(new Package(name, nameVersion.substr(dash + 1)));
      } catch (const error&) {
        // An empty version ("name-"): no package can be made of it.
        LogStream(3) << "Warning: line " << number << ": name-ver field broken: " << nameVersion
                     << ", skip" << "\n";
        continue;
      }
      fresh.back()->setType(product ? 'b' : 'u');
    }
    runDepends[name] = field(kRunDependsField);
  }

  for (std::unique_ptr<Package>& package : fresh) {
    repository.addPackage(package.get(), nullptr);
    package.release();
  }
  for (const auto& [portName, depends] : runDepends) {
    Package* newest = repository.findNewestPackage(portName);
    if (newest == nullptr) throw internal_error("InstallPkg", 398);
    newest->addProvide(newest->getSelfProvide()->clone());
    for (const std::string& entry : split_space_separated(depends)) {
      const std::size_t dash = nameVersionDash(entry);
      if (dash == std::string::npos || !plainName(entry.substr(0, dash))) {
        LogStream(3) << "Warning: name-ver field in run-depend of " << portName
                     << " broken: " << entry << ", skip" << "\n";
        continue;
      }
      newest->addRequire(entry.substr(0, dash));
    }
  }
}
