#ifndef ZIRADIZI_WEBUI_BACKEND_TRANSPORT_H
#define ZIRADIZI_WEBUI_BACKEND_TRANSPORT_H

// `WebUiTransport`: the transport between the web front end and the back
// end. Only its time-out exception is part of this build.

class WebUiTransport {
 public:
  // Thrown when the back end has waited 1800 s without a request. It is not
  // an `error`: main ends the run with status 0 on it.
  class timeout {};
};

#endif
