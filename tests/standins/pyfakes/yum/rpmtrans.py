"""The progress displays of the scripted yum library (see __init__.py).

The transaction calls display.event(package, action, te_current, te_total,
ts_current, ts_total) with an action code; the display's "action" table
names the code.
"""

import sys

TS_UPDATE = 10
TS_INSTALL = 20
TS_ERASE = 40
TS_OBSOLETED = 50
TS_UPDATED = 90

ACTION_NAMES = {
    TS_UPDATE: "Updating",
    TS_INSTALL: "Installing",
    TS_ERASE: "Erasing",
    TS_OBSOLETED: "Obsoleted",
    TS_UPDATED: "Cleanup",
}


class RPMBaseCallback:
    def __init__(self):
        self.action = dict(ACTION_NAMES)

    def event(self, package, action, te_current, te_total, ts_current, ts_total):
        raise NotImplementedError("RPMBaseCallback.event")


class SimpleCliCallBack(RPMBaseCallback):
    """Prints every event, the way a display that the helper does not
    replace would: a test sees the difference."""

    def event(self, package, action, te_current, te_total, ts_current, ts_total):
        sys.stdout.write("fake-yum display: %s %s %s/%s %s/%s\n"
                         % (self.action.get(action, action), package,
                            te_current, te_total, ts_current, ts_total))


def action_code(name):
    for code, text in ACTION_NAMES.items():
        if text == name:
            return code
    return name
