// The commands of the web back end by name. A command that is not listed
// is an unknown command.
#include "webui/backend/session_commands.h"
#include "webui/backend/web_backend.h"

WebBackend::Commands WebBackend::standardCommands() {
  return {
      {"get_current_page", session_commands::getCurrentPage},
      {"get_progress", session_commands::getProgress},
      {"get_progress_delta", session_commands::getProgressDelta},
      {"get_log", session_commands::getLog},
      {"cancel", session_commands::cancel},
      {"clear", session_commands::clear},
      {"exit", session_commands::exit},
      {"another_command", session_commands::anotherCommand},
  };
}
