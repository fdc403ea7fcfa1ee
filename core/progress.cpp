#include "core/progress.h"

#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "core/error.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "log/url_mask.h"
#include "messages/messages.h"

namespace {

// Process-wide state of the status accesses, guarded by `mutex` (held for
// the whole of every access).
struct StatusState {
  std::mutex mutex;
  // The record of the process's own, used when the segment cannot be
  // obtained (or is not this process's to use): made at the first such
  // access, zero-filled, kept for the life of the process. A shared
  // anonymous mapping, so that the processes forked afterwards (the status
  // server) read and write the same record; `maker` is the process that
  // made it (-1: a heap record, which a fork copies; 0: none yet).
  StatusRecord* own_record = nullptr;
  pid_t maker = 0;
  // Set once a process of root's could not have the segment: from then on
  // every access uses the own record, with the system's reason.
  bool segment_given_up = false;
  std::string why_not_shared;
  status_shm_seam::AttachFunction attach = nullptr;
  // Whether this run has told of a segment that was not root's, and of a
  // segment it could not obtain: each is told once, not at every access.
  bool told_replaced = false;
  bool told_unusable = false;
};

StatusState& status_state() {
  static StatusState state;
  return state;
}

// Makes the own record when the process has none yet.
void make_own_record(StatusState& state) {
  if (state.own_record != nullptr) return;
  void* address = ::mmap(nullptr, sizeof(StatusRecord), PROT_READ | PROT_WRITE,
                         MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (address != MAP_FAILED) {
    // A new anonymous mapping is zero-filled.
    state.own_record = static_cast<StatusRecord*>(address);
    state.maker = ::getpid();
  } else {
    state.own_record = new StatusRecord();
    state.maker = -1;
  }
}

void drop_own_record(StatusState& state) {
  if (state.own_record == nullptr) return;
  if (state.maker != -1) {
    ::munmap(state.own_record, sizeof(StatusRecord));
  } else {
    delete state.own_record;
  }
  state.own_record = nullptr;
  state.maker = 0;
}

// Set while this thread has an access open: a nested access would deadlock
// on the mutex (or, with a recursive one, its slot-2 unlock would end the
// outer access's protection).
thread_local bool t_in_access = false;


// Whether the segment belongs to (and was made by) root. The creator counts
// too: a user can hand its own segment over to root.
bool roots_segment(const struct shmid_ds& info) {
  return info.shm_perm.uid == 0 && info.shm_perm.cuid == 0;
}

// How many times a process of root's looks at the key again when what
// stands there changed between the look and the step that acts on it:
// another user's loop that makes a segment under the key whenever it is
// free, as the lock file's name is looked at again (open_own_file). Such a
// loop wins the freed key far more often than a planter wins a rename
// race: it waits on the kernel's lock of the keys while root removes the
// segment and takes the key as that lock is released. On a machine with
// nine times more runnable processes than cores, a take needed more than
// 100 looks once in a hundred, and none of 11000 needed more than 1000; a
// look is four system calls, so even the bound is a matter of milliseconds.
constexpr int kSegmentAttempts = 10000;

// Whether a control call failed because the segment is gone (removed since
// the look): the key is looked at again.
bool segment_gone(int code) { return code == EINVAL || code == EIDRM; }

// Gets the segment for a process of root's and checks that it is root's
// (owned and created by root), since it holds the cookie that guards the
// remote status server; a wider mode is narrowed to 0600. A segment under
// the key that is not root's (another user's, made before root's first run
// or planted, with a mode and size of its choosing) is marked for removal
// (the key is free at once; whoever has it attached keeps a segment that no
// run uses any more) and root's own is made with IPC_EXCL; when another
// segment took the key in between, the key is looked at again. A segment of
// root's that does not fit is left to its owner. Returns the identifier, or
// -1 with the errno in `failure`; `replaced` tells whether a segment of
// another user was removed.
int get_segment(int& failure, bool& replaced) {
  failure = 0;
  replaced = false;
  for (int attempt = 0; attempt < kSegmentAttempts; ++attempt) {
    failure = 0;
    int id = ::shmget(StatusShm::kKey, StatusShm::kSize, IPC_CREAT | 0600);
    if (id < 0) {
      failure = errno;
      // A segment of another size answers EINVAL: it is looked up by the
      // key alone to learn whose it is.
      if (failure != EINVAL) return -1;
      id = ::shmget(StatusShm::kKey, 0, 0);
      if (id < 0) {
        if (errno == ENOENT) continue;
        failure = errno;
        return -1;
      }
    }
    struct shmid_ds info;
    if (::shmctl(id, IPC_STAT, &info) != 0) {
      if (segment_gone(errno)) continue;
      failure = errno;
      return -1;
    }
    if (!roots_segment(info)) {
      if (::shmctl(id, IPC_RMID, nullptr) != 0) {
        if (segment_gone(errno)) continue;
        failure = errno;
        return -1;
      }
      replaced = true;
      id = ::shmget(StatusShm::kKey, StatusShm::kSize, IPC_CREAT | IPC_EXCL | 0600);
      if (id >= 0) return id;
      failure = errno;
      if (failure == EEXIST) continue;
      return -1;
    }
    if (failure != 0) return -1;
    if ((info.shm_perm.mode & 0777) != 0600) {
      info.shm_perm.mode = (info.shm_perm.mode & ~0777u) | 0600;
      if (::shmctl(id, IPC_SET, &info) != 0) {
        failure = errno;
        return -1;
      }
    }
    return id;
  }
  // The key never held still for a step (the errno of the last one).
  return -1;
}

// The stage table: id and title key of stages 0 to 4.
struct StageInfo {
  const char* id;
  const char* title_key;
};
const StageInfo kStages[Progress::kLastStage + 1] = {
    {"init", "progress_stage_init"},     {"prep", "progress_stage_prep"},
    {"resolv", "progress_stage_resolv"}, {"download", "progress_stage_download"},
    {"inst", "install_start"},
};

void log_interrupted(const char* operation) {
  try {
    LogStream(2) << "Progress::" << operation << "() was interrupted by exception" << std::endl;
  } catch (...) {
  }
}

// The cancellation state and the signal number of the request share one
// lock-free word (state in the low half, signal in the high half), so that
// every transition is a single atomic step and a reader never sees a state
// without its signal. The handler of SIGINT, SIGHUP and SIGTERM writes it with
// nothing else.
std::atomic<std::uint64_t> g_cancel{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free,
              "the signal handler needs a lock-free cancellation word");

constexpr std::uint64_t pack_cancel(int state, int signal) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(signal)) << 32) |
         static_cast<std::uint32_t>(state);
}
constexpr int cancel_state_of(std::uint64_t word) {
  return static_cast<int>(static_cast<std::uint32_t>(word));
}
constexpr int cancel_signal_of(std::uint64_t word) {
  return static_cast<int>(static_cast<std::uint32_t>(word >> 32));
}

// The pipe of the termination signals (constant-initialised: the handler
// may run before any code of this file did).
SignalWake g_termination_wake;

// The thread that took the current request out of state 1, named by the
// address of its own `taker_mark`; 0 when no request has been taken.
std::atomic<std::uintptr_t> g_cancel_taker{0};
thread_local char taker_mark;

void note_taker() { g_cancel_taker.store(reinterpret_cast<std::uintptr_t>(&taker_mark)); }

error canceled_error() {
  error e(2, 2, 2, 1);
  e << Messages::getMessage("user_canceled");
  return e;
}

}  // namespace

void copyToField(char* field, std::size_t size, const std::string& text) {
  if (size == 0) return;
  std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

namespace status_shm_seam {
void setAttachFunction(AttachFunction function) {
  StatusState& state = status_state();
  std::lock_guard<std::mutex> guard(state.mutex);
  state.attach = function;
}

void startAsANewProcess() {
  StatusState& state = status_state();
  std::lock_guard<std::mutex> guard(state.mutex);
  state.told_replaced = false;
  state.told_unusable = false;
  state.segment_given_up = false;
  state.why_not_shared.clear();
  drop_own_record(state);
}
}  // namespace status_shm_seam

StatusShm::ThreadGuard::ThreadGuard() {
  if (t_in_access) throw INTERNAL_ERROR();
  lock_ = std::unique_lock<std::mutex>(status_state().mutex);
  t_in_access = true;
}

StatusShm::ThreadGuard::~ThreadGuard() { t_in_access = false; }

StatusShm::StatusShm() : guard_(), in_use_(false), shm_id_(-1), address_(nullptr) {
  StatusState& state = status_state();
  // A run of another user publishes nothing: root's segment is not open to
  // it, and one it made would keep root's runs from theirs. Its progress
  // stays in its own record, without a word, and slot 2 is not needed.
  if (!ownsSharedState()) {
    make_own_record(state);
    return;
  }
  lock_.emplace(2, true);
  // The run and the status server it forked keep to the record they share.
  if (state.segment_given_up) return;
  int failure = 0;
  bool replaced = false;
  int id = get_segment(failure, replaced);
  if (replaced && id >= 0 && !state.told_replaced) {
    state.told_replaced = true;
    LogStream(1) << "Warning: the status segment " << static_cast<long>(kKey)
                 << " belonged to another user; it was removed and made anew." << std::endl;
  }
  if (id < 0) {
    state.segment_given_up = true;
    state.why_not_shared = system_error_text(failure);
    make_own_record(state);
    if (!state.told_unusable) {
      state.told_unusable = true;
      LogStream(0) << "Error: Can't create/access to shm segment: " << state.why_not_shared
                   << "\n"
                   << Messages::getMessage("status_not_shared") << std::endl;
    }
    return;
  }
  status_shm_seam::AttachFunction attach = state.attach ? state.attach : ::shmat;
  void* address = attach(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    int code = errno;
    error e(4, 1, 1, 2);
    e << "Can't access to shm segment: " << system_error_text(code);
    throw e;
  }
  shm_id_ = id;
  address_ = address;
  in_use_ = true;
}

StatusShm::~StatusShm() {
  if (in_use_ && ::shmdt(address_) != 0) {
    int code = errno;
    try {
      LogStream(0) << "Warning: shmdt error: " << system_error_text(code) << std::endl;
    } catch (...) {
    }
  }
  // lock_ (slot 2) and then guard_ are released by their destructors.
}

StatusRecord& StatusShm::record() {
  if (in_use_) return *static_cast<StatusRecord*>(address_);
  return *status_state().own_record;
}

pid_t StatusShm::recordMaker() const {
  if (in_use_) return 0;
  return status_state().maker;
}

std::string StatusShm::whyNotShared() const {
  if (in_use_) return "";
  return status_state().why_not_shared;
}

void StatusShm::markForRemoval() {
  if (!in_use_) return;
  if (::shmctl(shm_id_, IPC_RMID, nullptr) != 0) {
    int code = errno;
    LogStream(0) << "Warning: can't set delete flag for shm: " << system_error_text(code)
                 << std::endl;
  }
}

void Progress::stage(int stage, int steps) {
  try {
    // Catalogue lookups happen before the access, so that slot 2 is held
    // only for the copy.
    const bool known = static_cast<unsigned>(stage) <= static_cast<unsigned>(kLastStage);
    std::string title;
    if (known) title = Messages::getMessage(kStages[stage].title_key);

    std::uint32_t number, last, count;
    std::string stored_title;
    {
      StatusShm shm;
      StatusRecord& record = shm.record();
      record.stage = static_cast<std::uint32_t>(stage);
      record.last_stage = kLastStage;
      record.finished = 0;
      record.failed = 0;
      record.step = 0;
      record.step_count = static_cast<std::uint32_t>(steps);
      record.step_id[0] = '\0';
      record.step_title[0] = '\0';
      if (known) {
        copyToField(record.stage_id, kStages[stage].id);
        copyToField(record.stage_title, title);
      }
      number = record.stage;
      last = record.last_stage;
      count = record.step_count;
      stored_title = recordText(record.stage_title);
    }
    LogStream(3) << "Progress::stage: --- " << number << "/" << last << " (" << count << " steps) "
                 << stored_title << std::endl;
  } catch (...) {
    log_interrupted("stage");
  }
}

void Progress::step(const std::string& id, const std::string& title) {
  try {
    std::uint32_t number, count;
    {
      StatusShm shm;
      StatusRecord& record = shm.record();
      ++record.step;
      if (record.step_count < record.step) record.step_count = record.step;
      copyToField(record.step_id, id);
      copyToField(record.step_title, title);
      number = record.step;
      count = record.step_count;
    }
    LogStream(3) << "Progress::step: " << number << "/" << count << " " << title << std::endl;
  } catch (...) {
    log_interrupted("step");
  }
}

namespace {

// The end of the run in the record (finished, or failed with `text`), then
// `alongside` within the same access; `alongside` runs also when the
// access fails, once.
void mark_end(bool failed, const std::string& text, const std::function<void()>& alongside,
              const char* operation) {
  bool ran = false;
  try {
    // Masked before the field cuts the text: a cut between a password and
    // its '@' would leave the password unrecognisable to a later mask.
    const std::string masked = failed ? maskUrlPasswords(text) : std::string();
    StatusShm shm;
    StatusRecord& record = shm.record();
    record.finished = 1;
    record.failed = failed ? 1 : 0;
    if (failed) copyToField(record.error_text, masked);
    ran = true;
    if (alongside) alongside();
  } catch (...) {
    log_interrupted(operation);
  }
  if (!ran && alongside) {
    try {
      alongside();
    } catch (...) {
      log_interrupted(operation);
    }
  }
}

}  // namespace

void Progress::finish(const std::function<void()>& alongside) {
  mark_end(false, std::string(), alongside, "finish");
}

void Progress::fail(const std::string& text, const std::function<void()>& alongside) {
  mark_end(true, text, alongside, "fail");
}

void Progress::setCookie(const std::string& cookie) {
  StatusShm shm;
  copyToField(shm.record().cookie, cookie);
}

void Progress::requestCancel(int signal) {
  std::uint64_t expected = pack_cancel(kCancelNone, 0);
  g_cancel.compare_exchange_strong(expected, pack_cancel(kCancelRequested, signal));
}

bool Progress::takeCancelRequest() {
  std::uint64_t word = g_cancel.load();
  while (cancel_state_of(word) == kCancelRequested) {
    if (g_cancel.compare_exchange_weak(word, pack_cancel(kCancelTaken, cancel_signal_of(word)))) {
      note_taker();
      return true;
    }
  }
  return false;
}

bool Progress::isCancelled() { return cancel_state_of(g_cancel.load()) == kCancelStopped; }

void Progress::resetCancel() {
  g_cancel_taker.store(0);
  g_cancel.store(pack_cancel(kCancelNone, 0));
}

void Progress::checkCancel() {
  std::uint64_t word = g_cancel.load();
  for (;;) {
    int state = cancel_state_of(word);
    if (state != kCancelRequested && state != kCancelTaken) return;
    if (g_cancel.compare_exchange_weak(word, pack_cancel(kCancelStopped, cancel_signal_of(word)))) {
      if (state == kCancelRequested) note_taker();
      break;
    }
  }
  int signal = cancel_signal_of(word);
  {
    LogStream line(2);
    line << "\n" << Messages::getMessage("Ziradizi");
    if (signal != 0) {
      line << " process has received termination signal and stopped working (signal number "
           << signal << ").";
    } else {
      line << " process has received termination signal and stopped working.";
    }
    line << std::endl;
  }
  throw canceled_error();
}

void Progress::noteTerminationSignal(int signal) {
  requestCancel(signal);
  terminationWake().notify();
}

SignalWake& Progress::terminationWake() { return g_termination_wake; }

void Progress::checkSignalled() {
  checkCancel();
  const std::uint64_t word = g_cancel.load();
  if (cancel_state_of(word) == kCancelStopped && cancel_signal_of(word) != 0) {
    throw canceled_error();
  }
}

int Progress::cancelState() { return cancel_state_of(g_cancel.load()); }

int Progress::cancelSignal() { return cancel_signal_of(g_cancel.load()); }

bool Progress::cancelTakenHere() {
  return g_cancel_taker.load() == reinterpret_cast<std::uintptr_t>(&taker_mark);
}
