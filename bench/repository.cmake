# Repository loading and indexing on this machine's Debian package data (a
# timed program, not a timed test):
#   ./build/bench/repository_load [--slice N] [--keep DIR]
# Data set A is the APT universe ("apt-cache dumpavail"), data set B the
# installed packages of the dpkg database with their files as file provides;
# each is loaded in a process of its own that reports its peak RSS.
#
# bench_apt_universe turns Debian control records and the dpkg file lists
# into package cache blocks; the resolver benchmark builds on it.
add_library(bench_apt_universe STATIC ${CMAKE_CURRENT_LIST_DIR}/apt_universe.cpp)
target_include_directories(bench_apt_universe PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_apt_universe PUBLIC core)
ziradizi_warnings(bench_apt_universe)
# The resolver's tests on this machine's APT universe link it too
# (packages/tests/resolver_support.cmake).
set_target_properties(bench_apt_universe PROPERTIES ZIRADIZI_TESTED ON)

add_executable(repository_load ${CMAKE_CURRENT_LIST_DIR}/repository_load.cpp)
target_link_libraries(repository_load PRIVATE bench_apt_universe packages)
ziradizi_warnings(repository_load)

ziradizi_unit_test(bench_apt_universe_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/apt_universe_test.cpp
  USES bench_apt_universe packages)
set_target_properties(bench_apt_universe_tests PROPERTIES ZIRADIZI_TESTED ON)

# The smoke run: a slice of 1,000 packages of each data set goes through
# every step, and the loaded counts must equal the converted ones. Times are
# printed, never checked.
add_test(NAME repository_load_smoke COMMAND repository_load --slice 1000)
ziradizi_timeout(timeout 120)
set_tests_properties(repository_load_smoke PROPERTIES LABELS unit TIMEOUT ${timeout})
set_target_properties(repository_load PROPERTIES ZIRADIZI_TESTED ON)
