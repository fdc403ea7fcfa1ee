// The web front end's readers of outside input: the Cookie header
// (checkSession), the form and query reader (formValue) and the check of a
// back-end answer (checkAnswer). The input's first byte chooses the reader,
// the rest is the text. The session table must stay within its capacity,
// every request but one of a full table must get a session with an
// identifier, a logged-in one from the table and any other a visitor's
// outside it with its identifier's form token, and a value read must never
// be longer than its encoded text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "webserver/pages/exchange.h"
#include "webserver/pages/form_value.h"
#include "webserver/pages/session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0: {
      setSessionLettersForTesting([](std::size_t n) {
        static unsigned long counter = 0;
        std::string word = std::to_string(counter++);
        return std::string(n - word.size(), 'a') + word;
      });
      WebSession* session = nullptr;
      const unsigned code = checkSession(text.c_str(), session);
      if (sessionTable.size() > kSessionCapacity || code > kSessionTakenOver) std::abort();
      if ((session == nullptr) != (code == kSessionTableFull)) std::abort();
      if (session == nullptr) break;
      const bool inTable = sessionTable.count(sessionId(*session)) != 0;
      if (session->values.count("sessionID") == 0 || sessionId(*session).empty()) std::abort();
      if (session->active != inTable) std::abort();
      if (!inTable && session->csrfToken != loginFormToken(sessionId(*session))) std::abort();
      break;
    }
    case 1: {
      const auto parts = fuzz::split(data + 1, size - 1, '\n', 2);
      const std::string name = parts.empty() ? "" : parts[0];
      const std::string form = parts.size() > 1 ? parts[1] : "";
      std::string value;
      if (formValue(form.data(), form.size(), name.c_str(), value) && value.size() > form.size()) {
        std::abort();
      }
      break;
    }
    default: {
      std::string errorText, status;
      const bool renderable = checkAnswer(text, errorText, status);
      if (renderable && status != "ok" && status != "warning" && status != "bad_values" &&
          status != "bad_page") {
        std::abort();
      }
      if (!renderable && errorText.empty()) std::abort();
    }
  }
  return 0;
}
