// Server-side includes: page text copied to the reply, with directives that
// include files, run commands, call SSI functions and switch output on and
// off ("ssi" stream kind).
#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "webserver/httpd/defs.h"

namespace shttpd {

// Turns a page with directives into a reply while it is being read, holding only a small buffer
// per file. begin_ssi writes the headers and hangs an ssi_state on the connection; ssi_read then
// calls ssi_fill, which copies text and hands each complete directive to do_command. An include
// moves to the next slot of incs, and its end of file moves back; a command or function whose
// output does not fit leaves its state in the slot, so the next read resumes there. free_ssi
// releases everything, also when the connection ends midway.
struct ssi_include {
  int state = 0;  // 0 text, 1 buffering a directive, 2 command output, 3 function
  int condition = 0;
  FILE* fp = nullptr;
  char buf[512];
  int nbuf = 0;
  FILE* pipe = nullptr;
};

// incs[0] is the page itself and incs[nest] the file being read now. The slots below it keep their
// file position and condition until the deeper ones end.
struct ssi_state {
  connection* conn = nullptr;
  int nest = 0;
  bool finished = false;
  ssi_include incs[6];
};

namespace {

// An include is still allowed at level 4 and opens level 5, so incs needs MAX_NEST + 2 = 6 slots;
// change the two together.
constexpr int MAX_NEST = 4;

// The expression of the directive: after the keyword, without the final
// "--" and trailing white space.
std::string ssi_expression(ssi_include* inc) {
  // Skips the 5 characters of "<!--#"; the buffer never holds the closing ">". From "<!--#if admin
  // --" this leaves "if admin --", then "if admin", and finally "admin".
  std::string text(inc->buf + 5, static_cast<size_t>(inc->nbuf - 5));
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "--") == 0) text.resize(text.size() - 2);
  while (!text.empty() && isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  size_t p = 0;
  while (p < text.size() && !isspace(static_cast<unsigned char>(text[p]))) ++p;
  while (p < text.size() && isspace(static_cast<unsigned char>(text[p]))) ++p;
  return text.substr(p);
}

// The first word selects the function and the rest is its input: "show user 5" calls "show" with
// "user 5". An unknown name returns ARG_END_OF_OUTPUT, so a call directive ends instead of being
// repeated.
unsigned ssi_eval(ssi_state* ssi, const std::string& text, char* dst, size_t len, int* produced) {
  connection* c = ssi->conn;
  size_t blank = text.find(' ');
  std::string name = text.substr(0, blank);
  std::string rest = blank == std::string::npos ? std::string() : text.substr(blank + 1);
  for (const ssi_func& f : c->ctx->ssi_funcs) {
    if (name != f.name) continue;
    url_callback_arg arg{};
    arg.connection = c;
    arg.user_data = f.user_data;
    // Points into a local string, so the callback may use it only until it returns.
    arg.in.buf = const_cast<char*>(rest.c_str());
    arg.in.len = static_cast<int>(rest.size());
    arg.out.buf = dst;
    arg.out.len = static_cast<int>(len);
    try {
      f.callback(&arg);
    } catch (const std::exception& e) {
      report_error(c->ctx, E_LOG, c, "callback %s threw: %s", f.name, e.what());
      // Ends the output, so that a function that threw is not called again for this directive.
      arg.flags |= ARG_END_OF_OUTPUT;
    } catch (...) {
      report_error(c->ctx, E_LOG, c, "callback %s threw: %s", f.name, "unknown exception");
      arg.flags |= ARG_END_OF_OUTPUT;
    }
    // A count outside the buffer is taken as 0, since ssi_fill adds it to its write position.
    if (arg.out.num_bytes < 0 || arg.out.num_bytes > arg.out.len) arg.out.num_bytes = 0;
    if (produced != nullptr) *produced += arg.out.num_bytes;
    return arg.flags;
  }
  return ARG_END_OF_OUTPUT;
}

void do_include(ssi_state* ssi, ssi_include* inc) {
  connection* c = ssi->conn;
  // 13 is "<!--#" (5) plus "include " (8); do_command's length test guarantees it.
  assert(inc->nbuf >= 13);
  if (inc->condition == 1) return;
  if (ssi->nest > MAX_NEST) {
    report_error(c->ctx, E_LOG, c, "ssi: #include: maximum nested level reached");
    return;
  }
  const char* text = inc->buf + 13;
  size_t text_len = static_cast<size_t>(inc->nbuf - 13);
  // A bare quote takes the path as it is, "file=" starts at the directory of the request's URI,
  // and "virtual=" at the root.
  static const char* const forms[] = {"\"", "file=\"", "virtual=\""};
  int form = -1;
  for (int i = 0; i < 3; ++i) {
    size_t flen = strlen(forms[i]);
    if (flen < text_len && strncmp(text, forms[i], flen) == 0) {
      form = i;
      text += flen;
      text_len -= flen;
      break;
    }
  }
  // The search is bounded because buf has no final zero while a directive is being buffered.
  const char* quote = form >= 0 ? static_cast<const char*>(memchr(text, '"', text_len)) : nullptr;
  if (quote == nullptr) {
    report_error(c->ctx, E_LOG, c, "ssi: bad #include: [%.*s]", inc->nbuf, inc->buf);
    return;
  }
  char name[4096];
  decode_url(text, static_cast<size_t>(quote - text), name, sizeof name);
  const char* root = opt(c->ctx, OPT_ROOT) != nullptr ? opt(c->ctx, OPT_ROOT) : ".";
  char path[4096];
  if (form == 0) {
    copy_bounded(path, name, sizeof path);
  } else if (form == 1) {
    const char* slash = strrchr(c->uri, '/');
    // For the URI "/a/b.shtml" the last slash is at index 2, so dir_len is 3 and "/a/" goes in
    // front of the name.
    int dir_len = slash != nullptr ? static_cast<int>(slash - c->uri + 1) : 0;
    format_bounded(path, sizeof path, "%s/%.*s%s", root, dir_len, c->uri, name);
  } else {
    format_bounded(path, sizeof path, "%s/%s", root, name);
  }
  FILE* fp = fopen(path, "re");
  if (fp == nullptr) {
    report_error(c->ctx, E_LOG, c, "ssi: fopen(%s): %s", path, strerror(errno));
    return;
  }
  // The slot may have served an earlier include, so each field but buf is set again; nbuf = 0
  // makes the old text in buf irrelevant.
  ++ssi->nest;
  ssi_include* next = &ssi->incs[ssi->nest];
  next->fp = fp;
  next->state = 0;
  next->condition = 0;
  next->nbuf = 0;
  next->pipe = nullptr;
}

// On return, state 2 means that dst is full and the command may have more; state 0 means that it
// ended and the pipe is closed.
int ssi_pipe_read(ssi_include* inc, char* dst, size_t len) {
  size_t n = 0;
  while (n < len) {
    int ch = fgetc(inc->pipe);
    if (ch == EOF) {
      pclose(inc->pipe);
      inc->pipe = nullptr;
      inc->state = 0;
      break;
    }
    dst[n++] = static_cast<char>(ch);
  }
  return static_cast<int>(n);
}

void ssi_exec(ssi_state* ssi, ssi_include* inc, char* dst, size_t len, int* produced) {
  connection* c = ssi->conn;
  if (inc->condition == 1) return;
  std::string expr = ssi_expression(inc);
  // The command must stand in quotes. For "ls" in quotes the second quote is at index 3, so 2
  // characters are decoded from index 1.
  size_t second = expr.size() > 1 && expr[0] == '"' ? expr.find('"', 1) : std::string::npos;
  if (second == std::string::npos) {
    report_error(c->ctx, E_LOG, c, "ssi: bad exec(%s)", expr.c_str());
    return;
  }
  char cmd[512];
  if (decode_url(expr.c_str() + 1, second - 1, cmd, sizeof cmd) == 0) {
    report_error(c->ctx, E_LOG, c, "ssi: cannot url_decode: exec(%s)", expr.c_str());
    return;
  }
  inc->pipe = popen(cmd, "re");
  if (inc->pipe == nullptr) {
    report_error(c->ctx, E_LOG, c, "ssi: popen(%s)", cmd);
    return;
  }
  // Set before reading, because ssi_pipe_read puts the state back to 0 if the command ends within
  // this first read.
  inc->state = 2;
  *produced += ssi_pipe_read(inc, dst, len);
}

void ssi_call(ssi_state* ssi, ssi_include* inc, char* dst, size_t len, int* produced) {
  if (inc->condition != 0) return;
  std::string expr = ssi_expression(inc);
  // The bare expression replaces the directive in buf, since ssi_fill evaluates it again from
  // there as long as state is 3.
  copy_bounded(inc->buf, expr.c_str(), sizeof inc->buf);
  inc->nbuf = static_cast<int>(strlen(inc->buf));
  inc->state = 3;
  if (ssi_eval(ssi, inc->buf, dst, len, produced) & ARG_END_OF_OUTPUT) inc->state = 0;
}

// Runs a complete directive; false when it matches no keyword.
bool do_command(ssi_state* ssi, ssi_include* inc, char* dst, size_t len, int* produced) {
  static const char* const keywords[] = {"include ", "if ", "elif ", "else", "endif", "call ", "exec "};
  for (int k = 0; k < 7; ++k) {
    size_t klen = strlen(keywords[k]);
    // The final "--" counts in nbuf, so a complete directive is always longer than its prefix and
    // keyword.
    if (static_cast<size_t>(inc->nbuf) <= klen + 5 || strncmp(inc->buf + 5, keywords[k], klen) != 0)
      continue;
    switch (k) {
      case 0: do_include(ssi, inc); break;
      case 1:
        // Only the returned flag matters here: the length is 0 and no count is kept, so a
        // condition adds nothing to the page.
        inc->condition = (ssi_eval(ssi, ssi_expression(inc), dst, 0, nullptr) & ARG_SSI_EVAL_TRUE) ? 0 : 1;
        break;
      case 2:
        if (inc->condition == 1)
          inc->condition = (ssi_eval(ssi, ssi_expression(inc), dst, 0, nullptr) & ARG_SSI_EVAL_TRUE) ? 0 : 1;
        else
          inc->condition = 1;
        break;
      case 3: inc->condition = !inc->condition; break;
      case 4: inc->condition = 0; break;
      case 5: ssi_call(ssi, inc, dst, len, produced); break;
      case 6: ssi_exec(ssi, inc, dst, len, produced); break;
    }
    return true;
  }
  return false;
}

// Does not check for room; the loop in ssi_fill keeps enough free for the buffered bytes.
void produce(ssi_include* inc, char* dst, int* n, const char* text, int len) {
  if (inc->condition != 0) return;
  memcpy(dst + *n, text, static_cast<size_t>(len));
  *n += len;
}

// A character of page text: "<" may start a directive, others are produced
// while output is on.
void text_char(ssi_include* inc, int ch, char* dst, int* n) {
  // Buffered even while output is off, or the directive that turns it on again would go unseen.
  if (ch == '<') {
    inc->buf[0] = '<';
    inc->nbuf = 1;
    inc->state = 1;
  } else if (inc->condition == 0) {
    dst[(*n)++] = static_cast<char>(ch);
  }
}

// Each round first finishes what an earlier directive left in the current slot, then reads text
// until a directive, the end of the file or a full buffer.
int ssi_fill(stream* s, void* buf, size_t len) {
  ssi_state* ssi = s->conn->ssi;
  char* dst = static_cast<char*>(buf);
  int n = 0;
  int limit = static_cast<int>(std::min<size_t>(len, 1 << 30));
  for (;;) {
    ssi_include* inc = &ssi->incs[ssi->nest];
    if (inc->state == 3) {
      if (ssi_eval(ssi, inc->buf, dst + n, static_cast<size_t>(limit - n), &n) & ARG_END_OF_OUTPUT)
        inc->state = 0;
      else
        return n;
    }
    if (inc->state == 2) {
      n += ssi_pipe_read(inc, dst + n, static_cast<size_t>(limit - n));
      if (inc->state == 2) return n;
    }
    bool at_end = false;
    // Keeps room for the buffered bytes and one more character, as they may all turn out to be
    // plain text. With a limit of 100 and 20 buffered, reading goes on up to n = 78.
    while (n + inc->nbuf + 1 < limit) {
      int ch = fgetc(inc->fp);
      if (ch == EOF) {
        at_end = true;
        break;
      }
      if (inc->state == 0) {
        text_char(inc, ch, dst, &n);
        continue;
      }
      // state 1: buffering a possible directive
      if (inc->nbuf > 510) {
        produce(inc, dst, &n, inc->buf, inc->nbuf);
        // Reset before text_char, because the character at hand may be a "<" that starts a new
        // directive.
        inc->nbuf = 0;
        inc->state = 0;
        text_char(inc, ch, dst, &n);  // the character read now is produced too
        continue;
      }
      // Seven is the shortest complete form, "<!--#" plus "--".
      if (ch == '>' && inc->nbuf >= 7 && strncmp(inc->buf + inc->nbuf - 2, "--", 2) == 0 &&
          strncmp(inc->buf, "<!--#", 5) == 0) {
        // Must precede do_command, which may set state 2 or 3.
        inc->state = 0;
        if (!do_command(ssi, inc, dst + n, static_cast<size_t>(limit - n), &n))
          produce(inc, dst, &n, inc->buf, inc->nbuf);
        // In state 3 buf holds the expression to evaluate again. After an include, inc is still
        // the outer slot, so its directive is cleared and not read twice.
        if (inc->state != 3) inc->nbuf = 0;
        break;  // the level or the state may have changed
      }
      inc->buf[inc->nbuf++] = static_cast<char>(ch);
      // Gives up at the first character that does not fit: "<p" is written out as text as soon as
      // the "p" arrives.
      if (inc->nbuf <= 5 && strncmp(inc->buf, "<!--#", static_cast<size_t>(inc->nbuf)) != 0) {
        produce(inc, dst, &n, inc->buf, inc->nbuf);
        inc->nbuf = 0;
        inc->state = 0;
      }
    }
    if (!at_end) {
      // No room left; a half-read directive stays in the slot for the next call.
      if (n + inc->nbuf + 1 >= limit) return n;
      continue;  // after a directive
    }
    // The file ended inside a directive, so what was buffered goes out as text.
    if (inc->state == 1) {
      produce(inc, dst, &n, inc->buf, inc->nbuf);
      inc->nbuf = 0;
      inc->state = 0;
    }
    // Back to the including file, which continues right after its directive with its own
    // condition.
    if (ssi->nest > 0) {
      fclose(inc->fp);
      inc->fp = nullptr;
      --ssi->nest;
      continue;
    }
    // Set only at the end of the page itself. This call may still return text; the next one meets
    // the end again and returns 0.
    ssi->finished = true;
    return n;
  }
}

// Nothing produced before the page's end means "try again", not the end.
int ssi_read(stream* s, void* buf, size_t len) {
  int n = ssi_fill(s, buf, len);
  if (n == 0 && !s->conn->ssi->finished) {
    errno = EAGAIN;
    return -1;
  }
  return n;
}

void ssi_close(stream* s) { free_ssi(s->conn); }

}  // namespace

const stream_kind kind_ssi = {"ssi", ssi_read, nullptr, ssi_close};

void free_ssi(connection* c) {
  ssi_state* ssi = c->ssi;
  if (ssi == nullptr) return;
  // Goes through every slot, as the connection may close inside an include or a running command.
  // Streams closed earlier are null and are skipped; pclose waits for the command to exit.
  for (ssi_include& inc : ssi->incs) {
    if (inc.fp != nullptr) fclose(inc.fp);
    if (inc.pipe != nullptr) pclose(inc.pipe);
  }
  delete ssi;
  c->ssi = nullptr;
}

void begin_ssi(connection* c, const char* path) {
  // Opened before any header is written, so a failure can still be answered with a 500.
  FILE* fp = fopen(path, "re");
  if (fp == nullptr) {
    send_error_reply(c, 500, "SSI open error");
    return;
  }
  stream* loc = &c->loc;
  int n = format_bounded(io_space(&loc->io), io_space_len(&loc->io),
                         "HTTP/1.1 200 OK\r\nDate: %s\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n",
                         cached_gmt_date(current_time.load()));
  loc->io.head += static_cast<size_t>(n);
  loc->headers_len = static_cast<size_t>(n);
  c->status = 200;
  // The length is unknown until the directives have run, so no Content-Length is sent and closing
  // the connection marks the end.
  c->must_close = true;
  if (c->method == METHOD_HEAD) {
    fclose(fp);
    loc->flags |= STREAM_CLOSED;
    return;
  }
  ssi_state* ssi = new (std::nothrow) ssi_state;
  if (ssi == nullptr) {
    fclose(fp);
    send_error_reply(c, 500, "Cannot allocate SSI descriptor");
    return;
  }
  ssi->conn = c;
  // From here on the state owns fp, and free_ssi closes it.
  ssi->incs[0].fp = fp;
  c->ssi = ssi;
  loc->kind = &kind_ssi;
  loc->flags |= STREAM_READABLE | STREAM_ALWAYS_READY;
}

}  // namespace shttpd
