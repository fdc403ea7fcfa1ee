# Whole runs of the installer on the FreeBSD ports road over the stand-ins,
# the fixture update source and Debian's bmake (tests/system/freebsd_cli.sh),
# one sandbox per case. They need the BSD ports configurator and the FreeBSD
# installer; until both are in the build the cases stay unregistered
# (-DZIRADIZI_FREEBSD_CLI=ON registers them anyway).
option(ZIRADIZI_FREEBSD_CLI "Register the FreeBSD whole-run cases" OFF)
if(ZIRADIZI_FREEBSD_CLI)
  ziradizi_system_script(${CMAKE_CURRENT_SOURCE_DIR}/tests/system/freebsd_cli.sh TIMEOUT 600)
endif()
