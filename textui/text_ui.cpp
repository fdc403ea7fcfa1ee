/*
 * Runs the wizard with the console's own set of dialogs.
 */
#include "textui/text_ui.h"

#include "textui/text_dialogs.h"
#include "textui/wizard_flow.h"

namespace driver {

void text_ui() {
  textui::TextDlgMaker maker;
  textui::runWizard(maker);
}

}  // namespace driver
