#ifndef ZIRADIZI_SERVICES_OPTIONS_H
#define ZIRADIZI_SERVICES_OPTIONS_H

// Options: the one process-wide record of everything the user asked for.
//
// It is filled once, on first use, from five inputs in a fixed order:
//   1. built-in defaults (setDefaults);
//   2. the rc file ".ziradizirc" (readRcFile, rc_file.cpp);
//   3. the environment (readEnvironment, settings_file.cpp);
//   4. the per-product settings file ".ziradizi/options.ini"
//      (readComponentSettings, settings_file.cpp);
//   5. the command line (parseCommandLine, command_line.cpp);
// and then checked (check). Later inputs override single values; the lists
// and maps accumulate. After that the program only reads it.
//
// The readers also set process-wide values that live outside the record and
// keep them when building fails: Reporter::xml_output,
// Reporter::status_prefix, wizardNoClear and the five Opsys overrides.
//
// Every reader that looks at the user's files takes the home directory as a
// parameter; Options::instance passes get_home_dir(), scanned once.

#include <istream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "loader/source_manager.h"
#include "sources/downloader.h"
#include "sources/source_url.h"

class Options {
 public:
  // product id -> (setting name -> value), both ordered by byte comparison.
  using ComponentSettings = std::map<std::string, std::map<std::string, std::string> >;

  // The run mode: which flow main runs.
  using WorkMode = int;
  enum : int {
    WM_TEXT_UI = 0,          // console wizard (default)
    WM_COMMAND_LINE = 1,     // any command option
    WM_WEB_UI = 2,           // --web-interface
    WM_MIRROR = 3,           // --mirror-os
    WM_LAUNCHER = 4,         // --service-mode
    WM_VERSION = 5,          // --version, -v
    WM_BARE_VERSION = 6,     // --print-version-of-this-binary
    WM_USAGE = 7,            // --usage, --help, -h
    WM_SOURCE_TYPES = 8,     // --show-additional-source-types
    WM_SOURCES = 9,          // --show-additional-sources
    WM_QUERY_STATUS = 10,    // --query-status
  };

  // The command of run mode 1.
  using Command = int;
  enum : int {
    CMD_NONE = 0,
    CMD_CHECK_UPDATES = 1,
    CMD_SHOW_ALL_RELEASES = 2,
    CMD_SHOW_OS_LIST = 3,
    CMD_SHOW_RELEASES = 4,
    CMD_SHOW_INSTALLATION_TYPES = 5,
    CMD_SHOW_COMPONENTS = 6,
    CMD_SHOW_PACKAGES = 7,
    CMD_INSTALL = 8,
    CMD_ENABLE_FEEDBACK = 9,
    CMD_DISABLE_FEEDBACK = 10,
  };

  // One release choice of the options.
  struct ReleaseSelection {
    enum : int { LATEST = 0, CURRENT = 1, BY_ID = 2 };

    // Kind BY_ID without a release id is an internal error (3, 1, 1, 3)
    // naming "Options", line 92.
    ReleaseSelection(const std::string& product_id, int kind, const std::string& release_id);

    std::string productId;
    int kind;
    std::string releaseId;  // empty unless kind is BY_ID
  };

  // The component choice of one product.
  struct ComponentSelection {
    enum : int { NONE = 0, EVERYTHING = 1, UPGRADE = 2, INSTALLATION_TYPE = 3, LISTED = 4 };

    int mode = NONE;
    std::vector<std::string> componentNames;  // in the order given
    std::string installationType;
  };

  // One additional package source (--add-source, ADDITIONAL_SOURCE), in the
  // form the source manager takes it.
  using AdditionalSource = SourceManager::AdditionalSource;

  // ---- The record, in declaration order.
  ComponentSettings componentSettings;
  // The settings given with "--set-option" (also in componentSettings, where
  // they replace those of the settings file): the user's word for this run,
  // which the command-line flow refuses to drop in silence.
  ComponentSettings commandLineSettings;
  WorkMode workMode;
  Command command;
  std::vector<ReleaseSelection> releaseSelections;
  std::map<std::string, ComponentSelection> componentSelections;
  SourceUrl source;
  bool useProductUpdates;
  std::vector<AdditionalSource> additionalSources;
  std::string freebsdPortsIndexUrl;
  std::string freebsdPkgSites;
  std::string portupgradeArgs;
  // The download directory; never empty (an empty --target or TARGET is
  // refused while it is read).
  std::string target;
  Downloader::Proxy proxy;
  bool truncateLog;
  bool separateLogs;
  std::string notifyEmail;
  bool debug;
  bool checkDiskSpace;
  bool noDaemon;
  std::string webUiStartPage;
  bool skipCleanup;
  bool selfUpgrade;
  std::vector<std::string> holdPackages;
  bool allowKernelInstall;
  bool disableMajorUpdates;
  bool installSystemOnly;
  bool allowUp2date;
  bool allowZbAgent;
  bool upgradeSystemPackages;
  bool showOptions;
  bool useYum;
  std::string sslCertificate;
  bool withoutSsl;
  bool openBrowser;
  std::vector<std::pair<std::string, std::string> > mirrorBuilds;  // (release id, OS name)
  bool reinstallPatches;
  bool skipPatches;
  std::string statusCookie;
  bool interactionModeGiven;

  // ---- The process-wide object.

  // Saves the argument vector that the first instance() builds from (main
  // calls this first thing). The copy keeps the user's order: the launcher
  // and the self-upgrade restart re-run it.
  static void saveArguments(int argc, char** argv);
  static void saveArguments(const std::vector<std::string>& arguments);
  static const std::vector<std::string>& savedArguments();

  // The process-wide object. The first call builds it from the saved
  // arguments and the home directory of get_home_dir(). When that throws an
  // `error`, a defaults-only object becomes the process-wide one and the
  // error is rethrown; every later call returns that object without reading
  // any input again. Other exceptions pass through and store nothing.
  static Options& instance();
  // The same first build with a given home directory (instance() passes
  // get_home_dir()).
  static Options& instance(const std::string& home);
  // Whether the process-wide object exists.
  static bool hasInstance();
  // Forgets the process-wide object, for tests that build it again.
  static void resetInstance();

  // ---- Construction.

  // Defaults only (home from get_home_dir()); reads nothing else.
  Options();
  // Defaults only, with a given home directory.
  explicit Options(const std::string& home);
  // The full build over the user's home (get_home_dir()). Throws `error`.
  Options(int argc, char** argv);
  // The full build over a given home directory. Throws `error`.
  Options(int argc, char** argv, const std::string& home);

  // ---- Queries.

  // Some release selection names exactly this product (logged at level 3).
  bool isProdIDSelected(const std::string& product_id) const;

  // ---- Operations of the readers (each throws `error` as documented in its
  // file).

  void setDefaults(const std::string& home);

  // Run mode 1 with command c; "show packages" wins over "install" in either
  // order; a different command than one already set is "err_cmd_override".
  void setCommand(const std::string& option_name, int c);
  // Run mode m; any mode already set (but repeated mirroring) is
  // "err_cmd_override".
  void setWorkMode(const std::string& option_name, int m);
  // Appends a release selection (kinds LATEST and CURRENT default the product
  // to "tarvo"); BY_ID without a release id: internal error, "Options" line 96.
  void selectRelease(int kind, const std::string& product_id, const std::string& release_id);
  // Sets the component selection mode of a product; after EVERYTHING any
  // further selection for it is "err_comp_sel".
  void setSelectionMode(const std::string& product_id, int mode);
  // The consistency checks, run once at the end of the full build. The web
  // interface's certificate is looked for, and made when missing, only for
  // root: the driver refuses the web interface of another user before it
  // would serve (err_not_root), and such a run makes nothing.
  void check();
  // Adds or replaces (same URL) one additional source from
  // "type,priority,url[,login,password]". From the command line a fifth field
  // names the environment variable that holds the password; from the rc file
  // it is the password itself (and is masked in the error text).
  void addAdditionalSource(const std::string& definition, bool from_command_line);

  // rc file (rc_file.cpp).
  static std::string findRcFile(const std::string& home);
  void readRcFile(const std::string& home);
  // Reads lines until one entry "name = value" is found; false at the end of
  // the stream (name and value then empty). With decode_hex_escapes a quoted
  // "\xNN" (two hex digits) gives that byte, as the settings-file writer
  // escapes it; the rc file and "--set-option" leave it off. A malformed
  // line is an error that names its entry and never shows its value.
  static bool readRcEntry(std::istream& in, std::string& name, std::string& value,
                          bool decode_hex_escapes = false);
  // "yes"/"YES" true, "no"/"NO" false, anything else "err_bool_val".
  static bool parseYesNo(const std::string& name, const std::string& value);
  // Applies one rc entry to the record.
  void applyRcEntry(const std::string& name, const std::string& value);

  // Environment and per-product settings file (settings_file.cpp).
  void readEnvironment();
  void readComponentSettings(const std::string& home);
  // The entries of an options.ini text already opened, in the same grammar.
  void readComponentSettings(std::istream& in);

  // Command line (command_line.cpp). Parses a copy of the vector; the
  // process-wide values it sets stay set when it throws.
  void parseCommandLine(int argc, char** argv);
  void setComponentOption(const std::string& product_id, const std::string& text);
  void setInteractionMode(const std::string& option_name, const std::string& argument);

  // Parser state of the last parseCommandLine: the product id of the last
  // "--select-product-id" and the release id of the last
  // "--select-release-id".
  const std::string& currentProductId() const { return currentProductId_; }
  const std::string& lastReleaseId() const { return lastReleaseId_; }

 private:
  void build(int argc, char** argv, const std::string& home);

  // The home directory the record was built over (the default certificate
  // lives below it).
  std::string home_;
  // The program's path as it was started (the first word of the parsed
  // vector), for the advice of a failed certificate.
  std::string programPath_;

  // Names of the options that set the command and the run mode, for the
  // "err_cmd_override" text.
  std::string commandOptionName_;
  std::string workModeOptionName_;
  std::string currentProductId_;
  std::string lastReleaseId_;
};

// The console wizard's no-clear flag, false at start: while it is true the
// wizard's pages print blank lines between pages instead of clearing the
// screen. Set by "--no-clear" and by the rc entry "CLEAR_SCREEN"; the
// wizard reads it.
extern bool wizardNoClear;

// The saved arguments, from the program path to the last one, each quoted
// with quote_value and followed by one blank, secrets masked (for the log
// only, never for a shell).
std::string commandLineText();

// The text of "err_ssl_strong_recomended" in the running language, with
// `program` (shell_operand-quoted; "zedeviduv_ozozirovi" when empty) in
// place of the word that stands for the installer's file name in the
// commands it offers ("installer_file_name", in the Dutch text
// "bestandsnaam_van_installer").
std::string secureConnectionAdvice(const std::string& program);

#endif
