#ifndef ZIRADIZI_WEBUI_WEB_SERVER_H
#define ZIRADIZI_WEBUI_WEB_SERVER_H

// Control of the web-server process: the command loop forks it once its
// listening socket exists (so the child inherits the transport), tells the
// user where to point a browser, and stops it when the loop ends or before a
// self-upgrade restart.
//
// The one-time login secret reaches the web-server process only: right
// after the fork the back end takes WEB_SECRET out of its own environment
// (keeping the value and its deadline in memory), so that the commands it
// runs later (package scripts, patch commands) never see it. The web server
// tells the back end through a pipe when the secret is used up; the restart
// puts an unused, unexpired secret back, with its original deadline in
// WEB_SECRET_DEADLINE, just before the new installer is executed, and
// withholds a spent one.
//
// The browser's session id that a self-upgrade restart hands on
// (RK_WEB_UI_SESSION_ID) is for the new web server alone: the restarted
// installer takes it out of its environment as it starts
// (takeHandedOnSession), and it stands in the environment only of the
// web-server process forked with it.

#include <chrono>
#include <functional>
#include <string>

// The web server's TCP port, for HTTP and HTTPS alike.
constexpr int kWebServerPort = 8447;
// How long the back end waits for a new web-server process to report on
// its start pipe that it listens; a process that ends or fails first is
// reported at once.
constexpr std::chrono::milliseconds kWebServerStartLimit{10000};
// How long a web-server process has to end after SIGTERM before it is
// killed.
constexpr std::chrono::milliseconds kWebServerStopLimit{5000};

// What the web-server process runs, given the write end of the start pipe
// on which it reports that it listens or why not (core/start_report.h); its
// result is the process's exit status.
using WebServerBody = std::function<int(int startReport)>;

// startWebServer, then announceWebInterface.
void startWebInterface(int& pid);

// Forks the web-server process, which runs the front end (runWebServer on
// kWebServerPort with the options' certificate path, no stop flag, and the
// start pipe), and stores its process id in `pid`. The child gives SIGINT,
// SIGHUP and SIGTERM their default actions, detaches the inherited back-end
// transport, closes the launcher's report pipe (core/start_report.h), runs
// the body inside a catch-all and ends only through _exit, so that nothing
// of the parent's state is released twice. The parent logs "DEBUG: web
// server PID: <pid>" (level 2), takes WEB_SECRET out of its environment, and
// waits up to kWebServerStartLimit for the child's start report. A child
// that listens is told to the launcher that waits for this installer, if
// one does (tellLauncherListening). A launcher that no longer reads (it
// gave up waiting) gets the child stopped and reaped, `pid` 0 and the
// `error` (4, 2, 1, 1) "err_webui_launcher_gone", tagged 2: the run ends
// with status 1 in XML mode too. Otherwise the child is stopped and
// reaped, `pid` becomes 0 and the `error` (4, 2, 1, 2) "Can't start
// build-in web-server" is raised, on top of the child's own reason when it
// gave one ("cannot open port 8447: Address already in use"), of "no
// report that it listens within N ms", or of "no start pipe: REASON" when
// the pipe cannot be made (then no child is forked). A termination signal (a cancel
// request with a signal number) ends the wait early without a failure, for
// the command loop's wait to end the run. The termination signals stay
// blocked across the fork until the child has given them their default
// actions. A failed fork is the `error` "can't fork" without codes.
void startWebServer(int& pid);
// The same with another body and wait (the tests').
void startWebServer(int& pid, const WebServerBody& body, std::chrono::milliseconds startLimit);

// The address of the web interface: "https://" when a certificate path is
// set in the options, else "http://"; the host name, or for "localhost" and
// "localhost.localdomain" the local IPv4 address (the host name itself when
// there is none); ":8447/".
std::string webInterfaceUrl();

// Opens a browser on the address when the options allow it and DISPLAY is
// set ("xdg-open" with the quoted address, in the background, never waited
// for); then tells the user the address: in XML-output mode an ok status
// document on standard output, otherwise the text of "goto_webinterface_url"
// at level 0. From then on no log line reaches standard error.
void announceWebInterface();

// Ends the web-server process `pid` (nothing for 0 or less): SIGTERM, up to
// kWebServerStopLimit for it to end, then SIGKILL; the process is reaped in
// every case. Logs "DEBUG: web server PID=<pid> was stopped." (level 2).
void stopWebServer(const int& pid);
void stopWebServer(const int& pid, std::chrono::milliseconds limit);

// The login secret taken out of the environment at the web server's start;
// empty when there was none.
const std::string& keptWebSecret();
// Puts the kept secret back into WEB_SECRET and its deadline into
// WEB_SECRET_DEADLINE, for the installer that a restart runs next. Nothing
// when none was kept, and nothing but a level-2 line when the web server
// reported it used up or its deadline has passed: a spent secret never logs
// in again.
void restoreWebSecret();

// Takes RK_WEB_UI_SESSION_ID out of the environment (its bytes also out of
// /proc) and keeps it for the web-server processes that startWebServer forks
// later: set just for the fork, it is in their environment only. The
// start-up calls it before it runs anything.
void takeHandedOnSession();

namespace web_server_testing {
// Forgets the kept secret, its state and the handed-on session id.
void forgetWebSecret();
}  // namespace web_server_testing

#endif
