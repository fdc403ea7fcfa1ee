// SourceSysPkg: installed FreeBSD packages from pkg_info.

#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "core/error.h"
#include "core/progress_step.h"
#include "core/system_cmd.h"
#include "messages/messages.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "sources/source_sys.h"

namespace {

// The line buffer of getline(3), freed with the object.
struct LineBuffer {
  LineBuffer() = default;
  ~LineBuffer() { std::free(data); }
  // Two objects holding the same pointer would both free it, so copying is deleted.
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;
  // Null data and zero capacity let the first getline call allocate; later calls reuse the buffer
  // and enlarge it when a line needs more.
  char* data = nullptr;
  std::size_t capacity = 0;
};

}  // namespace

SourceSysPkg::SourceSysPkg(Repository* repository) : Source(repository) {}

void SourceSysPkg::doGetBrief() {
  progressStep("check_system_packages", Messages::getMessage("check_system_packages"));
  readInstalledPackages();
}

void SourceSysPkg::doGetFull() {}

void SourceSysPkg::refresh() {
  removePackages();
  readInstalledPackages();
}

// Cuts the first word of each line with split_version and joins the parts again as
// epoch:version-revision. An error raised on the way gains the pkg_info message before it goes on
// to the caller.
void SourceSysPkg::readInstalledPackages() {
  withdrawOnFailure([this] {
    try {
      // pkg_info's exit status says nothing about the list it printed: the
      // packages read are kept whatever it is.
      SystemCmd cmd("pkg_info", SystemCmd::READ, false);
      LineBuffer buffer;
      ssize_t length;
      // Whole lines, however long: a piece of a line is no package.
      while ((length = ::getline(&buffer.data, &buffer.capacity, cmd.file)) > 0) {
        // "name-version   comment": the first word is the package.
        const std::string line(buffer.data, static_cast<std::size_t>(length));
        const std::string word = line.substr(0, line.find_first_of(" \t\r\n"));
        // A line that is empty or begins with a blank gives no word.
        if (word.empty()) continue;

        // The pointers set below point into word, so it must stay unchanged until name and
        // versionText are built.
        const char* start = word.c_str();
        const char* end = nullptr;
        unsigned long epoch = 0;
        unsigned long long revision = 0;
        const char* version = split_version(start, &end, &epoch, &revision);
        // The name ends at the '-' before the version.
        const std::string name = version == start ? std::string() : std::string(start, version - 1);
        // The revision is written even when it is 0, the epoch only when it is not: "foo-1.2"
        // gives "1.2-0", "foo-1.2_3,1" gives "1:1.2-3".
        std::string versionText = std::string(version, end) + "-" + std::to_string(revision);
        if (epoch != 0) versionText = std::to_string(epoch) + ":" + versionText;

        std::unique_ptr<Package> package(new Package(name, versionText));
        package->setType('s');
        getRepository()->adoptPackage(std::move(package), this);
      }
      // getline returns -1 both at the end and on a read error; only the stream's error flag tells
      // them apart.
      if (std::ferror(cmd.file)) {
        // Saved first, since building the error may change errno.
        const int err = errno;
        error e(4, 1, 1, 2);
        e << "Can't read the output of pkg_info: " << std::strerror(err);
        throw e;
      }
      cmd.close();
    } catch (error& e) {
      e.pushMessage(4, 1, 1, 2) << Messages::getMessage("err_pkg_info_brief");
      throw;
    }
  });
}

// Returns a pointer into pkgname, just after its last '-', or pkgname itself when it has none.
// Each out pointer may be null.
const char* SourceSysPkg::split_version(const char* pkgname, const char** endname, unsigned long* epoch,
                                        unsigned long long* revision) const {
  const char* dash = std::strrchr(pkgname, '-');
  const char* version = dash != nullptr ? dash + 1 : pkgname;
  const char* underscore = std::strrchr(version, '_');
  // The epoch's comma is looked for after the underscore: in "1.2_3,1" the version ends at '_',
  // strtoull stops at the comma with 3, and the epoch is 1.
  const char* comma = std::strrchr(underscore != nullptr ? underscore + 1 : version, ',');
  if (revision != nullptr) *revision = underscore != nullptr ? std::strtoull(underscore + 1, nullptr, 10) : 0;
  if (epoch != nullptr) *epoch = comma != nullptr ? std::strtoul(comma + 1, nullptr, 10) : 0;
  if (endname != nullptr) {
    *endname = underscore != nullptr ? underscore : comma != nullptr ? comma : version + std::strlen(version);
  }
  return version;
}
