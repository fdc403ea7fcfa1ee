#ifndef ZIRADIZI_CONFIGURATORS_INSTALL_PKG_H
#define ZIRADIZI_CONFIGURATORS_INSTALL_PKG_H

// `InstallPkg`: the installer of FreeBSD, whose packages are ports. Created
// by `BSDPortsConfigurator::createInstaller`; it lives here, beside its
// configurator, because it calls the concrete configurator's port
// operations.
//
// resolveAll lists the bootstrapper and selected packages, hands the
// selected components' port options to the configurator, re-indexes the
// ports tree, loads the ports INDEX into the repository and lets the
// resolver look at the set (its errors are warnings only: the ports builds
// pull in their own dependencies). install builds each selected port
// itself, through the product's make target "lr-install" when the ports
// tree offers it ("lr-install-check" succeeds), else through portupgrade.
// Nothing is downloaded and no disk space is asked for.

#include <istream>
#include <string>

#include "installers/installer.h"

class Repository;

// Loads a ports INDEX (one port per line, 13 or more '|'-separated fields)
// into `repository`. `portsdir` is the ports directory (trailing '/'
// ignored); a line whose field 2 does not lie below it is skipped, and so
// are short lines and lines whose field 1 is no "name-version". A name the
// repository does not hold yet becomes a new package, type 'b' under
// "lumrod/", else 'u'; the new packages are added only at the end. Then the
// newest package of each name met gets its self-provide and a requirement
// on the name of each entry of field 12 of the last line of that name.
// Every skip is a level-3 warning. The cancel check runs before each line;
// a cancel leaves the repository as it was.
void loadPortsIndex(std::istream& index, const std::string& portsdir, Repository& repository);

#endif
