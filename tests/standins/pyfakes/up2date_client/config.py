"""A fake of up2date's client configuration module: only what the
installer's configuration script calls, over a plain file that a test can
read back.

The file holds one "key=value" line per setting, the value a JSON literal
(null, a number, a string, a list); a key that is not there reads as None.
load(PATH) reads the file (a missing file is an empty configuration) and
save() writes every setting back, in key order.

Environment (all optional):
  UP2DATE_FAKE_CONFIG      the file actually used, whatever path load() is
                           given (the tests keep to a scratch directory)
  UP2DATE_FAKE_RECORD      a file that gets one line per call: "load PATH"
                           (the path given), "save"
  UP2DATE_FAKE_OLD_CLIENT  "1": an old client, which offers ConfigFile only
                           (no NetworkConfig)
"""

import json
import os


def _record(line):
    record = os.environ.get("UP2DATE_FAKE_RECORD")
    if record:
        stream = open(record, "a")
        stream.write(line + "\n")
        stream.close()


class ConfigFile:
    def __init__(self):
        self.path = None
        self.values = {}

    def load(self, path):
        _record("load " + path)
        self.path = os.environ.get("UP2DATE_FAKE_CONFIG") or path
        self.values = {}
        if not os.path.exists(self.path):
            return
        stream = open(self.path)
        for line in stream.read().splitlines():
            if not line or line.startswith("#"):
                continue
            key, value = line.split("=", 1)
            self.values[key] = json.loads(value)
        stream.close()

    def __getitem__(self, key):
        return self.values.get(key)

    def set(self, key, value):
        self.values[key] = value

    def save(self):
        _record("save")
        keys = list(self.values.keys())
        keys.sort()
        stream = open(self.path, "w")
        for key in keys:
            stream.write("%s=%s\n" % (key, json.dumps(self.values[key])))
        stream.close()


if os.environ.get("UP2DATE_FAKE_OLD_CLIENT") != "1":

    class NetworkConfig(ConfigFile):
        pass
