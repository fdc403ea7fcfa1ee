// What the parts of the connection machinery (io.cpp, io_buffers.cpp,
// io_listeners.cpp) share beyond defs.h; no other unit includes it.
#ifndef WEBUI_HTTPD_IO_INTERNAL_H
#define WEBUI_HTTPD_IO_INTERNAL_H

#include <cstdint>

#include "webserver/httpd/defs.h"

namespace shttpd {

// Tags of the epoll entries: the low bits of an aligned pointer.
enum tag_type : uint64_t { TAG_REM = 0, TAG_LOC = 1, TAG_CTL = 2, TAG_LISTEN = 3, TAG_LISTENER = 4 };

// Gives the connection's buffer pair back to the pool.
void release_buffers(connection* c);
// Frees the client bytes kept while the connection holds no buffer pair.
void drop_kept_bytes(connection* c);

}  // namespace shttpd

#endif
