# "--show-packages" of the server set over an update source made from this
# machine's APT universe, next to "apt-get install --assume-no" of the same
# set and testsolv on the same universe (a timed script run by hand, best
# from an optimised build directory):
#   bench/show_packages_universe.sh BUILD_DIR [RUNS]
# show_packages_universe writes the source and the testsolv case.
add_executable(show_packages_universe ${CMAKE_CURRENT_LIST_DIR}/show_packages_universe.cpp)
target_link_libraries(show_packages_universe PRIVATE bench_apt_universe packages)
ziradizi_warnings(show_packages_universe)
