#include "textui/text_ui.h"

#include "common/not_available.h"

namespace driver {

void text_ui() { not_available("The console wizard"); }

}  // namespace driver
