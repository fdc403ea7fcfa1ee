#ifndef ZIRADIZI_LOG_POSIX_IO_H
#define ZIRADIZI_LOG_POSIX_IO_H

// The small POSIX helpers that every library shares. They live in the bottom
// library because the log itself writes through them. write_all logs,
// throws and allocates nothing, so a forked child may call it.

#include <cstddef>
#include <string>

// Writes the whole block to `fd`: a write that a signal interrupts before it
// wrote anything (EINTR) is repeated, and one that wrote part of the block
// goes on with the rest. Returns 0 when every byte is written, else the errno
// of the failed write (EIO when the descriptor took no byte at all), which
// errno then holds as well. Callers that cannot report a failure (the log's
// sinks, a child's last words) ignore the result.
int write_all(int fd, const char* data, std::size_t size);
int write_all(int fd, const std::string& text);

// The system's text for an errno value, as strerror gives it.
std::string system_error_text(int code);

#endif
