/*
 * Builds a page's whole HTTP reply in memory and hands it to the server piece by piece. On the
 * first call runPageFunction gives the page a copy of the server's record whose state is a fresh
 * PageOutput; the reply helpers append to that, callGuarded turns an exception into an error page,
 * and finishReply completes the head. The output then moves to the real record's state, and passOn
 * copies it out over this and later calls until it is used up and freed. The remaining functions
 * expand templates and write small pieces of markup.
 */
#include "webserver/pages/reply.h"

#include <cctype>
#include <cstring>
#include <exception>
#include <new>

#include <boost/format.hpp>

#include "core/error.h"
#include "core/tinybind.h"
#include "log/log.h"
#include "messages/messages.h"
#include "webserver/pages/escape.h"
#include "webserver/pages/form_value.h"

namespace {

constexpr const char kNoStore[] = "Cache-Control: no-store\r\n";
// Static resources may be cached: they carry these three only.
constexpr const char kResourceSafeHeaders[] =
    "X-Content-Type-Options: nosniff\r\n"
    "X-Frame-Options: DENY\r\n"
    "Referrer-Policy: no-referrer\r\n";

// The limit also bounds how far the scan for a closing brace runs after each opening one.
constexpr std::size_t kMaxNameLength = 48;

void raiseEnd(url_callback_arg* arg) { arg->flags |= ARG_END_OF_OUTPUT; }

// The head goes into `bytes`, but the body is only pointed at: `data` must stay valid and
// unchanged until passOn has sent its last byte, which may be several server calls later. A page's
// local buffer would be gone by then.
unsigned typedReply(url_callback_arg* arg, const char* contentType, const void* data,
                    unsigned length) {
  PageOutput& out = pageOutput(arg);
  out.bytes += "HTTP/1.1 200 OK\r\nContent-Type: ";
  out.bytes += contentType;
  out.bytes += "\r\nContent-length: " + std::to_string(length) + "\r\n";
  out.bytes += kResourceSafeHeaders;
  out.bytes += "\r\n";
  out.constantBody = static_cast<const char*>(data);
  out.constantLength = length;
  raiseEnd(arg);
  return length;
}

// Unlike typedReply this copies the body, so the caller's buffer may go away after the call.
unsigned plainReply(url_callback_arg* arg, const char* contentType, const void* data,
                    unsigned length) {
  replyHead(arg, "200 OK", contentType, "");
  replyAppend(arg, data, length);
  raiseEnd(arg);
  return length;
}

// The frame of the internal-error page around an already escaped text.
void errorFrame(url_callback_arg* arg, const char* status, const std::string& escapedText) {
  PageOutput& out = pageOutput(arg);
  // A page may have written a head and half a body before it failed; a second head after those
  // would reach the browser as body text. `sent` needs no reset, because passOn starts only after
  // the page run has ended.
  out.bytes.clear();
  out.constantBody = nullptr;
  out.constantLength = 0;
  replyHead(arg, status, "text/html; charset=utf-8", "");
  out.bytes += "\r\n<html>\r\n<head><title>";
  out.bytes += Messages::getMessage("web_caption");
  out.bytes += "</title></head>\r\n<body>\r\nInternal error occured:<br>\r\n";
  out.bytes += escapedText;
  out.bytes += "<br>\r\n<hr>\r\n</body></html>\r\n";
  raiseEnd(arg);
}

void logCaught(const std::string& text) { LogStream(1) << "Web page failed: " << text << std::endl; }

// Runs the page and turns anything it throws into the 500 page.
void callGuarded(url_callback_arg* arg, PageFunction page) {
  std::string text;
  try {
    page(arg);
    return;
  } catch (const error& e) {
    text = e.getText();
  } catch (const tinybind::err& e) {
    text = e.text;
  } catch (const boost::io::format_error& e) {
    text = e.what();
  } catch (const std::bad_alloc&) {
    // Has to stand before the std::exception handler: that is its base class, and the first
    // matching handler wins.
    text = "Out of memory.";
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
    text = "Unknown exception.";
  }
  // Logging and building the error page can throw as well, and the handlers above do not cover
  // each other. That is why they only fill `text` and the work is done here, in a try block of its
  // own.
  try {
    logCaught(text);
    arg->flags &= ~static_cast<unsigned>(ARG_END_OF_OUTPUT);
    replyInternalError(arg, text);
  } catch (...) {
    // Nothing more can be answered; the server closes the connection.
    PageOutput& out = pageOutput(arg);
    // An empty output with the flag raised counts as a finished reply: finishReply finds no head
    // and leaves it alone, and passOn has 0 of 0 bytes to send and reports the end.
    out.bytes.clear();
    out.constantBody = nullptr;
    out.constantLength = 0;
    raiseEnd(arg);
  }
}

// Copies the next bytes of the finished reply into the server's free space.
// True when everything has been handed over.
bool passOn(url_callback_arg* arg, PageOutput& out) {
  std::size_t room = arg->out.len > arg->out.num_bytes
                         ? static_cast<std::size_t>(arg->out.len - arg->out.num_bytes)
                         : 0;
  char* at = arg->out.buf + arg->out.num_bytes;
  const std::size_t total = out.bytes.size() + out.constantLength;
  // Each pass copies from one of the two parts, so a call can cross from head to body. With 300
  // bytes in `bytes`, a constant body of 1000 and room for 500, the first pass copies 300, the
  // second 200 of the body; `sent` is then 500 and the next call goes on at body offset 200.
  while (room > 0 && out.sent < total) {
    const char* from;
    std::size_t available;
    if (out.sent < out.bytes.size()) {
      from = out.bytes.data() + out.sent;
      available = out.bytes.size() - out.sent;
    } else {
      from = out.constantBody + (out.sent - out.bytes.size());
      available = total - out.sent;
    }
    const std::size_t n = available < room ? available : room;
    std::memcpy(at, from, n);
    at += n;
    room -= n;
    out.sent += n;
    arg->out.num_bytes += static_cast<int>(n);
  }
  return out.sent == total;
}

// Makes the finished reply what the server sends: its head says
// "Connection: close" (the server closes the connection after every page,
// whose length it does not know), and the answer to a HEAD request is the
// head alone.
void finishReply(PageOutput& out, bool headOnly) {
  // A reply without an empty line, such as the bare markup of replyRefreshTo, has no head to
  // complete and stays unchanged.
  std::size_t end = out.bytes.find("\r\n\r\n");
  if (end == std::string::npos) return;
  // The copy keeps the line break of the last header, and the search below includes the break
  // before the name, so it matches only at the start of a line. Lower case is needed because
  // header names may come in any case; the bytes to be sent are not touched.
  std::string head = out.bytes.substr(0, end + 2);
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (head.find("\r\nconnection:") == std::string::npos) {
    static const std::string kClose = "Connection: close\r\n";
    // This position lies between the last header's line break and the empty line. `end` moves on
    // by the 19 inserted bytes so that the cut below still falls behind the empty line.
    out.bytes.insert(end + 2, kClose);
    end += kClose.size();
  }
  if (headOnly) {
    out.bytes.erase(end + 4);
    // The constant body is not part of `bytes` and has to be dropped separately. A
    // "Content-length" in the head stays and still names the full length.
    out.constantBody = nullptr;
    out.constantLength = 0;
  }
}

}  // namespace

PageOutput& pageOutput(url_callback_arg* arg) { return *static_cast<PageOutput*>(arg->state); }

void runPageFunction(url_callback_arg* arg, PageFunction page) {
  PageOutput* pending = static_cast<PageOutput*>(arg->state);
  if ((arg->flags & ARG_CONNECTION_ERROR) != 0) {
    delete pending;
    arg->state = nullptr;
    return;
  }
  if (pending == nullptr) {
    // This runs outside callGuarded, where an exception would go on into the server; nothrow turns
    // a failure into a null pointer.
    PageOutput* out = new (std::nothrow) PageOutput;
    if (out == nullptr) return;  // tried again at the next call
    // The page works on a copy, so the server's own state, flags and output count change only
    // through what is carried over below.
    url_callback_arg pageArg = *arg;
    pageArg.state = out;
    pageArg.flags &= ~static_cast<unsigned>(ARG_END_OF_OUTPUT);
    pageArg.out.num_bytes = 0;
    callGuarded(&pageArg, page);
    // Carried over before the flag is tested, so the input count also reaches the server from a
    // run that is still waiting.
    arg->in.num_bytes = pageArg.in.num_bytes;
    if ((pageArg.flags & ARG_END_OF_OUTPUT) == 0) {
      // Waiting for the rest of a request body, or for a wake-up (the page
      // suspended its reply): nothing is answered yet.
      arg->flags |= pageArg.flags & static_cast<unsigned>(ARG_SUSPEND);
      // The server's `state` is still null here, so the next call runs the page from its beginning
      // with an empty output; anything written in this run is lost.
      delete out;
      return;
    }
    finishReply(*out, arg->connection != nullptr && requestMethod(arg) == "HEAD");
    pending = out;
    arg->state = pending;
  }
  // While bytes remain, `state` keeps the output and the flag stays down. The next call then skips
  // the page and carries on from `sent`.
  if (passOn(arg, *pending)) {
    delete pending;
    arg->state = nullptr;
    arg->flags |= ARG_END_OF_OUTPUT;
  }
}

void replyHead(url_callback_arg* arg, const char* status, const std::string& contentType,
               const std::string& extraHeaders, bool noStore) {
  std::string& bytes = pageOutput(arg).bytes;
  bytes += "HTTP/1.1 ";
  bytes += status;
  bytes += "\r\n";
  // replySeeOther passes an empty type, as its reply has no body.
  if (!contentType.empty()) bytes += "Content-Type: " + contentType + "\r\n";
  if (noStore) bytes += kNoStore;
  bytes += kResourceSafeHeaders;
  bytes += extraHeaders;
  bytes += "\r\n";
}

void replyHtmlHeader(url_callback_arg* arg) {
  replyHead(arg, "200 OK", "text/html; charset=utf-8", "");
}

void replyAttachmentHeader(url_callback_arg* arg, const std::string& fileName,
                           const std::string& contentType) {
  std::string& bytes = pageOutput(arg).bytes;
  bytes += "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\n";
  bytes += "Content-Disposition: attachment; filename=" + fileName + "\r\n";
  bytes += kNoStore;
  bytes += kResourceSafeHeaders;
  bytes += "\r\n";
}

unsigned replyAppend(url_callback_arg* arg, const void* data, unsigned length) {
  pageOutput(arg).bytes.append(static_cast<const char*>(data), length);
  return length;
}

unsigned replyText(url_callback_arg* arg, const void* data, unsigned length) {
  return plainReply(arg, "text/plain; charset=utf-8", data, length);
}

unsigned replyHtml(url_callback_arg* arg, const void* data, unsigned length) {
  return plainReply(arg, "text/html; charset=utf-8", data, length);
}

unsigned replyJavascript(url_callback_arg* arg, const void* data, unsigned length) {
  return typedReply(arg, "text/javascript", data, length);
}
unsigned replyCss(url_callback_arg* arg, const void* data, unsigned length) {
  return typedReply(arg, "text/css", data, length);
}
unsigned replyJpeg(url_callback_arg* arg, const void* data, unsigned length) {
  return typedReply(arg, "image/jpeg", data, length);
}
unsigned replyPng(url_callback_arg* arg, const void* data, unsigned length) {
  return typedReply(arg, "image/png", data, length);
}
unsigned replyGif(url_callback_arg* arg, const void* data, unsigned length) {
  return typedReply(arg, "image/gif", data, length);
}

void replyInternalError(url_callback_arg* arg, const std::string& message) {
  // errorFrame inserts its text as it stands, so the message has to be escaped before the call.
  errorFrame(arg, "500 Internal Server Error", htmlEscape(message));
}

void replyForbidden(url_callback_arg* arg) {
  errorFrame(arg, "403 Forbidden", Messages::getMessage("web_err_csrf_token"));
}

void replyTooLarge(url_callback_arg* arg) {
  errorFrame(arg, "413 Request Entity Too Large", "Request Entity Too Large");
}

void replyRefreshTo(url_callback_arg* arg, const std::string& url) {
  std::string& bytes = pageOutput(arg).bytes;
  bytes += "<html>\r\n<head>\r\n<meta http-equiv=\"refresh\" content=\"0; url=";
  bytes += htmlEscape(url);
  bytes += "\"></head><body>\r\n</body></html>\r\n";
  raiseEnd(arg);
}

void replyRefreshToSummary(url_callback_arg* arg) { replyRefreshTo(arg, "/summary.html"); }

void replySeeOther(url_callback_arg* arg, const std::string& url, const std::string& extraHeaders) {
  replyHead(arg, "303 See Other", "", "Location: " + url + "\r\n" + extraHeaders);
  raiseEnd(arg);
}

void expandTemplateTo(std::string& out, const char* templ, std::size_t length, PageVars* vars) {
  out.reserve(out.size() + length);
  std::size_t i = 0;
  while (i < length) {
    const char c = templ[i];
    if (c != '{') {
      // Copy the run up to the next brace at once.
      const void* brace = std::memchr(templ + i, '{', length - i);
      const std::size_t end =
          brace != nullptr ? static_cast<std::size_t>(static_cast<const char*>(brace) - templ)
                           : length;
      out.append(templ + i, end - i);
      i = end;
      continue;
    }
    std::size_t nameStart = i + 1;
    const bool variable = nameStart < length && templ[nameStart] == '@';
    if (variable) ++nameStart;
    std::size_t j = nameStart;
    bool complete = false;
    // The bound admits one position past the longest name, so a name of exactly 48 characters
    // still finds its closing brace; any other character there ends the scan.
    while (j < length && j - nameStart <= kMaxNameLength) {
      const unsigned char n = static_cast<unsigned char>(templ[j]);
      if (n == '}') {
        complete = true;
        break;
      }
      if (std::isspace(n) || j - nameStart == kMaxNameLength) break;
      ++j;
    }
    if (!complete) {
      // Only the brace is copied and the scan resumes right behind it, so a later placeholder
      // still counts: in "{ {key}" the first brace fails at the space, and "{key}" is expanded.
      out += '{';
      ++i;
      continue;
    }
    const std::string name(templ + nameStart, j - nameStart);
    if (variable) {
      // Without a variable map the placeholder is dropped and nothing takes its place.
      if (vars != nullptr) {
        out += (*vars)[name];
      }
    } else {
      out += Messages::getMessage(name.c_str());
    }
    // Continues behind the placeholder in the template. The inserted text is not scanned again, so
    // braces in a variable's value stay as they are.
    i = j + 1;
  }
}

int expandTemplate(url_callback_arg* arg, const char* templ, unsigned length, PageVars* vars) {
  std::string& bytes = pageOutput(arg).bytes;
  const std::size_t before = bytes.size();
  expandTemplateTo(bytes, templ, length, vars);
  return static_cast<int>(bytes.size() - before);
}

std::string localeId(const std::string& locale) {
  // Without a dot, find gives npos and the whole name is kept. "C.UTF-8" is cut to "C" first and
  // so also ends as "en_US".
  std::string id = locale.substr(0, locale.find('.'));
  if (id.empty() || id == "C" || id == "POSIX") id = "en_US";
  return id;
}

std::string currentLocaleId() { return localeId(Messages::getLocale()); }

void languageSelector(std::string& out, bool submitOnChange) {
  const auto languages = Messages::getLanguages();
  // With no languages `out` keeps what the caller had in it.
  if (languages.empty()) return;
  out = "<select name=\"login_locale\"";
  if (submitOnChange) out += "onChange=\"submit()\"";
  out += ">\n";
  const std::string current = currentLocaleId();
  for (const auto& language : languages) {
    out += "        <option value=\"" + language.first + "\"";
    // The match is exact, so an option is selected only if the catalogue lists it in the cut form,
    // such as "de_DE".
    if (language.first == current) out += " selected";
    out += ">" + language.second + "</option>\n";
  }
  out += "    </select>";
}

void selfUpgradeRefreshNote(std::string& out) {
  out += "<p style=\"text-align: center;\">";
  // The second message becomes the link text. No spaces are added between the three, so the
  // catalogue texts must bring their own.
  out += Messages::getMessage("web_selfupgrade_autorefresh1");
  out += "<a href=\"/\">";
  out += Messages::getMessage("web_selfupgrade_autorefresh2");
  out += "</a>";
  out += Messages::getMessage("web_selfupgrade_autorefresh3");
  out += "</p>\n";
}
