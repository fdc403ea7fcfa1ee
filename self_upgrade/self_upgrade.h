#ifndef ZIRADIZI_SELF_UPGRADE_SELF_UPGRADE_H
#define ZIRADIZI_SELF_UPGRADE_SELF_UPGRADE_H

// `SelfUpgrade`: replacement of the running installer by a newer verified
// copy. A group of operations with process-wide state; it has no objects.
//
// The catalogue files can demand a newer installer: their readers record
// that demand (catalogue/required_installer.h) and throw NeedSelfUpgrade
// when this program is too old. The flow that catches it
// calls getNewVersion, which puts the new executable, checked by its MD5 sum
// and its own version, into the self-upgrade cache, and then restart, which
// executes it in this process. At every start switchToCachedBinary hands over
// to an accepted newer executable waiting in the cache.
//
// The cache "/var/cache/zedeviduv_ozozirovi" is trusted only while it is a
// real directory owned by the effective user and writable by nobody else,
// and its files are regular files of the same owner that neither group nor
// others may write. A download or copy lands in a private directory of its
// own in the cache (mkdtemp ".staging-XXXXXX", mode 0700), where it is run
// once to ask its version, and only after its MD5 matched; that directory
// goes with everything in it when the attempt ends. The cache holds only
// accepted executables, each with its acceptance record
// "<cached name>.accepted" beside it (mode 0600): the version it printed on
// one line and its MD5 sum (32 lower-case hex digits) on the next, each line
// ended by '\n'. A cached file is never run to ask its version: the record
// tells it.

#include <chrono>
#include <string>
#include <vector>

#include "catalogue/required_installer.h"
#include "sources/downloader.h"

// The environment variable through which the proxy password reaches an
// installer that this one starts (a restart, the web interface that
// "--service-mode" launches), rather than its arguments: an environment is
// readable by its owner alone, an argument vector by every local user. The
// started installer takes it out of its environment once read.
inline constexpr char kProxyPasswordVariable[] = "ZIRADIZI_PROXY_PASSWORD";

// Puts this run's proxy password into kProxyPasswordVariable for the
// installer that this one starts next (an empty one removes the variable):
// the password may have come from there, so no argument holds it. The
// started installer takes it over its rc file's password, and a password of
// its command line, the same as this one's, still wins.
void handOverProxyPassword(const std::string& password);

class BuildManager;
class Opsys;
class SourceUrl;
class TiXmlElement;
template <typename T>
class checked_autoclean_pointer;

// How long a new executable may take to print its version: one that sleeps
// or waits for input must not keep the installer waiting.
constexpr std::chrono::seconds kVersionQueryLimit{30};

class SelfUpgrade {
 public:
  // The catalogue's demand and the exception of its readers, by the names
  // the flows use.
  using NeedSelfUpgrade = ::NeedSelfUpgrade;
  using Requirement = InstallerRequirement;

  // The process-wide requirement that the catalogue's readers record
  // (required_installer::record).
  static Requirement& requirement();

  // The name of the new executable in the self-upgrade cache for the running
  // OS (overrides included): "zedeviduv_ozozirovi_<vendor>_<version>_<arch>".
  static std::string getCachedBinaryName();
  // The same name for a given OS description. The architectures i486, i586
  // and i686 become i386. On Linux the version is shortened: Debian and
  // Ubuntu keep its first two '.'-separated parts, RedHat, CentOS and
  // CloudLinux its first part.
  static std::string getCachedBinaryName(const Opsys& os);

  // Masks the secrets of an argument vector for the log and the restarted
  // program's command line (the driver's maskSecretArguments); the
  // self-upgrade cannot reach the driver.
  using ArgumentMasker = std::vector<std::string> (*)(const std::vector<std::string>&);

  // The program's start-up arguments (argv[0] first), kept for restart,
  // switchToCachedBinary and get_arguments_with_state; `mask` hides the
  // secrets of restart's arguments in its log line and the new program's
  // command line (null: shown as they are, nothing handed over). The
  // program's start-up calls it before anything else of this class.
  static void setStartupArguments(const std::vector<std::string>& arguments,
                                  ArgumentMasker mask);
  static const std::vector<std::string>& startupArguments();
  // The start-up arguments as a null-terminated vector for restart. The
  // texts are the kept ones; the array is built anew by each call.
  static char** startupArgumentVector();

  // Puts the executable that the requirement names into the cache: its MD5
  // sum from the requirement or from "<binary_name>.md5sum" beside it, the
  // file itself from the directory binary_directory of `mainSource`'s
  // directory into the staging directory, its MD5 checked, mode 0500, then
  // its version asked (a file that prints none fails with
  // "err_self_upgrade_no_version", a lower one than required with
  // "err_selfupg_avail_ver_too_low"); only then the record is written and
  // the file renamed to the cached name. A cached file whose record names
  // the required sum and a version not lower than the required one is kept
  // without a download. Logs "Getting new version of Holvantis
  // Installer..." first and "Getting done, Holvantis Installer is ready to
  // restart." at the end (level 0). An unsafe cache fails at once (4, 1, 1,
  // 2), before anything is fetched. Every other failure leaves nothing of the
  // attempt in the cache and is an `error` whose newest message is
  // "err_unable_to_satisfy_version" with the required version. Changes no
  // process-wide state but the requirement's md5, so a background thread
  // may run it.
  static void getNewVersion(const SourceUrl& mainSource);

  // The cache directory with a trailing '/'. A missing one is created with
  // mode 0700 (its parents as usual); raises "err_mkdir" when that fails.
  static std::string getCacheDir();

  // The first word of the file (white space around it skipped); "" when the
  // file holds none or cannot be read.
  static std::string readMd5sumFile(const std::string& path);

  // The first line that the program at `path` prints for the argument
  // "--print-version-of-this-binary"; "" when it cannot be run, fails,
  // prints nothing or has not ended within kVersionQueryLimit (its process
  // group is then stopped). It runs the program: getNewVersion calls it only
  // on a staged file whose MD5 matched.
  static std::string getBinaryVersion(const std::string& path);

  // Logs "Doing restart of Holvantis Installer...", sets argv[0] to the
  // cached executable's path and executes that file in this process with
  // `argv` (null-terminated), after the standard streams are flushed and the
  // signal mask is emptied. The new program's command line holds `argv` with
  // its secrets masked as in the log (the masker of setStartupArguments);
  // the secret words reach it in its environment (setHandedArguments of
  // core/handed_arguments.h), and its start-up puts them back. An unsafe
  // cache throws (4, 1, 1, 2) before. When execv fails: "Can't re-run
  // Ziradizi: <reason>" on standard error and the process ends with status 1
  // at once.
  [[noreturn]] static void restart(char** argv);

  // When the cache holds an executable whose record is root's own, readable
  // and names the file's actual MD5, and whose recorded version is newer
  // than this program, restarts from it with the start-up arguments; an
  // accepted one that is older or equal is removed. A cached executable
  // without such a record (missing, unreadable, not a private regular file,
  // another sum), or that is itself not a private regular file, is never
  // run: it is removed with a level-2 line naming the reason, and the start
  // goes on with this program. The records stay. Returns, the reason logged,
  // also when the cache is unsafe (nothing touched), when the program runs
  // from the cache already, and when nothing is cached.
  static void switchToCachedBinary();

  // The restart arguments of the wizard ("textUI") and the web interface
  // ("webUI"): the start-up arguments, then "--source", "--target", the
  // proxy (its password goes to the environment variable
  // ZIRADIZI_PROXY_PASSWORD, never into the vector), one "--select-product-id"
  // per change of product among the catalogue's selected releases and one
  // "--select-release-id" each, "--disable-browser" and
  // "--set-user-interaction-mode" `mode`. The array stays valid until the
  // next call.
  static char** get_arguments_with_state(const char* mode, const SourceUrl& source,
                                         const std::string& target,
                                         const Downloader::Proxy& proxy,
                                         checked_autoclean_pointer<BuildManager>& catalogue);
};

// Test seams; the program never sets them.
namespace self_upgrade_testing {

// The cache directory in place of "/var/cache/zedeviduv_ozozirovi" ("" puts
// the fixed path back).
void setCacheDir(const std::string& directory);

// The version query's time limit in place of kVersionQueryLimit (zero or
// negative puts it back).
void setVersionQueryLimit(std::chrono::milliseconds limit);

}  // namespace self_upgrade_testing

#endif
