#ifndef ZIRADIZI_CORE_PROGRESS_STEP_H
#define ZIRADIZI_CORE_PROGRESS_STEP_H

// `progressStep`: one step of an installation that the user follows. The
// installers, the configurators, the container-agent client and the sources
// of installed packages report their steps with it.
//
// It lives below the installers because the package sources, which sit
// under them, report steps too.

#include <string>

// Reports the next step of the current progress stage with `key` (a
// catalogue key) as its id and `text` as its title (Progress::step), and
// writes `text` to the log at level 0 followed by an end of line.
void progressStep(const std::string& key, const std::string& text);

#endif
