# MD5 and the other file digests, shell quoting, and the host checks that need no machine state:
# the interface ordering and the disk report over a replaced file-system query.
ziradizi_unit_test(core_host_md5_tests
  SOURCES tests/md5_test.cpp tests/checksum_test.cpp tests/host_shell_quote_test.cpp tests/host_logic_test.cpp
  USES core)

# The host name, network links, tmpfs mounts and the mail stand-in: these
# change the machine's name, links, mounts and /tmp, so the program refuses to
# run outside the sandbox and is registered only as a system test.
ziradizi_test_program(core_host_sandbox_tests
  SOURCES tests/host_sandbox_test.cpp
  USES core)
target_compile_definitions(core_host_sandbox_tests PRIVATE
  MAIL_STANDIN="${CMAKE_CURRENT_SOURCE_DIR}/tests/standins/mail")
ziradizi_system_test(core_host_sandbox COMMAND $<TARGET_FILE:core_host_sandbox_tests>)
add_dependencies(core_host_md5_tests core_host_sandbox_tests)
