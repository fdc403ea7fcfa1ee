#ifndef ZIRADIZI_PACKAGE_TOOLS_FREEBSD_PORTS_FREEBSD_SETTINGS_H
#define ZIRADIZI_PACKAGE_TOOLS_FREEBSD_PORTS_FREEBSD_SETTINGS_H

// What the FreeBSD ports configurator and installer take from outside their
// layer: the run's FreeBSD settings and the console wizard's strong yes/no
// question.
//
// `FreeBsdSettings` holds the options they need (they sit below the driver
// and cannot read `Options`): the run mode and the rc settings
// FREEBSD_PORTS_INDEX_URL, FREEBSD_PKG_SITES and PORTUPGRADE_ARGS. The
// driver's runInstaller records them once, before any flow runs; afterwards
// they are only read, without a lock. Tests set them directly.
//
// The confirmation question is a process-wide hook: a callable that takes
// the question's text and answers kAnswerYes (203) or kAnswerNo (204). The
// console wizard, above this layer, points it at its strong yes/no dialog
// (the answer "Yes" typed in full) before its first page. A question asked
// with no hook set (only a caller outside the wizard could) is an internal
// error (3, 1, 1, 3).
// Like the settings, the hook is set before the flows run and only read
// while they do.

#include <functional>
#include <string>

struct FreeBsdSettings {
  // The run modes, as Options numbers them.
  static constexpr int kTextUi = 0;
  static constexpr int kCommandLine = 1;
  static constexpr int kWebUi = 2;

  int runMode = kCommandLine;
  std::string portsIndexUrl;    // FREEBSD_PORTS_INDEX_URL
  std::string pkgSites;         // FREEBSD_PKG_SITES (blank-separated URLs)
  std::string portupgradeArgs;  // PORTUPGRADE_ARGS ("" for portupgrade's defaults)
};

// The recorded settings (the defaults above until something is recorded).
const FreeBsdSettings& freeBsdSettings();
void setFreeBsdSettings(const FreeBsdSettings& settings);

// The strong yes/no question.
constexpr int kAnswerYes = 203;
constexpr int kAnswerNo = 204;
using ConfirmationHook = std::function<int(const std::string& question)>;

// Asks through the hook and returns its answer.
int askStrongYesNo(const std::string& question);
// Replaces the hook; an empty callable puts the placeholder back.
void setConfirmationHook(ConfirmationHook hook);

#endif
