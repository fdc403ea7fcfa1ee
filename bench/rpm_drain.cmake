# The drain of a librpm transaction's output (64 MiB from a %post), a timed
# program run by hand inside the sandbox, as it installs packages into the
# rpm database of /root (see rpm_drain.cpp):
#   tests/sandbox/run-in-sandbox build-bench/bench/rpm_drain [--mib N] [--log PATH]
# The packages are built at run time by make-rpm-drain-packages.sh.
add_executable(rpm_drain ${CMAKE_CURRENT_LIST_DIR}/rpm_drain.cpp)
target_link_libraries(rpm_drain PRIVATE installers core_test_support)
target_compile_definitions(rpm_drain PRIVATE
  ZIRADIZI_RPM_DRAIN_PACKAGES="${CMAKE_CURRENT_LIST_DIR}/make-rpm-drain-packages.sh")
ziradizi_warnings(rpm_drain)
