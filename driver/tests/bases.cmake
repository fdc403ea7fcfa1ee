# The prepared bases of the system cases (tests/system/bases_lib.sh): the
# state a recipe leaves recorded once and unpacked by later cases, a new
# base for changed inputs, one recipe run for cases side by side, no base
# from a failed recipe.
ziradizi_system_script(tests/system/bases_selftest.sh TIMEOUT 120)
