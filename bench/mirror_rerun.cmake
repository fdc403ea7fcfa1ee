# The mirroring run mode over a generated update source of one RPM build of
# 2000 small packages, served on loopback: the wall time of a first and a
# second run into the same target and the second run's package requests
# (none: every copy has its MD5). A timed program run by hand in the sandbox:
#   tests/sandbox/run-in-sandbox build/bench/mirror_rerun [--packages N] [--keep DIR]
add_executable(mirror_rerun ${CMAKE_CURRENT_LIST_DIR}/mirror_rerun.cpp)
target_link_libraries(mirror_rerun PRIVATE core)
target_compile_definitions(mirror_rerun PRIVATE ZIRADIZI_BINARY="$<TARGET_FILE:zedeviduv_ozozirovi>")
add_dependencies(mirror_rerun zedeviduv_ozozirovi)
ziradizi_warnings(mirror_rerun)
