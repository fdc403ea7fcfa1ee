"""A fake of up2date's client package, for testing the installer's up2date
configuration script (package_tools/up2date/up2date_configure.py) where no up2date
exists. Only its "config" module is there (see config.py)."""
