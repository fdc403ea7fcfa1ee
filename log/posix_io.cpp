#include "log/posix_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) {  // nothing taken and no error: stop rather than spin
      errno = EIO;
      return EIO;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int write_all(int fd, const std::string& text) { return write_all(fd, text.data(), text.size()); }

std::string system_error_text(int code) { return std::strerror(code); }
