// What the sandbox tests of the package-tool installers and configurators
// share: an error's newest message, shell commands in the sandbox, and the
// selection the installers work on (its recording actions are
// component_test::recordingActions).
// (The error report a call added is report_test::ReportTail.)

#ifndef ZIRADIZI_CONFIGURATORS_TESTS_TOOL_TEST_SUPPORT_H
#define ZIRADIZI_CONFIGURATORS_TESTS_TOOL_TEST_SUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>

#include "catalogue/build.h"
#include "common/error.h"
#include "components/component_manager.h"
#include "core/tests/test_support.h"
#include "packages/repository.h"
#include "packages/rpm_package.h"

namespace tool_test {

// The error's newest message (the one its last catcher added).
inline std::string newest(const error& e) { return e.getMessages().back(); }

// Runs a shell command; its output, and a failure of the test when it
// exits with another status than `expected`.
inline std::string sh(const std::string& command, int expected = 0) {
  int status = 0;
  const std::string output = core_test::command_output(command + " 2>&1", &status);
  EXPECT_EQ(expected, status) << command << "\n" << output;
  return output;
}

// Selected components of `build` over a repository: their packages are
// build packages ('b') of version "1.0-1" that the repository lists and
// this object owns. Declare it after the repository.
class ToolSelection {
 public:
  ToolSelection(Repository& repository, const boost::shared_ptr<Build>& build)
      : repository_(repository), build_(build) {}

  Package* add(const std::string& name) {
    owned_.emplace_back(new RPMPackage(name, "1.0-1"));
    owned_.back()->setType('b');
    repository_.addPackage(owned_.back().get(), nullptr);
    return owned_.back().get();
  }
  RkComponent* component(const std::string& name) {
    RkComponent* c = components.createComponent(build_, name, name, "", {}).get();
    c->status = 1;
    c->selected = true;
    components.nodes.push_back(components.sharedComponent(c));
    return c;
  }

 private:
  Repository& repository_;
  boost::shared_ptr<Build> build_;
  std::vector<std::unique_ptr<Package>> owned_;

 public:
  ComponentManager components;
};

}  // namespace tool_test

#endif
