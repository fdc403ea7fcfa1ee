#ifndef ZIRADIZI_CATALOGUE_BUILD_LIST_H
#define ZIRADIZI_CATALOGUE_BUILD_LIST_H

// `BuildList`: the builds of a release or an addon, in reading order.

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

class Build;
class Opsys;

class BuildList : public std::vector<boost::shared_ptr<Build> > {
 public:
  // The first build whose config file name (the text after the last '/' of
  // its config) is `fileName`; empty when there is none.
  boost::shared_ptr<Build> getBuild(const std::string& fileName) const;

  // The build that fits `os` best: the first suitable one, unless a later
  // suitable build has exactly the system's version and environment (the
  // last such one then wins). Empty when no build is suitable. Each build
  // that does not fit writes a debug line.
  boost::shared_ptr<Build> getBestBuild(const Opsys& os) const;
};

#endif
