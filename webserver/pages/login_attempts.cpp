#include "webserver/pages/login_attempts.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <list>
#include <mutex>
#include <thread>

#include "core/error.h"
#include "log/log.h"
#include "webserver/pages/login_log.h"
#include "webserver/pages/password_check.h"

// ------------------------------------------------------------ the throttle

std::string loginAddressKey(const std::string& remoteAddress) {
  in6_addr address{};
  if (inet_pton(AF_INET6, remoteAddress.c_str(), &address) != 1) return remoteAddress;
  char text[INET6_ADDRSTRLEN] = "";
  if (IN6_IS_ADDR_V4MAPPED(&address)) {
    in_addr v4{};
    std::memcpy(&v4, &address.s6_addr[12], sizeof v4);
    if (inet_ntop(AF_INET, &v4, text, sizeof text) == nullptr) return remoteAddress;
    return text;
  }
  std::memset(&address.s6_addr[8], 0, 8);
  if (inet_ntop(AF_INET6, &address, text, sizeof text) == nullptr) return remoteAddress;
  return std::string(text) + "/64";
}

LoginThrottle::Entry* LoginThrottle::find(const std::string& key) {
  const auto it = entries_.find(key);
  return it != entries_.end() ? &it->second : nullptr;
}

const LoginThrottle::Entry* LoginThrottle::find(const std::string& key) const {
  const auto it = entries_.find(key);
  return it != entries_.end() ? &it->second : nullptr;
}

void LoginThrottle::sweep(LoginClock::time_point now) {
  if (now - lastSweep_ < std::chrono::seconds(1) && now >= lastSweep_) return;
  lastSweep_ = now;
  for (auto it = entries_.begin(); it != entries_.end();) {
    Entry& e = it->second;
    if (e.failures > 0 && now - e.lastFailure >= kForgetSeconds) e.failures = 0;
    if (e.failures == 0 && e.inFlight == 0) {
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

std::string LoginThrottle::keyFor(const std::string& address, LoginClock::time_point now) {
  sweep(now);
  if (entries_.count(address) != 0 || entries_.size() < kMaxAddresses) return address;
  // Room only from a client quiet for longer than any delay lasts: one that
  // still fails would come back fresh.
  auto oldest = entries_.end();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    const Entry& e = it->second;
    if (it->first == kCrowdKey || e.inFlight > 0 || now - e.lastFailure < std::chrono::seconds(kMaxDelaySeconds))
      continue;
    if (oldest == entries_.end() || e.lastFailure < oldest->second.lastFailure) oldest = it;
  }
  if (oldest == entries_.end()) return kCrowdKey;
  entries_.erase(oldest);
  return address;
}

namespace {

// The delay that `failures` earn: none for the free ones, then 1 s, 2 s,
// 4 s ... up to the cap.
int delaySeconds(int failures) {
  if (failures < LoginThrottle::kFreeFailures) return 0;
  const int doubling = failures - LoginThrottle::kFreeFailures;
  return doubling >= 5 ? LoginThrottle::kMaxDelaySeconds : std::min(1 << doubling, LoginThrottle::kMaxDelaySeconds);
}

}  // namespace

int LoginThrottle::wait(const Entry& e, LoginClock::time_point now) {
  const int failures = now - e.lastFailure >= kForgetSeconds ? 0 : e.failures;
  const int earlier = failures + e.inFlight;
  if (earlier < kFreeFailures) return 0;
  // Past the free failures, one check at a time: the next waits at least
  // for the one in flight.
  if (e.inFlight > 0) return delaySeconds(earlier);
  const LoginClock::duration left = e.lastFailure + std::chrono::seconds(delaySeconds(failures)) - now;
  if (left <= LoginClock::duration::zero()) return 0;
  // Whole seconds, rounded up.
  return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(left).count());
}

int LoginThrottle::wait(const std::string& key, LoginClock::time_point now) const {
  const Entry* e = find(key);
  return e != nullptr ? wait(*e, now) : 0;
}

LoginThrottle::Admission LoginThrottle::begin(const std::string& key, LoginClock::time_point now,
                                              std::size_t checksHeld, bool proven) {
  Entry& e = entries_[key];
  if (e.failures > 0 && now - e.lastFailure >= kForgetSeconds) e.failures = 0;
  if (wait(e, now) > 0) return Admission::throttled;
  const bool known = e.failures > 0 || e.inFlight > 0;
  const std::size_t room = proven ? kProvenChecks : known ? kMaxChecks - kReservedChecks : kMaxChecks;
  if (checksHeld >= room) {
    if (e.failures == 0 && e.inFlight == 0) entries_.erase(key);
    return Admission::busy;
  }
  ++e.inFlight;
  return Admission::check;
}

bool LoginThrottle::hasFailures(const std::string& key) const {
  const Entry* e = find(key);
  return e != nullptr && e->failures > 0;
}

void LoginThrottle::finish(const std::string& key, bool failed, LoginClock::time_point now) {
  Entry* e = find(key);
  if (e == nullptr) return;
  if (e->inFlight > 0) --e->inFlight;
  if (failed) {
    ++e->failures;
    e->lastFailure = now;
  } else {
    e->failures = 0;
  }
}

void LoginThrottle::cancel(const std::string& key) {
  Entry* e = find(key);
  if (e != nullptr && e->inFlight > 0) --e->inFlight;
}

int LoginThrottle::inFlight(const std::string& key) const {
  const Entry* e = find(key);
  return e != nullptr ? e->inFlight : 0;
}

// ------------------------------------------------------------- the checks

namespace {

// Worker threads, started as checks come; they last as long as the process.
// One more thread runs only the checks of browsers that proved a login, so
// that theirs never waits for a slow failure of someone else.
constexpr int kCheckThreads = 4;
// A woken page takes its result in the server's next pass: one not taken by
// then belongs to a connection that has gone.
constexpr std::chrono::seconds kUnclaimedResult{5};

struct Check {
  enum class State { queued, running, done };
  const void* connection = nullptr;  // null once nobody waits for it
  std::string login;
  std::string password;
  std::string address;  // as the log shows it
  std::string key;      // as the throttle counts it
  bool proven = false;  // its browser proved a login: it goes first
  bool clean = false;   // its address had no failures: it goes next
  State state = State::queued;
  bool accepted = false;
  std::exception_ptr failure;
  LoginClock::time_point finished;
};

struct CheckQueue {
  std::mutex mutex;
  std::condition_variable wake;
  std::list<Check> checks;  // stable addresses: a running check keeps its own
  LoginThrottle throttle;
  LoginLog log;
  LanguageLog languages;
  int threads = 0;
  int idle = 0;
  bool provenThread = false;
};

// Never destroyed: its threads may still wait on it while the process ends.
CheckQueue& queue() {
  static CheckQueue* const q = new CheckQueue;
  return *q;
}

void writeLines(const LoginLogLines& lines) {
  for (const LoginLogLine& line : lines) LogStream(line.level) << line.text << std::endl;
}

// The checks of one kind that hold a connection's buffers: a running one
// whose client has gone holds only its thread.
std::size_t checksHeld(const CheckQueue& q, bool proven) {
  std::size_t held = 0;
  for (const Check& c : q.checks)
    if (c.connection != nullptr && c.proven == proven) ++held;
  return held;
}

// The next check to run: the first queued one of a proven browser, else
// (unless only those are wanted) the first of an address without failures,
// else the first queued one.
Check* nextCheck(CheckQueue& q, bool provenOnly) {
  Check* clean = nullptr;
  Check* next = nullptr;
  for (Check& c : q.checks) {
    if (c.state != Check::State::queued) continue;
    if (c.proven) return &c;
    if (c.clean && clean == nullptr) clean = &c;
    if (next == nullptr) next = &c;
  }
  if (provenOnly) return nullptr;
  return clean != nullptr ? clean : next;
}

void runChecks(bool provenOnly) {
  CheckQueue& q = queue();
  std::unique_lock<std::mutex> lock(q.mutex);
  for (;;) {
    Check* next = nextCheck(q, provenOnly);
    if (next == nullptr) {
      if (!provenOnly) ++q.idle;
      q.wake.wait(lock);
      if (!provenOnly) --q.idle;
      continue;
    }
    Check& check = *next;
    check.state = Check::State::running;
    const std::string login = check.login;
    const std::string password = check.password;
    lock.unlock();
    bool accepted = false;
    std::exception_ptr failure;
    std::string reason;
    try {
      accepted = checkPassword(login.c_str(), password.c_str(), kPamDirectory, &reason);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    const LoginClock::time_point now = LoginClock::now();
    check.state = Check::State::done;
    check.accepted = accepted;
    check.failure = failure;
    check.finished = now;
    const bool failed = !accepted && failure == nullptr;
    if (failure != nullptr) q.throttle.cancel(check.key);
    else q.throttle.finish(check.key, failed, now);
    LoginLogLines lines;
    if (failed) lines = q.log.note(check.address, LoginRefusal::failed, reason, 0, now);
    const void* connection = check.connection;
    if (connection == nullptr) {
      q.checks.remove_if([&](const Check& c) { return &c == &check; });
    }
    lock.unlock();
    writeLines(lines);
    if (connection != nullptr) http_server_wakeup(connection);
    lock.lock();
  }
}

// Starts a worker thread: a general one, or the one for proven browsers.
// False when none could be started.
bool startThread(CheckQueue& q, bool provenOnly) {
  try {
    std::thread(runChecks, provenOnly).detach();
  } catch (...) {
    return false;
  }
  if (provenOnly) q.provenThread = true;
  else ++q.threads;
  return true;
}

// The checks of `connection`, and the results that nobody took in time, go:
// a queued one leaves its address's attempts in flight, a running one is
// only orphaned.
void dropChecks(CheckQueue& q, const void* connection, LoginClock::time_point now) {
  for (auto it = q.checks.begin(); it != q.checks.end();) {
    const bool unclaimed = it->state == Check::State::done && now - it->finished >= kUnclaimedResult;
    if ((connection != nullptr && it->connection == connection) || unclaimed) {
      if (it->state == Check::State::running) {
        it->connection = nullptr;
      } else {
        if (it->state == Check::State::queued) q.throttle.cancel(it->key);
        it = q.checks.erase(it);
        continue;
      }
    }
    ++it;
  }
}

}  // namespace

void dropPasswordCheck(const void* connection) {
  if (connection == nullptr) return;
  CheckQueue& q = queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  dropChecks(q, connection, LoginClock::now());
}

void flushLoginLog() {
  CheckQueue& q = queue();
  std::unique_lock<std::mutex> lock(q.mutex);
  const LoginClock::time_point now = LoginClock::now();
  LoginLogLines lines = q.log.flush(now);
  const LoginLogLines languages = q.languages.flush(now);
  lock.unlock();
  lines.insert(lines.end(), languages.begin(), languages.end());
  writeLines(lines);
}

void setLoginLogPeriodForTesting(LoginClock::duration period) {
  CheckQueue& q = queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  q.log = LoginLog(period);
  q.languages = LanguageLog(period);
}

namespace {

// The client's address as the logs show it.
std::string remoteAddress(url_callback_arg* arg) {
  const char* remote = http_request_env(arg, "REMOTE_ADDR");
  return remote != nullptr ? remote : "-";
}

}  // namespace

void noteLanguageChoice(url_callback_arg* arg, LanguageChoice what, const std::string& detail) {
  const std::string address = remoteAddress(arg);
  CheckQueue& q = queue();
  std::unique_lock<std::mutex> lock(q.mutex);
  const LoginLogLines lines = q.languages.note(address, what, detail, LoginClock::now());
  lock.unlock();
  writeLines(lines);
}

PasswordVerdict passwordVerdict(url_callback_arg* arg, const std::string& login, const std::string& password,
                                const std::string& device, int* wait) {
  CheckQueue& q = queue();
  const void* connection = arg->connection;
  const std::string address = remoteAddress(arg);
  const bool proven = !device.empty();
  std::unique_lock<std::mutex> lock(q.mutex);
  const LoginClock::time_point now = LoginClock::now();
  for (auto it = q.checks.begin(); it != q.checks.end(); ++it) {
    if (it->connection != connection || it->login != login || it->password != password) continue;
    if (it->state != Check::State::done) return PasswordVerdict::pending;
    const bool accepted = it->accepted;
    const std::exception_ptr failure = it->failure;
    q.checks.erase(it);
    lock.unlock();
    if (failure != nullptr) std::rethrow_exception(failure);
    return accepted ? PasswordVerdict::accepted : PasswordVerdict::refused;
  }
  // Another request on this connection: what it asked before is not waited
  // for any more.
  dropChecks(q, connection, now);
  // A proven browser counts by its mark, whatever its address.
  const std::string key = proven ? "mark " + device : q.throttle.keyFor(loginAddressKey(address), now);
  switch (q.throttle.begin(key, now, checksHeld(q, proven), proven)) {
    case LoginThrottle::Admission::throttled: {
      const int seconds = q.throttle.wait(key, now);
      if (wait != nullptr) *wait = seconds;
      const LoginLogLines lines = q.log.note(address, LoginRefusal::throttled, "", seconds, now);
      lock.unlock();
      writeLines(lines);
      return PasswordVerdict::throttled;
    }
    case LoginThrottle::Admission::busy: {
      const LoginLogLines lines = q.log.note(address, LoginRefusal::busy, "", 0, now);
      lock.unlock();
      writeLines(lines);
      return PasswordVerdict::busy;
    }
    case LoginThrottle::Admission::check:
      break;
  }
  Check check;
  check.connection = connection;
  check.login = login;
  check.password = password;
  check.address = address;
  check.key = key;
  check.proven = proven;
  check.clean = !q.throttle.hasFailures(key);
  q.checks.push_back(std::move(check));
  if (proven && !q.provenThread) startThread(q, true);
  if (!(proven && q.provenThread) && q.idle == 0 && q.threads < kCheckThreads) startThread(q, false);
  if (q.threads == 0 && !(proven && q.provenThread)) {
    // Nobody would ever run the check.
    q.throttle.cancel(key);
    q.checks.pop_back();
    throw error(4, 1, 1, 3) << "cannot start a thread for the password check";
  }
  q.wake.notify_all();
  return PasswordVerdict::pending;
}
