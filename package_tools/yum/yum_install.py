#!/bin/sh
"true" '''\'
# Started by sh (the kernel, through the line above): run this file with
# /usr/bin/python, which then takes no module from the environment (-E) or
# the user's site directory (-s, which Python before 2.6 lacks, as it lacks
# that directory).
if /usr/bin/python -E -s -c '' >/dev/null 2>&1; then exec /usr/bin/python -E -s "$0" "$@"; fi
exec /usr/bin/python -E "$0" "$@"
'''
#
# yum_install: resolves or installs a set of packages through yum's own
# library, with the product's repository sections enabled at a priority
# above every other repository.
#
#   yum_install [options] [NAME...]
#
#   -i, --install NAME     install NAME (repeatable; kept in order)
#   -r, --remove NAME      remove NAME (repeatable)
#   -e, --enablerepo ID    enable the repository section ID for this run
#   -s, --solve            solve mode: print what yum would install and remove
#   -p, --perform          perform mode: install and remove in one transaction
#                          (the default; of -s and -p the last one wins)
#   -o, --output FILE      solve mode: write the result to FILE instead
#   -l, --logfile FILE     append log messages to FILE as well
#
# Every NAME after the options is one more package to install.
#
# The solve result is the install list ("+ NAME" lines) followed by the
# remove list ("- NAME" lines); an empty list is one empty line. The exit
# status is 0 when the mode finished and 1 on any failure, whose type and
# message go to standard error and whose traceback goes to the log.
#
# The installer writes this text onto servers whose Python may be as old as
# 2.4, and it runs under Python 3 as well: it keeps to what both accept (no
# print, no "with", no conditional expressions, "except E:" with
# sys.exc_info(), no try holding both except and finally).

import sys

# Python put this file's directory first on the module path: nothing is
# imported from there.
del sys.path[0]

import getopt
import re
import traceback

# Repositories whose absence makes the installation likely to fail.
EXPECTED_REPOSITORIES = ('base', 'updates')
# The priority the priorities plugin gives a repository that sets none.
DEFAULT_PRIORITY = 99
# Resolutions tried again after the first one while conflicts remain.
SOLVE_RETRIES = 5
# yum's result codes of a finished resolution: nothing to do, and resolved.
SOLVED_CODES = (0, 2)
# Transaction member states read from yum.
INSTALL_STATES = ('u', 'i')
REMOVE_STATE = 'e'
DROPPABLE_STATES = ('u', 'i', None)

CONFLICT = re.compile('(.+) conflicts with (.+)')


class HelperError(Exception):
    """A failure this program detects itself; its text is the message."""


class Log:
    """Log messages: standard error always, and the -l file once opened."""

    def __init__(self):
        self.file = None

    def open(self, path):
        self.file = open(path, 'a')

    def write(self, message):
        text = 'yum_install: ' + message
        if not text.endswith('\n'):
            text = text + '\n'
        if self.file is not None:
            try:
                self.file.write(text)
                self.file.flush()
            except (IOError, OSError):
                # Standard error still carries the message.
                self.file = None
        sys.stderr.write(text)
        sys.stderr.flush()


class Request:
    """The command line: what to install and remove, and how."""

    def __init__(self):
        self.install = []
        self.remove = []
        self.repositories = []
        self.solve = False
        self.output = None
        self.logfile = None


def text_of(value):
    try:
        return '%s' % (value,)
    except Exception:
        return repr(value)


def describe(exc_type, exc_value):
    """The failure's type and message on one line, without the traceback."""
    name = getattr(exc_type, '__name__', None)
    if name is None:
        name = text_of(exc_type)
    return '%s: %s' % (name, text_of(exc_value))


def parse_command_line(argv):
    options, names = getopt.getopt(
        argv, 'i:r:e:spo:l:',
        ['install=', 'remove=', 'enablerepo=', 'solve', 'perform',
         'output=', 'logfile='])
    request = Request()
    for option, value in options:
        if option in ('-i', '--install'):
            request.install.append(value)
        elif option in ('-r', '--remove'):
            request.remove.append(value)
        elif option in ('-e', '--enablerepo'):
            request.repositories.append(value)
        elif option in ('-s', '--solve'):
            request.solve = True
        elif option in ('-p', '--perform'):
            request.solve = False
        elif option in ('-o', '--output'):
            request.output = value
        elif option in ('-l', '--logfile'):
            request.logfile = value
    request.install.extend(names)
    return request


def lowest_priority(repositories):
    lowest = DEFAULT_PRIORITY
    for repository in repositories:
        priority = getattr(repository, 'priority', None)
        if priority is None:
            continue
        try:
            priority = int(priority)
        except (TypeError, ValueError):
            continue
        if priority < lowest:
            lowest = priority
    return lowest


def set_up_yum(yum, request, log):
    base = yum.YumBase()
    # Plugins on, so that the priorities plugin orders the repositories.
    base.doConfigSetup(init_plugins=True)

    enabled = base.repos.listEnabled()
    if not enabled:
        raise HelperError('No yum repository is enabled; '
                          'installation is not possible.')
    enabled_ids = [repository.id for repository in enabled]
    for expected in EXPECTED_REPOSITORIES:
        if expected not in enabled_ids:
            log.write("Warning: the yum repository '%s' is not enabled; "
                      "the installation may fail." % expected)

    priority = lowest_priority(enabled) - 1
    for repository_id in request.repositories:
        repository = base.repos.getRepo(repository_id)
        repository.enable()
        repository.priority = priority

    base.conf.assumeyes = 1
    return base


def mark_request(yum, base, request, log):
    marks = ((request.install, base.install, 'installation'),
             (request.remove, base.remove, 'removal'))
    for names, mark, purpose in marks:
        for name in names:
            try:
                mark(name=name)
            except yum.Errors.YumBaseError:
                log.write('Failed to mark package %s for %s: %s'
                          % (name, purpose, text_of(sys.exc_info()[1])))
                raise


def drop_package(base, request, name):
    """Takes NAME out of the transaction and marks it for removal instead.
    True when yum marked an installed package for removal."""
    if name in request.install:
        return False
    for member in base.tsInfo.getMembers():
        if member.name == name and member.ts_state in DROPPABLE_STATES:
            base.tsInfo.remove(member.pkgtup)
    return len(base.remove(name=name)) > 0


def list_lines(prefix, names):
    if not names:
        return '\n'
    return ''.join([prefix + name + '\n' for name in names])


def solve_result(members):
    installs = []
    removes = []
    for member in members:
        if member.ts_state in INSTALL_STATES:
            installs.append(member.name)
        elif member.ts_state == REMOVE_STATE:
            removes.append(member.name)
    return list_lines('+ ', installs) + list_lines('- ', removes)


def write_file(path, text):
    stream = open(path, 'w')
    try:
        stream.write(text)
    finally:
        stream.close()


def solve(base, request):
    code, messages = base.buildTransaction()
    retries = 0
    while code not in SOLVED_CODES and retries < SOLVE_RETRIES:
        members = base.tsInfo.getMembers()
        sys.stdout.write(', '.join(['[%s]' % text_of(member)
                                    for member in members]) + '\n')
        sys.stdout.flush()
        for message in messages:
            conflict = CONFLICT.match(text_of(message))
            if conflict is None:
                continue
            if not drop_package(base, request, conflict.group(1)):
                drop_package(base, request, conflict.group(2))
        code, messages = base.buildTransaction()
        retries = retries + 1
    if code not in SOLVED_CODES:
        raise HelperError('\n'.join(['Dependency solving failed:'] +
                                    [text_of(message)
                                     for message in messages]))

    result = solve_result(base.tsInfo.getMembers())
    if request.output is None:
        sys.stdout.write(result)
        sys.stdout.flush()
    else:
        write_file(request.output, result)


def progress_display(base_class):
    """yum's simple progress display, reduced to one line per step."""

    class ProgressDisplay(base_class):
        def __init__(self):
            base_class.__init__(self)
            self.last_line = None

        def event(self, package, action, te_current, te_total,
                  ts_current, ts_total):
            action_name = getattr(self, 'action', {}).get(action, action)
            line = '%s: %s [%s/%s]' % (text_of(action_name),
                                       text_of(package),
                                       ts_current, ts_total)
            if line != self.last_line:
                sys.stdout.write(line + '\n')
                sys.stdout.flush()
                self.last_line = line

    return ProgressDisplay


def perform(yum, base):
    base.buildTransaction()
    display = progress_display(yum.rpmtrans.SimpleCliCallBack)()
    result = base.processTransaction(rpmDisplay=display)
    if getattr(result, 'return_code', 0) != 0:
        raise HelperError('Yum reported scriptlets or other non-fatal '
                          'errors during the transaction.')


def main(argv, log):
    request = parse_command_line(argv)
    if request.logfile is not None:
        log.open(request.logfile)

    import yum
    import yum.Errors
    import yum.rpmtrans

    base = set_up_yum(yum, request, log)
    mark_request(yum, base, request, log)
    if request.solve:
        solve(base, request)
    else:
        perform(yum, base)
    return 0


def run(argv):
    log = Log()
    try:
        return main(argv, log)
    except SystemExit:
        raise
    except:
        exc_type, exc_value, exc_traceback = sys.exc_info()
        sys.stderr.write(describe(exc_type, exc_value) + '\n')
        log.write(''.join(traceback.format_exception(exc_type, exc_value,
                                                     exc_traceback)))
        return 1


if __name__ == '__main__':
    sys.exit(run(sys.argv[1:]))
