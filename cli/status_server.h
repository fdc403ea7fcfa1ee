#ifndef ZIRADIZI_CLI_STATUS_SERVER_H
#define ZIRADIZI_CLI_STATUS_SERVER_H

// The remote status server: a small daemon that answers progress requests
// over TCP while a command-line run works.
//
// A monitoring client connects to port 10108, sends one XML document whose
// first element carries the secure cookie in its attribute "cookie", ends its
// side of the stream and reads the answer: one XML element, either
//
//   <progress [finished="true"] [failed="true"]>[<error>text</error>]
//     <stage stage=".." stage_n=".." id=".." title=".." />
//     <step step=".." step_n=".." id=".." title=".." /></progress>
//
// built from the shared status record (the error text with the passwords of
// its URLs masked), or <error text="..." /> (a request that is not XML, a
// missing or wrong cookie, or "status unavailable: REASON" when the record
// the server reads holds no progress of the running installer: no segment
// could be had, see unknownStatusReason). Everything is printed in
// TinyXML's compact stream form on one line.
//
// The server listens on every IPv4 address, since monitors on other hosts are
// its purpose. The record's cookie alone decides who is answered: while it
// is empty (ZIRADIZI_STATUS_COOKIE not set) every request is, from any
// host, and the start says so in the log at level 2.
//
// Connections: the server takes every client at once and moves it on as
// far as its socket allows, so that no client waits in the listen backlog
// because others are slow. Its limits, each bounded before the work it
// bounds is done:
//   - a request may hold kMaxRequestBytes and kMaxRequestTags '<'
//     characters (a monitor sends one element of well under a kilobyte);
//     one beyond either is answered with the parse error as soon as a read
//     crosses the bound, unparsed and without the rest being kept, as one
//     that the guarded parse refuses (nesting, attributes per element) is;
//   - a connection has kConnectionTimeoutMs from its accept to end its
//     request (then what came is answered) and as long again to take in
//     the answer;
//   - the requests that came whole are answered one address after the
//     other, kTurnRequestsPerClient of one address in a turn of the loop at
//     most, and kPendingRequestsPerClient of one address wait at most: its
//     next ones are closed unanswered, so that one address cannot queue its
//     parses ahead of another's (AnswerQueue).
// A client whose request came whole with its connection (a monitor that
// sends its request as it connects) is answered in its turn and closed
// without a place in the table. A client that still needs time takes a place of the
// table (ConnectionTable), which holds thousands of connections, each with
// a bounded request buffer: as many as the process may open less a
// reserve (tableCapacity; the start raises its soft limit of open files to
// its hard one for that), at most kMaxConnections. The rules, those of the
// web server (webserver/httpd/admission.h), the client being the peer's
// address:
//   - the share: one address holds at most an eighth of the table; its
//     newer connections are closed at once;
//   - the cap: a newcomer to a full table takes the place of the connection
//     whose request has waited longest, from its accept, without coming
//     whole (one still in its reading phase), once that one has had
//     kGraceMs to send it: a newcomer's arrival alone never costs a client
//     that has not had a network round trip's time. While every reader is
//     younger, the server takes no client from the backlog until the
//     oldest has had its time (fullUntil), so that a monitor's request
//     comes whole while it waits there, and is answered without a place
//     when its turn comes. Only when every connection is answering
//     (writing its answer or draining) does a newcomer take the place of
//     one of the address that holds the most, the longest idle first, and
//     only if that address holds more than the newcomer's: otherwise the
//     newcomer is closed.
// So a flood must hold thousands of connections to keep out a monitor that
// needs a place; reconnecting a few hundred does not turn the table over.
//
// A failing accept (too many open files, no memory) is written to the log
// at level 2, once a minute at most, and the listener is left alone for
// kAcceptPauseMs, while the table's connections are served; then the
// server tries again. It never ends the server.
//
// The server process holds lock slot 1 for its whole life. It ends by itself
// after answering a request while the record says finished, on SIGTERM, or
// at the 22nd alarm (about 21 minutes after it began); it then marks the
// status segment for removal.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class StatusShm;
class TiXmlElement;
struct StatusRecord;

// Stores the options' status cookie (ZIRADIZI_STATUS_COOKIE) in the status
// record, resets the record to stage 0 (so that a previous run's finished
// state is neither reported nor able to end this run's server), and starts
// the server unless one already runs (lock slot 1 held: its pid is logged).
// Returns in the installer process once the new server has reported on the
// start pipe that it listens, or that it failed (its own error text, such
// as "ERROR on binding: Address already in use" while another program
// holds the port), or has ended or taken longer than kConnectionTimeoutMs
// without a report. The log says at level 2 which: "Server for reporting
// status run OK: pid=N" for a server that listens, else "Server for
// reporting status did not start: port 10108: REASON" on one line; the run
// goes on either way (without a start pipe no server is started, with such
// a line). A run whose status accesses do not use the shared segment
// shares its record only with a server it forks: a server that already
// runs is stopped first ("Server for reporting status is replaced: pid=N
// cannot read the status of this run"), and waited for up to
// kConnectionTimeoutMs. Only a server that listens (the new one, or the one already
// running) is said in the log to answer requests unchecked when the cookie
// is empty. Throws `error` (4, 1, 1, 2) "err_start_remote_monitor_server"
// when the process cannot fork.
// A run of another user than root (ownsSharedState) publishes no status, so
// it does nothing here: a server of its own would report an empty record
// and hold the port that root's next run needs.
//
// Call it while the process runs a single thread: the server is a forked
// copy of this process and takes its own lock slot and status accesses.
void startStatusServer();
// The same with the cookie given (the no-argument form passes the options').
void startStatusServer(const std::string& cookie);

// Asks a running server to end (SIGTERM to the process holding lock slot 1;
// nothing when the slot is free or its holder has no process id).
void stopStatusServer();

// The answer to one request text: a request beyond kMaxRequestBytes or
// kMaxRequestTags gets the parse error unparsed; then the guarded parse,
// the cookie check against the record, the unavailable answer when the
// record holds no progress to tell (unknownStatusReason), then the
// progress element, its
// error text masked (maskUrlPasswords) once more, whoever wrote the
// record. When the record says finished, the server's
// stop flag is set (see status_server::stopRequested). Opens one status
// access.
std::string answerStatusRequest(const std::string& request);
// The same against a given record, without a status access (the request
// handling alone, for tests and fuzzing).
std::string answerStatusRequest(const std::string& request, const StatusRecord& record);

// Why the record of the access `shm` holds no progress that the status
// server or the status report may tell, or "" when it holds the progress
// of the run that holds lock slot 0 (or of the last one, while none
// does): the shared segment does; a record of this process's own (the
// segment could not be had) holds nothing of any run; a record shared
// with the run that forked this process holds that run's progress, not
// that of another installer that holds slot 0 now.
std::string unknownStatusReason(const StatusShm& shm);
// Fills `error` (an element named "error", empty) as the answer
// <error text="status unavailable: REASON" />.
void fillUnavailableElement(TiXmlElement& error, const std::string& reason);

// Fills `progress` (an element named "progress", empty) from the record:
// the attributes finished and failed, the children error, stage and step.
// The status report's element, with the error text as the record holds it
// (Progress::fail has masked its URL passwords); the server's answer masks
// it once more.
void fillProgressElement(TiXmlElement& progress, const StatusRecord& record);

namespace status_server {

constexpr int kPort = 10108;
// Clients waiting for their accept: the kernel's own ceiling
// (net.core.somaxconn, 4096 by default, clamps it). A full queue drops a
// new client's SYN, which its system sends again only a second later; and a
// flood that reconnects whatever the server closes keeps the queue full
// once it holds more connections than the table and the queue. So the
// queue holds thousands: a monitor then finds room behind the flood, which
// the server takes in at once.
constexpr int kBacklog = 4096;
// What a request may hold: bytes, and '<' characters (every tag, comment,
// declaration and section begins with one, so they bound the nodes that
// the parse makes). Room for the longest cookie the record holds (4,095
// bytes) in its element; a request beyond either is answered with the
// parse error unparsed.
constexpr std::size_t kMaxRequestBytes = 8192;
constexpr std::size_t kMaxRequestTags = 16;
// A client gets this long from its accept to end its request, and as long
// again to take in the answer.
constexpr int kConnectionTimeoutMs = 5000;
// The most connections the table holds, each at its own pace.
constexpr std::size_t kMaxConnections = 4096;
// Descriptors kept out of the table: standard input, output and error, the
// listener, the epoll instance, the lock file, the log file, the newcomer
// that is accepted before a place is found for it, and room to spare.
constexpr std::size_t kReservedDescriptors = 16;
// A reader that has had this long since its accept may give its place up
// to a newcomer; a younger one keeps it (a network round trip, and more).
constexpr long long kGraceMs = 500;
// Clients taken from the backlog in one turn of the loop, at most, so that
// the table's connections move on between batches.
constexpr std::size_t kAcceptBatch = 256;
// The whole requests of one address answered in one turn of the loop, and
// those that wait for their answer at most.
constexpr std::size_t kTurnRequestsPerClient = 8;
constexpr std::size_t kPendingRequestsPerClient = 64;
// How long the listener is left alone after an accept failed for want of
// a resource.
constexpr int kAcceptPauseMs = 100;
// Requests are read in chunks of this size.
constexpr std::size_t kReadChunk = 4096;

// The places of the table for a process that may open `descriptors`
// files: kMaxConnections, or fewer to keep kReservedDescriptors out of it
// (one at least).
std::size_t tableCapacity(unsigned long long descriptors);

// What becomes of a newcomer at the table: it is admitted to a free place,
// takes the place of the connection `replaced` (its id), or is refused
// (its address holds its share, or the table is full and no place is
// given up for it). The rules are those above.
struct Admission {
  enum Outcome { kAdmit, kReplace, kRefuse };
  Outcome outcome;
  int replaced;
};

// The connections that hold places, by an id of the caller's (the
// descriptor), as the admission sees them: each one's client (the key of
// its peer's address), whether its request is still coming (the reading
// phase) or it is answering (writing, draining), and since when it has
// waited: a reading one from its accept, an answering one from the last
// move of its bytes (milliseconds of a monotonic clock). The candidates
// are kept in order, the readers by their wait and the answering ones by
// address, so that a decision, and every change, costs the logarithm of
// the table's size, however full it is.
class ConnectionTable {
 public:
  explicit ConnectionTable(std::size_t capacity);

  std::size_t capacity() const { return capacity_; }
  // The places one address holds at most: an eighth of the capacity, one
  // at least.
  std::size_t share() const { return share_; }
  std::size_t size() const { return entries_.size(); }
  std::size_t held(const std::string& client) const;

  // The decision for a newcomer of `client` at `nowMs`; changes nothing.
  Admission admit(const std::string& client, long long nowMs) const;
  // When a newcomer that needs a place may next find one while every
  // place is held by a reader that has not had kGraceMs yet: the moment the
  // oldest reader will have had it; 0 when one may find a place now (the
  // table has room, a reader has had its time, or none reads).
  long long fullUntil(long long nowMs) const;

  // A connection takes a place, reading or answering, waiting since
  // `sinceMs`.
  void enter(int id, const std::string& client, bool reading, long long sinceMs);
  // A connection answers (its request came whole, or was cut), or moved
  // bytes of its answer: it waits from `sinceMs`.
  void answering(int id, long long sinceMs);
  // A connection gives its place up.
  void leave(int id);

 private:
  // A wait and the id of the connection that waits: the longest first.
  using Wait = std::pair<long long, int>;
  struct Entry {
    std::string client;
    bool reading;
    long long sinceMs;
  };
  // What one address holds: its places, and those of them that answer.
  struct Address {
    std::size_t held = 0;
    std::set<Wait> answering;
  };
  // An address with answering connections, as the choice among them sees
  // it: how many answer (negated: the address that holds the most comes
  // first), then its idlest one's wait.
  using Rank = std::pair<long long, Wait>;

  static Rank rankOf(const Address& address);
  // An answering connection of `address` comes or goes; its rank follows.
  void addAnswering(Address& address, const Wait& wait);
  void removeAnswering(Address& address, const Wait& wait);

  std::size_t capacity_;
  std::size_t share_;
  std::unordered_map<int, Entry> entries_;
  std::unordered_map<std::string, Address> addresses_;
  // The readers, the one that has waited longest first.
  std::set<Wait> readers_;
  // The addresses with answering connections in the order of the choice
  // when every connection answers: the first one's idlest connection
  // gives its place up.
  std::set<Rank> ranks_;
};

// The requests that came whole (or were cut at the time limit) and wait
// for their answer, by address. Each turn of the server's loop answers one
// of each address in turn (each address's in the order they came), at
// most kTurnRequestsPerClient of one address; the others wait for the next
// turns, the addresses in the order they came. An address holds at most
// kPendingRequestsPerClient waiting: its next request is refused (closed
// unanswered), so that one address cannot queue its parses ahead of
// another's.
class AnswerQueue {
 public:
  // A connection's descriptor and serial number.
  using Request = std::pair<int, std::uint64_t>;

  // False when the address holds its part of waiting requests already.
  bool add(const std::string& client, const Request& request);
  // The requests to answer in this turn, in order; they leave the queue.
  std::vector<Request> turn();
  bool empty() const { return size_ == 0; }

 private:
  std::unordered_map<std::string, std::deque<Request>> queues_;
  std::deque<std::string> order_;
  std::size_t size_ = 0;
};

// The start pipe: the server tells the installer that it listens, or why
// it does not, in one line; the installer reads it (see startStatusServer).
void reportListening(int fd, long pid);
void reportStartFailure(int fd, const std::string& reason);

// The report read from the start pipe: the server listens (with its pid),
// failed (with its reason, on one line), ended without a report, or sent
// none within the time limit.
struct StartReport {
  enum Outcome { kListening, kFailed, kEnded, kLate };
  Outcome outcome;
  long pid;
  std::string reason;
};
StartReport readStartReport(int fd, int timeoutMs);
// The log line (without its line end) of a start report.
std::string startLogLine(const StartReport& report, int timeoutMs);

// The alarm schedule: the first alarm comes kFirstAlarmSeconds after the
// loop begins, each alarm whose counter value (the number of alarms before
// it) is at most kLastRearm schedules the next one kAlarmIntervalSeconds
// later, and the alarm after those stops the server once the run has ended
// (its record says finished, or no installer holds lock slot 0); while the
// run goes on, the server keeps serving and asks again every interval.
constexpr unsigned kFirstAlarmSeconds = 3;
constexpr unsigned kAlarmIntervalSeconds = 60;
constexpr int kLastRearm = 20;

// What the alarm handler does for the alarm that finds the counter at
// `count`: the seconds until the next alarm, or 0 when this alarm ends the
// schedule.
unsigned nextAlarmDelay(int count);

// The server's stop flag (set by SIGTERM, the last alarm and the answer to a
// finished run). Exposed for tests of answerStatusRequest.
bool stopRequested();
void clearStopRequest();

// Compares two texts in time that depends only on their lengths, not on
// where they first differ.
bool constantTimeEquals(const std::string& a, const std::string& b);

}  // namespace status_server

#endif
