/*
 * Reports to progress before logging, so a throw from Progress::step leaves no log line.
 */
#include "core/progress_step.h"

#include <ostream>

#include "core/progress.h"
#include "log/log.h"

void progressStep(const std::string& key, const std::string& text) {
  Progress::step(key, text);
  LogStream(0) << text << std::endl;
}
