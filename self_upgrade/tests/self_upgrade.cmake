# The installer version that the catalogue demands, the cached name of a new
# executable, its download into a scratch cache and the restart's checks.
ziradizi_unit_test(self_upgrade_tests
  SOURCES tests/self_upgrade_test.cpp tests/self_upgrade_cache_test.cpp
  USES self_upgrade)
