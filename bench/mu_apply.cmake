# One micro-update patch of 1,000 file items of 4 KiB, prepared and applied
# on tmpfs: a timed program run by hand inside the sandbox (see
# mu_apply.cpp), best from an optimised build directory:
#   tests/sandbox/run-in-sandbox build-bench/bench/mu_apply [--items N] [--size BYTES]
add_executable(mu_apply ${CMAKE_CURRENT_LIST_DIR}/mu_apply.cpp)
target_link_libraries(mu_apply PRIVATE micro_updates core_test_support)
ziradizi_warnings(mu_apply)
