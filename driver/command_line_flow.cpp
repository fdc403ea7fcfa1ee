#include "driver/command_line_flow.h"

#include "common/not_available.h"
#include "driver/status_server.h"

namespace driver {

void command_line() {
  // The status server is started first, so that a monitoring client can see
  // every later stage of the run (and its failure).
  startStatusServer();
  not_available("The command-line install flow");
}

}  // namespace driver
