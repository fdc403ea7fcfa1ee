#ifndef ZIRADIZI_WEBSERVER_TRANSPORT_TRANSPORT_H
#define ZIRADIZI_WEBSERVER_TRANSPORT_TRANSPORT_H

// `WebUiTransport`: the transport between the web front end (the web-server
// process) and the back end (the installer process): framed XML documents
// over one Unix-domain stream socket, one request and one answer per
// connection.
//
// The transport is one process-wide object behind reference-counted handles.
// The back end makes the first handle in mode 1: the transport then listens
// on the socket path and serves one client at a time. Any other mode makes a
// front-end transport, which only sends requests (`sendRequest`). A handle
// made while a transport exists only counts a reference: the web-server
// process, forked from the back end, finds the back end's transport and
// detaches it (`detachListener`) before it sends anything.
//
// Only one thread of a process uses the handles: the back end's command
// loop, or the web-server process's single thread. `sendRequest` keeps
// nothing in the transport, so a test may call it from another thread.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

class TiXmlDocument;
class TiXmlElement;

class WebUiTransport {
 public:
  // Thrown when the back end has waited the whole wait time-out (1800 s)
  // without any activity on the socket. It is not an `error`: main ends
  // the run with status 0 on it.
  class timeout {};

  // The back end's socket.
  static constexpr const char* kSocketPath = "/tmp/zizezore_dezad_erirez";
  // The longest wait without any activity (a connection, a byte).
  static constexpr std::chrono::seconds kWaitTimeout{1800};
  // The longest time a client may take, from its accept, to send its whole
  // request; a client that takes longer is dropped.
  static constexpr std::chrono::seconds kClientLimit{60};
  // The longest time an answer's write may make no progress.
  static constexpr std::chrono::seconds kSendStallLimit{30};
  // Bytes asked for per read, on both sides.
  static constexpr std::size_t kReadChunk = 64 * 1024;
  // The most a front end reads of one answer (its length line included).
  static constexpr std::size_t kMaxAnswerBytes = std::size_t(64) * 1024 * 1024;

  // Where the transport listens or connects and its time limits. The
  // product always uses the defaults; in-process tests choose a scratch path
  // and short limits.
  struct Settings {
    std::string socketPath = kSocketPath;
    std::chrono::milliseconds waitTimeout = kWaitTimeout;
    std::chrono::milliseconds clientLimit = kClientLimit;
    std::chrono::milliseconds sendStallLimit = kSendStallLimit;
  };

  // The abstract transport behind the handles.
  class rep {
   public:
    virtual ~rep();
    virtual bool waitRequest() = 0;
    virtual std::string getRequest() = 0;
    virtual void sendAnswer(const std::string& answer) = 0;
    virtual std::string sendRequest(const std::string& request) = 0;
  };
  // The transport over the Unix socket (the only one).
  class tcp;

  // Makes the process-wide transport in `mode` (1 back end, anything else
  // front end) with the product's settings, or with `settings`, unless one
  // exists already; either way counts this handle. Making a back-end
  // transport creates the socket: it is bound at a new name beside its
  // path under umask 077 (the process umask is restored), listens, is given
  // mode 0600 and checked to be a socket owned by the effective user, and
  // then takes the path in one step whatever stands there (put_in_place of
  // log/posix_io.h): an old socket, a file or a link is replaced, never
  // followed, and another user's directory, empty or not, is moved aside
  // whole to the socket's former name; but for an old socket of the user's
  // own, one level-1 warning line says what stood there. A directory of the
  // user's own at the path stays, and the bind fails with the system's
  // reason. Both the listener and every accepted connection are
  // close-on-exec. Failures are `error` (4, 2, 1, 2): "BackendProtocol:
  // create socket failed: ", "BackendProtocol: bind socket failed: " or
  // "BackendProtocol: listen on socket failed: " and the reason.
  explicit WebUiTransport(int mode);
  WebUiTransport(int mode, const Settings& settings);
  // The last handle deletes the transport: a back end's closes its
  // listener and removes the socket file.
  ~WebUiTransport();
  WebUiTransport(const WebUiTransport&) = delete;
  WebUiTransport& operator=(const WebUiTransport&) = delete;

  // Back end: waits until one complete request has arrived and returns
  // true. The connection of the previous request is closed first. The
  // listener is not watched while a client is served, so a second client
  // waits in the listen queue until the first is answered or dropped. A
  // client is dropped, with one level-0 log line naming the reason, when it
  // closes or resets its connection early, when a read fails, when its
  // header is not a decimal length of at most 10 digits (blanks before it
  // allowed) and a line end, when it announces more than 16 MiB or sends
  // more than it announced, when its user is not the back end's, or when
  // its request is not complete within the client limit. Throws `timeout`
  // after the wait time-out without activity, "user_canceled" when a signal
  // requested cancellation, and `error` (4, 1, 1, 2) "select: " when the
  // wait itself fails.
  bool waitRequest();
  // Back end: the document of the last complete request, without its
  // length line.
  std::string getRequest();

  // The text that the "answer sent: " debug line shows for an answer's
  // root; the default is the root printed as sent.
  using LogCopy = std::function<std::string(const TiXmlElement& root)>;
  // Back end: prints the answer compactly and writes it, framed, to the
  // client being served, then closes the connection. Without a client it
  // logs "Warning: XML answer is already sent (try to send '<text>'" and
  // sends nothing. The write never raises SIGPIPE; a failure, or no progress
  // within the stall limit, is logged as "ERROR: write to xml_fd: " and the
  // reason, and the back end goes on.
  void sendAnswer(const TiXmlDocument& answer, const LogCopy& logCopy = LogCopy());

  // Front end: connects, refuses a socket whose listening process is not of
  // this effective user ((4, 2, 1, 2) "Can't connect to backend: the socket
  // <path> belongs to a process of user <uid>", before anything is sent),
  // writes the framed request, reads the answer (at most kMaxAnswerBytes,
  // else (4, 2, 1, 2) "Can't read the answer of the backend: it is longer
  // than <n> bytes") to the
  // end of the connection and returns what follows its length line. Failures
  // are `error` (4, 2, 1, 2) "BackendProtocol: create socket failed: ",
  // "Can't connect to backend: ", "Can't write request portion: " or "Can't
  // close connection: " and the reason; an answer with nothing in it (no
  // byte, or no length line) is the internal error of `WebUiTransport`. A
  // read error ends the reading with "ERROR reading from socket: " on
  // standard error, and what was read is used.
  std::string sendRequest(const std::string& request);

  // For the web-server process right after the fork: closes the listener and
  // the client connection that it inherited and forgets them, so that
  // nothing in the child serves clients, closes them twice or removes the
  // socket file. The transport then only sends requests. Nothing happens
  // without a transport.
  static void detachListener();
};

#endif
