# The guarded XML parse's depth scan against the whole guarded parse, over
# the fixture update sources or the XML files given (a Google Benchmark, run
# by hand, best from an optimised build directory):
#   ./build/bench/xml_guard_bench [benchmark flags] [file or folder...]
add_executable(xml_guard_bench xml_guard_bench.cpp)
target_link_libraries(xml_guard_bench PRIVATE core benchmark::benchmark)
target_compile_definitions(xml_guard_bench PRIVATE
  ZIRADIZI_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
ziradizi_warnings(xml_guard_bench)
