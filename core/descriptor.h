#ifndef ZIRADIZI_CORE_DESCRIPTOR_H
#define ZIRADIZI_CORE_DESCRIPTOR_H

// An owned file descriptor (a file, a pipe end, a socket), closed when the
// object goes out of scope, so that no error path leaks it. -1 holds
// nothing. Closing in the destructor ignores the result: a caller that must
// know whether the data reached the file calls close() itself.

#include <unistd.h>

#include <cerrno>

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

  // Gives the descriptor up to the caller, who closes it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

  // Closes the descriptor held so far (ignoring the result), then holds fd.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

  // Closes now: 0, or the errno of a failed close. The descriptor is given
  // up either way (Linux frees it even when close reports an error).
  int close() {
    const int fd = release();
    if (fd < 0) return 0;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

#endif
