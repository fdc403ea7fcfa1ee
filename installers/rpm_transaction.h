#ifndef ZIRADIZI_INSTALLERS_RPM_TRANSACTION_H
#define ZIRADIZI_INSTALLERS_RPM_TRANSACTION_H

// The librpm transaction: a group that removes installed packages (dummy
// removers) and installs or upgrades others in one step.
//
// `runRpmTransaction` is the installer's side: it forks a child that runs
// the transaction through `RpmTransaction`, copies the child's standard
// output and standard error (librpm's labels, scriptlet output, the child's
// own error lines) to a sink, forwards a cancel request to the child and
// turns the child's exit status into the result.
//
// `RpmTransaction` is the thin wrapper over librpm that the child uses. It
// takes no lock of the parent process: every catalogue text it may need is
// looked up beforehand (`RpmTransactionTexts::load`), and it writes only to
// the standard streams.

#include <functional>
#include <string>

#include <rpm/rpmps.h>
#include <rpm/rpmts.h>

#include "packages/package.h"

class Repository;

// The catalogue texts of the child's errors, looked up in the parent.
struct RpmTransactionTexts {
  std::string readConfig;  // err_rpm_read_config
  std::string openDatabase;  // err_rpmdb_open
  std::string openPackage;  // err_pkgopen (%s: file name)
  std::string readPackage;  // err_pkgread_rpmts (%s: file name)
  std::string addPackage;  // err_pkg_instadd (%s: file name)
  std::string check;  // err_rpmtrans_check
  std::string run;  // err_rpmtrans_err

  // The texts of the current catalogue language.
  static RpmTransactionTexts load();
};

class RpmTransaction {
 public:
  // The texts are copied.
  explicit RpmTransaction(const RpmTransactionTexts& texts);
  // Quiet: releases what close() has not (a failure path of the child).
  ~RpmTransaction();
  RpmTransaction(const RpmTransaction&) = delete;
  RpmTransaction& operator=(const RpmTransaction&) = delete;

  // Reads the rpm configuration, creates the transaction set on "/" and
  // opens the package database read-write. Throws "err_rpm_read_config" or
  // "err_rpmdb_open" (4, 1, 1, 2).
  void open();
  // Adds an erase element for every installed instance of `name`; a
  // failure is written to standard error and the next instance follows.
  // Never throws.
  void remove(const std::string& name);
  // Adds the package's file as an install element with upgrade on. Unsigned
  // packages and packages whose key is unknown or untrusted are accepted.
  // The package's file-name text is the element's key and must outlive
  // run(). Throws an internal error for a dummy remover, "err_pkgopen"
  // (4, 1, 2, 2), "err_pkgread_rpmts" or "err_pkg_instadd" (4, 1, 1, 2).
  void add(const Package& package);
  // Checks dependencies; problems are printed to standard error and throw
  // "err_rpmtrans_check" (5, 1, 1, 3). Then orders the elements (a partial
  // order is a warning on standard error).
  void check();
  // Runs the transaction with one label line per package on standard
  // output. A failure prints the problems to standard error and throws
  // "err_rpmtrans_err" (6, 1, 3, 3).
  void run();
  // Releases the problem set and the transaction set. Safe to repeat.
  void close();

 private:
  void releaseProblems();

  rpmts ts;
  rpmps problems;
  RpmTransactionTexts texts;
};

// Receives the text that the transaction writes to the log and the error
// report: the "package <printed package>" lines, one per call with the line
// end, and the child's output in the pieces read from the pipe, in order.
// The installer hands each piece to an ErrorReportStream of level 0, which
// logs it and appends it to the error report. Must not throw.
typedef std::function<void(const std::string&)> RpmTransactionReport;

// Child exit statuses: 0 success, 1 any failure, 2 a failed dependency
// check (nothing was changed).
constexpr int kRpmChildFailed = 1;
constexpr int kRpmChildCheckFailed = 2;

// Installs `group` in one librpm transaction in a forked child. A dummy
// remover (type 'd' with an obsoletes entry) erases the installed packages
// (type 's') that it obsoletes in `repository`; every other package is
// installed or upgraded from its file.
//
// Reports the progress step "installing_pkglist" (also logged at level 0),
// then hands `report` one "package ..." line per package and the child's
// output. Returns when the child exits with status 0 (logs "Installation
// with rpm transaction OK" at level 1). Errors:
//   "err_rpmtrans_pipe", "err_rpmtrans_fork", "err_rpmtrans_noblock"
//     (4, 1, 1, 2) before the transaction starts;
//   "err_rpmtrans_read" (4, 1, 3, 2) when the pipe cannot be read (the
//     child is stopped and reaped first);
//   "user_canceled" when a cancel request was forwarded to the child and
//     the child did not succeed;
//   "err_rpmtrans_sig" (4, 1, 2, 2) when the child died of a signal;
//   "err_rpmtrans_check" (5, 1, 1, 3) when the dependency check failed;
//   "err_rpmtrans_failed" (6, 1, 3, 3) for any other failure of the child.
// The child is always reaped before this returns or throws.
void runRpmTransaction(const cpkgs_t& group, const Repository& repository,
                       const RpmTransactionReport& report);

#endif
