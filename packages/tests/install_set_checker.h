#ifndef ZIRADIZI_PACKAGES_TESTS_INSTALL_SET_CHECKER_H
#define ZIRADIZI_PACKAGES_TESTS_INSTALL_SET_CHECKER_H

// The install-set checker: an independent judge of a resolver's install
// list. It reads only the packages' own dependency lists, through
// Dependency::matches and Dependency::isSatisfiedBy, and never asks the
// resolver, the repository's indexes or the requirements' resolved lists,
// so a fault in any of those cannot hide itself.
//
// From the installed packages and the result it builds the final system F:
// the installed packages, minus those replaced (same name and architecture
// family as a non-installed result package), minus those obsoleted by a
// non-installed result package of another name (dummy removers included),
// plus the non-installed result packages. Then it checks:
//   (1) every start package is in the result; an installed start package
//       needs nothing, and a start package replaced by a newer build needs
//       a newer package of its name in the result;
//   (2) no package the resolver added shares its name with another result
//       package of a different version;
//   (3) no result package is black (when the caller passes the black list)
//       or of type 'z';
//   (4) every requirement of every non-installed result package ("rpmlib("
//       requirements aside) is met by some package of F;
//   (5) every requirement of an installed package kept in F that the
//       installed set met is still met by F;
//   (6) no two distinct packages of F, at least one of them new, conflict:
//       a declared conflict of either one matches a provide of the other,
//       or both carry the same path as file provides, not both directories,
//       with a different MD5 or link target. As in the repository's
//       conflicts index, packages of one name never conflict by files on the
//       same architecture or at the same version, and a package does not
//       conflict with an installed package of its own name and architecture
//       family (the one it replaces).
// Requirements are met through the provides list or the self-provide;
// conflicts and obsoletes match the provides list only, as the repository's
// indexes do.

#include <set>
#include <string>
#include <vector>

#include "packages/package.h"

namespace install_set {

struct Input {
  // Every package the resolution could see; a result package outside it
  // (dummies aside) is reported.
  std::vector<const Package*> all;
  // The installed packages.
  std::vector<const Package*> installed;
  // The start list given to the resolver, and the list it left.
  cpkgs_t start;
  cpkgs_t result;
  // The resolver's black list, when the caller has it.
  std::set<const Package*> black;
};

struct Verdict {
  // One line per violation, each starting with its check's number, "(4)".
  std::vector<std::string> problems;

  bool ok() const { return problems.empty(); }
  // The problems, one a line.
  std::string text() const;
};

// The final system F of `input`, in the order: installed packages kept (in
// the order of `installed`), then the new result packages (in result order).
std::vector<const Package*> finalSystem(const Input& input);

// Runs the six checks.
Verdict check(const Input& input);

// Equal texts, or two of i386, i486, i586 and i686.
bool sameArchFamily(const char* a, const char* b);

}  // namespace install_set

#endif
