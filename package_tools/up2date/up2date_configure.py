#!/usr/bin/python -u
#
# Ziradizi writes this program into a directory of its own that only root
# can change ("/tmp/ziradizi_up2date_XXXXXX/ziradizi_up2date_configure.py")
# and runs it as root with "python -E -s" ("-E" alone where Python has no
# "-s": before 2.6, which has no user site directory either), so that no
# module comes from the environment or the user's site directory, before
# it adds the product sources to up2date's sources, to prepare up2date's
# client configuration (/etc/sysconfig/rhn/up2date):
#   - "noReplaceConfig" is switched off, so that product packages may
#     replace configuration files;
#   - "pkgSkipList" becomes a list; inside a container (argument
#     "skip-dummy-selinux") it holds "dummy-selinux-*", elsewhere it does not;
#   - with the argument "debug", up2date's "debug" becomes 2.
# The changes stay after the run.
#
# It runs under the system's own interpreter: Python 2.2 or 2.3 on the Red Hat
# releases it serves, and Python 3 in the installer's tests. So it keeps to
# what all of them accept (no print statement, no "except ... as").

import sys

# Python put this file's directory first on the module path: nothing is
# imported from there.
del sys.path[0]
sys.path.insert(0, "/usr/share/rhn/")

CONFIG_FILE = "/etc/sysconfig/rhn/up2date"
DUMMY_SELINUX = "dummy-selinux-*"

try:
    string_types = (str, unicode)
except NameError:
    string_types = (str,)


def load_config():
    try:
        from up2date_client.config import NetworkConfig
        config_class = NetworkConfig
    except ImportError:
        from up2date_client.config import ConfigFile
        config_class = ConfigFile
    config = config_class()
    config.load(CONFIG_FILE)
    return config


def configure(config, arguments):
    if config["noReplaceConfig"] == 1:
        sys.stdout.write("Notice: turn 'noReplaceConfig' option off\n")
        config.set("noReplaceConfig", 0)

    skip_list = config["pkgSkipList"]
    if skip_list is None:
        skip_list = []
        config.set("pkgSkipList", skip_list)

    # The value is read again and set again after each change, whether the
    # configuration hands out its own list or a copy.
    if "skip-dummy-selinux" in arguments:
        if isinstance(skip_list, string_types):
            if skip_list:
                config.set("pkgSkipList", [skip_list])
            else:
                config.set("pkgSkipList", [])
        value = config["pkgSkipList"]
        if DUMMY_SELINUX not in value:
            value.append(DUMMY_SELINUX)
            config.set("pkgSkipList", value)
    elif not isinstance(skip_list, string_types) and DUMMY_SELINUX in skip_list:
        # Only a list holds entries; a plain string is one pattern, left
        # as it is.
        value = config["pkgSkipList"]
        value.remove(DUMMY_SELINUX)
        config.set("pkgSkipList", value)

    if "debug" in arguments:
        config.set("debug", 2)

    config.save()


def main(arguments):
    try:
        configure(load_config(), arguments)
    except SystemExit:
        raise
    except Exception:
        error = sys.exc_info()[1]
        sys.stderr.write("ziradizi_up2date_configure: %s: %s\n"
                         % (error.__class__.__name__, error))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
