#ifndef ZIRADIZI_PACKAGE_TOOLS_FREEBSD_PORTS_BSD_PORTS_SUPPORT_H
#define ZIRADIZI_PACKAGE_TOOLS_FREEBSD_PORTS_BSD_PORTS_SUPPORT_H

// What the source files of `BSDPortsConfigurator` share (not a public
// interface): catalogue texts, the progress and "done" lines, command lines
// with quoted operands, and the handling of errors on their way up.

#include <exception>
#include <string>

#include "core/error.h"

namespace bsd_ports {

// The catalogue text of `key` as the next progress step, also logged at
// level 0.
void step(const char* key);
// The catalogue text of "process_done" at level 0 with a line end.
void logDone();

// "cd <directory> && <command>", the directory quoted for the shell.
std::string inDirectory(const std::string& directory, const std::string& command);

// Runs the command to completion (its output to the log, or to the console
// with `show`); returns its status, or throws on any failure with `check`.
int run(const std::string& command, bool show, bool check);

// Adds context to an error on its way up: a new newest message `text`, the
// codes still 0 filled. A cancelled run's error passes unchanged, so that
// the report stays the interruption's.
void addContext(error& e, int e_class, int retry, int state, int support, const std::string& text);

// Refuses a value that would write a line of its own (a byte below 0x20 or
// 0x7F) into a file that root's tools evaluate: (1, 1, 1, 2).
void refuseControlBytes(const std::string& value);

// Whether a URL in `text` (a site, or a blank-separated list of them)
// carries a login: a file that holds such a text is root's alone.
bool holdsLogin(const std::string& text);

// A filesystem failure of a tree operation as an `error` (4, 1, 1, 2).
error fileSystemError(const std::exception& e);

// Seconds elapsed since `start` (a steady clock reading in seconds).
long elapsedSeconds(long start);
long nowSeconds();

// The confirmation question.
int askQuestion(const std::string& text);

}  // namespace bsd_ports

#endif
