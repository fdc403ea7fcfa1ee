# A fake of up2date's client configuration module: only what the installer's
# configuration script calls, over a file the tests can read back.
#
# The file holds one "key=value" line per setting, the value a JSON literal
# (null, a number, a string, a list); a missing key reads as None. load()
# reads the file (a missing file is an empty configuration), save() writes
# every setting back in key order, and appends "saved" to the file named by
# UP2DATE_FAKE_SAVE_LOG, when set.
#
# Set UP2DATE_FAKE_OLD_CLIENT=1 for an old client without NetworkConfig:
# only ConfigFile is offered then.

import json
import os


class ConfigFile:
    def __init__(self):
        self.path = None
        self.values = {}

    def load(self, path):
        self.path = path
        self.values = {}
        if not os.path.exists(path):
            return
        with open(path) as stream:
            for line in stream:
                line = line.rstrip("\n")
                if not line or line.startswith("#"):
                    continue
                key, _, value = line.partition("=")
                self.values[key] = json.loads(value)

    def __getitem__(self, key):
        return self.values.get(key)

    def set(self, key, value):
        self.values[key] = value

    def save(self):
        with open(self.path, "w") as stream:
            for key in sorted(self.values):
                stream.write("%s=%s\n" % (key, json.dumps(self.values[key])))
        log = os.environ.get("UP2DATE_FAKE_SAVE_LOG")
        if log:
            with open(log, "a") as stream:
                stream.write("saved\n")


if os.environ.get("UP2DATE_FAKE_OLD_CLIENT") != "1":

    class NetworkConfig(ConfigFile):
        pass
