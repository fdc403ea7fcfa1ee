#!/usr/bin/env python3
"""Writes the yum metadata of a generated repository for the benchmarks.

    gen_repodata [--packages N] [--seed S] OUTDIR

OUTDIR/repodata/ gets repomd.xml and the gzipped primary and filelists
files, named as createrepo_c names them by default ("<sha256>-primary.xml.gz")
and laid out element by element as its output is: one "package" element per
package in each file, repomd.xml with the real sha256 "checksum" of each
file and "open-checksum" of its decompressed text. No package file is
written. Per package: 1 to 8 provides, 3 to 20 requires (30 % versioned),
conflicts and obsoletes on 5 % of the packages, 0 to 4 files in primary and
5 to 80 in filelists with one "dir" entry. The same N and seed give the same
bytes.
"""

import argparse
import gzip
import hashlib
import os
import random
import sys

WORDS = (
    "the of and to a in for is on that by this with system library tools data "
    "files support server client network package utility daemon configuration "
    "module plugin shared runtime development headers documentation service "
    "protocol interface command line graphical manager kernel driver storage "
    "backup mail web database python perl filesystem security crypto"
).split()
ARCHES = ["x86_64"] * 6 + ["noarch"] * 3 + ["i686"]
FLAGS = ["GE", "GE", "GE", "EQ", "LT", "GT", "LE"]
GROUPS = ["System Environment/Base", "Applications/System", "Development/Libraries",
          "System Environment/Daemons", "Unspecified"]
LICENSES = ["GPLv2+", "LGPLv2+", "MIT", "BSD", "ASL 2.0", "GPLv3+ and LGPLv2+"]


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def sentence(rng, low, high):
    return " ".join(rng.choice(WORDS) for _ in range(rng.randint(low, high)))


class Package:
    def __init__(self, rng, index, names):
        self.name = names[index]
        self.arch = rng.choice(ARCHES)
        self.epoch = "0" if rng.random() < 0.85 else str(rng.randint(1, 3))
        self.ver = "%d.%d.%d" % (rng.randint(0, 9), rng.randint(0, 30), rng.randint(0, 99))
        self.rel = "%d.el%d" % (rng.randint(1, 40), rng.choice((7, 8, 9)))
        self.pkgid = "%064x" % rng.getrandbits(256)
        self.build = 1600000000 + rng.randint(0, 100000000)
        self.size = rng.randint(2000, 40000000)
        self.index = index
        self.rng = rng
        self.names = names

    def entry(self, name, versioned):
        if not versioned:
            return '      <rpm:entry name="%s"/>\n' % escape(name)
        rng = self.rng
        text = '      <rpm:entry name="%s" flags="%s" epoch="%d" ver="%d.%d"' % (
            escape(name), rng.choice(FLAGS), rng.randint(0, 1), rng.randint(0, 9),
            rng.randint(0, 20))
        if rng.random() < 0.5:
            text += ' rel="%d"' % rng.randint(1, 9)
        return text + "/>\n"

    def dependency_name(self):
        rng = self.rng
        kind = rng.random()
        if kind < 0.45:
            return rng.choice(self.names)
        if kind < 0.75:
            return "lib%s.so.%d()(64bit)" % (rng.choice(self.names), rng.randint(0, 9))
        if kind < 0.85:
            return "/usr/bin/%s" % rng.choice(self.names)
        if kind < 0.95:
            return "config(%s)" % rng.choice(self.names)
        return "rpmlib(PayloadFilesHavePrefix)"

    def files(self):
        """The filelists files, the primary ones first, and their count."""
        rng = self.rng
        primary = rng.randint(0, 4)
        count = rng.randint(5, 80)
        paths = []
        for i in range(primary):
            paths.append(rng.choice(("/usr/bin/%s-%d", "/usr/sbin/%s-%d", "/etc/%s/%d.conf"))
                         % (self.name, i))
        directory = "/usr/share/%s" % self.name
        while len(paths) < count - 1:
            i = len(paths)
            paths.append(rng.choice(("%s/%s-%d.dat", "%s/doc/%s-%d.txt",
                                     "%s/lib/%s/module-%d.so"))
                         % (directory, self.name, i))
        return primary, paths, directory

    def primary(self):
        rng = self.rng
        out = []
        out.append('<package type="rpm">\n')
        out.append("  <name>%s</name>\n" % self.name)
        out.append("  <arch>%s</arch>\n" % self.arch)
        out.append('  <version epoch="%s" ver="%s" rel="%s"/>\n' % (self.epoch, self.ver, self.rel))
        out.append('  <checksum type="sha256" pkgid="YES">%s</checksum>\n' % self.pkgid)
        out.append("  <summary>%s</summary>\n" % escape(sentence(rng, 3, 10).capitalize()))
        description = "\n".join(sentence(rng, 8, 16).capitalize() + "."
                                for _ in range(rng.randint(2, 8)))
        out.append("  <description>%s</description>\n" % escape(description))
        out.append("  <packager>Build System &lt;build@example.com&gt;</packager>\n")
        out.append("  <url>https://example.com/projects/%s</url>\n" % self.name)
        out.append('  <time file="%d" build="%d"/>\n' % (self.build + 3600, self.build))
        out.append('  <size package="%d" installed="%d" archive="%d"/>\n'
                   % (self.size, self.size * 3, self.size * 3 + 1024))
        out.append('  <location href="Packages/%s/%s-%s-%s.%s.rpm"/>\n'
                   % (self.name[0], self.name, self.ver, self.rel, self.arch))
        out.append("  <format>\n")
        out.append("    <rpm:license>%s</rpm:license>\n" % rng.choice(LICENSES))
        out.append("    <rpm:vendor>Example Linux</rpm:vendor>\n")
        out.append("    <rpm:group>%s</rpm:group>\n" % rng.choice(GROUPS))
        out.append("    <rpm:buildhost>build-%02d.example.com</rpm:buildhost>\n" % rng.randint(1, 40))
        out.append("    <rpm:sourcerpm>%s-%s-%s.src.rpm</rpm:sourcerpm>\n"
                   % (self.name, self.ver, self.rel))
        start = 4504
        out.append('    <rpm:header-range start="%d" end="%d"/>\n'
                   % (start, start + rng.randint(2000, 60000)))
        out.append("    <rpm:provides>\n")
        out.append('      <rpm:entry name="%s" flags="EQ" epoch="%s" ver="%s" rel="%s"/>\n'
                   % (self.name, self.epoch, self.ver, self.rel))
        for _ in range(rng.randint(0, 7)):
            out.append(self.entry("lib%s.so.%d()(64bit)" % (self.name, rng.randint(0, 9)),
                                  rng.random() < 0.3))
        out.append("    </rpm:provides>\n")
        out.append("    <rpm:requires>\n")
        for _ in range(rng.randint(3, 20)):
            out.append(self.entry(self.dependency_name(), rng.random() < 0.3))
        out.append("    </rpm:requires>\n")
        for kind in ("conflicts", "obsoletes"):
            if rng.random() < 0.05:
                out.append("    <rpm:%s>\n" % kind)
                for _ in range(rng.randint(1, 3)):
                    out.append(self.entry(rng.choice(self.names), rng.random() < 0.5))
                out.append("    </rpm:%s>\n" % kind)
        primary, paths, self.directory = self.files()
        self.paths = paths
        for path in paths[:primary]:
            out.append("    <file>%s</file>\n" % path)
        out.append("  </format>\n")
        out.append("</package>\n")
        return "".join(out)

    def filelists(self):
        out = ['<package pkgid="%s" name="%s" arch="%s">\n' % (self.pkgid, self.name, self.arch)]
        out.append('  <version epoch="%s" ver="%s" rel="%s"/>\n' % (self.epoch, self.ver, self.rel))
        entries = [(path, "") for path in self.paths] + [(self.directory, ' type="dir"')]
        for path, kind in sorted(entries):
            out.append("  <file%s>%s</file>\n" % (kind, path))
        out.append("</package>\n")
        return "".join(out)


def write_gzip(directory, kind, text):
    """Writes text gzipped under createrepo_c's default name; its repomd entry."""
    data = text.encode("utf-8")
    packed = gzip.compress(data, compresslevel=6, mtime=0)
    digest = hashlib.sha256(packed).hexdigest()
    name = "%s-%s.xml.gz" % (digest, kind)
    with open(os.path.join(directory, name), "wb") as out:
        out.write(packed)
    return {
        "type": kind,
        "checksum": digest,
        "open-checksum": hashlib.sha256(data).hexdigest(),
        "href": "repodata/" + name,
        "size": len(packed),
        "open-size": len(data),
    }


def repomd(entries, timestamp):
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n',
           '<repomd xmlns="http://linux.duke.edu/metadata/repo" '
           'xmlns:rpm="http://linux.duke.edu/metadata/rpm">\n',
           "  <revision>%d</revision>\n" % timestamp]
    for entry in entries:
        out.append('  <data type="%s">\n' % entry["type"])
        out.append('    <checksum type="sha256">%s</checksum>\n' % entry["checksum"])
        out.append('    <open-checksum type="sha256">%s</open-checksum>\n' % entry["open-checksum"])
        out.append('    <location href="%s"/>\n' % entry["href"])
        out.append("    <timestamp>%d</timestamp>\n" % timestamp)
        out.append("    <size>%d</size>\n" % entry["size"])
        out.append("    <open-size>%d</open-size>\n" % entry["open-size"])
        out.append("  </data>\n")
    out.append("</repomd>\n")
    return "".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--packages", type=int, default=50000)
    parser.add_argument("--seed", type=int, default=19)
    parser.add_argument("outdir")
    args = parser.parse_args()
    if args.packages < 1:
        parser.error("--packages must be at least 1")

    rng = random.Random(args.seed)
    names = ["%s-%s%d" % (rng.choice(WORDS), rng.choice(WORDS), i) for i in range(args.packages)]
    primary = ['<?xml version="1.0" encoding="UTF-8"?>\n',
               '<metadata xmlns="http://linux.duke.edu/metadata/common" '
               'xmlns:rpm="http://linux.duke.edu/metadata/rpm" packages="%d">\n' % args.packages]
    filelists = ['<?xml version="1.0" encoding="UTF-8"?>\n',
                 '<filelists xmlns="http://linux.duke.edu/metadata/filelists" '
                 'packages="%d">\n' % args.packages]
    for index in range(args.packages):
        package = Package(rng, index, names)
        primary.append(package.primary())
        filelists.append(package.filelists())
    primary.append("</metadata>")
    filelists.append("</filelists>")

    directory = os.path.join(args.outdir, "repodata")
    os.makedirs(directory, exist_ok=True)
    entries = [write_gzip(directory, "primary", "".join(primary)),
               write_gzip(directory, "filelists", "".join(filelists))]
    with open(os.path.join(directory, "repomd.xml"), "w", encoding="utf-8") as out:
        out.write(repomd(entries, 1700000000 + args.seed))
    for entry in entries:
        print("%s: %s (%d bytes, %d decompressed)"
              % (entry["type"], entry["href"], entry["size"], entry["open-size"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
