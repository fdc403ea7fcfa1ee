#ifndef ZIRADIZI_CLI_STATUS_SERVER_SERVER_PROCESS_H
#define ZIRADIZI_CLI_STATUS_SERVER_SERVER_PROCESS_H

// The remote status server: a small daemon that answers progress requests
// over TCP while a command-line run works.
//
// A monitoring client connects to port 10108, sends one XML document whose
// first element carries the secure cookie in its attribute "cookie", ends its
// side of the stream and reads the answer: one XML element
// (request_answer.h).
//
// The server listens on every IPv4 address, since monitors on other hosts are
// its purpose. The record's cookie alone decides who is answered: while it
// is empty (ZIRADIZI_STATUS_COOKIE not set) every request is, from any
// host, and the start says so in the log at level 2.
//
// The server process holds lock slot 1 for its whole life. It ends by itself
// after answering a request while the record says finished, on SIGTERM, or
// at the 22nd alarm (about 21 minutes after it began); it then marks the
// status segment for removal.
//
// Its parts, each in a unit of its own:
//   - request_answer.h: the request's bounds and the answer to it;
//   - connection_table.h: the table of the connections that still need
//     time, and who gives a place up for a newcomer;
//   - answer_queue.h: the whole requests waiting for their answer, by
//     address;
//   - event_loop.h: the loop over the listener and the connections, with
//     their time limits;
//   - this unit: the start, the start report, the alarm schedule and the
//     stop of the server process;
//   - limits.h: the named limits they share.

#include <string>

#include "core/start_report.h"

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

namespace status_server {

// The log line (without its line end) of the start report that the server
// sent on the start pipe (core/start_report.h); a reason of several lines
// is told on one.
std::string startLogLine(const start_report::StartReport& report, int timeoutMs);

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

}  // namespace status_server

#endif
