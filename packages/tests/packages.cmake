# The package model: intern pool, dependencies and the MD5 record, package
# base, factory, package element and cache format, the repository as a
# system-package lookup.
ziradizi_unit_test(packages_tests
  SOURCES tests/intern_test.cpp tests/md5rep_test.cpp tests/package_test.cpp
          tests/package_factory_test.cpp tests/dependency_test.cpp tests/package_deps_test.cpp
          tests/package_cache_test.cpp tests/object_pool_test.cpp
  USES packages)

# Logical dependencies and their clones share a version object; this
# program checks under AddressSanitizer that destroying them is clean. Only
# the test program is instrumented: the sanitizer's allocator still catches
# a double free of a version inside the library, and leak detection stays
# on: the program frees every package and dependency it makes. (Packages
# and logical dependencies themselves come from the library's pools, which
# hand every object to the sanitizer's allocator only when the library is
# instrumented too, as in scripts/check-sanitizers.)
ziradizi_test_program(packages_asan_tests
  SOURCES tests/dependency_clone_asan_test.cpp
  USES packages)
target_compile_options(packages_asan_tests PRIVATE -fsanitize=address -fno-omit-frame-pointer)
target_link_options(packages_asan_tests PRIVATE -fsanitize=address)
# Its flags differ from the other test programs', so the shared precompiled
# headers do not fit it.
set_target_properties(packages_asan_tests PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
add_test(NAME packages_asan_tests COMMAND packages_asan_tests)
set_tests_properties(packages_asan_tests PROPERTIES LABELS unit)
# Compiled on their own, not with the rest of their program: their
# file-local helpers share names with those of its other files.
set_source_files_properties(tests/package_cache_test.cpp
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
