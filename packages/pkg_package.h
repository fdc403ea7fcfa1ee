#ifndef ZIRADIZI_PACKAGES_PKG_PACKAGE_H
#define ZIRADIZI_PACKAGES_PKG_PACKAGE_H

// `PkgPackage`: a port of the FreeBSD ports tree. Its file name is the
// port's origin, the path relative to the ports directory ("lang/perl5.8").
// Name, version, options file and package name are asked from the port's
// make variables, the build time from the "$FreeBSD:" revision line of its
// Makefile; the port's options file (what "make config" would write) is
// written from a map of options before the port is built.
//
// Use: construct (placeholder name and version), setDirectory (the ports
// directory), setFilename (the origin), readInfo; then writeOptions as
// often as needed. A port has no requires, provides, conflicts or
// obsoletes of its own.

#include <map>
#include <string>

#include "packages/package.h"

// Whether the text is a port origin: exactly one '/', a non-empty category
// and port name on either side, each beginning with a letter or digit and
// made only of letters, digits and "._+@-". Everything that names a port in
// a command line passes this test first.
bool is_port_origin(const std::string& text);

// A port option name as make config writes it: letters, digits and "_"
// only, at least one.
bool isPortOptionName(const std::string& name);

class PkgPackage : public Package {
 public:
  // Option name -> "on" or "off", written in the map's order.
  typedef std::map<std::string, std::string> options_t;

  PkgPackage(const std::string& name, const std::string& versionText);
  ~PkgPackage() override;

  // Stores the ports directory. One that is not a directory throws
  // (3, 1, 2, 3) "PkgPackage: can't set directory <D>: no such directory".
  void setDirectory(const std::string& directory);

  // Reads the port named by the file name from the ports directory:
  // readPortVersion, then readPortTime. Without a file name: the internal
  // error of this unit; without a ports directory: (3, 1, 2, 3) "Unable to
  // create FreeBSD port package from <path>: portsdir undefined.".
  void readInfo() override;

  // Runs "cd <portsdir>/<path> && <make> -V PORTNAME -V PORTVERSION
  // -V PORTREVISION -V PORTEPOCH -V OPTIONSFILE -V PKGNAME", where <make>
  // is $MAKE_CMD when that is set and not empty, else "make", and takes the
  // first six output lines: the name (interned), the version text
  // "[epoch:]version[-revision]" (an epoch "0" counts as none; a revision,
  // "0" included, is appended whenever it is not empty) parsed as the
  // package's version, the options file and the package name.
  // Failures: a missing port directory (1, 1, 1, 2) "err_get_port_version";
  // no Makefile (1, 1, 1, 2) "err_port_makefile"; fewer than six lines
  // (4, 1, 1, 2) "err_pkg_readinfo"; a failing make: its command error.
  void readPortVersion(const std::string& path);

  // Takes the build time from the first Makefile line that reads
  // "<word> $FreeBSD: <file> <revision> Y/M/D h:m:s <author> Exp $" (local
  // time). A Makefile that cannot be opened throws (4, 1, 1, 2)
  // "err_open_port_makefile"; without such a line the "err_port_mtime"
  // text and the path are logged at level 1 and the build time stays.
  void readPortTime(const std::string& path);

  // Writes the options file in the format of "make config": the header
  // lines, "_OPTIONS_READ=<pkgname>", then "WITH_<name>=true" or
  // "WITHOUT_<name>=true" per option. Every value is checked before
  // anything is touched: one that is neither "on" nor "off" throws
  // (1, 1, 1, 3) "err_port_bad_option" and leaves the old file as it was;
  // so does a name that isPortOptionName refuses ("Unexpected option name:
  // " and the quoted name), since the name becomes a make variable.
  // The directory of the file is created when missing. Errors get the
  // context "err_port_mk_options" with the origin, (4, 1, 1, 2) where the
  // codes are still 0. Without an options file (OPTIONSFILE empty) only a
  // console warning is written.
  void writeOptions(const options_t& options);

  const std::string& getOptionsFile() const { return optionsFile_; }
  const std::string& getPkgName() const { return pkgName_; }
  const std::string& getPortsDir() const { return portsDir_; }

 private:
  std::string optionsFile_;
  std::string pkgName_;
  std::string portsDir_;
};

#endif
