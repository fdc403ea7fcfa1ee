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
// missing or wrong cookie). Everything is printed in TinyXML's compact
// stream form on one line.
//
// The server listens on every IPv4 address, since monitors on other hosts are
// its purpose. The record's cookie alone decides who is answered: while it
// is empty (ZIRADIZI_STATUS_COOKIE not set) every request is, from any
// host, and the start says so in the log at level 2.
//
// Connections: the server holds at most kMaxConnections at once, each at
// its own pace, with bounds of size and time: the request is cut at
// kMaxRequestBytes, and a connection has kConnectionTimeoutMs from its
// accept to end its request and as long again to take in the answer. The
// parse of a request is bounded before it begins by the guarded parse's
// limits (depth, attributes per element). No client waits in the listen
// backlog because the table is full: the server takes every client at
// once and moves it on as far as its socket allows. A client whose request
// came whole with its connection (a monitor that sends its request as it
// connects) is answered there and closed, without a place in the table.
// Only a client that still needs time takes a place, by the web server's
// admission rules (webserver/httpd/admission.h), the client being the
// peer's address:
//   - the share: one address holds at most an eighth of the table
//     (kClientShare); its newer connections are closed at once;
//   - the cap: a newcomer to a full table takes the place of the
//     connection whose request has waited longest, from its accept,
//     without coming whole (one still in its reading phase); only when
//     every connection is answering (writing its answer or draining) does
//     it take the place of one of the address that holds the most, the
//     longest idle first, and only if that address holds more than the
//     newcomer's: otherwise the newcomer is closed.
// Idle clients thus never hold the table or the backlog against a
// monitor, whoever floods the port.
//
// The server process holds lock slot 1 for its whole life. It ends by itself
// after answering a request while the record says finished, on SIGTERM, or
// at the 22nd alarm (about 21 minutes after it began); it then marks the
// status segment for removal.

#include <cstddef>
#include <string>
#include <vector>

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
// a line). Only a server that listens (the new one, or the one already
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

// The answer to one request text: the cookie check against the record, then
// the progress element, its error text masked (maskUrlPasswords) once more,
// whoever wrote the record. When the record says finished, the server's
// stop flag is set (see status_server::stopRequested). Opens one status
// access.
std::string answerStatusRequest(const std::string& request);
// The same against a given record, without a status access (the request
// handling alone, for tests and fuzzing).
std::string answerStatusRequest(const std::string& request, const StatusRecord& record);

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
// Limits of one connection: the request is cut at this many bytes, a
// client gets this long from its accept to end its request, and as long
// again to take in the answer.
constexpr std::size_t kMaxRequestBytes = 65536;
constexpr int kConnectionTimeoutMs = 5000;
// Connections served at once, each at its own pace; a newcomer to a full
// table takes a place by the rules above or is closed.
constexpr std::size_t kMaxConnections = 64;
// The connections that one address holds at most: an eighth of the table,
// as in the web server.
constexpr std::size_t kClientShare = kMaxConnections / 8;
// Clients taken from the backlog in one turn of the loop, at most, so that
// newcomers closed as they come (an address over its share that connects
// again at once) do not hold the loop from the table's connections.
constexpr std::size_t kAcceptBatch = kMaxConnections / 2;
// Requests are read in chunks of this size.
constexpr std::size_t kReadChunk = 4096;

// A connection of the table as the admission sees it: its client (the key
// of its peer's address), whether its request is still coming (the
// reading phase) or it is answering (writing, draining), and since when it
// has waited: a reading one from its accept, an answering one from the
// last move of its bytes (milliseconds of a monotonic clock).
struct TableEntry {
  std::string client;
  bool reading;
  long long sinceMs;
};

// What becomes of a newcomer of `client` at the table: it is admitted to
// a free place, takes the place of the connection `replaced` (an index of
// the table), or is refused (its address holds its share, or the table is
// full and no place is given up for it). The rules are those above.
struct Admission {
  enum Outcome { kAdmit, kReplace, kRefuse };
  Outcome outcome;
  std::size_t replaced;
};
Admission admitNewcomer(const std::vector<TableEntry>& table, const std::string& client);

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
