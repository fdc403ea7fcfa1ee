// webui_send: sends one request document to the web interface's back end
// through the front end's transport (WebUiTransport::sendRequest) and
// prints the answer document followed by a line end.
//
//   webui_send [--socket PATH] [DOCUMENT]
//
// Without DOCUMENT the request is read from standard input. A failure of
// the exchange prints the error's text on standard error and exits 1.

#include <iostream>
#include <iterator>
#include <string>

#include "core/error.h"
#include "log/log.h"
#include "webserver/transport/transport.h"

int main(int argc, char** argv) {
  WebUiTransport::Settings settings;
  int next = 1;
  if (argc > 2 && std::string(argv[1]) == "--socket") {
    settings.socketPath = argv[2];
    next = 3;
  }
  std::string request;
  if (next < argc) {
    request = argv[next];
  } else {
    request.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  // The transport's log lines must not mix with the answer.
  Log::setConsoleThreshold(-1);
  try {
    WebUiTransport frontEnd(0, settings);
    std::cout << frontEnd.sendRequest(request) << std::endl;
  } catch (const error& e) {
    std::cerr << e.getText();
    return 1;
  }
  return 0;
}
