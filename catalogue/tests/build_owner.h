#ifndef ZIRADIZI_CATALOGUE_TESTS_BUILD_OWNER_H
#define ZIRADIZI_CATALOGUE_TESTS_BUILD_OWNER_H

// A build's link to its release does not own the release: in a run the
// catalogue keeps both. A test that keeps only a build made in code keeps
// its release through the pointer holdingRelease gives, which owns both.

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "catalogue/build.h"
#include "catalogue/release.h"

namespace catalogue_test {

// The same build, through a pointer that also owns the build's release.
inline boost::shared_ptr<Build> holdingRelease(const boost::shared_ptr<Build>& build) {
  struct Both {
    boost::shared_ptr<Release> release;
    boost::shared_ptr<Build> build;
  };
  const boost::shared_ptr<Both> both = boost::make_shared<Both>(Both{build->release.lock(), build});
  return boost::shared_ptr<Build>(both, build.get());
}

}  // namespace catalogue_test

#endif
