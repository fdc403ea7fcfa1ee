/*
 * Hands a step's key and text to Progress, then logs the text alone at level 0.
 */
#include "installers/progress_step/progress_step.h"

#include <ostream>

#include "core/log/log.h"
#include "core/progress.h"

void progressStep(const std::string& key, const std::string& text) {
  Progress::step(key, text);
  LogStream(0) << text << std::endl;
}
