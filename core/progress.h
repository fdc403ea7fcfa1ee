#ifndef ZIRADIZI_CORE_PROGRESS_H
#define ZIRADIZI_CORE_PROGRESS_H

// Progress of the running installation, published in a shared status record
// that other processes (the remote status server, "--query-status") read,
// and the process-wide cancellation state.
//
// The record lives in a System V shared-memory segment with the fixed key
// 321456. Every access (StatusShm) holds lock slot 2 of the lock file, which
// serialises the processes, and a process-local mutex, which serialises the
// threads of this process (slot 2 alone cannot: record locks belong to the
// process, and one thread's unlock would drop another thread's protection).

#include <sys/ipc.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "core/lock.h"
#include "core/signal_wake.h"

// The shared record, a format shared between processes: host byte order,
// 20564 bytes, no implicit padding. Text fields hold NUL-terminated bytes; a
// longer text is cut to the field size less one byte.
struct StatusRecord {
  std::uint32_t stage;       // 0 to 4 (see Progress::stage)
  std::uint32_t last_stage;  // always written as 4
  char stage_id[80];
  char stage_title[4096];    // catalogue text in the installer's language
  std::uint32_t step;        // 1-based within the stage; 0 before the first
  std::uint32_t step_count;  // number of steps of the stage
  char step_id[80];
  char step_title[4096];
  std::uint8_t finished;  // 0 or 1
  std::uint8_t failed;    // 0 or 1
  char error_text[8096];  // error text of a failed run
  char cookie[4096];      // secure cookie; empty: requests are not checked
  char unused[2];
};

static_assert(sizeof(StatusRecord) == 20564, "StatusRecord is shared between processes");
static_assert(offsetof(StatusRecord, stage) == 0);
static_assert(offsetof(StatusRecord, last_stage) == 4);
static_assert(offsetof(StatusRecord, stage_id) == 8);
static_assert(offsetof(StatusRecord, stage_title) == 88);
static_assert(offsetof(StatusRecord, step) == 4184);
static_assert(offsetof(StatusRecord, step_count) == 4188);
static_assert(offsetof(StatusRecord, step_id) == 4192);
static_assert(offsetof(StatusRecord, step_title) == 4272);
static_assert(offsetof(StatusRecord, finished) == 8368);
static_assert(offsetof(StatusRecord, failed) == 8369);
static_assert(offsetof(StatusRecord, error_text) == 8370);
static_assert(offsetof(StatusRecord, cookie) == 16466);
static_assert(offsetof(StatusRecord, unused) == 20562);

// The text of one of the record's fields: its bytes up to the first NUL,
// or the whole field where a writer left none.
template <std::size_t N>
std::string recordText(const char (&field)[N]) {
  std::size_t length = 0;
  while (length < N && field[length] != '\0') ++length;
  return std::string(field, length);
}

// Copies `text` into a text field of `size` bytes: at most size - 1 bytes,
// then a NUL.
void copyToField(char* field, std::size_t size, const std::string& text);
template <std::size_t N>
void copyToField(char (&field)[N], const std::string& text) {
  copyToField(field, N, text);
}

// One access to the status record: takes the process-local mutex and lock
// slot 2 (waiting), gets the segment (created when missing, mode 0600) and
// attaches it; the destructor detaches it and releases both. The segment is
// root's (ownsSharedState): in a process of root's, a segment under the key
// that is not root's (its owner or its creator is another user, whatever its
// size) is marked for removal and root's own made exclusively (IPC_EXCL);
// when another user's segment takes the key in between (a loop of theirs),
// the key is looked at again, up to 10000 times (such a loop can take the
// freed key first many times in a row).
// The first replacement of the process is told by one warning line at level
// 1, later ones are not. When the segment cannot be obtained all the same
// (a segment of root's of another size, limits such as every identifier of
// the system taken by another user, a key that never held still), this
// access and every later one of the process work on a record of the
// process's own instead (still under slot 2), which it made then: a memory
// mapping that the processes it forks afterwards share with it (the status
// server sees the run's progress in it), which no other process sees. It
// never goes back to the segment, so that the run and its server keep to
// one record. The first such access of the process logs at level 0 the
// line "Error: Can't create/access to shm segment: <system error>" and the
// catalogue text "status_not_shared"; later ones log nothing.
// A process of another user never gets, makes or changes the segment and
// takes no slot: every access works on its own record and logs nothing. A
// failing attach throws `error` (4, 1, 1, 2) "Can't access to shm segment:
// <system error>".
//
// Accesses must not nest within one thread (that throws an internal error).
class StatusShm {
 public:
  static constexpr key_t kKey = 321456;
  static constexpr std::size_t kSize = sizeof(StatusRecord);

  StatusShm();
  ~StatusShm();
  StatusShm(const StatusShm&) = delete;
  StatusShm& operator=(const StatusShm&) = delete;

  // The record to read or write: the attached segment, or the process's own.
  StatusRecord& record();
  // Whether this access uses the shared segment.
  bool shared() const { return in_use_; }
  // Whose record the access uses when it is not the segment: the process
  // that made it, which is this one or, in a process forked after it was
  // made, the one it was forked from, with which it is shared; -1 for a
  // record that no other process shares (one the system would not map as
  // shared memory: a forked process holds a copy of it); 0 when the access
  // uses the segment.
  pid_t recordMaker() const;
  // Why the access does not use the segment: the system's reason why it
  // could not be had (in a process of root's), else "".
  std::string whyNotShared() const;
  // Marks the segment for deletion (IPC_RMID); the system deletes it once
  // every process has detached. A failure is logged as a warning.
  void markForRemoval();

 private:
  class ThreadGuard {
   public:
    ThreadGuard();
    ~ThreadGuard();
    ThreadGuard(const ThreadGuard&) = delete;
    ThreadGuard& operator=(const ThreadGuard&) = delete;

   private:
    std::unique_lock<std::mutex> lock_;
  };

  ThreadGuard guard_;
  std::optional<Lock> lock_;  // slot 2; none in a process of another user
  bool in_use_;
  int shm_id_;
  void* address_;
};

// Test seam: the function that attaches the segment (::shmat unless
// replaced), so that a failing attach can be shown. Pass nullptr to restore
// ::shmat.
namespace status_shm_seam {
using AttachFunction = void* (*)(int, const void*, int);
void setAttachFunction(AttachFunction function);
// Forgets that this process has told of a replaced or an unusable segment
// and drops the record of its own that it fell back to, so that a test case
// that stands for a run of its own starts as a new process would.
void startAsANewProcess();
}  // namespace status_shm_seam

// The operations of progress reporting and cancellation. Progress holds no
// data; every operation is static and may also be called on an object.
class Progress {
 public:
  // Stage numbers, with their ids and catalogue title keys:
  //   0 "init"     "progress_stage_init"
  //   1 "prep"     "progress_stage_prep"
  //   2 "resolv"   "progress_stage_resolv"
  //   3 "download" "progress_stage_download"
  //   4 "inst"     "install_start"
  enum StageNumber { kInit = 0, kPrep = 1, kResolv = 2, kDownload = 3, kInst = 4 };
  static constexpr int kLastStage = 4;

  // Cancellation states.
  enum CancelState { kCancelNone = 0, kCancelRequested = 1, kCancelTaken = 2, kCancelStopped = 3 };

  // Starts a stage with the given number of steps (step 0, not finished, not
  // failed). A number outside 0-4 is stored but keeps the previous stage id
  // and title. Logs at level 3. Never throws.
  static void stage(int stage, int steps);
  // Advances to the next step of the current stage; a step beyond the count
  // raises the count. `id` is a catalogue key, `title` the text shown. Logs
  // at level 3. Never throws.
  static void step(const std::string& id, const std::string& title);
  // Marks the run finished without failure. Never throws. `alongside`, when
  // given, runs within the same access, after the mark: whoever reads the
  // record after the mark sees what `alongside` did as well, and whoever
  // sees what it did and then reads the record finds the mark (a web
  // installation job publishes its own end there). It runs also when the
  // access fails, and only once; what it throws is contained as the
  // access's failures are.
  static void finish(const std::function<void()>& alongside = {});
  // Marks the run finished and failed with the error text, the passwords of
  // its URLs masked (maskUrlPasswords of log/url_mask.h) before it is cut to
  // the field's size: the status server sends it out. Never throws.
  // `alongside` as for finish.
  static void fail(const std::string& text, const std::function<void()>& alongside = {});
  // Stores the secure cookie that remote status requests must carry. Errors
  // pass.
  static void setCookie(const std::string& cookie);

  // Cancellation, process-wide, lock-free:
  // Records a termination request (0 -> 1 with the signal number; 0 for the
  // web interface's cancel). Async-signal-safe: the handler of SIGINT,
  // SIGHUP and SIGTERM calls it. In any state other than 0 nothing changes.
  static void requestCancel(int signal);
  // Takes a pending request (1 -> 2); true when this call took it. The taker
  // stops what it runs (a command's whole process group, the librpm child,
  // a transfer, a prompt).
  static bool takeCancelRequest();
  // True only once the run has stopped (state 3).
  static bool isCancelled();
  // Back to no request (state 0, signal 0).
  static void resetCancel();
  // The checkpoint: in state 1 or 2 moves to 3, logs the termination line at
  // level 2 and throws the user error "user_canceled" (2, 2, 2, 1); in states
  // 0 and 3 does nothing.
  static void checkCancel();

  // The checkpoint of a wait that a termination signal ends, whichever
  // thread took its request: as checkCancel, and in state 3 with a signal
  // number throws the same user error (the taker has logged the line).
  static void checkSignalled();

  // What the handler of SIGINT, SIGHUP and SIGTERM does: requestCancel with
  // the signal number, then one byte into terminationWake(), so that the
  // wait that serves the web interface wakes whichever thread ran the
  // handler and even when the signal came while it was not waiting yet.
  // The byte is written for every signal, also when a request was pending
  // already. Async-signal-safe.
  static void noteTerminationSignal(int signal);
  // The pipe of the termination signals. The program opens it before it
  // installs the handler; a wait polls its read end (fd(), -1 before it is
  // open), drains it and then runs checkSignalled.
  static SignalWake& terminationWake();

  // The current cancellation state (CancelState) and the signal number of
  // the request.
  static int cancelState();
  static int cancelSignal();
  // True when the calling thread took the request (a stopper or a
  // checkpoint moved it out of state 1 here); false before a request is
  // taken and when another thread took it.
  static bool cancelTakenHere();
};

#endif
