// Directories: the trailing-slash redirect, index files and the HTML
// listing ("dir" stream kind).
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "webserver/httpd/defs.h"

namespace shttpd {

namespace {

// Answers a request for a directory with a redirect, an index file or an HTML listing.
// serve_directory first insists on a trailing slash, then tries the configured index names in
// order, and falls back to a listing if the options allow one. list_directory writes the reply
// head and page top into the local buffer and hands the open directory to the stream. read_dir
// then adds table rows as buffer space permits, and close_dir releases what the stream owns.
const char* const listing_months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The position in the directory lives in dirp, so each call resumes where the previous one
// stopped.
int read_dir(stream* s, void* buf, size_t len) {
  assert(s->chan.dirp != nullptr);
  connection* c = s->conn;
  char* out = static_cast<char*>(buf);
  size_t n = 0;
  std::string uri_href = url_encode_path(c->uri, strlen(c->uri));
  // A row starts only with at least 4608 bytes free, the most it may take. The check comes before
  // readdir, so no entry is taken from the directory without room for it.
  while (len - n > 4607) {
    struct dirent* e = readdir(s->chan.dirp);
    if (e == nullptr) {
      // Rows already formatted in this pass are still returned through n.
      s->flags |= STREAM_CLOSED;
      s->flags &= ~(STREAM_READABLE | STREAM_ALWAYS_READY);
      break;
    }
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, ".htpasswd") == 0) continue;
    char path[4096];
    // No separator is needed, because list_directory stores the path with a slash at its end.
    format_bounded(path, sizeof path, "%s%s", s->chan.path, e->d_name);
    struct stat st;
    char size[64], date[64];
    bool is_dir = false;
    // An entry that cannot be examined, such as a dangling symbolic link, is still listed, with
    // dashes for size and date.
    if (stat(path, &st) != 0) {
      copy_bounded(size, "-", sizeof size);
      copy_bounded(date, "-", sizeof date);
    } else {
      is_dir = S_ISDIR(st.st_mode);
      unsigned long bytes = static_cast<unsigned long>(st.st_size);
      if (is_dir) copy_bounded(size, "&lt;DIR&gt;", sizeof size);
      else if (bytes < 1024) format_bounded(size, sizeof size, "%lu", bytes);
      else if (bytes >= 1048576) format_bounded(size, sizeof size, "%.1fM", static_cast<double>(bytes) / 1048576.0);
      else format_bounded(size, sizeof size, "%luk", bytes / 1024 + 1);
      struct tm tm;
      localtime_r(&st.st_mtime, &tm);
      format_bounded(date, sizeof date, "%02d-%s-%04d %02d:%02d", tm.tm_mday, listing_months[tm.tm_mon],
                     tm.tm_year + 1900, tm.tm_hour, tm.tm_min);
    }
    size_t name_len = strlen(e->d_name);
    // The name is encoded twice from the raw bytes: once as a URL for the link, once as HTML for
    // the visible text.
    std::string href = url_encode_path(e->d_name, name_len);
    std::string text = html_escape(e->d_name, name_len);
    n += static_cast<size_t>(format_bounded(
        out + n, std::min<size_t>(len - n, 4608),
        "<tr><td><a href=\"%s%s%s\">%s%s</a></td><td>&nbsp;%s</td><td>&nbsp;&nbsp;%s</td></tr>\n",
        uri_href.c_str(), "", href.c_str(), text.c_str(), is_dir ? "/" : "", date, size));
  }
  return static_cast<int>(n);
}

void close_dir(stream* s) {
  assert(s->chan.dirp != nullptr);
  closedir(s->chan.dirp);
  s->chan.dirp = nullptr;
  free(s->chan.path);
  s->chan.path = nullptr;
}

}  // namespace

const stream_kind kind_dir = {"dir", read_dir, nullptr, close_dir};

// The directory and the path copy are both obtained before any reply bytes are written, so a
// failure can still be answered with a 500.
void list_directory(connection* c, char* path) {
  DIR* d = opendir(path);
  if (d == nullptr) {
    send_error_reply(c, 500, "Cannot open directory");
    return;
  }
  size_t plen = strlen(path);
  char* copy = static_cast<char*>(malloc(plen + 2));
  if (copy != nullptr) {
    memcpy(copy, path, plen);
    copy[plen] = '/';
    // "/srv/a" ends after the added slash, while for "/srv/a/" the terminator overwrites it, so
    // the copy ends in one slash either way.
    copy[plen + (plen > 0 && path[plen - 1] == '/' ? 0 : 1)] = '\0';
  }
  if (copy == nullptr) {
    closedir(d);
    send_error_reply(c, 500, "GET Directory Error");
    return;
  }
  int dfd = dirfd(d);
  // Keeps the directory from leaking into CGI programs, which are started by fork and exec.
  if (dfd >= 0) set_close_on_exec(dfd);
  std::string title = html_escape(c->uri, strlen(c->uri));
  stream* loc = &c->loc;
  int n = format_bounded(
      io_space(&loc->io), io_space_len(&loc->io),
      "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
      "<html><head><title>Index of %s</title><style>th {text-align: left;}</style></head><body>"
      "<h1>Index of %s</h1><pre><table cellpadding=\"0\"><tr><th>Name</th><th>Modified</th>"
      "<th>Size</th></tr><tr><td colspan=\"3\"><hr></td></tr>",
      title.c_str(), title.c_str());
  // head is moved directly because io_inc_head would also add the reply head to total.
  loc->io.head += static_cast<size_t>(n);
  loc->headers_len = static_cast<size_t>(n);
  // Request bytes after the head are dropped: the connection closes.
  io_clear(&c->rem.io);
  c->rem.content_len = 0;
  // The head announces no length, so closing the connection is what tells the client that the
  // listing is complete.
  c->must_close = true;
  c->status = 200;
  // From here the stream owns the directory and the copy, and close_dir releases both.
  loc->chan.dirp = d;
  loc->chan.path = copy;
  loc->kind = &kind_dir;
  // epoll cannot watch a directory, so the stream is marked as always ready.
  loc->flags |= STREAM_READABLE | STREAM_ALWAYS_READY;
}

void serve_directory(connection* c, char* path) {
  server_context* ctx = c->ctx;
  size_t len = strlen(path);
  if (len == 0 || path[len - 1] != '/') {
    std::string location = url_encode_path(c->uri, strlen(c->uri));
    char reason[1024];
    // The Location header travels inside the reason text, after a line break: "/docs" is
    // redirected to "/docs/".
    format_bounded(reason, sizeof reason, "Moved Permanently\r\nLocation: %s/", location.c_str());
    send_error_reply(c, 301, reason);
    return;
  }
  bool done = false;
  for_each_item(opt(ctx, OPT_INDEX_FILES), [&](const char* item, size_t item_len) {
    // The callback has no way to end the iteration, so later names are skipped here and the first
    // existing one wins.
    if (done) return;
    char candidate[4096];
    format_bounded(candidate, sizeof candidate, "%s/%.*s", path, static_cast<int>(item_len), item);
    struct stat st;
    if (stat(candidate, &st) != 0) return;
    // Set even if the match is a directory that may not be listed: the 403 is then the answer, and
    // no later name is tried.
    done = true;
    char chosen[MAX_PATH_LEN + 1];
    copy_bounded(chosen, candidate, sizeof chosen);
    content_type_for(ctx, item, item_len, &c->content_type);
    if (S_ISDIR(st.st_mode)) {
      if (option_is_true(opt(ctx, OPT_DIR_LIST))) list_directory(c, chosen);
      else send_error_reply(c, 403, "Directory listing denied");
    } else {
      route_after_path(c, chosen, &st);
    }
  });
  if (done) return;
  if (option_is_true(opt(ctx, OPT_DIR_LIST))) list_directory(c, path);
  else send_error_reply(c, 403, "Directory Listing Denied");
}

}  // namespace shttpd
