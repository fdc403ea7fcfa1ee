# The web page's progress read: the guarded reader of ProductsProgress over
# 5,000 packages in 20 releases.
#   ./build/bench/products_progress_bench
add_executable(products_progress_bench products_progress_bench.cpp)
target_link_libraries(products_progress_bench PRIVATE core benchmark::benchmark)
ziradizi_warnings(products_progress_bench)
