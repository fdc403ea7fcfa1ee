#include "installers/rpm_transaction.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>
#include <sstream>
#include <vector>

#include <boost/format.hpp>
#include <rpm/rpmcli.h>
#include <rpm/rpmdb.h>
#include <rpm/rpmlib.h>
#include <rpm/rpmio.h>

#include "core/error.h"
#include "core/progress.h"
#include "core/progress_step.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "messages/messages.h"
#include "packages/repository.h"

namespace {

std::string filled(const std::string& text, const std::string& value) {
  return (boost::format(text) % value).str();
}

bool isDummyRemover(const Package& package) {
  return package.getType() == 'd' && package.getObsolete(0) != nullptr;
}

// The child's own lines go straight to its descriptors, after what librpm
// has buffered in stdio, so that the order in the pipe is the order of
// writing. The child has no other output, so a failed write is dropped.
void say(int fd, const std::string& text) {
  std::fflush(stdout);
  std::fflush(stderr);
  write_all(fd, text);
}

}  // namespace

RpmTransactionTexts RpmTransactionTexts::load() {
  RpmTransactionTexts texts;
  texts.readConfig = Messages::getMessage("err_rpm_read_config");
  texts.openDatabase = Messages::getMessage("err_rpmdb_open");
  texts.openPackage = Messages::getMessage("err_pkgopen");
  texts.readPackage = Messages::getMessage("err_pkgread_rpmts");
  texts.addPackage = Messages::getMessage("err_pkg_instadd");
  texts.check = Messages::getMessage("err_rpmtrans_check");
  texts.run = Messages::getMessage("err_rpmtrans_err");
  return texts;
}

RpmTransaction::RpmTransaction(const RpmTransactionTexts& texts)
    : ts(nullptr), problems(nullptr), texts(texts) {}

RpmTransaction::~RpmTransaction() { close(); }

void RpmTransaction::open() {
  if (rpmReadConfigFiles(nullptr, nullptr) != 0) throw error(4, 1, 1, 2) << texts.readConfig;
  ts = rpmtsCreate();
  // librpm keeps "/" when it refuses the empty root; the result is not used.
  rpmtsSetRootDir(ts, "");
  if (rpmtsOpenDB(ts, O_RDWR) != 0) throw error(4, 1, 1, 2) << texts.openDatabase;
  problems = nullptr;
}

void RpmTransaction::remove(const std::string& name) {
  rpmdbMatchIterator iterator = rpmtsInitIterator(ts, RPMDBI_LABEL, name.c_str(), 0);
  Header header;
  while ((header = rpmdbNextIterator(iterator)) != nullptr) {
    unsigned int offset = rpmdbGetIteratorOffset(iterator);
    if (offset == 0) continue;
    if (rpmtsAddEraseElement(ts, header, static_cast<int>(offset)) != 0) {
      say(STDERR_FILENO, "Failed adding " + name + " to transaction (erase)\n");
    }
  }
  rpmdbFreeIterator(iterator);
}

void RpmTransaction::add(const Package& package) {
  if (isDummyRemover(package)) {
    throw error(3, 1, 2, 3)
        << "RpmTransaction::add(): pkg is dummyRemover, use 'remove()' method instead.";
  }
  const std::string& fileName = package.getFilename();
  FD_t fd = Fopen(fileName.c_str(), "r.ufdio");
  if (fd == nullptr || Ferror(fd)) {
    if (fd != nullptr) Fclose(fd);
    throw error(4, 1, 2, 2) << filled(texts.openPackage, fileName);
  }
  Header header = nullptr;
  rpmRC rc = rpmReadPackageFile(ts, fd, fileName.c_str(), &header);
  if (rc != RPMRC_OK && rc != RPMRC_NOTTRUSTED && rc != RPMRC_NOKEY) {
    headerFree(header);
    Fclose(fd);
    throw error(4, 1, 1, 2) << filled(texts.readPackage, fileName);
  }
  // The key is the package's own file-name text, which outlives the run:
  // librpm's progress callback opens the file by it.
  int added = rpmtsAddInstallElement(ts, header, static_cast<fnpyKey>(fileName.c_str()), 1,
                                     nullptr);
  headerFree(header);
  Fclose(fd);
  if (added != 0) throw error(4, 1, 1, 2) << filled(texts.addPackage, fileName);
}

void RpmTransaction::releaseProblems() {
  if (problems != nullptr) problems = rpmpsFree(problems);
  problems = nullptr;
}

void RpmTransaction::check() {
  int checked = rpmtsCheck(ts);
  releaseProblems();
  problems = rpmtsProblems(ts);
  if (checked != 0 || rpmpsNumProblems(problems) > 0) {
    std::fflush(stdout);
    rpmpsPrint(stderr, problems);
    std::fflush(stderr);
    releaseProblems();
    throw error(5, 1, 1, 3) << texts.check;
  }
  int unordered = rpmtsOrder(ts);
  if (unordered != 0) {
    say(STDERR_FILENO, "Warning: " + std::to_string(unordered) +
                           " of (added) packages could not be ordered\n\n");
  }
}

void RpmTransaction::run() {
  rpmprobFilterFlags filter = rpmtsFilterFlags(ts);
  rpmtsClean(ts);
  rpmtsSetNotifyCallback(ts, rpmShowProgress,
                         reinterpret_cast<rpmCallbackData>(static_cast<std::intptr_t>(INSTALL_LABEL)));
  int result = rpmtsRun(ts, nullptr, filter);
  std::fflush(stdout);
  releaseProblems();
  problems = rpmtsProblems(ts);
  if (result > 0) {
    say(STDERR_FILENO, "Error while running transaction\n");
    if (rpmpsNumProblems(problems) > 0) {
      rpmpsPrint(stderr, problems);
      std::fflush(stderr);
    }
  }
  if (result != 0) throw error(6, 1, 3, 3) << texts.run;
}

void RpmTransaction::close() {
  releaseProblems();
  if (ts != nullptr) ts = rpmtsFree(ts);
  ts = nullptr;
}

namespace {

// The names of the installed packages (type 's') that each dummy remover of
// `group` obsoletes in `repository`, in group order; empty for the other
// members. Looked up in the parent: a lookup may rebuild the repository's
// indexes, which logs.
std::vector<std::set<std::string>> namesToErase(const cpkgs_t& group,
                                                const Repository& repository) {
  std::vector<std::set<std::string>> names(group.size());
  for (std::size_t i = 0; i < group.size(); ++i) {
    if (!isDummyRemover(*group[i])) continue;
    const Repository::pkg_range_t obsoleted = repository.getObsoletedBy(group[i]);
    for (auto it = obsoleted.first; it != obsoleted.second; ++it) {
      if (it->second->getType() == 's') names[i].insert(it->second->getName());
    }
  }
  return names;
}

// The child: runs the transaction with its standard output and standard
// error on the pipe, and never returns.
[[noreturn]] void runChild(int readEnd, int writeEnd, const cpkgs_t& group,
                           const std::vector<std::set<std::string>>& erased,
                           const RpmTransactionTexts& texts) {
  ::close(readEnd);
  ::dup2(writeEnd, STDOUT_FILENO);
  ::dup2(writeEnd, STDERR_FILENO);
  int status = 0;
  try {
    RpmTransaction transaction(texts);
    try {
      transaction.open();
      for (std::size_t i = 0; i < group.size(); ++i) {
        if (!isDummyRemover(*group[i])) {
          transaction.add(*group[i]);
          continue;
        }
        for (const std::string& name : erased[i]) transaction.remove(name);
      }
      transaction.check();
      say(STDOUT_FILENO, "Committing changes...\n");
      transaction.run();
    } catch (...) {
      transaction.close();
      throw;
    }
    transaction.close();
  } catch (const error& failure) {
    say(STDERR_FILENO, "ERROR: " + failure.getText());
    // A failed dependency check has changed nothing; the parent reports it
    // as such.
    status = failure.getClass() == 5 ? kRpmChildCheckFailed : kRpmChildFailed;
  } catch (...) {
    say(STDERR_FILENO, "Unexpected error (exeption) occures.\n");
    status = kRpmChildFailed;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  ::close(STDOUT_FILENO);
  ::close(STDERR_FILENO);
  ::close(writeEnd);
  // _exit: exit() would run the parent's atexit work and flush buffers that
  // the fork copied.
  ::_exit(status);
}

// Stops and reaps the child when the parent leaves before it has done so.
struct ChildGuard {
  pid_t pid;
  int readEnd;
  bool reaped = false;

  ~ChildGuard() {
    if (readEnd >= 0) ::close(readEnd);
    if (!reaped) {
      ::kill(pid, SIGTERM);
      int status;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
};

// Bounds one drain so that a descendant that keeps writing cannot hold the
// loop away from the cancel check and the exit check.
constexpr std::size_t kDrainLimit = 1 << 20;
constexpr int kPollMilliseconds = 500;

enum class DrainResult { nothing, data, endOfFile };

// Reads what the pipe holds, up to kDrainLimit bytes, and hands it on in
// order. Returns data when something was read. A read error stops and
// reaps the child and throws "err_rpmtrans_read".
DrainResult drain(ChildGuard& child, const RpmTransactionReport& report) {
  char buffer[65536];
  std::size_t total = 0;
  while (total < kDrainLimit) {
    ssize_t got = ::read(child.readEnd, buffer, sizeof buffer);
    if (got > 0) {
      report(std::string(buffer, static_cast<std::size_t>(got)));
      total += static_cast<std::size_t>(got);
      continue;
    }
    if (got == 0) return total > 0 ? DrainResult::data : DrainResult::endOfFile;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    // A child already reaped is not signalled: its process id may be
    // another process's by now.
    if (!child.reaped) {
      ::kill(child.pid, SIGTERM);
      int status;
      while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
      }
      child.reaped = true;
    }
    throw error(4, 1, 3, 2) << Messages::getMessage("err_rpmtrans_read");
  }
  return total > 0 ? DrainResult::data : DrainResult::nothing;
}

bool childExited(ChildGuard& child, int& status) {
  pid_t done = ::waitpid(child.pid, &status, WNOHANG);
  if (done > 0) child.reaped = true;
  return done > 0;
}

}  // namespace

void runRpmTransaction(const cpkgs_t& group, const Repository& repository,
                       const RpmTransactionReport& report) {
  progressStep("installing_pkglist", Messages::getMessage("installing_pkglist"));
  const std::vector<std::set<std::string>> erased = namesToErase(group, repository);
  for (const Package* package : group) {
    std::ostringstream line;
    line << "package " << *package << '\n';
    report(line.str());
  }

  const RpmTransactionTexts texts = RpmTransactionTexts::load();
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    const int pipeErrno = errno;
    throw error(4, 1, 1, 2) << filled(Messages::getMessage("err_rpmtrans_pipe"),
                                      system_error_text(pipeErrno));
  }
  const std::string& forkText = Messages::getMessage("err_rpmtrans_fork");
  // What the parent has buffered must not be written a second time by the
  // child.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) {
    int forkErrno = errno;
    ::close(ends[0]);
    ::close(ends[1]);
    throw error(4, 1, 1, 2) << filled(forkText, system_error_text(forkErrno));
  }
  if (pid == 0) runChild(ends[0], ends[1], group, erased, texts);

  ChildGuard child{pid, ends[0]};
  ::close(ends[1]);
  int flags = ::fcntl(child.readEnd, F_GETFL);
  if (flags < 0 || ::fcntl(child.readEnd, F_SETFL, flags | O_NONBLOCK) != 0) {
    const int fcntlErrno = errno;
    throw error(4, 1, 1, 2) << filled(Messages::getMessage("err_rpmtrans_noblock"),
                                      system_error_text(fcntlErrno));
  }

  int status = 0;
  bool exited = false;
  bool cancelForwarded = false;
  for (;;) {
    if (!exited) exited = childExited(child, status);
    if (!exited && Progress::takeCancelRequest()) {
      ::kill(child.pid, SIGTERM);
      cancelForwarded = true;
    }
    DrainResult drained = drain(child, report);
    // After the child has exited, what it wrote is in the pipe and has just
    // been read; a descendant that still holds the pipe is not waited for.
    if (exited) break;
    if (drained == DrainResult::data) continue;
    if (drained == DrainResult::endOfFile) {
      // Every writer has closed the pipe: the child is ending.
      ::poll(nullptr, 0, 10);
    } else {
      pollfd waitFor{child.readEnd, POLLIN, 0};
      ::poll(&waitFor, 1, kPollMilliseconds);
    }
  }
  ::close(child.readEnd);
  child.readEnd = -1;

  bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (cancelForwarded && !succeeded) Progress::checkCancel();
  if (WIFSIGNALED(status)) {
    throw error(4, 1, 2, 2) << Messages::getMessage("err_rpmtrans_sig");
  }
  if (!succeeded) {
    if (WEXITSTATUS(status) == kRpmChildCheckFailed) {
      throw error(5, 1, 1, 3) << Messages::getMessage("err_rpmtrans_check");
    }
    throw error(6, 1, 3, 3) << Messages::getMessage("err_rpmtrans_failed");
  }
  LogStream(1) << "Installation with rpm transaction OK" << std::endl;
}
