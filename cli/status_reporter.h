#ifndef ZIRADIZI_CLI_STATUS_REPORTER_H
#define ZIRADIZI_CLI_STATUS_REPORTER_H

// StatusReporter: the shared installation status as a report, the answer of
// "--query-status" and of the web-interface launcher when it finds another
// installer running.
//
// Text form: the base report ("\n" or "\nBUSY: ", the message, a line end),
// an empty line, then "Ziradizi failed: <error>\n" or "Ziradizi finished. \n"
// followed by an empty line when the record says finished, then, from stage
// 1 on, the lines "Overall progress: s/n: - <stage title>" and
// "Current step: s/n: - <step title>".
// XML form: the status document with the element "progress" of the remote
// status server as its only child, in every stage.
// In a process of root's whose status access cannot use the shared segment
// (no segment could be had), the report knows nothing of any run: after the
// base report and an empty line it prints the catalogue text
// "status_unavailable" with the system's reason and a line end, and in XML
// form the status server's answer <error text="status unavailable: ..." />
// is the only child; nothing is stopped.
//
// Printing reads the record within one status access and, when the record
// says finished, stops a status server that still runs.

#include <ostream>
#include <string>

#include "services/reporter.h"

class StatusReporter : public Reporter {
 public:
  // As Reporter: status code and message, no error class. main() uses
  // (STATUS_BUSY, "status_locked_by_another"), (STATUS_OK,
  // "status_not_locked") and, for the launcher, (STATUS_BUSY, "status_busy"),
  // each message looked up in the catalogue.
  StatusReporter(int status, const std::string& message);
  ~StatusReporter() override;

  std::ostream& put(std::ostream& out) const override;
};

#endif
