#include "webserver/frontend/login_attempts.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <list>
#include <mutex>
#include <thread>

#include "log/log.h"
#include "webserver/frontend/password_check.h"

// ------------------------------------------------------------ the throttle

LoginThrottle::Entry* LoginThrottle::find(const std::string& address) {
  for (Entry& e : entries_)
    if (e.address == address) return &e;
  return nullptr;
}

const LoginThrottle::Entry* LoginThrottle::find(const std::string& address) const {
  for (const Entry& e : entries_)
    if (e.address == address) return &e;
  return nullptr;
}

LoginThrottle::Entry& LoginThrottle::entry(const std::string& address, time_t now) {
  // Old failures are forgotten, and so are addresses with nothing left.
  for (Entry& e : entries_)
    if (e.failures > 0 && now - e.lastFailure >= kForgetSeconds) e.failures = 0;
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&](const Entry& e) {
                                  return e.failures == 0 && e.inFlight == 0 && e.address != address;
                                }),
                 entries_.end());
  if (Entry* e = find(address)) return *e;
  if (entries_.size() >= kMaxAddresses) {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->inFlight == 0 && (oldest == entries_.end() || it->lastFailure < oldest->lastFailure))
        oldest = it;
    }
    if (oldest != entries_.end()) entries_.erase(oldest);
  }
  entries_.push_back(Entry{address, 0, 0, 0});
  return entries_.back();
}

int LoginThrottle::begin(const std::string& address, time_t now) {
  Entry& e = entry(address, now);
  const int earlier = e.failures + e.inFlight;
  ++e.inFlight;
  if (earlier < kFreeFailures) return 0;
  const int doubling = earlier - kFreeFailures;
  return doubling >= 5 ? kMaxDelaySeconds : std::min(1 << doubling, kMaxDelaySeconds);
}

void LoginThrottle::finish(const std::string& address, bool failed, time_t now) {
  Entry* e = find(address);
  if (e == nullptr) return;
  if (e->inFlight > 0) --e->inFlight;
  if (failed) {
    ++e->failures;
    e->lastFailure = now;
  } else {
    e->failures = 0;
  }
}

void LoginThrottle::cancel(const std::string& address) {
  Entry* e = find(address);
  if (e != nullptr && e->inFlight > 0) --e->inFlight;
}

int LoginThrottle::inFlight(const std::string& address) const {
  const Entry* e = find(address);
  return e != nullptr ? e->inFlight : 0;
}

// ------------------------------------------------------------- the checks

namespace {

// Worker threads, started as checks come; they last as long as the process.
constexpr int kCheckThreads = 4;
// Checks queued, running, or finished and not yet taken by their page: each
// holds its connection's request buffers meanwhile.
constexpr std::size_t kMaxChecks = 16;
constexpr int kMaxChecksPerAddress = 4;
// A woken page takes its result in the server's next pass: one not taken by
// then belongs to a connection that has gone.
constexpr std::chrono::seconds kUnclaimedResult{5};

using Clock = std::chrono::steady_clock;

struct Check {
  enum class State { queued, running, done };
  const void* connection = nullptr;  // null once nobody waits for it
  std::string login;
  std::string password;
  std::string address;
  Clock::time_point notBefore;
  State state = State::queued;
  bool accepted = false;
  std::exception_ptr failure;
  Clock::time_point finished;
};

struct CheckQueue {
  std::mutex mutex;
  std::condition_variable wake;
  std::list<Check> checks;  // stable addresses: a running check keeps its own
  LoginThrottle throttle;
  int threads = 0;
  int idle = 0;
};

// Never destroyed: its threads may still wait on it while the process ends.
CheckQueue& queue() {
  static CheckQueue* const q = new CheckQueue;
  return *q;
}

time_t seconds(Clock::time_point t) {
  return static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count());
}

void runChecks() {
  CheckQueue& q = queue();
  std::unique_lock<std::mutex> lock(q.mutex);
  for (;;) {
    Check* next = nullptr;
    for (Check& c : q.checks)
      if (c.state == Check::State::queued && (next == nullptr || c.notBefore < next->notBefore)) next = &c;
    if (next == nullptr || next->notBefore > Clock::now()) {
      ++q.idle;
      if (next == nullptr) q.wake.wait(lock);
      else q.wake.wait_until(lock, next->notBefore);
      --q.idle;
      continue;
    }
    Check& check = *next;
    check.state = Check::State::running;
    const std::string login = check.login;
    const std::string password = check.password;
    lock.unlock();
    bool accepted = false;
    std::exception_ptr failure;
    try {
      accepted = checkPassword(login.c_str(), password.c_str());
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    const Clock::time_point now = Clock::now();
    check.state = Check::State::done;
    check.accepted = accepted;
    check.failure = failure;
    check.finished = now;
    const bool failed = !accepted && failure == nullptr;
    if (failure != nullptr) q.throttle.cancel(check.address);
    else q.throttle.finish(check.address, failed, seconds(now));
    const std::string address = check.address;
    const void* connection = check.connection;
    if (connection == nullptr) {
      q.checks.remove_if([&](const Check& c) { return &c == &check; });
    }
    lock.unlock();
    if (failed) LogStream(1) << "Web interface: failed login from " << address << std::endl;
    if (connection != nullptr) http_server_wakeup(connection);
    lock.lock();
  }
}

// Results that nobody took in time go; so do the queued checks of a
// connection that now asks something else. A running one is only orphaned.
void dropStale(CheckQueue& q, const void* connection, Clock::time_point now) {
  for (auto it = q.checks.begin(); it != q.checks.end();) {
    const bool unclaimed = it->state == Check::State::done && now - it->finished >= kUnclaimedResult;
    if (it->connection == connection || unclaimed) {
      if (it->state == Check::State::running) {
        it->connection = nullptr;
      } else {
        if (it->state == Check::State::queued) q.throttle.cancel(it->address);
        it = q.checks.erase(it);
        continue;
      }
    }
    ++it;
  }
}

}  // namespace

PasswordVerdict passwordVerdict(url_callback_arg* arg, const std::string& login,
                                const std::string& password) {
  CheckQueue& q = queue();
  const void* connection = arg->connection;
  const char* remote = http_request_env(arg, "REMOTE_ADDR");
  const std::string address = remote != nullptr ? remote : "-";
  std::unique_lock<std::mutex> lock(q.mutex);
  const Clock::time_point now = Clock::now();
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
  dropStale(q, connection, now);
  if (q.checks.size() >= kMaxChecks || q.throttle.inFlight(address) >= kMaxChecksPerAddress) {
    lock.unlock();
    LogStream(1) << "Web interface: too many logins in progress, refused the login from " << address
                 << std::endl;
    return PasswordVerdict::refused;
  }
  Check check;
  check.connection = connection;
  check.login = login;
  check.password = password;
  check.address = address;
  check.notBefore = now + std::chrono::seconds(q.throttle.begin(address, seconds(now)));
  q.checks.push_back(std::move(check));
  if (q.idle == 0 && q.threads < kCheckThreads) {
    try {
      std::thread(runChecks).detach();
      ++q.threads;
    } catch (...) {
      if (q.threads == 0) {
        // Nobody would ever run the check.
        q.throttle.cancel(address);
        q.checks.pop_back();
        throw;
      }
    }
  } else {
    q.wake.notify_all();
  }
  return PasswordVerdict::pending;
}
