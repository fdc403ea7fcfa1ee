// The installer's entry: the start-up with the product's four working run
// modes (see driver/startup.h).

#include "cli/command_line_flow.h"
#include "driver/startup.h"
#include "services/factories.h"
#include "sources/downloader.h"
#include "textui/text_ui.h"
#include "webui/web_ui.h"

int main(int argc, char** argv) {
  // First of all: the secrets leave the argument vector, which every local
  // user reads in /proc, before the download library's set-up takes its
  // milliseconds.
  takeStartupArguments(argc, argv);
  // The download library's process-wide set-up must happen before any
  // thread starts.
  Downloader::globalInit();
  WorkModeEntries entries;
  entries.wizard = driver::text_ui;
  entries.commandLine = driver::command_line;
  entries.webInterface = driver::web_ui;
  entries.mirroring = runMirroring;
  runInstaller(argc, argv, entries);
}
