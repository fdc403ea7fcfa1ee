#ifndef ZIRADIZI_PACKAGE_TOOLS_FREEBSD_PORTS_FREEBSD_SETTINGS_H
#define ZIRADIZI_PACKAGE_TOOLS_FREEBSD_PORTS_FREEBSD_SETTINGS_H

// What the FreeBSD ports configurator and installer take from outside their
// layer besides the run's settings (`FreeBsdSettings`, a part of
// `RunSettings` in installers/run_settings.h, which they are made with): the
// console wizard's strong yes/no question.
//
// The confirmation question is a process-wide hook: a callable that takes
// the question's text and answers kAnswerYes (203) or kAnswerNo (204). The
// console wizard, above this layer, points it at its strong yes/no dialog
// (the answer "Yes" typed in full) before its first page. A question asked
// with no hook set (only a caller outside the wizard could) is an internal
// error (3, 1, 1, 3). The hook is set before the flows run and only read
// while they do.

#include <functional>
#include <string>

// The strong yes/no question.
constexpr int kAnswerYes = 203;
constexpr int kAnswerNo = 204;
using ConfirmationHook = std::function<int(const std::string& question)>;

// Asks through the hook and returns its answer.
int askStrongYesNo(const std::string& question);
// Replaces the hook; an empty callable puts the placeholder back.
void setConfirmationHook(ConfirmationHook hook);

#endif
