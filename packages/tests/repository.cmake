# The repository: lookups and indexes, loading from package cache streams,
# the sources' registration and reads, dummies, copies sharing their blocks,
# the package store that a repository and its copies share.
ziradizi_unit_test(repository_tests
  SOURCES tests/repository_test.cpp tests/repository_loading_test.cpp tests/repository_cow_test.cpp
          tests/package_store_test.cpp
  USES packages)

# The SuSE obsoletes rule is switched on once per process, so it has a
# program of its own.
ziradizi_unit_test(repository_suse_tests
  SOURCES tests/repository_suse_test.cpp
  USES packages)

# Compiled on their own, not with the rest of their program: their
# file-local helpers share names with those of its other files.
set_source_files_properties(tests/repository_cow_test.cpp tests/repository_loading_test.cpp
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
