// The commands of the web back end by name. A command that is not listed
// is an unknown command.
#include "webui/component_commands.h"
#include "webui/release_commands.h"
#include "webui/session_commands.h"
#include "webui/web_backend.h"

// Builds the table that leads from a command's name to the function that handles it, and returns
// it by value. The handlers share one signature: the backend and the request element. Some answer
// at once, such as get_components_settings. Others, such as component_selection and
// set_component_params, only check the page and store the parsed request in the backend's state,
// where a later step such as selectSpecifiedComponents or applyParameterValues picks it up.
WebBackend::Commands WebBackend::standardCommands() {
  return {
      {"get_current_page", session_commands::getCurrentPage},
      {"set_locale", release_commands::setLocale},
      {"get_releases_list", release_commands::getReleasesList},
      {"get_preferences", release_commands::getPreferences},
      {"set_preferences", release_commands::setPreferences},
      {"product_selection", release_commands::productSelection},
      {"get_components_list", component_commands::getComponentsList},
      {"get_components_for_update", component_commands::getComponentsForUpdate},
      {"component_selection", component_commands::componentSelection},
      {"get_components_settings", component_commands::getComponentsSettings},
      {"set_component_params", component_commands::setComponentParams},
      {"get_progress", session_commands::getProgress},
      {"get_progress_delta", session_commands::getProgressDelta},
      {"get_log", session_commands::getLog},
      {"get_product_icon", release_commands::getProductIcon},
      {"cancel", session_commands::cancel},
      {"clear", session_commands::clear},
      {"exit", session_commands::exit},
      {"another_command", session_commands::anotherCommand},
  };
}
