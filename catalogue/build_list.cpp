/*
 * Picks one build out of a list by a linear scan, either by config file name or by fit to a
 * system. Both searches hand back a shared pointer to the list's own build, or an empty one, so
 * callers must test the result.
 */
#include "catalogue/build_list.h"

#include "catalogue/build.h"
#include "core/opsys.h"
#include "log/log.h"

boost::shared_ptr<Build> BuildList::getBuild(const std::string& fileName) const {
  for (const boost::shared_ptr<Build>& build : *this) {
    const std::string& config = build->config;
    // Without a slash the whole config is the name; "a/b.inf" gives "b.inf".
    const std::size_t slash = config.rfind('/');
    const std::string base = slash == std::string::npos ? config : config.substr(slash + 1);
    if (base == fileName) return build;
  }
  return boost::shared_ptr<Build>();
}

boost::shared_ptr<Build> BuildList::getBestBuild(const Opsys& os) const {
  LogStream(3) << "DEBUG: BuildList::getBestBuild for " << os << std::endl;
  boost::shared_ptr<Build> best;
  for (const boost::shared_ptr<Build>& build : *this) {
    if (!build->isSuitable(os)) {
      LogStream(3) << "DEBUG: " << *build << " is not compatible" << std::endl;
    } else if (!best || (build->os_version == os.getVersion() &&
                         build->environment == os.getEnvironment())) {
      best = build;
    }
  }
  return best;
}
