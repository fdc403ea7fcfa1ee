#ifndef ZIRADIZI_TEXTUI_TEXT_UI_H
#define ZIRADIZI_TEXTUI_TEXT_UI_H

// The console wizard.

namespace driver {

// Runs the console wizard and returns when it is done (the user quit,
// nothing was left to install, or the installation succeeded); failures
// are thrown to main.
void text_ui();

}  // namespace driver

#endif
