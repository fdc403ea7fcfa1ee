#!/usr/bin/python3
"""Checks the project's Version order against rpm's own (rpm.labelCompare).

    version_oracle.py PROBE             run the check (needs the rpm module)
    version_oracle.py --write-texts F   only write the generated texts to F

PROBE is the version_oracle_probe program: it parses each text and prints the
parsed fields and the sign of Version::compare for every ordered pair. This
script generates the texts with a fixed seed, runs the probe and compares
every pair with rpm. The project's order departs from rpm on purpose in three
ways, and the expected answer for a pair follows them in this order:

 1. Exactly one epoch present: the side with the epoch is greater (rpm takes
    an absent epoch as 0).
 2. An empty version, or a version or release that ends in a byte that is not
    an ASCII letter or digit: the pair is skipped. Leftover separators decide
    in the project's order (it is not even antisymmetric there); the unit
    tests cover those rules.
 3. Otherwise rpm's answer for the texts with every '~' and '^' turned into
    '.': the project treats both as plain separators.

Any other disagreement fails the test. The last line sums up the pairs
checked and skipped and how many pairs differ from unmodified rpm in each of
the three classes. Exit status: 0 agreement, 1 disagreement, 77 when the rpm
module cannot be imported (the test is then reported as skipped).
"""

import os
import random
import subprocess
import sys
import tempfile

SEED = 20110929
TEXT_COUNT = 600

NUMERIC = ["0", "1", "01", "007", "9", "10", "18446744073709551615", "18446744073709551616"]
ALPHABETIC = ["a", "b", "A", "Z", "rc", "beta", "pre"]
SEPARATORS = [".", "_", "+", "%", "..", "~", "^", "\u00e9"]  # the last: a two-byte UTF-8 letter
EPOCHS = [None, "0", "1", "2", "10", "4294967295"]

# The texts of the ordering rules' own examples (those that parse).
EDGE_TEXTS = [
    "1.10", "1.9", "1.010", "1.0", "1.a", "1.0a", "1.0~rc1", "ABC", "abc", "1.0.", "1.0_",
    "1.0-1", "2:1.0", "1:9.9", "0:1.0", "a-b-c", "1.0-", "x:1.0", "99999999999:1.0", "1:",
    "18446744073709551616", "18446744073709551615",
]


def segment(rng):
    return rng.choice(NUMERIC if rng.random() < 0.5 else ALPHABETIC)


def is_digit_text(text):
    return text[:1].isdigit()


def segments_text(rng, count):
    parts = []
    if rng.random() < 0.1:
        parts.append(rng.choice(SEPARATORS))
    previous = None
    for _ in range(count):
        current = segment(rng)
        # Digits and letters may also meet without a separator (1.0a).
        kinds_differ = previous is not None and is_digit_text(previous) != is_digit_text(current)
        if previous is not None and not (kinds_differ and rng.random() < 0.25):
            parts.append(rng.choice(SEPARATORS))
        parts.append(current)
        previous = current
    if rng.random() < 0.1:
        parts.append(rng.choice(SEPARATORS))
    return "".join(parts)


def fresh_text(rng):
    epoch = rng.choice(EPOCHS)
    text = "" if epoch is None else epoch + ":"
    text += segments_text(rng, rng.randint(1, 4))
    if rng.random() < 0.5:
        text += "-" + segments_text(rng, rng.randint(1, 2))
    return text


def derived_text(rng, base):
    """A near neighbour of an earlier text, so that many pairs share a prefix.
    The epoch is split off roughly; whatever comes out is still a valid text."""
    epoch, colon, rest = base.rpartition(":") if ":" in base.split("-")[0] else ("", "", base)
    head = epoch + colon
    choice = rng.randrange(5)
    if choice == 0:  # swap one separator for another
        positions = [i for i, c in enumerate(rest)
                     if not (c.isascii() and c.isalnum()) and c != "-"]
        if positions:
            i = rng.choice(positions)
            return head + rest[:i] + rng.choice(SEPARATORS) + rest[i + 1:]
        return head + rest + rng.choice(SEPARATORS) + segment(rng)
    if choice == 1:  # one more segment
        return head + rest + rng.choice(SEPARATORS + [""]) + segment(rng)
    if choice == 2:  # another epoch
        new_epoch = rng.choice(EPOCHS)
        return ("" if new_epoch is None else new_epoch + ":") + rest
    if choice == 3:  # another release
        version = rest.rsplit("-", 1)[0] if "-" in rest else rest
        if rng.random() < 0.3:
            return head + version
        return head + version + "-" + segments_text(rng, rng.randint(1, 2))
    return head + rest + rng.choice(SEPARATORS)  # a trailing separator


def generate_texts():
    rng = random.Random(SEED)
    texts = list(dict.fromkeys(EDGE_TEXTS))
    seen = set(texts)
    while len(texts) < TEXT_COUNT:
        if len(texts) > len(EDGE_TEXTS) and rng.random() < 0.4:
            text = derived_text(rng, rng.choice(texts))
        else:
            text = fresh_text(rng)
        # Only texts the parser accepts: something before the last '-'.
        if text.rpartition("-")[0 if "-" in text else 2] and text not in seen:
            seen.add(text)
            texts.append(text)
    return texts


def write_texts(path, texts):
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        for text in texts:
            out.write(text + "\n")


def run_probe(probe, texts):
    with tempfile.TemporaryDirectory(prefix="version-oracle-") as scratch:
        path = os.path.join(scratch, "texts")
        write_texts(path, texts)
        done = subprocess.run([probe, path], stdout=subprocess.PIPE, check=True)
    fields = {}
    rejected = {}
    signs = {}
    for line in done.stdout.decode("utf-8").split("\n"):
        if not line:
            continue
        kind, rest = line.split("\t", 1)
        if kind == "P":
            index, has_epoch, epoch, version, release = rest.split("\t")
            fields[int(index)] = (has_epoch == "1", epoch, version, release)
        elif kind == "X":
            index, message = rest.split("\t", 1)
            rejected[int(index)] = message
        elif kind == "C":
            index, row = rest.split("\t")
            signs[int(index)] = row
        else:
            raise SystemExit("unexpected probe output: " + line)
    return fields, rejected, signs


def ends_in_separator(text):
    return bool(text) and not (text[-1].isascii() and text[-1].isalnum())


def main(argv):
    if len(argv) == 3 and argv[1] == "--write-texts":
        write_texts(argv[2], generate_texts())
        return 0
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2

    try:
        import rpm
    except ImportError as exc:
        print("skipped: this interpreter (%s) cannot import rpm: %s" % (sys.executable, exc))
        return 77

    texts = generate_texts()
    fields, rejected, signs = run_probe(argv[1], texts)

    failures = []
    for index, message in sorted(rejected.items()):
        failures.append("text %r rejected: %s" % (texts[index], message))
    if len(fields) + len(rejected) != len(texts) or len(signs) != len(texts):
        failures.append("the probe answered for %d texts of %d"
                        % (len(fields) + len(rejected), len(texts)))

    def evr(f, plain_separators):
        has_epoch, epoch, version, release = f
        if plain_separators:
            version = version.replace("~", ".").replace("^", ".")
            release = release.replace("~", ".").replace("^", ".")
        return (epoch if has_epoch else None, version, release if release else None)

    accepted = sorted(fields)
    raw = {i: evr(fields[i], False) for i in accepted}
    plain = {i: evr(fields[i], True) for i in accepted}
    special = {i: raw[i] != plain[i] for i in accepted}
    skip_reason = {
        i: fields[i][2] == "" or ends_in_separator(fields[i][2]) or ends_in_separator(fields[i][3])
        for i in accepted
    }

    checked = skipped = 0
    differ_epoch = differ_tilde = differ_trailing = 0
    refused = 0
    failure_count = len(failures)
    for i in accepted:
        row = signs[i]
        for j in accepted:
            ours = {"-": -1, "0": 0, "+": 1}[row[j]]
            try:
                rpm_raw = rpm.labelCompare(raw[i], raw[j])
            except ValueError:  # rpm refuses an empty version
                rpm_raw = None
                refused += 1
            if fields[i][0] != fields[j][0]:
                expected = 1 if fields[i][0] else -1
                differ_epoch += rpm_raw is not None and ours != rpm_raw
            elif skip_reason[i] or skip_reason[j]:
                skipped += 1
                differ_trailing += rpm_raw is not None and ours != rpm_raw
                continue
            elif special[i] or special[j]:
                expected = rpm.labelCompare(plain[i], plain[j])
                differ_tilde += ours == expected and ours != rpm_raw
            else:
                expected = rpm_raw
            checked += 1
            if ours != expected:
                failure_count += 1
                if len(failures) < 50:
                    failures.append(
                        "%r vs %r: fields %r vs %r: project %+d, expected %+d (unmodified rpm %s)"
                        % (texts[i], texts[j], fields[i], fields[j], ours, expected, rpm_raw))

    for failure in failures:
        print("DISAGREEMENT " + failure)
    print("version_rpm_oracle: rpm %s, %d texts, %d pairs checked, %d pairs skipped; "
          "prescribed differences from rpm: epoch absent against 0: %d, '~'/'^': %d, "
          "trailing separators: %d (rpm refused %d pairs with an empty version); "
          "disagreements: %d"
          % (rpm.__version__, len(texts), checked, skipped, differ_epoch, differ_tilde,
             differ_trailing, refused, failure_count))
    return 1 if failure_count else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
