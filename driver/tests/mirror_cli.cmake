# The deprecated mirroring run mode by the real executable in the sandbox:
# the RPM build of make_rpm_source.sh's "mirror" variant and the
# script-package fixture mirrored over loopback HTTP (the tree against
# cli/tests/golden/mirror_rpm.txt, a second run, the mirror as a local
# and as a served update source), and the runs that fail over the fixture
# update source; one sandbox per case.
ziradizi_system_script(tests/system/mirror_cli.sh TIMEOUT 180)
