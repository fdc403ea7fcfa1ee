// The web back end's command dispatcher over the bytes of one request,
// without sockets: a back end that was never started (no transport, no web
// server, no service object) parses, checks and dispatches the request into
// a fresh answer. Whatever the bytes, nothing escapes, the answer's status
// is one the protocol knows, an error answer names its message and class,
// and the level-3 copy of the request shows no password.

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "core/xml_guard.h"
#include "error_reports/error_report.h"
#include "fuzz/fuzz_support.h"
#include "services/options.h"
#include "webui/secret_mask.h"
#include "webui/web_backend.h"

namespace {

WebBackend& backend() {
  static WebBackend* made = [] {
    Options::instance(fuzz::scratchDirectory());
    // A product selection records the feedback consent: in the scratch
    // directory, like everything a target writes.
    error_report_testing::setConsentDirectory(fuzz::scratchDirectory() + "/consent");
    return new WebBackend(WebBackendSettings());
  }();
  return *made;
}

bool passwordsMasked(const TiXmlElement& element) {
  const char* password = element.Attribute("password");
  if (password != nullptr && std::string(password) != kMaskedSecret) return false;
  for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    if (!passwordsMasked(*child)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string text(reinterpret_cast<const char*>(data), size);
  WebBackend& served = backend();
  served.answer().startAnswer();
  served.serveRequest(text);
  served.state().exitRequested = false;

  const TiXmlElement& root = served.answer().rootElement().require();
  static const std::set<std::string> statuses = {
      "ok", "warning", "error", "bad_page", "bad_values", "prepare_self_upgrade",
      "start_self_upgrade"};
  const char* status = root.Attribute("status");
  if (status == nullptr || statuses.count(status) == 0) std::abort();
  if (std::string(status) == "error" &&
      (root.Attribute("error_message") == nullptr || root.Attribute("error_class") == nullptr)) {
    std::abort();
  }

  TiXmlDocument request;
  tinybind::guardedParse(request, text);
  if (const TiXmlElement* requestRoot = request.RootElement()) {
    TiXmlDocument masked;
    tinybind::guardedParse(masked, maskedForLog(*requestRoot, nullptr));
    if (masked.RootElement() == nullptr || !passwordsMasked(*masked.RootElement())) std::abort();
  }
  return 0;
}
