# The yum metadata of a generated repository for the benchmarks
# (gen_repodata.py: N packages, fixed seed, createrepo_c's layout and file
# names, real sha256 sums in repomd.xml), copied into the build directory as
# a program run by hand:
#   ./build/bench/gen_repodata [--packages N] [--seed S] OUTDIR
configure_file(${CMAKE_CURRENT_LIST_DIR}/gen_repodata.py ${CMAKE_CURRENT_BINARY_DIR}/gen_repodata
               COPYONLY)
