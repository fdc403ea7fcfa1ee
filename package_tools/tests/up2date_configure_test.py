#!/usr/bin/python3
"""The up2date configuration script's contract (package_tools/up2date/up2date_configure.py),
one table of rows run against the fake client module of tests/standins/pyfakes.

    up2date_configure_test.py [--interpreter PYTHON] [--script FILE] [--fakes DIR]

Each row gives the script's arguments and the client configuration before
the run, and checks the configuration after it, the standard output, the
exit status and what the fake was asked (the file loaded, the save). The
script runs under PYTHON (default /usr/bin/python3; any Python 2 with json
works too), each row in a scratch directory of its own.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CONFIG = "/etc/sysconfig/rhn/up2date"
NOTICE = "Notice: turn 'noReplaceConfig' option off\n"
DUMMY = "dummy-selinux-*"
LOADED_AND_SAVED = ["load " + CONFIG, "save"]

# A row: name, arguments, configuration before (None: no file), the
# configuration after (None: as before), standard output, exit status, and
# optional keys:
#   env       more environment for the run
#   record    what the fake was asked (default LOADED_AND_SAVED)
#   stderr_has  a text standard error holds
ROWS = [
    ("noReplaceConfig 1 is switched off",
     [], {"noReplaceConfig": 1, "pkgSkipList": ["kernel*"]},
     {"noReplaceConfig": 0, "pkgSkipList": ["kernel*"]}, NOTICE, 0),
    ("noReplaceConfig 0 stays without a notice",
     [], {"noReplaceConfig": 0, "pkgSkipList": []}, None, "", 0),
    ("a missing skip list becomes an empty list",
     [], {"noReplaceConfig": 0}, {"noReplaceConfig": 0, "pkgSkipList": []}, "", 0),
    ("no configuration file at all",
     [], None, {"pkgSkipList": []}, "", 0),
    ("in a container a string becomes a list with the pattern",
     ["skip-dummy-selinux"], {"pkgSkipList": "foo"}, {"pkgSkipList": ["foo", DUMMY]}, "", 0),
    ("in a container an empty string becomes the pattern alone",
     ["skip-dummy-selinux"], {"pkgSkipList": ""}, {"pkgSkipList": [DUMMY]}, "", 0),
    ("in a container a missing list gets the pattern",
     ["skip-dummy-selinux"], {}, {"pkgSkipList": [DUMMY]}, "", 0),
    ("in a container the pattern is not added twice",
     ["skip-dummy-selinux"], {"pkgSkipList": ["kernel*", DUMMY]}, None, "", 0),
    ("outside a container the pattern goes",
     [], {"pkgSkipList": ["kernel*", DUMMY, "x*"]}, {"pkgSkipList": ["kernel*", "x*"]}, "", 0),
    ("outside a container a string is one pattern and stays",
     [], {"pkgSkipList": DUMMY}, None, "", 0),
    ("debug sets debug 2",
     ["debug"], {"pkgSkipList": [], "debug": 0}, {"pkgSkipList": [], "debug": 2}, "", 0),
    ("a container with debug",
     ["skip-dummy-selinux", "debug"], {"noReplaceConfig": 1, "pkgSkipList": None},
     {"noReplaceConfig": 0, "pkgSkipList": [DUMMY], "debug": 2}, NOTICE, 0),
    ("an old client without NetworkConfig",
     ["skip-dummy-selinux"], {"pkgSkipList": ["kernel*"]}, {"pkgSkipList": ["kernel*", DUMMY]}, "", 0,
     {"env": {"UP2DATE_FAKE_OLD_CLIENT": "1"}}),
    ("a configuration the client cannot read fails the script",
     [], "noReplaceConfig=[unreadable\n", None, "", 1,
     {"record": ["load " + CONFIG], "stderr_has": "ziradizi_up2date_configure: "}),
    ("a skip list of another type fails the script",
     [], {"pkgSkipList": 7}, None, "", 1,
     {"record": ["load " + CONFIG], "stderr_has": "TypeError"}),
    ("no client module at all fails the script",
     [], {"noReplaceConfig": 1}, None, "", 1,
     {"record": [], "no_fakes": True, "stderr_has": "up2date_client"}),
]


def write_config(path, config):
    if config is None:
        return
    stream = open(path, "w")
    if isinstance(config, str):
        stream.write(config)
    else:
        for key in sorted(config):
            stream.write("%s=%s\n" % (key, json.dumps(config[key])))
    stream.close()


def read_config(path):
    if not os.path.exists(path):
        return None
    values = {}
    for line in open(path).read().splitlines():
        key, value = line.split("=", 1)
        values[key] = json.loads(value)
    return values


def run_row(row, options):
    with tempfile.TemporaryDirectory(prefix="up2date-configure.", ignore_cleanup_errors=True) as scratch:
        return check_row(row, options, scratch)


def check_row(row, options, scratch):
    """The row's run in the directory `scratch`: its failures."""
    name, arguments, before, after, stdout, status = row[:6]
    extra = row[6] if len(row) > 6 else {}
    failures = []
    config = os.path.join(scratch, "up2date")
    record = os.path.join(scratch, "record")
    write_config(config, before)
    env = dict(os.environ)
    env.pop("PYTHONPATH", None)
    if not extra.get("no_fakes"):
        env["PYTHONPATH"] = options.fakes
    env["UP2DATE_FAKE_CONFIG"] = config
    env["UP2DATE_FAKE_RECORD"] = record
    env.update(extra.get("env", {}))
    process = subprocess.run([options.interpreter, options.script] + arguments, env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             universal_newlines=True, cwd=scratch)
    if process.stdout != stdout:
        failures.append("standard output %r, expected %r" % (process.stdout, stdout))
    if process.returncode != status:
        failures.append("exit status %d, expected %d" % (process.returncode, status))
    if extra.get("stderr_has", "") not in process.stderr:
        failures.append("standard error %r lacks %r" % (process.stderr, extra["stderr_has"]))
    if status == 0 and process.stderr:
        failures.append("standard error %r" % process.stderr)
    asked = open(record).read().splitlines() if os.path.exists(record) else []
    if asked != extra.get("record", LOADED_AND_SAVED):
        failures.append("the fake was asked %r" % asked)
    expected = after
    if expected is None:
        expected = before if isinstance(before, dict) else None
    found = read_config(config) if not isinstance(before, str) else None
    if not isinstance(before, str) and found != expected:
        failures.append("configuration %r, expected %r" % (found, expected))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--interpreter", default="/usr/bin/python3")
    parser.add_argument("--script", default=os.path.join(HERE, "..", "up2date_configure.py"))
    parser.add_argument("--fakes", default=os.path.join(HERE, "..", "..", "tests", "standins",
                                                        "pyfakes"))
    options = parser.parse_args()

    failed = 0
    first = open(options.script).readline()
    if first != "#!/usr/bin/python -u\n":
        sys.stdout.write("FAIL the first line is %r\n" % first)
        failed += 1
    for row in ROWS:
        failures = run_row(row, options)
        if failures:
            failed += 1
            sys.stdout.write("FAIL %s\n" % row[0])
            for failure in failures:
                sys.stdout.write("    %s\n" % failure)
        else:
            sys.stdout.write("ok   %s\n" % row[0])
    sys.stdout.write("%d of %d rows failed\n" % (failed, len(ROWS)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
