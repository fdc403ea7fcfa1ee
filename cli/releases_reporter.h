#ifndef ZIRADIZI_CLI_RELEASES_REPORTER_H
#define ZIRADIZI_CLI_RELEASES_REPORTER_H

// The answers about the product catalogue:
//   ReleasesReporter  "--show-all-releases" and "--show-releases" (listing
//                     mode), "--check-updates" (updates mode);
//   OSListReporter    "--show-os-list".
// Both read the catalogue's release list at print time and change nothing.
// The catalogue is not owned: the command-line flow keeps it alive while the
// report prints.
//
// ReleasesReporter
//   Empty release list: the plain base report, ok "There are no updates..."
//   in updates mode, error "There are no suitable product versions" in
//   listing mode.
//   Text form, both modes alike, every release, no grades:
//     ---  prod_id  release_id  (description)  ---
//     <product id> <release id> (<release name>)
//   XML form: the status document (ok) with the element "releases" holding
//   one "release" (attributes id, action[, update_grade]; child
//   "description" with the release name) per release of a product that a
//   release selection of the options names. Updates mode leaves out the
//   up-to-date releases and grades the others by their pending updates:
//   "minor" for micro-updates, "major" for component upgrades. The action is
//   the update mode's report name; a release whose update mode has not been
//   computed fails the report with that internal error, before anything is
//   printed.
//
// OSListReporter
//   Text form: for every selected release, one line per build, no header:
//     <vendor><version>": " right-aligned in 15 columns, then the file name
//     of the build description.
//   XML form: refused with the user error "err_src_xmlblist".

#include <ostream>

#include "core/checked_pointer"
#include "services/reporter.h"

class BuildManager;

class ReleasesReporter : public Reporter {
 public:
  enum : int { MODE_LISTING = 0, MODE_UPDATES = 1 };

  // `catalogue`: not owned; null fails when printed.
  ReleasesReporter(BuildManager* catalogue, int mode);
  ~ReleasesReporter() override;

  std::ostream& put(std::ostream& out) const override;

 private:
  checked_pointer<BuildManager> catalogue_;
  int mode_;
};

class OSListReporter : public Reporter {
 public:
  // `catalogue`: not owned; null fails when printed.
  explicit OSListReporter(BuildManager* catalogue);
  ~OSListReporter() override;

  std::ostream& put(std::ostream& out) const override;

 private:
  checked_pointer<BuildManager> catalogue_;
};

#endif
