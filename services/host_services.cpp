/*
 * Handles what a run does at its edges: it passes proxy settings to the downloader and to commands
 * started later, logs the SELinux mode, and ends the process after mailing the result. Both proxy
 * functions write the process environment, so they must run before the commands that need the
 * proxy. Each exit path sends the mail first and then goes through endProcess, which does not
 * return.
 */
#include "services/host_services.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "core/error.h"
#include "core/exec_cmd.h"
#include "core/fileops.h"
#include "core/host_checks.h"
#include "core/utils.h"
#include "log/log.h"
#include "messages/messages.h"
#include "services/options.h"
#include "services/reporter.h"

namespace {

// Tried in this order; the first path that exists is the only one run.
const char* const kGetenforcePaths[] = {"/usr/bin/getenforce", "/usr/sbin/getenforce"};

}  // namespace

void setProxyEnvironment(const Downloader::Proxy& proxy) {
  // An empty host leaves earlier settings alone here, whereas replaceProxyEnvironment takes it as
  // an order to clear them.
  if (proxy.host.empty()) return;
  Downloader::setProxy(proxy.host, proxy.port);
  const std::string address = proxy.host + ":" + std::to_string(proxy.port);
  bool exported = false;
  for (const char* name : {"FTP_PROXY", "HTTP_PROXY"}) {
    if (std::getenv(name) == nullptr) {
      set_env(name, address);
      exported = true;
    }
  }
  if (proxy.user.empty()) return;
  Downloader::setProxyAuth(proxy.user, proxy.password);
  // A proxy that the environment already named keeps its own authentication.
  if (exported && std::getenv("HTTP_PROXY_AUTH") == nullptr) {
    set_env("HTTP_PROXY_AUTH", proxy.user + ":" + proxy.password);
  }
}

void replaceProxyEnvironment(const Downloader::Proxy& proxy) {
  // Port and credentials are blanked together with the host, so nothing of the previous proxy
  // stays in the downloader.
  Downloader::setProxy(proxy.host, proxy.host.empty() ? 0 : proxy.port);
  Downloader::setProxyAuth(proxy.host.empty() ? std::string() : proxy.user,
                           proxy.host.empty() ? std::string() : proxy.password);
  if (proxy.host.empty()) {
    for (const char* name : {"FTP_PROXY", "HTTP_PROXY", "HTTP_PROXY_AUTH"}) ::unsetenv(name);
    return;
  }
  const std::string address = proxy.host + ":" + std::to_string(proxy.port);
  set_env("FTP_PROXY", address);
  set_env("HTTP_PROXY", address);
  if (proxy.user.empty()) {
    ::unsetenv("HTTP_PROXY_AUTH");
  } else {
    set_env("HTTP_PROXY_AUTH", proxy.user + ":" + proxy.password);
  }
}

void runGetenforce() {
  for (const char* path : kGetenforcePaths) {
    if (!fileops::exists(path)) continue;
    try {
      executeCommand(path, false, false, nullptr);
    } catch (const error&) {
      // Only a hint for the log: its failure must not disturb the handler.
    }
    // Leaves after the first existing path even when its command failed, so the second path is no
    // fallback for a failure.
    return;
  }
}

void endProcess(int status) {
  std::cout.flush();
  std::cerr.flush();
  // _exit skips the stdio flush and the atexit handlers, so text still buffered after this point
  // would be lost.
  std::fflush(nullptr);
  ::_exit(status);
}

void exitWithSuccess() {
  sendNotificationMail(true);
  LogStream(3) << "Exit with success" << std::endl;
  endProcess(0);
}

void exitWithError() { exitWithError(Reporter::xml_output ? 0 : 1); }

void exitWithError(int status) {
  sendNotificationMail(false);
  // Status 0 ends here, which is why the log line below is written only for other statuses.
  if (status == 0) endProcess(0);
  LogStream(3) << "Exit with error" << std::endl;
  endProcess(status);
}

void sendNotificationMail(bool success) {
  std::string address;
  try {
    // This may be the first use of the options and so build them, which can throw; an exception
    // must not stop the exit in progress.
    address = Options::instance().notifyEmail;
  } catch (...) {
    // Options that cannot be built name no address.
    return;
  }
  if (address.empty()) return;
  const char* subject =
      success ? "The Panel was successfully updated." : "Failed to update the Panel.";
  const std::string body =
      Log::getMailText() + "\n\n---\n" + Messages::getMessage("Ziradizi") + ".";
  send_mail(address, subject, body);
  LogStream(1) << "A message was sent to " << address << std::endl;
}
