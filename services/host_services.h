#ifndef ZIRADIZI_SERVICES_HOST_SERVICES_H
#define ZIRADIZI_SERVICES_HOST_SERVICES_H

// The small services of the driver that the start-up and the front ends
// share: the proxy export and the SELinux probe.

#include "sources/downloader.h"

// Hands a proxy {host, port, user, password} to the download service and
// exports it to the environment for the package tools: FTP_PROXY and
// HTTP_PROXY ("host:port") only where unset, HTTP_PROXY_AUTH ("user:password")
// only when this call set one of them and it is unset. Nothing happens
// without a host.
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

#endif
