#ifndef ZIRADIZI_PACKAGE_TOOLS_CONTAINER_AGENT_ZBAGENT_GATE_H
#define ZIRADIZI_PACKAGE_TOOLS_CONTAINER_AGENT_ZBAGENT_GATE_H

// The packet gate to the Zentrabox container agent ("ZBAgent").
//
// Inside a container the agent runs on the host and is reached through the
// container's link device "/etc/zb/dev/zblink": the gate makes two pipes,
// hands the agent's ends (the request pipe's read end, the answer pipe's
// write end) to the device once, and then carries packets over its own two
// ends. A packet is the bytes of one text followed by one NUL byte.
//
// Waiting is always bounded by the user: every wait (for room to write, for
// an answer) polls in slices of at most kWaitSlice and looks at the
// cancellation state (Progress::checkCancel) between slices, so a cancel
// request ends it with "Interrupted by user". A read or write that did not
// complete (cancel, time limit, oversized packet, end of file, error)
// closes both ends: a late answer to an interrupted request must never be
// taken as the answer to the next one. From then on every write fails with
// "write: Broken pipe" and every read with "read: Broken pipe", without
// touching a pipe.

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "core/descriptor.h"

namespace zb {

// A failed operation of the gate: its message is the operation's name,
// followed by ": " and the system's text of the error number when that
// number is not 0.
class EnvironmentError : public std::exception {
 public:
  EnvironmentError(const std::string& operation, int errorNumber);
  const char* what() const noexcept override { return message_.c_str(); }
  int errorNumber() const { return errorNumber_; }

 private:
  std::string message_;
  int errorNumber_;
};

// Hand-over, read and write failures.
class IOError : public EnvironmentError {
 public:
  using EnvironmentError::EnvironmentError;
};

// Failures to open the link device or to create the pipes.
class OSError : public EnvironmentError {
 public:
  using EnvironmentError::EnvironmentError;
};

class PacketGate {
 public:
  // The link device of the container.
  static const char kDevicePath[];
  // The hand-over request on the link device: write direction, type 0x60,
  // number 3, a 52-byte record of thirteen 32-bit words.
  static constexpr unsigned long kHandOverRequest = 0x40346003UL;
  static constexpr std::size_t kRecordWords = 13;

  // A gate over the link device for `channel`; owned by the caller. Throws
  // OSError or IOError when the link cannot be set up, and then holds no
  // descriptor.
  static PacketGate* create(int channel);

  // Sends the text and its terminating NUL; returns the bytes written (the
  // text's length plus one). Throws IOError (or the cancel's `error`).
  virtual std::size_t write(const std::string& text) = 0;
  // The next packet's text, without its NUL, waiting as long as it takes.
  // Throws IOError (or the cancel's `error`).
  virtual std::string read() = 0;
  // Closes the gate's ends, the write end first; sends nothing.
  virtual ~PacketGate() = 0;
  // The same as read(), but a packet that has not arrived within `limit`
  // is IOError "read" with ETIMEDOUT. Only the agent's greeting is waited
  // for with a limit.
  virtual std::string readWithin(std::chrono::milliseconds limit) = 0;
};

class PacketGateImpl : public PacketGate {
 public:
  // The hand-over: the device descriptor, the request and the record;
  // 0, or -1 with errno set (as ioctl).
  using HandOver = std::function<int(int device, unsigned long request, void* record)>;

  // One packet may hold at most this many bytes before its NUL: real
  // answers (template lists, install results) are far smaller, and an
  // answer from outside must not grow the installer's memory without bound.
  static constexpr std::size_t kMaxPacketBytes = std::size_t(16) * 1024 * 1024;
  // Each read takes at most this much of what the pipe holds: a full pipe
  // empties in one read.
  static constexpr std::size_t kReadChunk = 64 * 1024;
  // The longest a wait goes without looking at the cancellation state.
  static constexpr std::chrono::milliseconds kWaitSlice{100};

  // The link over the product's device ("/etc/zb/dev/zblink", ioctl).
  explicit PacketGateImpl(int channel);
  // The link over another device path and hand-over function.
  PacketGateImpl(int channel, const std::string& devicePath, HandOver handOver);
  // A gate over two descriptors it takes over: answers come from
  // `readEnd`, requests go to `writeEnd`. Both are made non-blocking.
  PacketGateImpl(int readEnd, int writeEnd);
  ~PacketGateImpl() override;

  std::size_t write(const std::string& text) override;
  std::string read() override;
  std::string readWithin(std::chrono::milliseconds limit) override;

  // Whether the ends are still open (no incomplete operation happened).
  bool isOpen() const { return readFd_.valid() && writeFd_.valid(); }
  // The bytes the receive buffer has room for: at most kMaxPacketBytes plus
  // one read chunk, whatever the agent sends.
  std::size_t bufferCapacity() const { return capacity_; }

 private:
  using Clock = std::chrono::steady_clock;

  void handOver(int channel, const std::string& devicePath, const HandOver& handOver);
  // Reads one packet, waiting until `deadline` when it is given.
  std::string readPacket(const Clock::time_point* deadline);
  // Waits until `fd` is ready for `events` or `deadline` passes (false);
  // a cancel request throws.
  bool waitFor(int fd, short events, const Clock::time_point* deadline);
  // Makes room for at least `more` bytes after the held ones.
  void reserve(std::size_t more);
  // Closes both ends after an incomplete operation.
  void shut();

  Descriptor readFd_;
  Descriptor writeFd_;
  // Received bytes not returned yet: [begin_, end_) of data_.
  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace zb

#endif
