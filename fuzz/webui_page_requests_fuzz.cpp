// The readers of the web back end's page requests over one request
// document: the preferences (with the refusal written into an answer), the
// product selection, the locale, the icon request, the component selection
// and the parameter values. Each either reads the document or throws the
// reader's own exceptions; the feedback consent that a product selection
// records goes to the scratch directory.

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/error.h"
#include "core/tinybind.h"
#include "core/xml_guard.h"
#include "error_reports/error_report.h"
#include "fuzz/fuzz_support.h"
#include "webui/backend_protocol.h"

namespace {

template <typename Read>
void readOrRefuse(Read read) {
  try {
    read();
  } catch (const tinybind::err&) {
  } catch (const error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  static const bool consentInScratch = [] {
    error_report_testing::setConsentDirectory(fuzz::scratchDirectory() + "/consent");
    return true;
  }();
  (void)consentInScratch;

  TiXmlDocument document;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!tinybind::guardedParse(document, text).ok() || document.RootElement() == nullptr) return 0;
  const tinybind::ConstElement request(document.RootElement());

  tinybind::ConstElement preferences = request;
  tinybind::findChild(preferences, "preferences");
  if (!preferences.empty()) {
    BackendProtocol answer;
    answer.startAnswer();
    BackendProtocol::Preferences record;
    readOrRefuse([&] {
      const bool accepted = answer.parsePreferences(record, preferences);
      const char* status = answer.rootElement()->Attribute("status");
      if (accepted != (std::string(status) == "ok")) std::abort();
    });
  }
  readOrRefuse([&] { BackendProtocol::parseProductSelection(request); });
  readOrRefuse([&] { BackendProtocol::parseLocale(request); });
  readOrRefuse([&] { BackendProtocol::parseIconRequest(request); });
  readOrRefuse([&] { BackendProtocol::parseComponentSelection(request); });
  readOrRefuse([&] { BackendProtocol::parseComponentParams(request); });
  return 0;
}
