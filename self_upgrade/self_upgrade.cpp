#include "self_upgrade/self_upgrade.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tinyxml.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <vector>

#include <boost/format.hpp>

#include "catalogue/required_installer.h"
#include "core/build_identity.h"
#include "core/error.h"
#include "core/exec_cmd.h"
#include "core/fileops.h"
#include "core/handed_arguments.h"
#include "core/md5.h"
#include "core/opsys.h"
#include "core/shell_quote.h"
#include "core/utils.h"
#include "core/version.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "messages/messages.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"

namespace {

// The version query's limit in milliseconds; a test may lower it.
std::atomic<long long> g_versionQueryLimitMs{
    std::chrono::duration_cast<std::chrono::milliseconds>(kVersionQueryLimit).count()};

const char* const kCacheDirectory = "/var/cache/zedeviduv_ozozirovi";

// The pattern of the private directory in the cache where a new executable
// waits, unseen by start-up, until its MD5 and its version are accepted.
const char* const kStagingPattern = ".staging-XXXXXX";

const char* const kSumSuffix = ".md5sum";

// The record beside a cached executable that vouches for it.
const char* const kRecordSuffix = ".accepted";

// A sum file holds 32 hex digits and a record two short lines; more than
// this is never read.
const std::size_t kSumFileLimit = 4096;

// The cache directory of the tests, "" for the fixed one. Set before the
// code under test runs; read without a lock.
std::string& cacheDirOverride() {
  static std::string directory;
  return directory;
}

// The cache directory without a trailing '/'.
std::string cacheDirectory() {
  const std::string& override = cacheDirOverride();
  return override.empty() ? kCacheDirectory : override;
}

struct StartupArguments {
  std::vector<std::string> arguments;
  SelfUpgrade::ArgumentMasker mask = nullptr;
};

StartupArguments& startup() {
  static StartupArguments kept;
  return kept;
}

// Whether a status describes an entry of the effective user that neither its
// group nor others may write.
bool ownedAndPrivate(const struct stat& status) {
  return status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A cache directory that only this user can change: a real directory
// (not a symbolic link to one), owned and not writable by others.
bool isSafeDirectory(const std::string& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && ownedAndPrivate(status);
}

// A cached file that only this user can change: a regular file, owned and
// not writable by others.
bool isSafeFile(const struct stat& status) {
  return S_ISREG(status.st_mode) && ownedAndPrivate(status);
}

error unsafeCache(const std::string& directory) {
  return error(4, 1, 1, 2) << "The self-upgrade cache directory " + directory +
                                  " is not owned by root or is writable by group or others.";
}

error unsafeCachedFile(const std::string& path) {
  return error(4, 1, 1, 2) << "The self-upgrade cache file " + path +
                                  " is not owned by root or is writable by group or others.";
}

// `path` of the cache directory `dir` (no trailing '/'), checked: the
// directory must be safe, and a file at `path` a safe regular file.
void requireSafeCache(const std::string& dir, const std::string& path) {
  if (!isSafeDirectory(dir)) throw unsafeCache(dir);
  struct stat status;
  if (::lstat(path.c_str(), &status) == 0 && !isSafeFile(status)) throw unsafeCachedFile(path);
}

// What the acceptance record of a cached executable says: the version that
// the executable printed and the MD5 sum it had when it was accepted.
struct AcceptedRecord {
  std::string version;
  std::string md5;  // 32 lower-case hex digits
};

// Whether `text` is a version that Version takes (not empty, not one that
// it refuses).
bool isVersionText(const std::string& text) {
  if (text.empty()) return false;
  try {
    Version version(text);
    return true;
  } catch (const error&) {
    return false;
  }
}

bool isMd5Text(const std::string& text) {
  return text.size() == 32 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Reads the record at `path` into `record`. False, with `why` saying so for
// the log, when it is missing, not a safe regular file (a symbolic link
// included), or not exactly a version line and an MD5 line.
bool readRecord(const std::string& path, AcceptedRecord& record, std::string& why) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) {
    why = "it has no acceptance record " + path;
    return false;
  }
  if (!isSafeFile(status)) {
    why = "its acceptance record " + path +
          " is not a regular file of root's that only root may write";
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  std::string text;
  if (file) {
    text.assign(kSumFileLimit, '\0');
    file.read(&text[0], static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
  }
  const std::string::size_type first = text.find('\n');
  const std::string::size_type second =
      first == std::string::npos ? std::string::npos : text.find('\n', first + 1);
  // Exactly two lines, each ended, in a file shorter than the limit.
  if (text.size() >= kSumFileLimit || second == std::string::npos || second + 1 != text.size()) {
    why = "its acceptance record " + path + " cannot be read";
    return false;
  }
  record.version = text.substr(0, first);
  record.md5 = text.substr(first + 1, second - first - 1);
  if (!isVersionText(record.version) || !isMd5Text(record.md5)) {
    why = "its acceptance record " + path + " cannot be read";
    return false;
  }
  return true;
}

// Writes the record in one rename, root's and private like the cache.
void writeRecord(const std::string& path, const AcceptedRecord& record) {
  if (!fileops::replace_file_atomically(path, record.version + "\n" + record.md5 + "\n")) {
    throw error(4, 1, 1, 2) << boost::format(Messages::getMessage("err_filewrite2")) % path %
                                   system_error_text(errno);
  }
}

// The executable at `cached` when it can stand for the requirement without
// a download: a safe file vouched for by its record, whose sum is the
// required one and whose recorded version is not too low. It is not run.
bool reusableCachedFile(const std::string& cached, const SelfUpgrade::Requirement& requirement) {
  struct stat status;
  AcceptedRecord record;
  std::string why;
  return ::lstat(cached.c_str(), &status) == 0 && isSafeFile(status) &&
         readRecord(cached + kRecordSuffix, record, why) &&
         md5_matches(record.md5, requirement.md5) && md5_matches(md5_file(cached), record.md5) &&
         (requirement.version.empty() || !(Version(record.version) < Version(requirement.version)));
}

// The version of the staged executable `staged`, whose MD5 matched: it is
// asked once, here, before the file may ever reach the cache. A file that
// gives none, or one lower than `required`, is refused.
std::string acceptedVersion(const std::string& staged, const std::string& required) {
  const std::string got = SelfUpgrade::getBinaryVersion(staged);
  if (!isVersionText(got)) {
    throw error(1, 1, 1, 3) << Messages::getMessage("err_self_upgrade_no_version");
  }
  if (!required.empty() && Version(got) < Version(required)) {
    throw error(1, 1, 1, 3) << boost::format(Messages::getMessage("err_selfupg_avail_ver_too_low")) %
                                   got;
  }
  LogStream(3) << "DEBUG: SelfUpgrade: just downloaded version is satisfy requires from "
                  "product's config\n";
  return got;
}

// A cached executable that start-up will not run goes, so that no later
// start looks at it again; its record, if any, stays (a download may be
// writing a new one).
void discardCachedFile(const std::string& cached, const std::string& why) {
  LogStream(2) << "SelfUpgrade: not executing the cached file " << cached << ": " << why
               << "; removing it." << std::endl;
  try {
    fileops::remove(cached);
  } catch (const error& failure) {
    LogStream(1) << "Warning: unable to remove the self-upgrade cache file " << cached << ": "
                 << failure.getText();
  } catch (const std::exception& failure) {
    LogStream(1) << "Warning: unable to remove the self-upgrade cache file " << cached << ": "
                 << failure.what() << std::endl;
  }
}

// The MD5 check of a file that the fetcher did not check itself.
void checkMd5(const std::string& path, const std::string& expected) {
  const std::string computed = md5_file(path);
  if (!md5_matches(computed, expected)) {
    LogStream(2) << "MD5 missmatch: " + computed + "\n";
    throw error(4, 1, 1, 2) << boost::format(Messages::getMessage("err_mk5check")) % path;
  }
}

// Sets the mode of the new executable.
void makeExecutable(const std::string& path) {
  if (::chmod(path.c_str(), 0500) != 0) {
    throw error(4, 2, 1, 3) << "Unable to change permissions on fresh Holvantis Installer file.";
  }
}

// The new executable of the requirement, fetched into the staging
// directory `stagingDir` (with a trailing '/'), checked against `md5` and
// made executable there. Returns its path in the staging directory.
std::string fetchExecutable(const FileFetcher& fetcher, const std::string& stagingDir,
                            const std::string& name, const std::string& md5) {
  std::string staged;
  if (fetcher.mainSource.isLocal()) {
    // The source's own file is left where it is: a copy is checked.
    const std::string original = fetcher.getFile(name, "");
    staged = stagingDir + fileops::basename(original);
    fileops::copy_file_synced(original, staged);
    checkMd5(staged, md5);
  } else {
    staged = fetcher.getFile(name, md5);
  }
  makeExecutable(staged);
  return staged;
}

}  // namespace

void handOverProxyPassword(const std::string& password) {
  if (password.empty()) {
    unset_env(kProxyPasswordVariable);
  } else {
    set_env(kProxyPasswordVariable, password);
  }
}

SelfUpgrade::Requirement& SelfUpgrade::requirement() { return required_installer::record(); }

std::string SelfUpgrade::getCachedBinaryName() { return getCachedBinaryName(Opsys()); }

std::string SelfUpgrade::getCachedBinaryName(const Opsys& os) {
  return required_installer::cachedBinaryName(os);
}

void SelfUpgrade::setStartupArguments(const std::vector<std::string>& arguments,
                                      ArgumentMasker mask) {
  startup().arguments = arguments;
  startup().mask = mask;
}

const std::vector<std::string>& SelfUpgrade::startupArguments() { return startup().arguments; }

char** SelfUpgrade::startupArgumentVector() {
  static std::vector<char*> vector;
  vector.clear();
  for (const std::string& argument : startup().arguments) {
    vector.push_back(const_cast<char*>(argument.c_str()));
  }
  // restart puts the cached path in the first place, which must exist.
  if (vector.empty()) vector.push_back(const_cast<char*>(""));
  vector.push_back(nullptr);
  return vector.data();
}

std::string SelfUpgrade::getCacheDir() {
  const std::string directory = cacheDirectory();
  fileops::create_private_directory(directory);
  return directory + "/";
}

std::string SelfUpgrade::readMd5sumFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return "";
  std::string head(kSumFileLimit, '\0');
  file.read(&head[0], static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(file.gcount()));
  const char* const blanks = " \t\n\v\f\r";
  const std::string::size_type start = head.find_first_not_of(blanks);
  if (start == std::string::npos) return "";
  const std::string::size_type end = head.find_first_of(blanks, start);
  return head.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string SelfUpgrade::getBinaryVersion(const std::string& path) {
  try {
    const std::string version =
        getCommandOutputLine(shell_operand(path), "--print-version-of-this-binary",
                             std::chrono::milliseconds{g_versionQueryLimitMs.load()});
    LogStream(3) << "DEBUG: SelfUpgrade: version is " << version << "\n";
    return version;
  } catch (...) {
    LogStream(3) << "Warning: unable to get version from RK executable " << path << "\n";
    return "";
  }
}

void SelfUpgrade::getNewVersion(const SourceUrl& mainSource) {
  LogStream(0) << "Getting new version of Holvantis Installer...\n";
  Requirement& record = requirement();
  const std::string cacheDir = getCacheDir();
  const std::string cached = cacheDir + getCachedBinaryName();
  // Whoever may write into the cache could run code as root at the next
  // start: such a cache is refused before anything is fetched into it.
  if (!isSafeDirectory(cacheDirectory())) throw unsafeCache(cacheDirectory());
  try {
    // Everything of this attempt stays in a directory of its own, which
    // goes with whatever is left in it when the attempt ends either way.
    const fileops::PrivateDirectory staging(cacheDir + kStagingPattern);
    const std::string stagingDir = staging.path() + "/";
    FileFetcher fetcher(SourceUrl(mainSource.getDirectory() + record.binary_directory),
                        stagingDir);

    if (record.md5.empty()) {
      record.md5 = readMd5sumFile(fetcher.getFile(record.binary_name + kSumSuffix, ""));
      if (record.md5.empty()) {
        throw error(1, 1, 1, 3) << Messages::getMessage("err_self_upgrade_no_md5sum");
      }
    }

    if (reusableCachedFile(cached, record)) {
      makeExecutable(cached);
    } else {
      const std::string staged =
          fetchExecutable(fetcher, stagingDir, record.binary_name, record.md5);
      const AcceptedRecord accepted{acceptedVersion(staged, record.version),
                                    lowerCase(record.md5)};
      // The record first: until the executable follows, it vouches for
      // nothing that start-up would find under the cached name.
      writeRecord(cached + kRecordSuffix, accepted);
      fileops::replace(staged, cached);
    }
  } catch (error& failure) {
    failure.pushMessage(1, 1, 1, 3)
        << boost::format(Messages::getMessage("err_unable_to_satisfy_version")) % record.version;
    throw;
  }
  LogStream(0) << "Getting done, Holvantis Installer is ready to restart.\n";
}

void SelfUpgrade::restart(char** argv) {
  LogStream(0) << "Doing restart of Holvantis Installer..." << std::endl;
  if (argv == nullptr || argv[0] == nullptr) throw INTERNAL_ERROR();
  const std::string cacheDir = getCacheDir();
  const std::string path = cacheDir + getCachedBinaryName();
  requireSafeCache(cacheDirectory(), path);

  // A copy that lives on while the caller may still look at argv.
  static std::string program;
  program = path;
  argv[0] = &program[0];

  // The new program gets its arguments as the log shows them, secrets
  // masked, and the secret words in its environment (setHandedArguments):
  // its command line is every local user's to read from its first moment.
  std::vector<std::string> words;
  for (char** argument = argv; *argument != nullptr; ++argument) words.push_back(*argument);
  std::vector<std::string> shown = startup().mask != nullptr ? startup().mask(words) : words;
  if (shown.size() != words.size()) shown = words;
  if (Log::wanted(3)) {
    LogStream line(3);
    line << "DEBUG: try to do execv with following args:";
    for (const std::string& argument : shown) line << " '" << argument << "'";
    line << std::endl;
  }
  std::vector<char*> shownVector;
  for (std::string& argument : shown) shownVector.push_back(&argument[0]);
  shownVector.push_back(nullptr);

  // What the streams still buffer belongs before the new program's output,
  // and the new program starts with no signal blocked, as any program does.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::pthread_sigmask(SIG_SETMASK, &none, nullptr);

  setHandedArguments(words, shown);
  ::execv(path.c_str(), shownVector.data());

  const std::string message = "Can't re-run Ziradizi: " + system_error_text(errno) + "\n";
  write_all(2, message);
  ::_exit(1);
}

void SelfUpgrade::switchToCachedBinary() {
  LogStream(3) << "DEBUG: SelfUpgrade: current version RK is " << build_identity::kVersion
               << std::endl;
  std::string dir;
  try {
    dir = getCacheDir();
  } catch (const error&) {
    // A cache that cannot be made (a read-only /var) is no reason to fail a
    // start: there is simply nothing to switch to.
  }
  if (dir.empty() || !fileops::is_directory(dir)) {
    LogStream(3) << "DEBUG: SelfUpgrade: unable to get status of cache directory.\n";
    return;
  }
  if (!isSafeDirectory(cacheDirectory())) {
    LogStream(2) << "DEBUG: SelfUpgrade: cache directory is unsecure, avoid to using it.\n";
    return;
  }

  const std::string cached = dir + getCachedBinaryName();
  const std::vector<std::string>& arguments = startupArguments();
  if (!arguments.empty() && arguments.front() == cached) {
    LogStream(3) << "DEBUG: SelfUpgrade: already runing from cache." << std::endl;
    return;
  }
  LogStream(3) << "DEBUG: SelfUpgrade: search cached RK binary in " << cached << std::endl;
  struct stat binaryStatus;
  if (::lstat(cached.c_str(), &binaryStatus) != 0) {
    LogStream(3) << "DEBUG: SelfUpgrade: not exists, return " << std::endl;
    return;
  }
  LogStream(3) << "DEBUG: SelfUpgrade: exists, checking its acceptance record" << std::endl;
  // Only what a download accepted may run, and only as long as it is the
  // very file that was accepted: the record says which file and its version,
  // so the file is not run to ask.
  AcceptedRecord record;
  std::string why;
  if (!isSafeFile(binaryStatus)) {
    why = "it is not a regular file of root's that only root may write";
  } else if (readRecord(cached + kRecordSuffix, record, why) &&
             !md5_matches(md5_file(cached), record.md5)) {
    why = "its MD5 sum is not the one its acceptance record names";
  }
  if (!why.empty()) {
    discardCachedFile(cached, why);
    return;
  }
  LogStream(3) << "DEBUG: SelfUpgrade: version RK in cache is " << record.version << std::endl;
  try {
    if (Version(record.version) > Version(build_identity::kVersion)) {
      LogStream(3) << "DEBUG: SelfUpgrade: in cache is more recent, switch to it" << std::endl;
      restart(startupArgumentVector());
    }
    LogStream(3) << "DEBUG: SelfUpgrade: not execute from cache, clean it." << std::endl;
    fileops::remove(cached);
  } catch (...) {
    LogStream(3) << "Warning: unable to execute version from RK self-upgrade cache." << std::endl;
  }
}

namespace self_upgrade_testing {

void setCacheDir(const std::string& directory) { cacheDirOverride() = directory; }

void setVersionQueryLimit(std::chrono::milliseconds limit) {
  g_versionQueryLimitMs.store(
      limit.count() > 0 ? limit.count()
                        : std::chrono::duration_cast<std::chrono::milliseconds>(kVersionQueryLimit).count());
}

}  // namespace self_upgrade_testing
