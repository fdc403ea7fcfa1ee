#ifndef ZIRADIZI_WEBUI_FRONTEND_FRONT_END_H
#define ZIRADIZI_WEBUI_FRONTEND_FRONT_END_H

// The web front end: the web-server process that the back end forks.

#include <string>

// Runs the front end in the calling process on `port` (HTTPS with the key
// and certificate of the PEM file at `certificatePath`, plain HTTP when it
// is empty). With a stop flag it returns 0 once the byte it points to is
// non-zero; without one (as the back end calls it) it never returns, and
// SIGTERM ends the process. A fatal start-up failure ends the process with
// status 1 (`_exit`).
//
// This build has no front end. The placeholder logs "The web front end is
// not available in this build." once (level 1), ignores SIGPIPE, listens on
// `port` on every IPv4 address (a port it cannot bind ends the process with
// status 1, after a line on standard error), and closes every connection as
// soon as it is accepted, without HTTP. No browser can use the web
// interface while it stands.
int runWebServer(int port, const std::string& certificatePath, const char* stopFlag);

#endif
