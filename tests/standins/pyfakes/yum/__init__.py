"""A scripted stand-in for yum's Python library, for testing the installer's
yum helper (package_tools/yum/yum_install.py) where no yum exists.

It is not a resolver: a JSON scenario says what each call answers, and every
call is appended to a record file, one line each, so that a test can read
what the helper asked for.

Files (the environment variable, else the fixed path):
  scenario  ZIRADIZI_FAKE_YUM_SCENARIO  /tmp/fake_yum_scenario.json
  record    ZIRADIZI_FAKE_YUM_RECORD    /tmp/fake_yum_record
A missing scenario file is an empty scenario.

Scenario keys (all optional):
  "repos"          [{"id": ID, "enabled": bool, "priority": N}, ...]: the
                   configured repositories; "enabled" defaults to false, and
                   a repository without "priority" has no such attribute
  "refuse_install" {NAME: MESSAGE}: install(name=NAME) raises InstallError
  "refuse_remove"  {NAME: MESSAGE}: remove(name=NAME) raises RemoveError
  "installed"      [NAME, ...]: installed packages; remove(name=NAME) marks
                   one of them (state 'e'), any other name marks nothing
  "resolutions"    [{"code": N, "messages": [TEXT, ...],
                     "members": [MEMBER, ...]}, ...]: the answer of the
                   n-th buildTransaction (the last one repeats; none at all
                   answers code 2). With "members" the transaction becomes
                   exactly those; without it, it keeps what was marked.
                   MEMBER is {"name": NAME, "state": "i"|"u"|"e"|...|null,
                   "arch": ARCH, "version": V} (arch "noarch", version
                   "1.0" by default)
  "events"         [[ACTION, PACKAGE, TE_CURRENT, TE_TOTAL, TS_CURRENT,
                     TS_TOTAL], ...]: what processTransaction reports to the
                   display, ACTION a name such as "Installing"
  "return_code"    N: the return code of processTransaction's result (0)
  "fail"           {STEP: [TYPE, MESSAGE]}: the call STEP raises TYPE with
                   MESSAGE; TYPE is a class of yum.Errors, or RuntimeError,
                   KeyError or OSError for a failure that is not yum's own.
                   STEP is one of YumBase, doConfigSetup, listEnabled,
                   getRepo, enable, install, remove, buildTransaction,
                   getMembers, processTransaction

Record lines:
  YumBase | doConfigSetup init_plugins=VALUE | listEnabled | getRepo ID |
  enable ID | priority ID N | assumeyes VALUE | install NAME |
  remove NAME marked=N | buildTransaction CODE |
  tsInfo.remove NAME.ARCH STATE | processTransaction RETURN_CODE |
  STEP raised TYPE (a failure from "fail", "refuse_*" or an unknown id)
"""

import json
import os

from yum import Errors
from yum import rpmtrans

__all__ = ["YumBase", "Errors", "rpmtrans"]

SCENARIO_PATH = os.environ.get("ZIRADIZI_FAKE_YUM_SCENARIO", "/tmp/fake_yum_scenario.json")
RECORD_PATH = os.environ.get("ZIRADIZI_FAKE_YUM_RECORD", "/tmp/fake_yum_record")


def _load_scenario():
    try:
        stream = open(SCENARIO_PATH)
    except IOError:
        return {}
    try:
        return json.load(stream)
    finally:
        stream.close()


_SCENARIO = _load_scenario()


def _record(line):
    stream = open(RECORD_PATH, "a")
    try:
        stream.write(line + "\n")
    finally:
        stream.close()


# Exceptions a scenario may raise besides yum.Errors: failures that are not
# yum's own.
_OTHER_EXCEPTIONS = {"RuntimeError": RuntimeError, "KeyError": KeyError, "OSError": OSError}


def _raise(step, type_name, message):
    exception_type = getattr(Errors, type_name, None) or _OTHER_EXCEPTIONS[type_name]
    _record("%s raised %s" % (step, type_name))
    raise exception_type(message)


def _step(step):
    failure = _SCENARIO.get("fail", {}).get(step)
    if failure is not None:
        _raise(step, failure[0], failure[1])


class TransactionMember(object):
    def __init__(self, name, state, arch="noarch", version="1.0"):
        self.name = name
        self.ts_state = state
        self.arch = arch
        self.epoch = "0"
        self.version = version
        self.release = "1"
        self.pkgtup = (name, arch, self.epoch, version, self.release)
        self.po = self

    def __str__(self):
        return "%s.%s %s:%s-%s - %s" % (self.name, self.arch, self.epoch, self.version,
                                        self.release, self.ts_state)


def _member(spec):
    return TransactionMember(spec["name"], spec.get("state"), spec.get("arch", "noarch"),
                             spec.get("version", "1.0"))


class _TransactionData(object):
    def __init__(self):
        self.members = []

    def add(self, member):
        self.members.append(member)

    def getMembers(self, pkgtup=None):
        _step("getMembers")
        return [m for m in self.members if pkgtup is None or m.pkgtup == tuple(pkgtup)]

    def remove(self, pkgtup):
        kept = []
        for member in self.members:
            if member.pkgtup == tuple(pkgtup):
                _record("tsInfo.remove %s.%s %s" % (member.name, member.arch, member.ts_state))
            else:
                kept.append(member)
        self.members = kept


class _Repository(object):
    def __init__(self, spec):
        object.__setattr__(self, "id", spec["id"])
        object.__setattr__(self, "enabled", bool(spec.get("enabled", False)))
        if "priority" in spec:
            object.__setattr__(self, "priority", spec["priority"])

    def enable(self):
        _step("enable")
        _record("enable %s" % self.id)
        object.__setattr__(self, "enabled", True)

    def __setattr__(self, name, value):
        if name == "priority":
            _record("priority %s %s" % (self.id, value))
        object.__setattr__(self, name, value)


class _RepoStorage(object):
    def __init__(self):
        self.repositories = [_Repository(spec) for spec in _SCENARIO.get("repos", [])]

    def listEnabled(self):
        _record("listEnabled")
        _step("listEnabled")
        return [r for r in self.repositories if r.enabled]

    def getRepo(self, repoid):
        _record("getRepo %s" % repoid)
        _step("getRepo")
        for repository in self.repositories:
            if repository.id == repoid:
                return repository
        _raise("getRepo", "RepoError",
               "Error getting repository data for %s, repository not found" % repoid)


class _Config(object):
    def __setattr__(self, name, value):
        _record("%s %s" % (name, value))
        object.__setattr__(self, name, value)


class _Result(object):
    def __init__(self, return_code):
        self.return_code = return_code


class YumBase(object):
    def __init__(self):
        _record("YumBase")
        _step("YumBase")
        self.repos = _RepoStorage()
        self.conf = _Config()
        self.tsInfo = _TransactionData()
        self._resolutions = 0

    def doConfigSetup(self, fn="/etc/yum.conf", root="/", init_plugins=True, **ignored):
        _record("doConfigSetup init_plugins=%s" % init_plugins)
        _step("doConfigSetup")
        return self.conf

    def install(self, po=None, **kwargs):
        name = kwargs.get("name")
        _record("install %s" % name)
        _step("install")
        refused = _SCENARIO.get("refuse_install", {})
        if name in refused:
            _raise("install", "InstallError", refused[name])
        member = TransactionMember(name, "i")
        self.tsInfo.add(member)
        return [member]

    def remove(self, po=None, **kwargs):
        name = kwargs.get("name")
        _step("remove")
        refused = _SCENARIO.get("refuse_remove", {})
        if name in refused:
            _record("remove %s" % name)
            _raise("remove", "RemoveError", refused[name])
        marked = []
        if name in _SCENARIO.get("installed", []):
            marked.append(TransactionMember(name, "e"))
        _record("remove %s marked=%d" % (name, len(marked)))
        for member in marked:
            self.tsInfo.add(member)
        return marked

    def buildTransaction(self):
        _step("buildTransaction")
        resolutions = _SCENARIO.get("resolutions") or [{"code": 2}]
        answer = resolutions[min(self._resolutions, len(resolutions) - 1)]
        self._resolutions += 1
        if "members" in answer:
            self.tsInfo.members = [_member(spec) for spec in answer["members"]]
        _record("buildTransaction %s" % answer["code"])
        return answer["code"], list(answer.get("messages", []))

    def processTransaction(self, callback=None, rpmTestDisplay=None, rpmDisplay=None):
        _step("processTransaction")
        for event in _SCENARIO.get("events", []):
            if rpmDisplay is not None:
                rpmDisplay.event(event[1], rpmtrans.action_code(event[0]), *event[2:])
        return_code = _SCENARIO.get("return_code", 0)
        _record("processTransaction %s" % return_code)
        return _Result(return_code)
