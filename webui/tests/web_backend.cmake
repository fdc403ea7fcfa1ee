# The in-process command loop over a scratch socket (tests/backend_harness.h),
# shared by the loop, job and page-command tests.
ziradizi_test_support(webui_backend_harness
  SOURCES tests/backend_harness.cpp
  USES webui
  DEFINITIONS ZIRADIZI_FIXTURE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source/")

# The command loop in-process over a scratch socket, driven through the
# socket from the test's thread (the harness of backend_harness.h), over
# the shared fixture update source; the web-server process with stand-in
# bodies.
ziradizi_unit_test(webui_backend_tests SANDBOX
  SOURCES tests/web_backend_test.cpp tests/web_server_test.cpp
  USES webui_backend_harness webui)
target_compile_definitions(webui_backend_tests PRIVATE
  ZIRADIZI_FIXTURE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source/")

# The installation and self-upgrade jobs through the loop, with a scripted
# installer and download; also built with ThreadSanitizer
# (-DZIRADIZI_SANITIZE=thread) for the flags, the console capture, the
# error-report buffer and the environment that the threads share.
ziradizi_unit_test(webui_backend_job_tests SANDBOX
  SOURCES tests/jobs_test.cpp
  USES webui_backend_harness webui)
target_compile_definitions(webui_backend_job_tests PRIVATE
  ZIRADIZI_FIXTURE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source/"
  ZIRADIZI_SCRIPT_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/script-source")

# The progress answer, the page history and the masked debug copies.
ziradizi_unit_test(webui_backend_documents_tests
  SOURCES tests/progress_document_test.cpp
  USES webui)

# The web-interface run mode of the executable, one sandbox per case:
# socket, web-server process, announcement, browser, ends, refused requests
# (through tests/tools/webui_send), self-upgrade, icon hosts that hold their
# downloads (tests/system/icon_hosts.py).
ziradizi_system_script(tests/system/web_process_cli.sh TIMEOUT 120)
add_dependencies(webui_backend_tests zedeviduv_ozozirovi webui_send startup_probe)
