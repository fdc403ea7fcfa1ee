# Installation inside a container through the container agent: the real
# executable with the hand-over shim and the stand-in agent
# (tests/tools/zbagent/), one sandbox per case.
ziradizi_system_script(tests/system/zbagent_cli.sh TIMEOUT 120)
