#include "cli/status_reporter.h"

#include <tinyxml.h>


#include <boost/format.hpp>

#include "core/lock.h"
#include "core/progress.h"
#include "cli/status_server/request_answer.h"
#include "cli/status_server/server_process.h"
#include "messages/messages.h"

StatusReporter::StatusReporter(int status, const std::string& message)
    : Reporter(status, message, nullptr) {}

StatusReporter::~StatusReporter() = default;

std::ostream& StatusReporter::put(std::ostream& out) const {
  // One access for the whole report, so that it shows a single state of
  // the record.
  StatusShm shm;
  const StatusRecord& record = shm.record();

  // Root's report without the shared segment knows nothing of any run: it
  // says so instead of an empty record's stage. Another user's reads
  // nothing of root's by design and stays silent about the progress.
  if (ownsSharedState() && !shm.shared()) {
    if (xml_output) {
      TiXmlElement error("error");
      fillUnavailableElement(error, unknownStatusReason(shm));
      return putXml(out, &error);
    }
    Reporter::put(out);
    out << '\n'
        << (boost::format(Messages::getMessage("status_unavailable")) % shm.whyNotShared()).str()
        << '\n';
    return out;
  }

  // A finished run needs no status server any more.
  if (record.finished != 0) stopStatusServer();

  if (xml_output) {
    TiXmlElement progress("progress");
    fillProgressElement(progress, record);
    return putXml(out, &progress);
  }

  Reporter::put(out);
  out << '\n';
  if (record.finished != 0) {
    if (record.failed != 0) {
      out << "Ziradizi failed: " << recordText(record.error_text) << '\n';
    } else {
      out << "Ziradizi finished. \n";
    }
    out << '\n';
  }
  if (record.stage != 0) {
    out << "Overall progress: " << record.stage << '/' << record.last_stage << ": - "
        << recordText(record.stage_title) << '\n';
    out << "Current step: " << record.step << '/' << record.step_count << ": - "
        << recordText(record.step_title) << '\n';
  }
  return out;
}
