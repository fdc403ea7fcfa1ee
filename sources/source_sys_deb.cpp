// SourceSysDeb: installed packages from the dpkg database.

#include <cstdio>
#include <ostream>
#include <vector>

#include "common/error.h"
#include "core/exec_cmd.h"
#include "core/log/log.h"
#include "core/progress.h"
#include "core/shell_quote.h"
#include "core/system_cmd.h"
#include "installers/progress_step/progress_step.h"
#include "messages/messages.h"
#include "packages/repository.h"
#include "sources/source_sys.h"

namespace {

// dpkg-query writes one block per package: an "s:" status line, then F, N,
// V, A and X lines ("\n" is backslash and n, which dpkg-query turns into a
// line end). awk keeps the blocks whose status begins with "install ok" or
// "hold ok" (a held package is installed as well), and grep drops the status
// lines, which leaves package cache blocks; the ".deb" file names make
// DebPackages.
const char* const kBriefQuery =
    "dpkg-query --show '--showformat=s:${Status}\\nF:${Package}_installed.deb\\nN:${Package}\\n"
    "V:${Version}\\nA:${Architecture}\\nX:\\n'| awk '/^s:(install|hold) ok/,/^X:/ { print $0}'"
    "| grep -v '^s:' ";

void drain(FILE* file) {
  char buffer[65536];
  while (std::fread(buffer, 1, sizeof buffer, file) > 0) {
  }
}

// Ends the pipeline; a non-zero exit status is an error.
void check_exit(SystemCmd& cmd) {
  cmd.close();
  if (cmd.wait() != 0) {
    error e(4, 2, 2, 2);
    e << "dpkg-query command failed";
    throw e;
  }
}

bool is_installed(const std::string& status) {
  return status == "install ok installed" || status == "hold ok installed";
}

void log_answer(const std::string& name, const std::string& version) {
  LogStream log(3);
  log << "DEBUG: SourceSysDeb::getPkgVersionFromSystemDirectly " << name;
  if (version.empty()) {
    log << " not installed in system" << std::endl;
  } else {
    log << " version " << version << " installed in system" << std::endl;
  }
}

}  // namespace

SourceSysDeb::SourceSysDeb(Repository* repository) : Source(repository) {}

void SourceSysDeb::doGetBrief() {
  progressStep("check_system_packages", Messages::getMessage("check_system_packages"));
  LogStream(1) << "DebRepository: readSystemPackagesBrief: execute " << kBriefQuery << std::endl;
  const std::size_t mark = readMark();
  try {
    SystemCmd cmd(kBriefQuery, SystemCmd::READ, false);
    try {
      getRepository()->addFromCache(cmd.file, 's', Repository::add_all, this);
    } catch (const error&) {
      // A block dpkg-query left incomplete (no version, say) and a failing
      // pipeline: the failure of the command is the one to report. The rest
      // of the output is read first, so that closing the pipe early cannot
      // itself make the pipeline fail; after a cancel request nothing more
      // is read.
      if (!Progress::isCancelled()) {
        drain(cmd.file);
        check_exit(cmd);
      }
      throw;
    }
    check_exit(cmd);
  } catch (error& e) {
    withdrawSince(mark);
    e.pushMessage(0, 0, 0, 0) << Messages::getMessage("err_deb_info_brief");
    throw;
  } catch (...) {
    withdrawSince(mark);
    throw;
  }
}

void SourceSysDeb::doGetFull() {}

std::string SourceSysDeb::getPkgVersionFromSystemDirectly(const std::string& name) const {
  std::string version;
  try {
    // "--" ends dpkg-query's options: a name beginning with '-' is a package
    // name, never an option such as --admindir.
    const std::vector<std::string> lines = getCommandOutput(
        "dpkg-query", "--show '--showformat=${Status}\\n${Version}\\n' -- " + shell_quote(name) + " 2>/dev/null");
    // One status/version pair per architecture the package is known for.
    // The installed ones must name one version; an architecture that left
    // only its configuration files behind does not count.
    std::string full;
    bool one_version = lines.size() % 2 == 0;
    for (std::size_t i = 0; one_version && i < lines.size(); i += 2) {
      if (!is_installed(lines[i])) continue;
      if (full.empty()) {
        full = lines[i + 1];
      } else if (lines[i + 1] != full) {
        one_version = false;
      }
    }
    if (one_version && !full.empty()) {
      // The Debian revision follows the last '-'; the upstream version may
      // hold '-' itself.
      const std::string::size_type dash = full.rfind('-');
      version = dash == std::string::npos ? full : full.substr(0, dash);
    }
  } catch (const error&) {
    // Not installed (dpkg-query exits non-zero) or dpkg-query unusable.
  }
  log_answer(name, version);
  return version;
}
