# The yum metadata source on a generated repository (bench/gen_repodata,
# 50,000 packages by default), the product's element-by-element reader
# against the whole-document walk of the tests, each read in a process of its
# own (a timed program run by hand, best from an optimised build directory):
#   ./build/bench/repodata_bench [--packages N] [--repo DIR] [--keep DIR]
add_executable(repodata_bench ${CMAKE_CURRENT_LIST_DIR}/repodata_bench.cpp
               ${PROJECT_SOURCE_DIR}/sources/tests/whole_document_repodata.cpp)
target_link_libraries(repodata_bench PRIVATE sources)
target_compile_definitions(repodata_bench PRIVATE
  ZIRADIZI_GEN_REPODATA="${CMAKE_CURRENT_BINARY_DIR}/gen_repodata")
ziradizi_warnings(repodata_bench)
