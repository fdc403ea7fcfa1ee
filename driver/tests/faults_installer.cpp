// The installer as the product's entry builds it (see driver/main.cpp), with
// the download service's waits lowered, for the fault-table cases that
// inject faults into transfers: the pause between two transfers of one
// file is 200 ms instead of 15 s, and a transfer fails after 1 s without a
// byte instead of 120 s, so that a row whose four transfers all fail or
// stall takes a few seconds, not minutes. Everything else is the product's
// code.

#include <chrono>

#include "cli/command_line_flow.h"
#include "driver/startup.h"
#include "services/factories.h"
#include "sources/downloader.h"
#include "textui/text_ui.h"
#include "webui/web_ui.h"

int main(int argc, char** argv) {
  Downloader::globalInit();
  Downloader::setRetryPause(std::chrono::milliseconds(200));
  Downloader::setStallTime(std::chrono::seconds(1));
  WorkModeEntries entries;
  entries.wizard = driver::text_ui;
  entries.commandLine = driver::command_line;
  entries.webInterface = driver::web_ui;
  entries.mirroring = runMirroring;
  runInstaller(argc, argv, entries);
}
