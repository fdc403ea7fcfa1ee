# The bootstrap actions of the selected components: collection, order and
# the prep, post and package-failure runs, with commands that append to a
# temporary file.
ziradizi_unit_test(installers_bootstrapper_tests
  SOURCES tests/bootstrapper_walks_test.cpp
  USES installers)

# What the installers take from a build the loader read: the bootstrap
# actions and the micro-update step (the manager's walk, in updates/).
ziradizi_unit_test(installers_loaded_build_tests
  SOURCES tests/loaded_build_test.cpp
  USES loader_test_support updates installers catalogue_loader)
