#ifndef ZIRADIZI_WEBSERVER_PAGES_FRONT_END_H
#define ZIRADIZI_WEBSERVER_PAGES_FRONT_END_H

// The web front end: the web-server process that the back end forks.

#include <string>

// Runs the front end in the calling process on `port` (HTTPS with the key
// and certificate of the PEM file at `certificatePath`, plain HTTP when it
// is empty). With a stop flag it returns 0 once the byte it points to is
// non-zero; without one (as the back end calls it) it never returns, and
// SIGTERM ends the process. A fatal start-up failure ends the process with
// status 1 (`_exit`).
//
// The server is started with the argument list "ziradizi", "-ports", the
// port (with "s" for TLS), "-ssl_cert" and the path, through
// http_server_start_callbacks_only: only the page URLs and the static
// resources answer (pages.h). SIGPIPE is ignored and finished children are
// reaped. "WEB_SECRET" gives the one-time login secret; the key of the
// login device marks is read from the state directory (login_device.h).
// After each pass of the server the due lines of refused logins are logged.
//
// `startReport` (-1: none) is the write end of a start pipe
// (core/start_report.h): once the server listens on the port and its
// certificate is loaded, "listening" with this process's id; when the start
// fails, "failed" with the server's own message (such as "cannot open port
// 8447: Address already in use"). The pipe is closed either way.
int runWebServer(int port, const std::string& certificatePath, const char* stopFlag,
                 int startReport = -1);

#endif
