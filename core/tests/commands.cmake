# The command runners: SystemCmd, executeCommand, getCommandOutput, the
# SIGPIPE guard of their writes (SigpipeBlock),
# ChildProcess (unit tests with real shell commands), ProcessHandle (whose
# case takes a pid number again, which only a PID namespace of its own
# allows), and runInBackground
# and the inherited-descriptor check, which write into /tmp, leave
# background commands running and take the real lock file, so they run
# only inside the sandbox, one case each. The unit cases run in one sandbox
# too: a stopped command's process group is looked for in /proc, and its
# ended processes are looked up by their ids, which on the machine another
# program may have by then.
ziradizi_unit_test(core_commands_tests SANDBOX
  SOURCES tests/system_cmd_test.cpp tests/exec_test.cpp tests/sigpipe_block_test.cpp
          tests/process_handle_test.cpp
  USES core)

ziradizi_test_program(core_commands_sandbox_tests
  SOURCES tests/exec_sandbox_test.cpp
  USES core)
ziradizi_system_test(core_commands_sandbox COMMAND $<TARGET_FILE:core_commands_sandbox_tests>)

# Building the unit tests also builds what the system test runs.
add_dependencies(core_commands_tests core_commands_sandbox_tests)
# Compiled on their own, not with the rest of their program: their
# file-local helpers share names with those of its other files.
set_source_files_properties(tests/sigpipe_block_test.cpp
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
