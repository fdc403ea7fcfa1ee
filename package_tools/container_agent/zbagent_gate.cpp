#include "package_tools/container_agent/zbagent_gate.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/progress.h"
#include "core/sigpipe_block.h"
#include "log/posix_io.h"

namespace zb {

namespace {

std::string errorMessage(const std::string& operation, int errorNumber) {
  if (errorNumber == 0) return operation;
  return operation + ": " + system_error_text(errorNumber);
}

int systemHandOver(int device, unsigned long request, void* record) {
  int result;
  do {
    result = ::ioctl(device, request, record);
  } while (result != 0 && errno == EINTR);
  return result;
}

// Adds O_NONBLOCK and FD_CLOEXEC to a descriptor the gate keeps; errno on
// failure, else 0.
int makeGateEnd(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return errno;
  const int fdFlags = ::fcntl(fd, F_GETFD);
  if (fdFlags < 0 || ::fcntl(fd, F_SETFD, fdFlags | FD_CLOEXEC) != 0) return errno;
  return 0;
}

}  // namespace

EnvironmentError::EnvironmentError(const std::string& operation, int errorNumber)
    : message_(errorMessage(operation, errorNumber)), errorNumber_(errorNumber) {}

const char PacketGate::kDevicePath[] = "/etc/zb/dev/zblink";

PacketGate* PacketGate::create(int channel) { return new PacketGateImpl(channel); }

PacketGate::~PacketGate() {}

// ---- Set-up

PacketGateImpl::PacketGateImpl(int channel) : PacketGateImpl(channel, kDevicePath, systemHandOver) {}

PacketGateImpl::PacketGateImpl(int channel, const std::string& devicePath, HandOver handOverFunction) {
  handOver(channel, devicePath, handOverFunction);
}

PacketGateImpl::PacketGateImpl(int readEnd, int writeEnd) : readFd_(readEnd), writeFd_(writeEnd) {
  for (const int fd : {readEnd, writeEnd}) {
    if (const int err = makeGateEnd(fd)) throw OSError("fcntl", err);
  }
}

void PacketGateImpl::handOver(int channel, const std::string& devicePath,
                              const HandOver& handOverFunction) {
  // O_NOFOLLOW is left out on purpose: the container product may make the
  // device a link. Only -1 is a failure: with standard input closed the
  // device may well get descriptor 0.
  int deviceFd;
  do {
    deviceFd = ::open(devicePath.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  } while (deviceFd < 0 && errno == EINTR);
  if (deviceFd < 0) throw OSError("open", errno);
  const Descriptor device(deviceFd);

  // Every end is close-on-exec: the command runners rely on it, and a
  // command holding the request pipe's write end would hide the end of the
  // channel from the agent.
  int request[2];
  if (::pipe2(request, O_CLOEXEC) != 0) throw OSError("pipe", errno);
  Descriptor agentRequest(request[0]);
  Descriptor ownRequest(request[1]);
  int answer[2];
  if (::pipe2(answer, O_CLOEXEC) != 0) throw OSError("pipe", errno);
  Descriptor ownAnswer(answer[0]);
  Descriptor agentAnswer(answer[1]);

  // Only the gate's own ends become non-blocking: the agent shares the file
  // descriptions of its ends through the hand-over.
  for (const int fd : {ownRequest.get(), ownAnswer.get()}) {
    if (const int err = makeGateEnd(fd)) throw OSError("fcntl", err);
  }

  std::int32_t record[kRecordWords] = {};
  record[2] = channel;
  record[3] = agentRequest.get();
  record[4] = agentAnswer.get();
  static_assert(sizeof record == 52, "the link record is thirteen 32-bit words");
  if (handOverFunction(device.get(), kHandOverRequest, record) != 0) throw IOError("ioctl", errno);

  writeFd_.reset(ownRequest.release());
  readFd_.reset(ownAnswer.release());
  // The device and the agent's ends close here: only the agent holds them now.
}

PacketGateImpl::~PacketGateImpl() {
  writeFd_.reset();
  readFd_.reset();
}

void PacketGateImpl::shut() {
  writeFd_.reset();
  readFd_.reset();
  begin_ = end_ = 0;
}

namespace {

// Shuts the gate when the operation it guards did not complete, whatever
// ends it (the gate's errors, a cancel).
class Completion {
 public:
  explicit Completion(std::function<void()> shut) : shut_(std::move(shut)) {}
  ~Completion() {
    if (!done_) shut_();
  }
  Completion(const Completion&) = delete;
  Completion& operator=(const Completion&) = delete;
  void done() { done_ = true; }

 private:
  std::function<void()> shut_;
  bool done_ = false;
};

}  // namespace

// ---- Waiting

bool PacketGateImpl::waitFor(int fd, short events, const Clock::time_point* deadline) {
  for (;;) {
    Progress::checkCancel();
    auto slice = kWaitSlice;
    if (deadline != nullptr) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
      if (left.count() <= 0) return false;
      slice = std::min(slice, left);
    }
    pollfd entry = {fd, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(slice.count()));
    if (ready > 0) return true;
    // A signal with a handler only interrupts the slice: the deadline stays.
    if (ready < 0 && errno != EINTR) throw IOError(events == POLLOUT ? "write" : "read", errno);
  }
}

// ---- Writing

std::size_t PacketGateImpl::write(const std::string& text) {
  if (!isOpen()) throw IOError("write", EPIPE);
  Completion completion([this] { shut(); });
  std::string packet;
  packet.reserve(text.size() + 1);
  packet.append(text).push_back('\0');

  // An agent that went away turns the write into EPIPE instead of a SIGPIPE
  // that would end the installer.
  const SigpipeBlock noSigpipe;
  std::size_t written = 0;
  while (written < packet.size()) {
    const ssize_t n = ::write(writeFd_.get(), packet.data() + written, packet.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      waitFor(writeFd_.get(), POLLOUT, nullptr);
    } else {
      throw IOError("write", n < 0 ? errno : 0);
    }
  }
  completion.done();
  return written;
}

// ---- Reading

void PacketGateImpl::reserve(std::size_t more) {
  if (end_ + more <= capacity_) return;
  if (begin_ > 0) {
    std::memmove(data_.get(), data_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    if (end_ + more <= capacity_) return;
  }
  // Amortised growth, never past the largest packet plus one chunk.
  const std::size_t ceiling = kMaxPacketBytes + kReadChunk;
  std::size_t next = std::max({capacity_ * 2, end_ + more, kReadChunk});
  next = std::min(next, std::max(ceiling, end_ + more));
  std::unique_ptr<char[]> grown(new char[next]);
  if (end_ > 0) std::memcpy(grown.get(), data_.get(), end_);
  data_ = std::move(grown);
  capacity_ = next;
}

std::string PacketGateImpl::read() { return readPacket(nullptr); }

std::string PacketGateImpl::readWithin(std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  return readPacket(&deadline);
}

std::string PacketGateImpl::readPacket(const Clock::time_point* deadline) {
  if (!isOpen()) throw IOError("read", EPIPE);
  Completion completion([this] { shut(); });
  // Bytes before `searched` hold no NUL; each byte is searched once.
  std::size_t searched = begin_;
  for (;;) {
    if (searched < end_) {
      const char* start = data_.get();
      const void* nul = std::memchr(start + searched, '\0', end_ - searched);
      if (nul != nullptr) {
        const std::size_t at = static_cast<const char*>(nul) - start;
        std::string text(start + begin_, start + at);
        begin_ = at + 1;
        if (begin_ == end_) begin_ = end_ = 0;
        completion.done();
        return text;
      }
      searched = end_;
    }
    const std::size_t held = end_ - begin_;
    if (held > kMaxPacketBytes) throw IOError("read", EMSGSIZE);

    const std::size_t want = std::min(kReadChunk, kMaxPacketBytes + 1 - held);
    reserve(want);
    searched = end_;
    ssize_t n;
    for (;;) {
      n = ::read(readFd_.get(), data_.get() + end_, want);
      if (n >= 0) break;
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) throw IOError("read", errno);
      if (!waitFor(readFd_.get(), POLLIN, deadline)) throw IOError("read", ETIMEDOUT);
    }
    // The agent closed its end before the packet's NUL.
    if (n == 0) throw IOError("read", EPIPE);
    end_ += static_cast<std::size_t>(n);
  }
}

}  // namespace zb
