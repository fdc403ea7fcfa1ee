#include "updates/self_upgrade/self_upgrade.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tinyxml.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

#include <boost/format.hpp>

#include "common/build_identity.h"
#include "common/error.h"
#include "core/exec_cmd.h"
#include "core/fileops.h"
#include "core/log/log.h"
#include "core/log/posix_io.h"
#include "core/md5.h"
#include "core/opsys.h"
#include "core/shell_quote.h"
#include "core/version.h"
#include "messages/messages.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"

namespace {

// The directory of the new executable on the update source when the
// catalogue names none.
const char* const kDefaultBinaryDirectory = "Zedeviduv_Ozozirovi";

const char* const kCachedBinaryPrefix = "zedeviduv_ozozirovi_";

const char* const kCacheDirectory = "/var/cache/zedeviduv_ozozirovi";

// The sub-directory of the cache where new files arrive before their check.
const char* const kStagingName = ".staging";

const char* const kSumSuffix = ".md5sum";

// A sum file holds 32 hex digits; more than this is never read.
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

// The attribute's value, "" when it is absent.
std::string attributeOf(const TiXmlElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value != nullptr ? value : "";
}

// The parts of a text between its '.' characters (empty parts included).
std::vector<std::string> splitAtDots(const std::string& text) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type dot = text.find('.', start);
    parts.push_back(text.substr(start, dot - start));
    if (dot == std::string::npos) return parts;
    start = dot + 1;
  }
}

// A Linux distribution's version as far as it names a compatible release.
std::string shortLinuxVersion(const std::string& vendor, const std::string& version) {
  std::vector<std::string> parts = splitAtDots(version);
  std::size_t keep = parts.size();
  if (vendor == "Debian" || vendor == "Ubuntu") {
    if (parts.size() > 2) keep = 2;
  } else if (vendor == "RedHat" || vendor == "CentOS" || vendor == "CloudLinux") {
    if (parts.size() > 1) keep = 1;
  }
  std::string result;
  for (std::size_t i = 0; i < keep; ++i) {
    if (i != 0) result += '.';
    result += parts[i];
  }
  return result;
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

// The staging directory of a download, emptied now and again when the
// download ends either way, so that no file of an unfinished or failed
// attempt stays behind.
class Staging {
 public:
  explicit Staging(const std::string& cacheDir) : path_(cacheDir + kStagingName) { empty(); }
  ~Staging() {
    try {
      empty();
    } catch (...) {
      LogStream(2) << "Warning: unable to empty the self-upgrade staging directory " << path_
                   << std::endl;
    }
  }
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  // The directory with a trailing '/'.
  std::string dir() const { return path_ + "/"; }

 private:
  // Whatever stood at the path (a link is removed, not followed) gives way
  // to a new empty directory of mode 0700.
  void empty() {
    fileops::remove_all(path_);
    fileops::create_private_directory(path_);
  }

  std::string path_;
};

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
// directory, checked against `md5` and made executable there. Returns its
// path in the staging directory.
std::string fetchExecutable(const FileFetcher& fetcher, const Staging& staging,
                            const std::string& name, const std::string& md5) {
  std::string staged;
  if (fetcher.mainSource.isLocal()) {
    // The source's own file is left where it is: a copy is checked.
    const std::string original = fetcher.getFile(name, "");
    staged = staging.dir() + fileops::basename(original);
    fileops::copy_file_synced(original, staged);
    checkMd5(staged, md5);
  } else {
    staged = fetcher.getFile(name, md5);
  }
  makeExecutable(staged);
  return staged;
}

}  // namespace

SelfUpgrade::Requirement& SelfUpgrade::requirement() {
  static Requirement record;
  return record;
}

void SelfUpgrade::check_required_RK_version(const TiXmlElement* element, bool selfUpgradeEnabled) {
  LogStream(3) << "DEBUG: SelfUpgrade::check_required_RK_version entry" << std::endl;
  try {
    if (element == nullptr) return;
    const TiXmlElement* required = element->FirstChildElement("required_ziradizi");
    if (required == nullptr) required = element->FirstChildElement("required_installer");
    if (required == nullptr) return;

    Requirement& record = requirement();
    record.version = attributeOf(*required, "version");
    if (record.version.empty()) return;

    record.binary_directory = attributeOf(*required, "binary_directory");
    if (record.binary_directory.empty()) record.binary_directory = kDefaultBinaryDirectory;
    record.binary_name = attributeOf(*required, "binary_name");
    if (record.binary_name.empty()) record.binary_name = getCachedBinaryName();
    record.md5 = attributeOf(*required, "md5");

    if (Version(build_identity::kVersion) < Version(record.version)) {
      if (selfUpgradeEnabled) throw NeedSelfUpgrade();
      LogStream(1) << "Current ziradizi version '" << build_identity::kVersion
                   << "', required = '" << record.version
                   << "', but won't upgrade self due --disable-self-upgrade" << std::endl;
    }
    LogStream(3) << "DEBUG: SelfUpgrade::check_required_RK_version out" << std::endl;
  } catch (error& e) {
    e.pushMessage(0, 0, 0, 0) << Messages::getMessage("err_self_upgrade_failed");
    throw;
  }
}

std::string SelfUpgrade::getCachedBinaryName() { return getCachedBinaryName(Opsys()); }

std::string SelfUpgrade::getCachedBinaryName(const Opsys& os) {
  std::string arch = os.getArch();
  if (arch == "i486" || arch == "i586" || arch == "i686") arch = "i386";
  std::string version = os.getVersion();
  if (os.getOsName() == "Linux") version = shortLinuxVersion(os.getVendor(), version);
  return kCachedBinaryPrefix + os.getVendor() + "_" + version + "_" + arch;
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
        getCommandOutputLine(shell_operand(path), "--print-version-of-this-binary");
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
    Staging staging(cacheDir);
    FileFetcher fetcher(SourceUrl(mainSource.getDirectory() + record.binary_directory),
                        staging.dir());

    if (record.md5.empty()) {
      record.md5 = readMd5sumFile(fetcher.getFile(record.binary_name + kSumSuffix, ""));
      if (record.md5.empty()) {
        throw error(1, 1, 1, 3) << Messages::getMessage("err_self_upgrade_no_md5sum");
      }
    }

    struct stat status;
    const bool reusable = ::lstat(cached.c_str(), &status) == 0 && isSafeFile(status) &&
                          md5_matches(md5_file(cached), record.md5);
    if (reusable) {
      makeExecutable(cached);
    } else {
      // Only a checked file takes the name that start-up executes, in one
      // rename that replaces whatever stood there.
      fileops::replace(fetchExecutable(fetcher, staging, record.binary_name, record.md5), cached);
    }
    const std::string sumFile = cached + kSumSuffix;
    if (!fileops::replace_file_atomically(sumFile, record.md5)) {
      throw error(4, 1, 1, 2)
          << boost::format(Messages::getMessage("err_filewrite2")) % sumFile %
                 system_error_text(errno);
    }

    if (!record.version.empty()) {
      const std::string got = getBinaryVersion(cached);
      if (Version(got) < Version(record.version)) {
        throw error(1, 1, 1, 3)
            << boost::format(Messages::getMessage("err_selfupg_avail_ver_too_low")) % got;
      }
      LogStream(3) << "DEBUG: SelfUpgrade: just downloaded version is satisfy requires from "
                      "product's config\n";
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

  if (Log::wanted(3)) {
    std::vector<std::string> arguments;
    for (char** argument = argv; *argument != nullptr; ++argument) arguments.push_back(*argument);
    if (startup().mask != nullptr) arguments = startup().mask(arguments);
    LogStream line(3);
    line << "DEBUG: try to do execv with following args:";
    for (const std::string& argument : arguments) line << " '" << argument << "'";
    line << std::endl;
  }

  // What the streams still buffer belongs before the new program's output,
  // and the new program starts with no signal blocked, as any program does.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::pthread_sigmask(SIG_SETMASK, &none, nullptr);

  ::execv(path.c_str(), argv);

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
  LogStream(3) << "DEBUG: SelfUpgrade: exists, checking md5sum for it" << std::endl;
  const std::string sumFile = cached + kSumSuffix;
  struct stat sumStatus;
  if (::lstat(sumFile.c_str(), &sumStatus) != 0) {
    LogStream(3) << "DEBUG: SelfUpgrade: md5sum file is not exists, return " << std::endl;
    return;
  }
  if (!isSafeFile(binaryStatus) || !isSafeFile(sumStatus)) {
    LogStream(2) << "DEBUG: SelfUpgrade: cached file is unsecure, avoid to using it.\n";
    return;
  }
  // An empty or unreadable sum file is a mismatch like any other: the start
  // goes on with this program.
  const std::string expected = readMd5sumFile(sumFile);
  const std::string actual = md5_file(cached);
  if (!md5_matches(actual, expected)) {
    LogStream(2) << "SelfUpgrade: md5 missmatch, do not execute this file.\n";
    return;
  }
  const std::string version = getBinaryVersion(cached);
  LogStream(3) << "DEBUG: SelfUpgrade: version RK in cache is " << version << std::endl;
  if (version.empty()) return;
  try {
    if (Version(version) > Version(build_identity::kVersion)) {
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

}  // namespace self_upgrade_testing
