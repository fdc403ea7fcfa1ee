# A fake of up2date's client package, for the tests of the installer's
# up2date configuration script only (tests/standins/pyfakes/README).
