// SourceSysDeb: installed packages from the dpkg database.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/exec_cmd.h"
#include "core/progress_step.h"
#include "core/shell_quote.h"
#include "core/system_cmd.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/repository.h"
#include "sources/source_sys.h"

namespace {

// dpkg-query writes one block per package: an "s:" status line, then F, N,
// V, A, P and X lines ("\n" is backslash and n, which dpkg-query turns into
// a line end). installedBlocks keeps the blocks of installed packages, which
// leaves package cache blocks; the ".deb" file names make DebPackages. Each
// package provides its own name at its version, as dpkg has it, so that a
// remover of that name (Repository::addRemoverFor) finds it.
//
// The blocks are kept here rather than by a shell pipeline behind
// dpkg-query: /bin/sh reports the status of a pipeline's last command only,
// so a dpkg-query that failed, perhaps after part of its answer, would pass
// as a complete list.
const char* const kBriefQuery =
    "dpkg-query --show '--showformat=s:${Status}\\nF:${Package}_installed.deb\\nN:${Package}\\n"
    "V:${Version}\\nA:${Architecture}\\nP:${Package} = ${Version}\\nX:\\n'";

bool startsWith(const char* text, std::size_t length, const char* prefix) {
  const std::size_t size = std::strlen(prefix);
  return length >= size && std::memcmp(text, prefix, size) == 0;
}

error commandFailed() {
  error e(4, 2, 2, 2);
  e << "dpkg-query command failed";
  return e;
}

}  // namespace

// The lines of dpkg-query's answer from each status line that begins with
// "s:install ok" or "s:hold ok" (a held package is installed as well) up to
// the block's "X:" line, without the status lines themselves.
std::string SourceSysDeb::installedBlocks(FILE* answer) {
  struct LineBuffer {
    ~LineBuffer() { std::free(data); }
    char* data = nullptr;
    std::size_t capacity = 0;
  } line;
  std::string kept;
  bool inBlock = false;
  for (;;) {
    errno = 0;
    const ssize_t length = ::getline(&line.data, &line.capacity, answer);
    if (length < 0) {
      if (!std::ferror(answer)) break;
      if (errno == EINTR) {
        std::clearerr(answer);
        continue;
      }
      error e(4, 2, 2, 2);
      e << "Reading the output of dpkg-query failed: " << std::strerror(errno);
      throw e;
    }
    const char* text = line.data;
    const std::size_t size = static_cast<std::size_t>(length);
    if (!inBlock) {
      inBlock = startsWith(text, size, "s:install ok") || startsWith(text, size, "s:hold ok");
    }
    if (!inBlock) continue;
    if (!startsWith(text, size, "s:")) {
      kept.append(text, size);
      if (text[size - 1] != '\n') kept += '\n';
    }
    if (startsWith(text, size, "X:")) inBlock = false;
  }
  return kept;
}

namespace {

// Ends the command; a non-zero exit status is an error.
void check_exit(SystemCmd& cmd) {
  cmd.close();
  if (cmd.wait() != 0) throw commandFailed();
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
  withdrawOnFailure([this] {
    try {
      std::string blocks;
      {
        SystemCmd cmd(kBriefQuery, SystemCmd::READ, false);
        blocks = installedBlocks(cmd.file);
        check_exit(cmd);
      }
      addInstalledBlocks(blocks);
    } catch (error& e) {
      e.pushMessage(0, 0, 0, 0) << Messages::getMessage("err_deb_info_brief");
      throw;
    }
  });
}

void SourceSysDeb::addInstalledBlocks(std::string& blocks) {
  // An answer without a single installed package fails too: dpkg itself
  // is installed wherever its database is in use.
  if (blocks.empty()) throw commandFailed();
  const std::unique_ptr<FILE, int (*)(FILE*)> stream(
      ::fmemopen(&blocks[0], blocks.size(), "r"), std::fclose);
  if (!stream) {
    error e(4, 2, 1, 1);
    e << "fmemopen failed: " << std::strerror(errno);
    throw e;
  }
  getRepository()->addFromCache(stream.get(), 's', Repository::add_all, this);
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
