# Whole runs of the installer on the FreeBSD ports road over the stand-ins,
# the fixture update source and Debian's bmake (tests/system/freebsd_cli.sh),
# one sandbox per case.
ziradizi_system_script(${CMAKE_CURRENT_SOURCE_DIR}/tests/system/freebsd_cli.sh TIMEOUT 600)
