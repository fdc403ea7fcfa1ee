// Static files with media types, validators and ranges; uploads and
// deletions; the "file" stream kind.
#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "webserver/httpd/defs.h"

namespace shttpd {

namespace {

// Answers requests for plain files out of the connection's local stream. For a download,
// serve_file takes an already open descriptor, writes the headers into loc.io, and the "file" kind
// then reads the body from that descriptor. For an upload, put_file opens the target once put_dir
// has made its directories, and the same kind writes the body and puts the reply in place when the
// last byte is stored. Both directions share loc.chan.fd, which is set to -1 once closed; the
// stream functions assert that it is open.
struct mime_entry {
  const char* ext;
  const char* type;
};

// The first match wins, so "tar.gz" must stay ahead of "gz", or "x.tar.gz" would get the type of
// "gz".
const mime_entry builtin_types[] = {
    {"html", "text/html"}, {"htm", "text/html"}, {"txt", "text/plain"}, {"css", "text/css"},
    {"ico", "image/x-icon"}, {"gif", "image/gif"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
    {"png", "image/png"}, {"svg", "image/svg+xml"}, {"torrent", "application/x-bittorrent"},
    {"wav", "audio/x-wav"}, {"mp3", "audio/x-mp3"}, {"mid", "audio/mid"},
    {"m3u", "audio/x-mpegurl"}, {"ram", "audio/x-pn-realaudio"}, {"ra", "audio/x-pn-realaudio"},
    {"doc", "application/msword"}, {"exe", "application/octet-stream"},
    {"zip", "application/x-zip-compressed"}, {"xls", "application/excel"},
    {"tgz", "application/x-tar-gz"}, {"tar.gz", "application/x-tar-gz"}, {"tar", "application/x-tar"},
    {"gz", "application/x-gunzip"}, {"arj", "application/x-arj-compressed"},
    {"rar", "application/x-arj-compressed"}, {"rtf", "application/rtf"}, {"pdf", "application/pdf"},
    {"swf", "application/x-shockwave-flash"}, {"mpg", "video/mpeg"}, {"mpeg", "video/mpeg"},
    {"asf", "video/x-ms-asf"}, {"avi", "video/x-msvideo"}, {"bmp", "image/bmp"},
};

// The name must be longer than the extension, which leaves room for the dot. For "a.TAR.GZ" and
// "tar.gz" (8 and 6 characters) the dot is looked for at index 1 and the rest is compared without
// regard to case.
bool extension_matches(const char* name, size_t len, const char* ext, size_t ext_len) {
  return ext_len < len && name[len - ext_len - 1] == '.' &&
         strncasecmp(name + len - ext_len, ext, ext_len) == 0;
}

// Reads from the descriptor's current position, so the lseek in serve_file decides where a range
// begins.
int read_file(stream* s, void* buf, size_t len) {
  assert(s->chan.fd != -1);
  return static_cast<int>(read(s->chan.fd, buf, len));
}

void upload_reply(connection* c) {
  stream* loc = &c->loc;
  struct stat st;
  // Taken from the open descriptor, so this must come before close_stream(loc). A failing fstat
  // counts as 0.
  unsigned long size = fstat(loc->chan.fd, &st) == 0 ? static_cast<unsigned long>(st.st_size) : 0;
  io_clear(&loc->io);
  int n = format_bounded(io_space(&loc->io), io_space_len(&loc->io),
                         "HTTP/1.1 %d OK\r\nContent-Length: %lu\r\nConnection: close\r\n\r\n",
                         c->status, size);
  loc->io.head = static_cast<size_t>(n);
  loc->headers_len = static_cast<size_t>(n);
  c->must_close = true;
  close_stream(loc);
}

int write_file(stream* s, const void* buf, size_t len) {
  assert(s->chan.fd != -1);
  connection* c = s->conn;
  int n = static_cast<int>(write(s->chan.fd, buf, len));
  // body_consumed does not yet include this write, so n is added here: with a content_len of 1000
  // and 600 consumed, a write of 400 completes the body.
  bool all_in = n > 0 && c->body_consumed + static_cast<uint64_t>(n) >= c->rem.content_len;
  if (n <= 0 || all_in) {
    // upload_reply makes system calls that may change errno, so the value left by write is put
    // back for the caller.
    int err = errno;
    upload_reply(c);
    errno = err;
  }
  return n;
}

void close_file(stream* s) {
  assert(s->chan.fd != -1);
  close(s->chan.fd);
  s->chan.fd = -1;
}

// "bytes=" start "-" [end]; false when the value does not read so.
bool parse_range(const slice& range, unsigned long* start, unsigned long* end, bool* has_end) {
  const char* p = range.ptr;
  const char* stop = range.ptr + range.len;
  if (range.len < 7 || strncmp(p, "bytes=", 6) != 0) return false;
  p += 6;
  // A suffix range such as "bytes=-500" fails here, and serve_file then sends the whole file.
  if (p >= stop || !isdigit(static_cast<unsigned char>(*p))) return false;
  unsigned long a = 0;
  // Nineteen digits always fit a 64-bit unsigned long. A twentieth stays unread, so the test for
  // "-" fails.
  int digits = 0;
  while (p < stop && isdigit(static_cast<unsigned char>(*p)) && digits < 19) a = a * 10 + static_cast<unsigned long>(*p++ - '0'), ++digits;
  if (p >= stop || *p != '-') return false;
  ++p;
  unsigned long b = 0;
  // Counted afresh so that "900-" (no end) differs from "900-0" (end 0).
  digits = 0;
  while (p < stop && isdigit(static_cast<unsigned char>(*p)) && digits < 19) b = b * 10 + static_cast<unsigned long>(*p++ - '0'), ++digits;
  *start = a;
  *end = b;
  *has_end = digits > 0;
  return true;
}

}  // namespace

// One kind serves downloads and uploads; the STREAM_READABLE or STREAM_WRITABLE flag set by
// serve_file or put_file gives the direction.
const stream_kind kind_file = {"file", read_file, write_file, close_file};

// The types of the option go before the built-in ones, so a configuration can override them; with
// no match in either, the result is text/plain.
void content_type_for(server_context* ctx, const char* name, size_t len, slice* result) {
  bool found = false;
  for_each_pair(opt(ctx, OPT_MIME_TYPES), [&](slice ext, slice type) {
    if (!found && extension_matches(name, len, ext.ptr, ext.len)) {
      *result = type;
      found = true;
    }
  });
  if (found) return;
  for (const mime_entry& e : builtin_types) {
    if (extension_matches(name, len, e.ext, strlen(e.ext))) {
      *result = slice{e.type, strlen(e.type)};
      return;
    }
  }
  *result = slice{"text/plain", 10};
}

void serve_file(connection* c, struct stat* st) {
  stream* loc = &c->loc;
  if (c->content_type.ptr == nullptr) content_type_for(c->ctx, c->uri, strlen(c->uri), &c->content_type);
  unsigned long size = static_cast<unsigned long>(st->st_size);
  unsigned long length = size;
  int status = 200;
  const char* reason = "OK";
  char extra[160] = "";
  unsigned long start = 0, end = 0;
  bool has_end = false;
  if (c->ch.range.ptr != nullptr && parse_range(c->ch.range, &start, &end, &has_end)) {
    // An empty file ends up here for every range that parses, so size - 1 below cannot wrap
    // around.
    if (start >= size) {
      close(loc->chan.fd);
      loc->chan.fd = -1;
      char text[160];
      format_bounded(text, sizeof text, "Requested Range Not Satisfiable\r\nContent-Range: bytes */%lu", size);
      send_error_reply(c, 416, text);
      return;
    }
    // For 1000 bytes, "bytes=900-" and "bytes=900-5000" both give end 999, length 100 and status
    // 206.
    if (!has_end || end >= size) end = size - 1;
    // A reversed range such as "bytes=5-2" is ignored: the whole file goes out with status 200.
    if (end >= start) {
      lseek(loc->chan.fd, static_cast<off_t>(start), SEEK_SET);
      length = end + 1 - start;
      format_bounded(extra, sizeof extra, "Content-Range: bytes %lu-%lu/%lu\r\n", start, end, size);
      status = 206;
      reason = "Partial Content";
    }
  }
  bool closing = c->must_close || body_unread(c);
  if (closing) {
    c->must_close = true;
    // Appended, because extra may already hold the Content-Range line.
    size_t used = strlen(extra);
    copy_bounded(extra + used, "Connection: close\r\n", sizeof extra - used);
  }
  char date[64], modified[64], etag[64];
  copy_bounded(date, cached_gmt_date(current_time.load()), sizeof date);
  format_gmt_date(modified, sizeof modified, st->st_mtime);
  // Built from the full size, not the length of the part, so a range and the whole file carry the
  // same tag.
  format_bounded(etag, sizeof etag, "%lx.%lx", static_cast<unsigned long>(st->st_mtime), size);
  int n = format_bounded(io_space(&loc->io), io_space_len(&loc->io),
                         "HTTP/1.1 %d %s\r\nDate: %s\r\nLast-Modified: %s\r\nEtag: \"%s\"\r\n"
                         "Content-Type: %.*s\r\nContent-Length: %lu\r\nAccept-Ranges: bytes\r\n%s\r\n",
                         status, reason, date, modified, etag, static_cast<int>(c->content_type.len),
                         c->content_type.ptr, length, extra);
  loc->io.head += static_cast<size_t>(n);
  loc->headers_len = static_cast<size_t>(n);
  loc->kind = &kind_file;
  loc->flags |= STREAM_READABLE | STREAM_ALWAYS_READY;
  loc->content_len = length;
  c->status = status;
  if (c->method == METHOD_HEAD) close_stream(loc);
}

int put_dir(const char* path) {
  const char* last = strrchr(path, '/');
  // Each prefix copied below ends at a slash, so this one check keeps them all, with their final
  // zero, within dir.
  if (last != nullptr && last - path > 4095) return -1;
  char dir[4096];
  // "/www/a/b.txt" makes "/www" and "/www/a" and returns 0; "/www/a/" makes the same two and
  // returns 1, meaning that there is no file to write.
  for (const char* p = path + (strlen(path) > 2 ? 2 : strlen(path)); *p != '\0'; ++p) {
    if (*p != '/') continue;
    size_t len = static_cast<size_t>(p - path);
    memcpy(dir, path, len);
    dir[len] = '\0';
    struct stat st;
    if (stat(dir, &st) != 0 && mkdir(dir, 0755) != 0) return -1;
  }
  size_t len = strlen(path);
  return len > 0 && path[len - 1] == '/' ? 1 : 0;
}

void put_file(connection* c, char* path) {
  struct stat st;
  // Must be asked before open, which creates the file and would make every upload look like a
  // replacement (200) instead of a new file (201).
  c->status = stat(path, &st) == 0 ? 200 : 201;
  if (c->ch.range.ptr != nullptr) {
    send_error_reply(c, 501, "PUT Range Not Implemented");
    return;
  }
  int r = put_dir(path);
  if (r == -1) {
    send_error_reply(c, 500, "PUT Directory Error");
    return;
  }
  if (r == 1) {
    send_error_reply(c, 200, "OK");
    return;
  }
  if (c->rem.content_len == 0) {
    send_error_reply(c, 411, "Length Required");
    return;
  }
  int status = c->status;
  // O_TRUNC drops the old contents before any of the body arrives. O_NONBLOCK keeps open from
  // waiting when the path is a FIFO without a reader.
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    send_error_reply(c, 500, "PUT Error");
    return;
  }
  c->status = status;
  c->loc.chan.fd = fd;
  c->loc.kind = &kind_file;
  c->loc.flags |= STREAM_WRITABLE | STREAM_ALWAYS_READY;
}

void delete_file(connection* c, char* path) {
  // remove also deletes a directory if it is empty.
  if (remove(path) == 0) send_error_reply(c, 200, "OK");
  else send_error_reply(c, 500, "DELETE Error");
}

}  // namespace shttpd
