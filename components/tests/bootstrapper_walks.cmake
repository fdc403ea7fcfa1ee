# The bootstrap actions of the selected components: collection, order and
# the prep, post and package-failure runs, with commands that append to a
# temporary file.
ziradizi_unit_test(components_bootstrapper_walks_tests
  SOURCES tests/bootstrapper_walks_test.cpp
  USES components core)
