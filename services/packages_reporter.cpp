/*
 * Works out what installing a package list would do to the system and prints the result as
 * numbered text or as an XML payload. On each print, put() has collectEntries() compare the stored
 * list with the repository and return entries sorted by action and name. In text mode putText()
 * writes them; in XML mode put() sorts them into three group elements, adds the totals and hands
 * the payload to putXml() of the base class. Entries only borrow Package pointers and live no
 * longer than the put() call.
 */
#include "services/packages_reporter.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <string>
#include <unordered_set>
#include <vector>

#include "log/log.h"
#include "messages/messages.h"
#include "packages/repository.h"

namespace {

// The values are the sort rank and also the index into kMarks and kActions, so a new or moved
// value needs both tables changed with it.
enum Action { INSTALL = 0, UPGRADE = 1, REMOVE = 2 };

// One line of the report.
struct pkgentry {
  // The package is dereferenced for the log, so it must not be null. Copies made later by the sort
  // do not log again.
  pkgentry(const Package* package, int action) : package(package), action(action) {
    LogStream log(3);
    log << "create pkgentry ";
    log_print(log, *package);
    log << " " << action << std::endl;
  }

  const Package* package;
  int action;
};

// A dummy that takes an installed package away.
bool isRemover(const Package& package) {
  // Both conditions count: a 'd' package that obsoletes nothing is still collected as an ordinary
  // entry.
  return package.getType() == 'd' && package.getObsolete(0) != nullptr;
}

std::vector<pkgentry> collectEntries(const cpkgs_t& packages, const Repository& repository) {
  std::vector<pkgentry> entries;
  std::unordered_set<std::string> listed;
  // This pass must finish before the next one, which needs every listed name: with both in one
  // loop, an installed package would be reported as removed when its listed namesake comes later.
  for (const Package* package : packages) {
    listed.insert(package->getName());
    if (isRemover(*package)) continue;
    const bool installed = repository.findSystemPackage(package->getName()) != nullptr;
    entries.emplace_back(package, installed ? UPGRADE : INSTALL);
  }
  // Removers skipped above take part here, since their obsoletes are what produce the REMOVE
  // entries.
  for (const Package* package : packages) {
    const Repository::pkg_range_t obsoleted = repository.getObsoletedBy(package);
    for (auto it = obsoleted.first; it != obsoleted.second; ++it) {
      const Package* old = it->second;
      if (old->getType() == 's' && listed.count(old->getName()) == 0) entries.emplace_back(old, REMOVE);
    }
  }
  // Names compare byte by byte, so capitals sort before small letters; entries equal in action and
  // name keep their list order.
  std::stable_sort(entries.begin(), entries.end(), [](const pkgentry& a, const pkgentry& b) {
    if (a.action != b.action) return a.action < b.action;
    return std::strcmp(a.package->getName(), b.package->getName()) < 0;
  });
  return entries;
}

void putText(std::ostream& out, const std::vector<pkgentry>& entries) {
  static const char* const kMarks[] = {". [I] ", ". [U] ", ". [R] "};
  int lines = 0;
  bool kernel = false;
  for (const pkgentry& entry : entries) {
    const Package& package = *entry.package;
    if (entry.action != REMOVE && package.isKernel()) kernel = true;
    if (entry.action == INSTALL && package.getType() == 'd') continue;
    // The width applies to the number alone, and skipped entries do not use one up: the twelfth
    // printed entry, an upgrade, starts with " 12. [U] ".
    out << std::right << std::setw(3) << ++lines << kMarks[entry.action];
    package.print(out);
    out << "\n";
  }
  if (kernel) out << "Note: new kernel installation required" << std::endl;
  if (lines == 0) out << Messages::getMessage("packages_no_reqpackages") << "\n";
}

// The counters of one group element.
struct Counters {
  int installs = 0;
  int upgrades = 0;
  int removals = 0;
  // Sizes of installs and upgrades only; removals add nothing.
  std::int64_t bytes = 0;
};

// Passing the sum as text avoids TinyXML's int overload of SetAttribute, which would cut off large
// totals.
std::string bytesText(std::int64_t bytes) { return std::to_string(bytes); }

}  // namespace

PackagesReporter::PackagesReporter(const cpkgs_t& packages, Repository* repository)
    : Reporter(STATUS_OK, "", nullptr), packages_(packages), repository_(repository) {}

PackagesReporter::~PackagesReporter() = default;

std::ostream& PackagesReporter::put(std::ostream& out) const {
  const std::vector<pkgentry> entries = collectEntries(packages_, *repository_);
  if (!xml_output) {
    putText(out, entries);
    return out;
  }

  static const char* const kActions[] = {"install", "upgrade", "remove"};
  TiXmlElement system("system_packages");
  TiXmlElement kernel("kernel_packages");
  TiXmlElement build("build_packages");
  Counters systemCount;
  Counters kernelCount;
  Counters buildCount;
  for (const pkgentry& entry : entries) {
    const Package& package = *entry.package;
    if (entry.action != REMOVE && package.getType() == 's') continue;

    TiXmlElement element("package");
    element.SetAttribute("action", kActions[entry.action]);
    element.SetAttribute("name", package.getName());
    element.SetAttribute("version", package.getVersion().getVersion());
    element.SetAttribute("release", package.getVersion().getRelease());
    element.SetAttribute("arch", package.getArch());
    element.SetAttribute("size", std::to_string(package.getSize()));

    if (entry.action == REMOVE) {
      system.InsertEndChild(element);
      ++systemCount.removals;
    } else if (package.isKernel()) {
      // A kernel counts as an install even when its action attribute says "upgrade", as this group
      // has no upgrade_num.
      kernel.InsertEndChild(element);
      ++kernelCount.installs;
      kernelCount.bytes += package.getSize();
    } else if (package.getType() == 'b' || package.getType() == 'u') {
      // The counter and the element are chosen by the same test and must stay in step: upgrading a
      // 'b' package of size 500 adds 1 to build's upgrades and 500 to its bytes.
      Counters& count = package.getType() == 'b' ? buildCount : systemCount;
      (package.getType() == 'b' ? build : system).InsertEndChild(element);
      ++(entry.action == UPGRADE ? count.upgrades : count.installs);
      count.bytes += package.getSize();
    }
  }

  system.SetAttribute("install_num", systemCount.installs);
  system.SetAttribute("upgrade_num", systemCount.upgrades);
  system.SetAttribute("remove_num", systemCount.removals);
  system.SetAttribute("bytes", bytesText(systemCount.bytes));
  kernel.SetAttribute("install_num", kernelCount.installs);
  kernel.SetAttribute("bytes", bytesText(kernelCount.bytes));
  build.SetAttribute("install_num", buildCount.installs);
  build.SetAttribute("upgrade_num", buildCount.upgrades);
  build.SetAttribute("remove_num", 0);
  build.SetAttribute("bytes", bytesText(buildCount.bytes));

  TiXmlElement payload("packages");
  // InsertEndChild stores a copy, so the groups must have all their children and attributes by
  // now.
  payload.InsertEndChild(system);
  payload.InsertEndChild(kernel);
  payload.InsertEndChild(build);
  return putXml(out, &payload);
}
