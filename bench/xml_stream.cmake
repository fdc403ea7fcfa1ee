# The element stream against a whole-document load of the primary and
# filelists files of a generated repository (gen_repodata): seconds and peak
# RSS, one process per variant (see xml_stream_bench.cpp), best from an
# optimised build directory:
#   ./build/bench/xml_stream_bench [--packages N] [--dir DIR]
add_executable(xml_stream_bench ${CMAKE_CURRENT_LIST_DIR}/xml_stream_bench.cpp)
target_link_libraries(xml_stream_bench PRIVATE core)
target_include_directories(xml_stream_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(xml_stream_bench PRIVATE
  ZIRADIZI_GEN_REPODATA="${CMAKE_CURRENT_LIST_DIR}/gen_repodata.py")
ziradizi_warnings(xml_stream_bench)
