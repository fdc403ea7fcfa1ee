#include "cli/status_server/request_answer.h"

#include <signal.h>
#include <tinyxml.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>

#include "cli/status_server/limits.h"
#include "core/lock.h"
#include "core/progress.h"
#include "core/xml_guard.h"
#include "log/url_mask.h"

namespace {

// Set by the answer to a finished run and by the server's signal handlers,
// read by its loop.
volatile sig_atomic_t g_stop = 0;

const char kNoCookie[] = "<error text=\"not specified secure cookie in request\" />";
const char kWrongCookie[] = "<error text=\"secure cookie don't match\" />";

// An element NAME of the progress: where the run stands ("NAME" and
// "NAME_n", the number and how many there are), and its id and title.
template <std::size_t I, std::size_t T>
void add_position(TiXmlElement& progress, const std::string& name, std::uint32_t number,
                  std::uint32_t count, const char (&id)[I], const char (&title)[T]) {
  TiXmlElement element(name);
  element.SetAttribute(name, std::to_string(number));
  element.SetAttribute(name + "_n", std::to_string(count));
  element.SetAttribute("id", recordText(id));
  element.SetAttribute("title", recordText(title));
  progress.InsertEndChild(element);
}

// The element "progress" of the record, its error child (for a failed run)
// holding `error_text`.
void fill_progress(TiXmlElement& progress, const StatusRecord& record,
                   const std::string& error_text) {
  if (record.finished != 0) progress.SetAttribute("finished", "true");
  if (record.failed != 0) {
    progress.SetAttribute("failed", "true");
    TiXmlElement error_element("error");
    TiXmlText text(error_text);
    error_element.InsertEndChild(text);
    progress.InsertEndChild(error_element);
  }
  add_position(progress, "stage", record.stage, record.last_stage, record.stage_id,
               record.stage_title);
  add_position(progress, "step", record.step, record.step_count, record.step_id,
               record.step_title);
}

}  // namespace

namespace status_server {

const char kParseErrorAnswer[] = "<error text=\"error parse request\" />";

bool beyondBounds(std::size_t bytes, std::size_t tags) {
  return bytes > status_server::kMaxRequestBytes || tags > status_server::kMaxRequestTags;
}

std::size_t countTags(const char* text, std::size_t size) {
  return static_cast<std::size_t>(std::count(text, text + size, '<'));
}

namespace {

// The answer to one request against the shared record, or against `fixed`
// when it names another.
std::string answer_request(const std::string& request, const StatusRecord* fixed = nullptr) {
  // A monitor's request is one small element: a larger one is refused
  // before the parse, whose cost it would set; nothing (a client that ended
  // its side at once, or a connection cut idle) needs no parse to be
  // refused.
  if (request.empty() || beyondBounds(request.size(), countTags(request.data(), request.size()))) {
    return kParseErrorAnswer;
  }
  TiXmlDocument document;
  if (!tinybind::guardedParse(document, request).ok()) return kParseErrorAnswer;

  TiXmlElement progress("progress");
  {
    // Slot 2 is held only while the record is read.
    std::optional<StatusShm> shm;
    if (fixed == nullptr) shm.emplace();
    const StatusRecord& record = fixed != nullptr ? *fixed : shm->record();
    const std::string cookie = recordText(record.cookie);
    if (!cookie.empty()) {
      const TiXmlElement* first = document.FirstChildElement();
      const char* given = first != nullptr ? first->Attribute("cookie") : nullptr;
      if (given == nullptr) return kNoCookie;
      if (!status_server::constantTimeEquals(given, cookie)) return kWrongCookie;
    }
    // A record that holds no progress of the running installer is not
    // told as if it did.
    if (fixed == nullptr) {
      const std::string unknown = unknownStatusReason(*shm);
      if (!unknown.empty()) {
        TiXmlElement error("error");
        fillUnavailableElement(error, unknown);
        std::ostringstream out;
        out << error;
        return out.str();
      }
    }
    // The answer crosses the network: the error text has its URL passwords
    // masked, as the error reports have them.
    fill_progress(progress, record,
                  maskUrlPasswords(recordText(record.error_text)));
    if (record.finished != 0) g_stop = 1;
  }

  std::ostringstream out;
  out << progress;
  return out.str();
}

}  // namespace

bool stopRequested() { return g_stop != 0; }

void clearStopRequest() { g_stop = 0; }

void requestStop() { g_stop = 1; }

bool constantTimeEquals(const std::string& a, const std::string& b) {
  // Every byte of the longer text is looked at, whatever the contents.
  const std::size_t length = a.size() > b.size() ? a.size() : b.size();
  unsigned char difference = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    difference |= static_cast<unsigned char>(x ^ y);
  }
  return difference == 0;
}

}  // namespace status_server

void fillProgressElement(TiXmlElement& progress, const StatusRecord& record) {
  fill_progress(progress, record, recordText(record.error_text));
}

std::string unknownStatusReason(const StatusShm& shm) {
  if (shm.shared()) return "";
  const pid_t maker = shm.recordMaker();
  // A record of this process's own (or a copy) holds nothing of any run.
  if (maker <= 0 || maker == ::getpid()) {
    return "the shared status segment cannot be created or opened (" + shm.whyNotShared() + ")";
  }
  const pid_t running = Lock::test(0);
  if (running != 0 && running != maker) {
    return "this server reads the status of the installer with pid " +
           std::to_string(static_cast<long>(maker)) + ", not of the one that runs now (pid " +
           std::to_string(static_cast<long>(running)) + ")";
  }
  return "";
}

void fillUnavailableElement(TiXmlElement& error, const std::string& reason) {
  error.SetAttribute("text", "status unavailable: " + reason);
}

std::string answerStatusRequest(const std::string& request) {
  return status_server::answer_request(request);
}

std::string answerStatusRequest(const std::string& request, const StatusRecord& record) {
  return status_server::answer_request(request, &record);
}
