# The FreeBSD stand-ins, the fixture ports trees and the fixture update
# source that the ports tests run on (tests/system/freebsd_standins.sh).
ziradizi_system_script(${CMAKE_CURRENT_SOURCE_DIR}/tests/system/freebsd_standins.sh TIMEOUT 120)
