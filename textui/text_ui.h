#ifndef ZIRADIZI_TEXTUI_TEXT_UI_H
#define ZIRADIZI_TEXTUI_TEXT_UI_H

// The console wizard.

namespace driver {

// Runs the wizard and returns when it is done; failures are thrown to main.
// This build has no wizard: it throws "The console wizard is not available
// in this build." (3, 1, 1, 3).
void text_ui();

}  // namespace driver

#endif
