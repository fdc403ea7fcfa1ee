# Start-up with the next build waiting in the self-upgrade cache against an
# empty cache, a plain timed program run inside the sandbox by hand:
#   tests/sandbox/run-in-sandbox ./build/bench/selfupgrade_startup \
#       ./build/zedeviduv_ozozirovi ./build/tests/zedeviduv_ozozirovi_next [runs]
add_executable(selfupgrade_startup selfupgrade_startup.cpp)
target_include_directories(selfupgrade_startup PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(selfupgrade_startup PRIVATE self_upgrade)
ziradizi_warnings(selfupgrade_startup)
