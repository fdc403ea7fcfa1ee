#ifndef ZIRADIZI_CLI_STATUS_SERVER_REQUEST_ANSWER_H
#define ZIRADIZI_CLI_STATUS_SERVER_REQUEST_ANSWER_H

// The status server's answer to one request, and the request's bounds.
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
// The bounds, checked before the work they bound is done: a request may
// hold kMaxRequestBytes and kMaxRequestTags '<' characters (a monitor
// sends one element of well under a kilobyte); one beyond either is
// answered with the parse error as soon as a read crosses the bound,
// unparsed and without the rest being kept, as one that the guarded parse
// refuses (nesting, attributes per element) is.

#include <cstddef>
#include <string>

class StatusShm;
class TiXmlElement;
struct StatusRecord;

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

// The answer to a request that is not XML, or lies beyond the bounds.
extern const char kParseErrorAnswer[];

// Whether a request of that many bytes and '<' characters lies beyond what
// a request may hold.
bool beyondBounds(std::size_t bytes, std::size_t tags);
// The '<' characters of a text.
std::size_t countTags(const char* text, std::size_t size);

// The server's stop flag (set by SIGTERM, the last alarm and the answer to a
// finished run). Exposed for tests of answerStatusRequest.
bool stopRequested();
void clearStopRequest();
// Sets the stop flag; safe in a signal handler.
void requestStop();

// Compares two texts in time that depends only on their lengths, not on
// where they first differ.
bool constantTimeEquals(const std::string& a, const std::string& b);

}  // namespace status_server

#endif
