#ifndef ZIRADIZI_SERVICES_HOST_SERVICES_H
#define ZIRADIZI_SERVICES_HOST_SERVICES_H

// The small services of the driver that the start-up and the run modes
// share: the proxy export, the SELinux probe and the run's exit paths with
// the notification mail.

#include "sources/downloader.h"

// Hands a proxy {host, port, user, password} to the download service and
// exports it to the environment for the package tools: FTP_PROXY and
// HTTP_PROXY ("host:port") only where unset, HTTP_PROXY_AUTH ("user:password")
// only when this call set one of them and it is unset. Nothing happens
// without a host. Every command the run starts afterwards inherits them, the
// password in HTTP_PROXY_AUTH with them: a process's environment is readable
// by root and by the user it runs as, so a command that a package script
// starts as another user shows the password to that user.
void setProxyEnvironment(const Downloader::Proxy& proxy);

// The proxy the user chose in a front end (the wizard's proxy page, the web
// interface's preferences) replaces the one in use: the download service
// gets it, and FTP_PROXY, HTTP_PROXY and HTTP_PROXY_AUTH are overwritten
// for the package tools; without a host the download service has no proxy
// and the three are unset, without a user HTTP_PROXY_AUTH is unset.
void replaceProxyEnvironment(const Downloader::Proxy& proxy);

// Runs the SELinux mode probe (/usr/bin/getenforce, else /usr/sbin/getenforce)
// with its output in the log, so that a failure's log shows the mode. Its
// own failures are swallowed; nothing runs when neither exists.
void runGetenforce();

// Flushes what the C++ and C streams still buffer and ends the process at
// once, without running destructors of objects that other threads may still
// use.
[[noreturn]] void endProcess(int status);

// Ends the run successfully: the notification mail, "Exit with success" at
// level 3, exit status 0.
[[noreturn]] void exitWithSuccess();
// Ends a failed run: the notification mail, then exit status 0 at once in
// XML-output mode, otherwise "Exit with error" at level 3 and exit status 1.
[[noreturn]] void exitWithError();
// The same with the exit status given: 0 at once after the mail, any other
// after "Exit with error" (a failure whose XML report nobody reads ends
// with 1 in XML-output mode too).
[[noreturn]] void exitWithError(int status);

// Mails the result of the run to the options' notification address, when
// one is given: the subject tells success or failure, the body is everything
// logged at level 1 or lower followed by the product's name.
void sendNotificationMail(bool success);

#endif
