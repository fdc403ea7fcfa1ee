#ifndef ZIRADIZI_DRIVER_COMMAND_LINE_FLOW_H
#define ZIRADIZI_DRIVER_COMMAND_LINE_FLOW_H

// The command-line flow (run mode 1): one command per run, no questions.
//
// This build has only its first step: the progress status is reset and the
// remote status server started, so that monitoring already works from the
// real binary; then the flow throws "The command-line install flow is not
// available in this build." (3, 1, 1, 3).

namespace driver {

void command_line();

}  // namespace driver

#endif
