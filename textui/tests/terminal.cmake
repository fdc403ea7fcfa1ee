# The console wizard in a terminal: the real binary in a tmux pane of its
# sandbox, keys typed and the screen read.
ziradizi_system_script(tests/system/wizard_road.sh TIMEOUT 900)
ziradizi_system_script(tests/system/wizard_transcript.sh TIMEOUT 300)
# The same from a shell with job control in the terminal, the installer
# started in a PID namespace of its own as the README says.
ziradizi_system_script(tests/system/wizard_shell.sh TIMEOUT 120)
# The wizard through the real apt-get and dpkg: its answers through a pipe.
ziradizi_system_script(tests/system/wizard_apt.sh TIMEOUT 600)
# The wizard's resolution on a simulated RPM system, as transcripts.
ziradizi_system_script(tests/system/wizard_rpm.sh TIMEOUT 300)
# The wizard's pages in four translated languages, one sandbox per language.
ziradizi_system_script(tests/system/wizard_languages.sh TIMEOUT 120)
