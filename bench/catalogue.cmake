# Catalogue loading: a generated local update source of 40 products, 25
# releases each and 4 builds per release, read into the catalogue with the
# installation state computed and the releases that cannot be installed
# removed:
#   ./build/bench/catalogue_bench
add_executable(catalogue_bench catalogue_bench.cpp)
target_link_libraries(catalogue_bench PRIVATE catalogue benchmark::benchmark)
ziradizi_warnings(catalogue_bench)
