# The install loop on this machine's installed files, a timed program run by
# hand (see install_loop.cpp), best from an optimised build directory:
#   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release
#   cmake --build build-bench --target install_loop
#   build-bench/bench/install_loop [--packages N] [--upgrades N] [--order ...]
# It reads the dpkg database and writes only below $TMPDIR (or --keep DIR).
add_executable(install_loop ${CMAKE_CURRENT_LIST_DIR}/install_loop.cpp)
target_link_libraries(install_loop PRIVATE installers bench_apt_universe core_test_support)
ziradizi_warnings(install_loop)
