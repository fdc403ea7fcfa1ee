#!/usr/bin/python3
"""The yum helper's contract (package_tools/yum/yum_install.py), one table of
scenarios run against the scripted yum library of tests/standins/pyfakes.

    yum_install_test.py [--interpreter PYTHON] [--helper FILE] [--fakes DIR]

Each row gives the helper's arguments and the fake's scenario, and checks
the standard output, the exit status, what the fake recorded and, where the
row cares, standard error and the files the helper writes. The helper runs
under PYTHON (default /usr/bin/python3; any Python 2 with json works too),
each row in a scratch directory of its own.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TRACEBACK = "yum_install: Traceback (most recent call last):\n"

# The repositories of most rows: base and updates enabled, the product's
# two sections configured but disabled.
REPOS = [
    {"id": "base", "enabled": True},
    {"id": "updates", "enabled": True},
    {"id": "ZT_1_0-dist"},
    {"id": "ZT_1_0-thirdparty"},
]

# Setup calls every run that gets past the command line makes.
SETUP = ["YumBase", "doConfigSetup init_plugins=True", "listEnabled"]


def scenario(**keys):
    result = {"repos": REPOS}
    result.update(keys)
    return result


def members(*specs):
    """("a", "i"), ("z", None, "i686") -> the fake's member objects."""
    out = []
    for spec in specs:
        member = {"name": spec[0], "state": spec[1]}
        if len(spec) > 2:
            member["arch"] = spec[2]
        out.append(member)
    return out


def member_text(name, state, arch="noarch"):
    return "[%s.%s 0:1.0-1 - %s]" % (name, arch, state)


CONFLICT_MEMBERS = members(("a", "i"), ("z", "u"), ("z", "i", "x86_64"), ("z", None, "i686"),
                           ("z", "e", "i386"), ("z", "ud", "ppc"), ("dep", "u"))
CONFLICT_RETRY_LINE = ", ".join([member_text("a", "i"), member_text("z", "u"),
                                 member_text("z", "i", "x86_64"), member_text("z", "None", "i686"),
                                 member_text("z", "e", "i386"), member_text("z", "ud", "ppc"),
                                 member_text("dep", "u")]) + "\n"

EVENTS = [
    ["Installing", "a-1.0-1.noarch", 10, 100, 1, 3],
    ["Installing", "a-1.0-1.noarch", 100, 100, 1, 3],
    ["Updating", "dep-2.0-1.noarch", 100, 100, 2, 3],
    ["Cleanup", "dep-1.0-1.noarch", 1, 1, 3, 3],
    ["Cleanup", "dep-1.0-1.noarch", 1, 1, 3, 3],
    ["Installing", "a-1.0-1.noarch", 100, 100, 1, 3],
]

# A row: name, args ("{dir}" is the row's scratch directory), scenario,
# stdout (exact), status, and optional keys:
#   record        the fake's record lines of the kinds (first words) that
#                 occur in it, or of record_kinds when given ("*": all)
#   stderr        exact standard error
#   stderr_has    texts standard error holds, in this order
#   stderr_lacks  texts it must not hold
#   before        {file: content} written into the scratch directory first
#   after         {file: content, or None for "does not exist"}
#   record_last   the last line of the record (nothing was called after it)
#   log_echo      (file, earlier content): the file keeps the earlier
#                 content, and what was appended is standard error without
#                 the type-and-message line
ROWS = [
    # Option parsing.
    dict(name="install names in order, perform mode by default",
         args=["-i", "a", "-i", "b", "c"], scenario=scenario(), stdout="", status=0, stderr="",
         record=SETUP + ["assumeyes 1", "install a", "install b", "install c",
                         "buildTransaction 2", "processTransaction 0"], record_kinds="*"),
    dict(name="-r requests a removal, marked after the installs",
         args=["-r", "x", "-i", "a"], scenario=scenario(installed=["x"]), stdout="", status=0,
         record=["install a", "remove x marked=1"]),
    dict(name="-s -p selects perform mode",
         args=["-s", "-p", "-i", "a"], scenario=scenario(), stdout="", status=0,
         record=["processTransaction 0"]),
    dict(name="-p selects perform mode",
         args=["-p", "-i", "a"], scenario=scenario(), stdout="", status=0,
         record=["processTransaction 0"]),
    dict(name="-p -s selects solve mode",
         args=["-p", "-s", "-i", "a"], scenario=scenario(), stdout="+ a\n\n", status=0,
         record=["buildTransaction 2"], record_kinds=["buildTransaction", "processTransaction"]),
    dict(name="long options",
         args=["--enablerepo", "ZT_1_0-dist", "--perform", "--solve", "--output", "{dir}/out",
               "--logfile", "{dir}/log", "--install", "a", "--remove", "z"],
         scenario=scenario(installed=["z"]), stdout="", status=0,
         after={"out": "+ a\n- z\n", "log": ""},
         record=["enable ZT_1_0-dist", "priority ZT_1_0-dist 98", "install a",
                 "remove z marked=1"]),
    dict(name="unknown option",
         args=["-x", "-i", "a"], scenario=scenario(), stdout="", status=1,
         stderr_has=["GetoptError: option -x not recognized\n", "Traceback"],
         record=[], record_kinds="*"),
    dict(name="option without its argument",
         args=["-s", "-i"], scenario=scenario(), stdout="", status=1,
         stderr_has=["GetoptError: option -i requires argument\n"],
         record=[], record_kinds="*"),

    # Repositories.
    dict(name="no enabled repository",
         args=["-s", "-i", "a"], scenario=scenario(repos=[{"id": "base"}, {"id": "updates"}]),
         stdout="", status=1,
         stderr_has=["HelperError: No yum repository is enabled; "
                     "installation is not possible.\n"],
         record=SETUP, record_kinds="*"),
    dict(name="base and updates missing: one warning each, the run goes on",
         args=["-s", "-l", "{dir}/log", "-i", "a"],
         scenario=scenario(repos=[{"id": "other", "enabled": True}]),
         stdout="+ a\n\n", status=0,
         stderr="yum_install: Warning: the yum repository 'base' is not enabled; "
                "the installation may fail.\n"
                "yum_install: Warning: the yum repository 'updates' is not enabled; "
                "the installation may fail.\n",
         log_echo=("log", "")),
    dict(name="updates missing alone",
         args=["-s", "-i", "a"], scenario=scenario(repos=[{"id": "base", "enabled": True}]),
         stdout="+ a\n\n", status=0,
         stderr="yum_install: Warning: the yum repository 'updates' is not enabled; "
                "the installation may fail.\n"),
    dict(name="priorities 10 and 99: every -e section gets 9, assumeyes set",
         args=["-e", "ZT_1_0-dist", "-e", "ZT_1_0-thirdparty", "-s", "-i", "a"],
         scenario=scenario(repos=[{"id": "base", "enabled": True, "priority": 99},
                                  {"id": "updates", "enabled": True, "priority": 10},
                                  {"id": "ZT_1_0-dist"}, {"id": "ZT_1_0-thirdparty"}]),
         stdout="+ a\n\n", status=0, stderr="",
         record=SETUP + ["getRepo ZT_1_0-dist", "enable ZT_1_0-dist", "priority ZT_1_0-dist 9",
                         "getRepo ZT_1_0-thirdparty", "enable ZT_1_0-thirdparty",
                         "priority ZT_1_0-thirdparty 9", "assumeyes 1", "install a",
                         "buildTransaction 2"], record_kinds="*"),
    dict(name="none below 99 among the enabled repositories: 98",
         args=["-e", "ZT_1_0-dist", "-s", "-i", "a"],
         scenario=scenario(repos=[{"id": "base", "enabled": True, "priority": 99},
                                  {"id": "updates", "enabled": True, "priority": 120},
                                  {"id": "extras", "enabled": True},
                                  {"id": "disabled", "priority": 5},
                                  {"id": "ZT_1_0-dist"}]),
         stdout="+ a\n\n", status=0, record=["priority ZT_1_0-dist 98"]),
    dict(name="an -e id yum does not know",
         args=["-e", "ZT_1_0-dist", "-e", "nope", "-s", "-i", "a"], scenario=scenario(),
         stdout="", status=1,
         stderr_has=["RepoError: Error getting repository data for nope, repository not found\n"],
         record=["getRepo ZT_1_0-dist", "getRepo nope", "getRepo raised RepoError"],
         record_kinds=["getRepo", "install"]),

    # Marking.
    dict(name="an install name yum refuses",
         args=["-s", "-i", "a", "-i", "bad", "-i", "c"],
         scenario=scenario(refuse_install={"bad": "No package bad available."}),
         stdout="", status=1,
         stderr_has=["yum_install: Failed to mark package bad for installation: "
                     "No package bad available.\n",
                     "InstallError: No package bad available.\n"],
         record=["install a", "install bad", "install raised InstallError"],
         record_kinds=["install", "remove", "buildTransaction"]),
    dict(name="a removal yum refuses",
         args=["-s", "-i", "a", "-r", "bad", "-r", "c"],
         scenario=scenario(refuse_remove={"bad": "Package bad is protected."}),
         stdout="", status=1,
         stderr_has=["yum_install: Failed to mark package bad for removal: "
                     "Package bad is protected.\n",
                     "RemoveError: Package bad is protected.\n"],
         record=["install a", "remove bad", "remove raised RemoveError"],
         record_kinds=["install", "remove", "buildTransaction"]),

    # Solve mode.
    dict(name="resolved at once, nothing to remove",
         args=["-s", "-i", "a"],
         scenario=scenario(resolutions=[{"code": 2, "members": members(
             ("a", "i"), ("dep", "u"), ("dep", "ud", "i386"), ("held", None))}]),
         stdout="+ a\n+ dep\n\n", status=0, stderr="", record=["buildTransaction 2"]),
    dict(name="resolved at once with removals, in member order",
         args=["-s", "-i", "a"],
         scenario=scenario(resolutions=[{"code": 2, "members": members(
             ("a", "i"), ("y", "e"), ("dep", "u"), ("z", "e"))}]),
         stdout="+ a\n+ dep\n- y\n- z\n", status=0, record=["buildTransaction 2"]),
    dict(name="nothing either way",
         args=["-s", "-i", "a"],
         scenario=scenario(resolutions=[{"code": 0, "members": []}]),
         stdout="\n\n", status=0, record=["buildTransaction 0"]),
    dict(name="conflict naming an install name first: the other package is dropped",
         args=["-s", "-i", "a"],
         scenario=scenario(installed=["z"], resolutions=[
             {"code": 1, "messages": ["a conflicts with z"], "members": CONFLICT_MEMBERS},
             {"code": 2, "members": members(("a", "i"), ("dep", "u"), ("z", "e"))}]),
         stdout=CONFLICT_RETRY_LINE + "+ a\n+ dep\n- z\n", status=0,
         record=["buildTransaction 1", "tsInfo.remove z.noarch u", "tsInfo.remove z.x86_64 i",
                 "tsInfo.remove z.i686 None", "remove z marked=1", "buildTransaction 2"]),
    dict(name="conflict whose first package drops: the second stays",
         args=["-s", "-i", "a"],
         scenario=scenario(installed=["z", "y"], resolutions=[
             {"code": 1, "messages": ["Missing Dependency: q is needed by a",
                                      "z conflicts with y"],
              "members": members(("a", "i"), ("z", "u"), ("y", "u"))},
             {"code": 2, "members": members(("a", "i"), ("z", "e"))}]),
         stdout="[a.noarch 0:1.0-1 - i], [z.noarch 0:1.0-1 - u], [y.noarch 0:1.0-1 - u]\n"
                "+ a\n- z\n", status=0,
         record=["buildTransaction 1", "tsInfo.remove z.noarch u", "remove z marked=1",
                 "buildTransaction 2"]),
    dict(name="conflict whose first package is not installed: the second is dropped",
         args=["-s", "-i", "a"],
         scenario=scenario(installed=["y"], resolutions=[
             {"code": 1, "messages": ["w conflicts with y"],
              "members": members(("a", "i"), ("w", "i"), ("y", "u"))},
             {"code": 2, "members": members(("a", "i"), ("y", "e"))}]),
         stdout="[a.noarch 0:1.0-1 - i], [w.noarch 0:1.0-1 - i], [y.noarch 0:1.0-1 - u]\n"
                "+ a\n- y\n", status=0,
         record=["buildTransaction 1", "tsInfo.remove w.noarch i", "remove w marked=0",
                 "tsInfo.remove y.noarch u", "remove y marked=1", "buildTransaction 2"]),
    dict(name="conflict between two install names: 5 retries, then failure",
         args=["-s", "-o", "{dir}/out", "-i", "a", "b"],
         scenario=scenario(resolutions=[
             {"code": 1, "messages": ["a conflicts with b", "b conflicts with a"],
              "members": members(("a", "i"), ("b", "i"))}]),
         stdout="[a.noarch 0:1.0-1 - i], [b.noarch 0:1.0-1 - i]\n" * 5, status=1,
         stderr_has=["HelperError: Dependency solving failed:\n"
                     "a conflicts with b\nb conflicts with a\n"],
         after={"out": None},
         record=["buildTransaction 1"] * 6,
         record_kinds=["buildTransaction", "remove", "tsInfo.remove"]),
    dict(name="-o writes the result to the file, replacing an old one",
         args=["-s", "-o", "{dir}/out", "-i", "a"], scenario=scenario(),
         before={"out": "stale\n" * 100}, stdout="", status=0, after={"out": "+ a\n\n"}),

    # Perform mode.
    dict(name="one progress line per event, repeated identical lines left out",
         args=["-p", "-i", "a"], scenario=scenario(events=EVENTS),
         stdout="Installing: a-1.0-1.noarch [1/3]\nUpdating: dep-2.0-1.noarch [2/3]\n"
                "Cleanup: dep-1.0-1.noarch [3/3]\nInstalling: a-1.0-1.noarch [1/3]\n",
         status=0, stderr="", record=["buildTransaction 2", "processTransaction 0"]),
    dict(name="a transaction with return code 1",
         args=["-p", "-i", "a"], scenario=scenario(events=EVENTS[:1], return_code=1),
         stdout="Installing: a-1.0-1.noarch [1/3]\n", status=1,
         stderr_has=["HelperError: Yum reported scriptlets or other non-fatal errors "
                     "during the transaction.\n"],
         record=["processTransaction 1"]),
    dict(name="perform mode ignores the resolution's code",
         args=["-p", "-i", "a"],
         scenario=scenario(resolutions=[{"code": 1, "messages": ["a conflicts with b"]}]),
         stdout="", status=0, record=["buildTransaction 1", "processTransaction 0"]),

    # Failures.
    dict(name="with -l: the file keeps its content and gets the log and the traceback",
         args=["-s", "-l", "{dir}/log", "-i", "bad"],
         scenario=scenario(refuse_install={"bad": "No package bad available."}),
         before={"log": "earlier run\n"}, stdout="", status=1,
         stderr_has=["yum_install: Failed to mark package bad",
                     "InstallError: No package bad available.\n",
                     TRACEBACK,
                     "No package bad available.\n"],
         log_echo=("log", "earlier run\n")),
    dict(name="without -l: the type and message, then the full traceback",
         args=["-s", "-i", "bad"],
         scenario=scenario(refuse_install={"bad": "No package bad available."}),
         stdout="", status=1,
         stderr_has=["yum_install: Failed to mark package bad",
                     "\nInstallError: No package bad available.\n" + TRACEBACK,
                     'in mark_request\n', "No package bad available.\n"]),
    dict(name="a failure that is not yum's own while marking",
         args=["-s", "-i", "a"],
         scenario=scenario(fail={"install": ["RuntimeError", "boom"]}),
         stdout="", status=1, stderr_has=["RuntimeError: boom\n", "Traceback"],
         stderr_lacks=["Failed to mark"]),
]

# An exception from the library in any step ends the helper with status 1.
for step in ["YumBase", "doConfigSetup", "listEnabled", "getRepo", "enable", "install",
             "remove", "buildTransaction", "getMembers", "processTransaction"]:
    ROWS.append(dict(
        name="yum fails in %s" % step,
        args=["-e", "ZT_1_0-dist", "-p" if step == "processTransaction" else "-s",
              "-o", "{dir}/out", "-i", "a", "-r", "z"],
        scenario=scenario(installed=["z"], fail={step: ["YumBaseError", "failed in " + step]}),
        stdout="", status=1, after={"out": None},
        stderr_has=["YumBaseError: failed in %s\n" % step, "Traceback"],
        record_last="%s raised YumBaseError" % step))


def expand(values, directory):
    return [value.replace("{dir}", directory) for value in values]


def read(path):
    with open(path, encoding="utf-8", errors="replace") as stream:
        return stream.read()


def check_row(row, options):
    problems = []
    with tempfile.TemporaryDirectory(prefix="yum_install_test.") as directory:
        scenario_path = os.path.join(directory, "scenario.json")
        record_path = os.path.join(directory, "record")
        with open(scenario_path, "w") as stream:
            json.dump(row["scenario"], stream)
        for name, content in row.get("before", {}).items():
            with open(os.path.join(directory, name), "w") as stream:
                stream.write(content)
        env = dict(os.environ)
        env.update(PYTHONPATH=options.fakes, PYTHONDONTWRITEBYTECODE="1",
                   ZIRADIZI_FAKE_YUM_SCENARIO=scenario_path,
                   ZIRADIZI_FAKE_YUM_RECORD=record_path)
        run = subprocess.run([options.interpreter, options.helper] + expand(row["args"], directory),
                             cwd=directory, env=env, capture_output=True, timeout=60)
        stdout = run.stdout.decode("utf-8", "replace")
        stderr = run.stderr.decode("utf-8", "replace")

        if run.returncode != row["status"]:
            problems.append("exit status %d, expected %d" % (run.returncode, row["status"]))
        if stdout != row["stdout"]:
            problems.append("stdout %r, expected %r" % (stdout, row["stdout"]))
        if "stderr" in row and stderr != row["stderr"]:
            problems.append("stderr %r, expected %r" % (stderr, row["stderr"]))
        position = 0
        for text in row.get("stderr_has", []):
            found = stderr.find(text, position)
            if found < 0:
                problems.append("stderr lacks %r (in this order)" % text)
            else:
                position = found + len(text)
        for text in row.get("stderr_lacks", []):
            if text in stderr:
                problems.append("stderr holds %r" % text)

        if "record" in row:
            lines = read(record_path).splitlines() if os.path.exists(record_path) else []
            kinds = row.get("record_kinds")
            if kinds is None:
                kinds = [line.split()[0] for line in row["record"]]
            if kinds != "*":
                lines = [line for line in lines if line.split()[0] in kinds]
            if lines != row["record"]:
                problems.append("record %r, expected %r" % (lines, row["record"]))

        if "record_last" in row:
            lines = read(record_path).splitlines() if os.path.exists(record_path) else []
            if lines[-1:] != [row["record_last"]]:
                problems.append("record ends %r, expected %r" % (lines[-1:], row["record_last"]))

        for name, content in row.get("after", {}).items():
            path = os.path.join(directory, name)
            actual = read(path) if os.path.exists(path) else None
            if actual != content:
                problems.append("file %s: %r, expected %r" % (name, actual, content))

        if "log_echo" in row:
            name, earlier = row["log_echo"]
            log = read(os.path.join(directory, name))
            # Standard error is the log, with the failure's type line put
            # in just before the traceback.
            echoed = stderr
            at = stderr.find(TRACEBACK)
            if at > 0:
                echoed = stderr[:stderr.rfind("\n", 0, at - 1) + 1] + stderr[at:]
            if not log.startswith(earlier):
                problems.append("log file lost its earlier content: %r" % log)
            elif log[len(earlier):] != echoed:
                problems.append("log file got %r, standard error (less the type line) %r"
                                % (log[len(earlier):], echoed))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--interpreter", default="/usr/bin/python3")
    parser.add_argument("--helper", default=os.path.join(HERE, "..", "yum_install.py"))
    parser.add_argument("--fakes", default=os.path.join(HERE, "..", "..", "tests", "standins",
                                                        "pyfakes"))
    options = parser.parse_args()
    options.helper = os.path.abspath(options.helper)
    options.fakes = os.path.abspath(options.fakes)

    failed = 0
    for row in ROWS:
        problems = check_row(row, options)
        if problems:
            failed += 1
            sys.stdout.write("FAIL %s (%s)\n" % (row["name"], " ".join(row["args"])))
            for problem in problems:
                sys.stdout.write("    %s\n" % problem)
    sys.stdout.write("%d of %d rows failed under %s\n" % (failed, len(ROWS), options.interpreter))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
