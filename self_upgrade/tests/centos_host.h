#ifndef ZIRADIZI_SELF_UPGRADE_TESTS_CENTOS_HOST_H
#define ZIRADIZI_SELF_UPGRADE_TESTS_CENTOS_HOST_H

// The OS of the self-upgrade tests: detected below an empty scratch root and
// described by the overrides as CentOS 5.6 on i686, so that the cached
// executable's name is "zedeviduv_ozozirovi_CentOS_5_i386". The OS and the
// requirement are reset afterwards.

#include <gtest/gtest.h>

#include "core/opsys.h"
#include "core/tests/test_support.h"
#include "self_upgrade/self_upgrade.h"

class CentOsHost : public ::testing::Test {
 protected:
  void SetUp() override {
    Opsys::resetProcessState();
    Opsys::setDetectionSource(root_.path(), [] { return Opsys::KernelNames{"Linux", "i686"}; });
    Opsys::setOverrideVendor("CentOS");
    Opsys::setOverrideVersion("5.6");
  }
  void TearDown() override {
    Opsys::resetProcessState();
    SelfUpgrade::requirement() = {};
  }

 private:
  core_test::TempDir root_;
};

#endif
