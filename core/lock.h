#ifndef ZIRADIZI_CORE_LOCK_H
#define ZIRADIZI_CORE_LOCK_H

// The single-instance lock file "/tmp/zoz-odavezoza.lock".
//
// Three one-byte regions of the file serve as independent exclusive locks,
// called slots:
//   slot 0  an installer run is in progress (held by the running installer)
//   slot 1  the remote status server is running (held by the server process)
//   slot 2  one process is reading or writing the shared status segment
//           (held for the duration of one StatusShm access)
//
// The locks are POSIX advisory record locks (fcntl). They belong to the
// process: they exclude other processes, never threads of this process, they
// go away when the process ends or closes any descriptor of the file, and a
// forked child does not inherit them. The file is therefore opened once per
// process and kept open as long as at least one Lock object lives; it is
// closed when the last one goes. The file is never truncated or written.
//
// The name lies in a world-writable directory, so the file is used only when
// it passes the log file's checks: a regular file with a single link, owned
// by the effective user; such a file is never replaced. Anything else at the
// name (another user's file, a FIFO, a socket, a symbolic link, a second
// name of another file) is replaced in one step by a file made beside it,
// another user's directory changes places with that file and stands beside
// the name with what it holds ("<name>.moved-XXXXXX"), so the name is never
// free for a planter (open_own_file); one level-1 warning line in the log
// tells it. When that fails (a directory of root's own), the opening fails
// with "err_lock_file".
//
// A slot counts only on the file that the name leads to: a take that finds
// the name leading to another file after it locked (two runs that made the
// file at one moment, a cleaner that removed it after this process opened
// it) gives its file up and starts over with the name's, unless the process
// holds other slots of its file.
//
// The descriptor and the number of live Lock objects are guarded by a mutex,
// so threads may create and destroy Lock objects concurrently. A blocking
// take does not hold that mutex while it waits.
//
// The lock file is root's, as the log file "/tmp/ziradizi3.log" and the
// status segment are (ownsSharedState). A process of another user only
// looks: its Lock::test reads root's file's locks from the kernel's table
// ("/proc/locks") without opening, creating or removing anything, since
// root's file (mode 0600) is not open to it and the sticky /tmp would not
// let it remove the file anyway. The start-up takes no slot in such a run
// and the status accesses take none either.

#include <sys/types.h>

#include <string>

// Whether this process owns the names that every run of the installer on the
// machine shares: the lock file, the log file "/tmp/ziradizi3.log" and the
// status segment. Only root's runs do, as only root installs. A run of
// another user (one that installs nothing: the reports, the status query)
// works beside them: it takes, creates, changes and removes none of them,
// so that root's next run finds them as root left them.
bool ownsSharedState();

class Lock {
 public:
  static constexpr const char* kPath = "/tmp/zoz-odavezoza.lock";
  static constexpr int kSlots = 3;

  // Takes `slot` (0, 1 or 2), opening the lock file first when it is not
  // open. With `wait` it blocks until the slot is free (interrupting signals
  // do not end the wait); without it, a slot held by another process throws
  // "err_lock_locked" (4, 2, 1, 1) at once. Other failures: "err_lock_file"
  // (the file can neither be opened nor made anew; a directory of root's own
  // under the name is not removed), "err_bad_semnum" (slot out of range),
  // "err_lock_failed" (also when the name led to another file after each of
  // ten takes). A failed take holds nothing and leaves the live count
  // unchanged.
  Lock(int slot, bool wait);

  // Releases the slot when release() has not done so; a failure is logged at
  // level 1 and not thrown.
  ~Lock();

  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  // Gives the slot up now: unlocks it, lowers the live count and closes the
  // file when this was the last live Lock. Throws "err_unlock_failed" when
  // the unlock fails (the slot then still counts as held and the destructor
  // tries again) and "err_lock_shutdown" when closing the file fails (the
  // failure is also logged at level 1). Does nothing once the slot has been
  // released.
  void release();

  int slot() const { return slot_; }
  bool held() const { return held_; }

  // The process id of another process that holds `slot`, or 0 when the slot
  // is free or held only by this process. Opens the file when needed (that
  // opening is not counted; the file then stays open) and never takes or
  // releases anything. Throws "err_bad_semnum" or "err_lock_test".
  // In a process that does not own the shared state the file is neither
  // opened nor made: only a regular file of root's with one link counts,
  // and its holder comes from the kernel's lock table (anything else at the
  // name, or nothing, is a free slot); a table that cannot be read throws
  // "err_lock_test".
  static pid_t test(int slot);

  // The number of live Lock objects in this process.
  static unsigned liveCount();
  // Whether this process has the lock file open.
  static bool fileOpen();

 private:
  int slot_;
  bool held_;
};

// The holder of byte `slot` of the file (device numbers `major`:`minor`,
// inode `inode`) in the text of the kernel's lock table ("/proc/locks"): the
// process id of the first lock of a process or open file description
// (POSIX or OFDLCK, read or write) that covers the byte, or 0 when none
// does. Waiting requests (lines with "->") hold nothing; lines of another
// form are skipped.
pid_t lockHolderInTable(const std::string& table, unsigned major, unsigned minor,
                        unsigned long long inode, int slot);

// Test seam: the function that closes the lock file's descriptor (::close
// unless replaced), so that a failing close can be shown. Pass nullptr to
// restore ::close.
namespace lock_seam {
using CloseFunction = int (*)(int);
void setCloseFunction(CloseFunction function);
}  // namespace lock_seam

#endif
