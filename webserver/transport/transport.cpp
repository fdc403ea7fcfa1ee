#include "webserver/transport/transport.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/error.h"
#include "core/descriptor.h"
#include "core/fileops.h"
#include "core/progress.h"
#include "core/umask_scope.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "webserver/transport/frame_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

// The process-wide transport and the number of live handles.
WebUiTransport::rep* g_transport = nullptr;
int g_handles = 0;

// After a failed accept (out of descriptors, say) the listener stays
// readable; this pause keeps the wait from spinning on it.
constexpr std::chrono::milliseconds kAcceptRetryPause{100};

// The internal error that names the transport.
error transportInternalError(int line) { return internal_error("WebUiTransport", line); }

error socketError(const char* what, int code) {
  error e(4, 2, 1, 2);
  e << what << system_error_text(code);
  return e;
}

// New names tried for the socket beside its path before binding gives up.
constexpr int kBindAttempts = 100;

// Fills a Unix socket address; a path too long for it is ENAMETOOLONG.
int socketAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return ENAMETOOLONG;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return 0;
}

// Milliseconds from now to `deadline`, rounded up, at least 0.
int millisecondsUntil(Clock::time_point now, Clock::time_point deadline) {
  if (deadline <= now) return 0;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
  return left > 1000 * 60 * 60 * 24 ? 1000 * 60 * 60 * 24 : static_cast<int>(left);
}

// "60 s" for whole seconds, else "1500 ms".
std::string durationText(std::chrono::milliseconds duration) {
  const auto count = duration.count();
  return count % 1000 == 0 ? std::to_string(count / 1000) + " s" : std::to_string(count) + " ms";
}

std::string printedCompactly(const TiXmlNode& node) {
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  node.Accept(&printer);
  return printer.Str();
}

// Ends a client's connection: shut down first, then closed. A process
// forked meanwhile (the runner of a command the installation job started)
// holds a copy of the descriptor until it ends; the shutdown ends the
// connection for the client now, which reads to its end, whatever copies
// are left open.
int endConnection(int fd) {
  ::shutdown(fd, SHUT_RDWR);
  return ::close(fd);
}

}  // namespace

class WebUiTransport::tcp : public WebUiTransport::rep {
 public:
  tcp(int mode, const Settings& settings);
  ~tcp() override;
  tcp(const tcp&) = delete;
  tcp& operator=(const tcp&) = delete;

  bool waitRequest() override;
  std::string getRequest() override;
  void sendAnswer(const std::string& answer) override;
  std::string sendRequest(const std::string& request) override;

  void detach();

 private:
  void acceptClient(Clock::time_point now);
  // Closes the client connection with one level-0 line.
  void dropClient(const std::string& line);
  void closeClientQuietly();

  Settings settings_;
  int listener_ = -1;
  int client_ = -1;
  Clock::time_point accepted_;
  webui::FrameReader request_;
  std::vector<char> chunk_;
};

WebUiTransport::tcp::tcp(int mode, const Settings& settings) : settings_(settings) {
  if (mode != 1) return;
  Descriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener.valid()) throw socketError("BackendProtocol: create socket failed: ", errno);
  const std::string& path = settings_.socketPath;
  sockaddr_un address;
  if (const int code = socketAddress(path, address)) {
    throw socketError("BackendProtocol: bind socket failed: ", code);
  }
  // The socket is bound at a new name beside the path and put at the path
  // with one step once it listens: a client that finds the socket at its
  // name is never refused for coming between the bind and the listen, and
  // the name, in a directory where everyone may plant things, never stands
  // free between a removal and a creation.
  std::string bound;
  int code = 0;
  {
    UmaskScope privateFiles(077);
    for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
      if (!name_beside(path, bound)) {
        code = errno;
        bound.clear();
        break;
      }
      if ((code = socketAddress(bound, address)) != 0) {
        bound.clear();
        break;
      }
      if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
        code = 0;
        break;
      }
      code = errno;
      bound.clear();
      if (code != EADDRINUSE) break;
    }
    if (bound.empty()) throw socketError("BackendProtocol: bind socket failed: ", code);
    if (::listen(listener.get(), 2) != 0) {
      code = errno;
      ::unlink(bound.c_str());
      throw socketError("BackendProtocol: listen on socket failed: ", code);
    }
  }
  // The mode is set explicitly as well, and the socket checked, so that the
  // socket that root controls the installer through is never reachable by
  // others, whatever the umask said.
  struct stat status;
  std::string failure;
  if (::chmod(bound.c_str(), 0600) != 0) {
    failure = system_error_text(errno);
  } else if (::lstat(bound.c_str(), &status) != 0) {
    failure = system_error_text(errno);
  } else if (!S_ISSOCK(status.st_mode) || status.st_uid != ::geteuid() ||
             (status.st_mode & 07777) != 0600) {
    failure = system_error_text(EPERM);
  } else {
    // Whatever stands at the path goes in the same step: an old socket of
    // an earlier run, a file or a link of anyone; another user's directory
    // is moved aside whole. A directory of the user's own stays and fails.
    const NodePlacing placing = put_in_place(bound, path, S_IFSOCK);
    failure = placing.failure;
    if (failure.empty() && !placing.replaced.empty()) {
      LogStream(1) << "Warning: the socket " << path << " was made anew (" << placing.replaced
                   << ")." << std::endl;
    }
  }
  if (!failure.empty()) {
    ::unlink(bound.c_str());
    throw error(4, 2, 1, 2) << "BackendProtocol: bind socket failed: " << failure;
  }
  listener_ = listener.release();
  chunk_.resize(kReadChunk);
}

WebUiTransport::tcp::~tcp() {
  closeClientQuietly();
  if (listener_ < 0) return;
  if (::close(listener_) != 0) {
    LogStream(0) << "ERROR: close WebUiTransport socket: " << system_error_text(errno) << std::endl;
  }
  listener_ = -1;
  try {
    fileops::remove(settings_.socketPath);
  } catch (const error& e) {
    LogStream(1) << e.getText();
  } catch (const std::exception& e) {
    LogStream(1) << "Unable to delete the file " << settings_.socketPath << ": " << e.what()
                 << std::endl;
  }
}

void WebUiTransport::tcp::closeClientQuietly() {
  if (client_ >= 0) endConnection(client_);
  client_ = -1;
}

void WebUiTransport::tcp::dropClient(const std::string& line) {
  LogStream(0) << line << std::endl;
  closeClientQuietly();
  request_.reset();
}

void WebUiTransport::tcp::acceptClient(Clock::time_point now) {
  Descriptor client(::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC));
  if (!client.valid()) {
    const int code = errno;
    if (code == EINTR || code == EAGAIN || code == ECONNABORTED) return;
    LogStream(0) << "ERROR: in accept webui client: " << system_error_text(code) << std::endl;
    ::poll(nullptr, 0, static_cast<int>(kAcceptRetryPause.count()));
    return;
  }
  ucred peer{};
  socklen_t size = sizeof(peer);
  if (::getsockopt(client.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
    LogStream(0) << "ERROR: webui client refused: its user cannot be told: "
                 << system_error_text(errno) << std::endl;
    return;
  }
  if (peer.uid != ::geteuid()) {
    LogStream(0) << "ERROR: webui client refused: user " << static_cast<unsigned long>(peer.uid)
                 << " is not the installer's user" << std::endl;
    return;
  }
  const auto stall = settings_.sendStallLimit;
  timeval limit{};
  limit.tv_sec = static_cast<time_t>(stall.count() / 1000);
  limit.tv_usec = static_cast<suseconds_t>((stall.count() % 1000) * 1000);
  ::setsockopt(client.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
  client_ = client.release();
  accepted_ = now;
  request_.reset();
}

bool WebUiTransport::tcp::waitRequest() {
  if (listener_ < 0) throw transportInternalError(__LINE__);
  closeClientQuietly();
  request_.reset();
  Clock::time_point activity = Clock::now();
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (client_ >= 0 && now >= accepted_ + settings_.clientLimit) {
      dropClient("ERROR: webui client dropped: no complete request within " +
                 durationText(settings_.clientLimit) + " of its connection");
      continue;
    }
    const Clock::time_point idleEnd = activity + settings_.waitTimeout;
    if (now >= idleEnd) throw WebUiTransport::timeout();
    int wait = millisecondsUntil(now, idleEnd);
    if (client_ >= 0) {
      const int clientWait = millisecondsUntil(now, accepted_ + settings_.clientLimit);
      if (clientWait < wait) wait = clientWait;
    }
    // Only the client is watched while one is served: a second connection
    // waits in the listen queue and cannot keep the wait awake. The pipe of
    // the termination signals is watched too: the handler may have run on
    // another thread, or before this poll began, and then no EINTR comes.
    pollfd watched[2] = {{client_ >= 0 ? client_ : listener_, POLLIN, 0},
                         {Progress::terminationWake().fd(), POLLIN, 0}};
    const int ready = ::poll(watched, 2, wait);
    if (ready < 0) {
      const int code = errno;
      if (code == EINTR) {
        // A termination signal ends the wait even when another thread's
        // command took its request first and has stopped the run.
        Progress::checkSignalled();
        continue;
      }
      throw error(4, 1, 1, 2) << "select: " << system_error_text(code);
    }
    if (ready == 0) continue;
    if (watched[1].revents != 0) {
      Progress::terminationWake().drain();
      Progress::checkSignalled();
      if (watched[0].revents == 0) continue;
    }
    if (client_ < 0) {
      acceptClient(Clock::now());
      if (client_ >= 0) activity = accepted_;
      continue;
    }
    const ssize_t count = ::recv(client_, chunk_.data(), chunk_.size(), 0);
    if (count < 0) {
      const int code = errno;
      if (code == EINTR || code == EAGAIN || code == EWOULDBLOCK) continue;
      dropClient("ERROR: read xml_command to buf: " + system_error_text(code));
      continue;
    }
    if (count == 0) {
      dropClient("ERROR: webui client dropped: the connection ended before a complete request");
      continue;
    }
    activity = Clock::now();
    switch (request_.add(chunk_.data(), static_cast<std::size_t>(count))) {
      case webui::FrameReader::State::kComplete:
        return true;
      case webui::FrameReader::State::kBroken:
        dropClient("ERROR: webui client dropped: " + request_.reason());
        break;
      case webui::FrameReader::State::kIncomplete:
        break;
    }
  }
}

std::string WebUiTransport::tcp::getRequest() { return request_.document(); }

void WebUiTransport::tcp::sendAnswer(const std::string& answer) {
  if (client_ < 0) {
    LogStream(0) << "Warning: XML answer is already sent (try to send '" << answer << "'"
                 << std::endl;
    return;
  }
  const std::string frame = std::to_string(answer.size()) + "\n" + answer;
  std::size_t written = 0;
  while (written < frame.size()) {
    // The connection's send time-out (the stall limit) ends a send that
    // makes no progress; a partial send starts the limit again.
    const ssize_t count =
        ::send(client_, frame.data() + written, frame.size() - written, MSG_NOSIGNAL);
    if (count > 0) {
      written += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    const int code = count < 0 ? errno : EIO;
    LogStream(0) << "ERROR: write to xml_fd: " << system_error_text(code) << std::endl;
    break;
  }
  const int fd = client_;
  client_ = -1;
  request_.reset();
  if (endConnection(fd) != 0) {
    LogStream(0) << "ERROR: close xml_fd: " << system_error_text(errno) << std::endl;
  }
}

std::string WebUiTransport::tcp::sendRequest(const std::string& request) {
  Descriptor connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!connection.valid()) throw socketError("BackendProtocol: create socket failed: ", errno);
  sockaddr_un address;
  if (const int code = socketAddress(settings_.socketPath, address)) {
    throw socketError("Can't connect to backend: ", code);
  }
  int connected;
  do {
    connected =
        ::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  } while (connected != 0 && errno == EINTR);
  if (connected != 0) throw socketError("Can't connect to backend: ", errno);
  // The socket's path is in /tmp: a process of another user listening there
  // (once the back end's file is gone) would get the requests, passwords
  // and all. Only a back end of this same user is spoken to.
  ucred peer{};
  socklen_t peerSize = sizeof(peer);
  if (::getsockopt(connection.get(), SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0) {
    throw socketError("Can't connect to backend: ", errno);
  }
  if (peer.uid != ::geteuid()) {
    throw error(4, 2, 1, 2) << "Can't connect to backend: the socket " << settings_.socketPath
                            << " belongs to a process of user " << peer.uid;
  }

  const std::string frame = std::to_string(request.size()) + "\n" + request;
  std::size_t written = 0;
  while (written < frame.size()) {
    const ssize_t count =
        ::send(connection.get(), frame.data() + written, frame.size() - written, MSG_NOSIGNAL);
    if (count > 0) {
      written += static_cast<std::size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      throw socketError("Can't write request portion: ", count < 0 ? errno : EIO);
    }
  }

  std::string answer;
  std::vector<char> chunk(kReadChunk);
  for (;;) {
    const ssize_t count = ::recv(connection.get(), chunk.data(), chunk.size(), 0);
    if (count > 0) {
      answer.append(chunk.data(), static_cast<std::size_t>(count));
      if (answer.size() > kMaxAnswerBytes) {
        throw error(4, 2, 1, 2) << "Can't read the answer of the backend: it is longer than "
                                << kMaxAnswerBytes << " bytes";
      }
      continue;
    }
    if (count == 0) break;
    if (errno == EINTR) continue;
    write_all(2, "ERROR reading from socket: " + system_error_text(errno) + "\n");
    break;
  }
  const std::size_t lineEnd = answer.find('\n');
  if (lineEnd == std::string::npos) throw transportInternalError(__LINE__);
  if (const int code = connection.close()) throw socketError("Can't close connection: ", code);
  return answer.substr(lineEnd + 1);
}

void WebUiTransport::tcp::detach() {
  // Only this process's copies are closed: a shutdown would end the
  // connection that the back end is serving.
  if (client_ >= 0) ::close(client_);
  client_ = -1;
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
  request_.reset();
}

WebUiTransport::rep::~rep() = default;

WebUiTransport::WebUiTransport(int mode) : WebUiTransport(mode, Settings()) {}

WebUiTransport::WebUiTransport(int mode, const Settings& settings) {
  if (g_transport == nullptr) g_transport = new tcp(mode, settings);
  ++g_handles;
}

WebUiTransport::~WebUiTransport() {
  if (--g_handles > 0) return;
  delete g_transport;
  g_transport = nullptr;
}

bool WebUiTransport::waitRequest() {
  if (g_transport == nullptr) throw transportInternalError(__LINE__);
  return g_transport->waitRequest();
}

std::string WebUiTransport::getRequest() {
  if (g_transport == nullptr) throw transportInternalError(__LINE__);
  return g_transport->getRequest();
}

void WebUiTransport::sendAnswer(const TiXmlDocument& answer, const LogCopy& logCopy) {
  if (g_transport == nullptr) throw transportInternalError(__LINE__);
  const std::string text = printedCompactly(answer);
  if (Log::wanted(3)) {
    const TiXmlElement* root = answer.RootElement();
    // Made before the line starts: the caller's copy may log lines of its own.
    const std::string copy = root == nullptr ? std::string()
                             : logCopy       ? logCopy(*root)
                                             : printedCompactly(*root);
    LogStream(3) << "answer sent: " << copy << std::endl;
  }
  g_transport->sendAnswer(text);
}

std::string WebUiTransport::sendRequest(const std::string& request) {
  if (g_transport == nullptr) throw transportInternalError(__LINE__);
  return g_transport->sendRequest(request);
}

void WebUiTransport::detachListener() {
  if (auto* transport = dynamic_cast<tcp*>(g_transport)) transport->detach();
}
