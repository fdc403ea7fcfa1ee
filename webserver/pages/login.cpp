#include "webserver/pages/login.h"

#include <cstring>

#include <boost/format.hpp>

#include "core/utils.h"
#include "messages/messages.h"
#include "webserver/pages/escape.h"
#include "webserver/pages/exchange.h"
#include "webserver/pages/form_value.h"
#include "webserver/pages/login_attempts.h"
#include "webserver/pages/login_device.h"
#include "webserver/pages/one_time_secret.h"
#include "webserver/pages/page_frame.h"
#include "webserver/pages/password_check.h"
#include "webserver/pages/reply.h"
#include "webserver/pages/session.h"

namespace {

bool servingTls = false;

// The login page; {@bad_login} holds the error box of a failed login.
constexpr char kLoginHead[] = R"(<script type="text/javascript">
function show_note() {
  document.getElementById('submitter').disabled = true;
  document.getElementById('wait_note').style.display = 'block';
}
</script>
)";
constexpr char kLoginContent[] = R"(<div class="wrapper">
<h1><span>{web_intro1}</span> {web_intro2}</h1>
<form name="" method="post" action="" onsubmit="show_note(); return true;">
{@bad_login}<fieldset>
<input type="hidden" name="csrf_token" value="{@csrf_token}" />
<label class="label"><span>{web_language}</span>{@language_selector}<br /></label>
<p>{web_user_notice}</p>
<label class="label"><span>{web_login}</span><input type="text" name="login" value="{@current_login}" /></label>
<label class="label"><span>{web_password}</span><input type="password" name="password" /></label>
<button type="submit" id="submitter"><span>{web_submit_user}</span></button>
<div class="progress-indicator" id="wait_note" style="display: none">{web_wait_note}</div>
</fieldset>
</form>
<div id="footer"><a href="http://www.holvantis.example/">Holvantis</a>&#169;{web_copyright}<br />{web_copyright_notice}</div>
</div>
)";

const std::string kLoginTemplate = framedDocument(
    kPlainDocument, "", pageStyleSheets("") + pageTitle("") + kLoginHead, " id=\"login\"", kLoginContent);

constexpr char kBadLoginBox[] = "<div class=\"msg-error\">{web_bad_login}</div>\n";
// A login that was not checked because too many checks were in progress.
constexpr char kBusyLoginBox[] = "<div class=\"msg-warning\">{web_login_busy}</div>\n";
// A session that the login of another browser ended.
constexpr char kDisplacedBox[] = "<div class=\"msg-warning\">{web_login_displaced}</div>\n";

enum class LoginBox { none, badLogin, throttled, busy, displaced };

// The box of a login form that tells of no attempt: a browser whose session
// another login ended learns so.
LoginBox plainBox(const WebSession& session) {
  return session.displaced ? LoginBox::displaced : LoginBox::none;
}

// Comparison whose time does not depend on where the texts differ.
bool sameSecret(const std::string& a, const std::string& b) {
  unsigned char difference = a.size() == b.size() ? 0 : 1;
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0 && !b.empty();
}

// The login page's head: 200, the session's cookie (and `more` header
// lines), and the empty line that begins the body.
void loginHead(url_callback_arg* arg, const WebSession& session, const std::string& more = "") {
  replyHead(arg, "200 OK", "text/html; charset=utf-8", sessionCookieHeader(session) + more);
  replyAppend(arg, "\r\n", 2);
}

// The login form with `box` above its fields; `wait` is the seconds that
// a throttled client must still wait.
void loginForm(url_callback_arg* arg, const WebSession& session, const std::string& login,
               LoginBox box, int wait = 0) {
  PageVars vars;
  languageSelector(vars["language_selector"], true);
  vars["current_login"] = htmlEscape(login);
  vars["csrf_token"] = session.csrfToken;
  if (box == LoginBox::badLogin)
    expandTemplateTo(vars["bad_login"], kBadLoginBox, sizeof(kBadLoginBox) - 1, nullptr);
  else if (box == LoginBox::throttled)
    vars["bad_login"] = "<div class=\"msg-warning\">" +
                        (boost::format(Messages::getMessage("web_login_throttled")) % wait).str() + "</div>\n";
  else if (box == LoginBox::busy)
    expandTemplateTo(vars["bad_login"], kBusyLoginBox, sizeof(kBusyLoginBox) - 1, nullptr);
  else if (box == LoginBox::displaced)
    expandTemplateTo(vars["bad_login"], kDisplacedBox, sizeof(kDisplacedBox) - 1, nullptr);
  loginHead(arg, session);
  expandTemplate(arg, kLoginTemplate, &vars);
  arg->flags |= ARG_END_OF_OUTPUT;
}

// The Set-Cookie header line (with "\r\n") of a new login device mark for
// `login`.
std::string deviceCookieHeader(const std::string& login) {
  std::string line = std::string("Set-Cookie: ") + kLoginDeviceCookie + "=" + newLoginDeviceMark(login) +
                     "; Path=/; Max-Age=" + std::to_string(kLoginDeviceMarkSeconds) + "; HttpOnly; SameSite=Strict";
  if (servingTls) line += "; Secure";
  return line + "\r\n";
}

// A login of `login` opens a session of the table under a new identifier
// and token (the visitor's identifier is never logged in), gives the
// browser a new login device mark, and refreshes it to `url` with the new
// cookies.
void completeLogin(url_callback_arg* arg, const std::string& login, const std::string& url) {
  WebSession* opened = openSession();
  if (opened == nullptr) {
    replyInternalError(arg, "Too many sessions.");
    return;
  }
  loginHead(arg, *opened, deviceCookieHeader(login));
  replyRefreshTo(arg, url);
}

// The identifier of the login device mark that the visitor's cookies carry
// for `login`: "" when none holds.
std::string provenDevice(const WebSession& visitor, const std::string& login) {
  const auto it = visitor.values.find(kLoginDeviceCookie);
  return it != visitor.values.end() ? provenLoginDevice(it->second, login) : "";
}

bool tokenMatches(url_callback_arg* arg, const WebSession& session) {
  std::string token;
  return postValue(arg, "csrf_token", token) && sameSecret(token, session.csrfToken);
}

bool loginStep(url_callback_arg* arg, const char* query, WebSession& visitor) {
  if (loginBySecret(visitor, query, arg)) {
    applyLocaleQuery(arg);
    return false;
  }
  showLoginPage(arg, visitor);
  return false;
}

}  // namespace

void setServingTls(bool tls) { servingTls = tls; }

std::string sessionCookieHeader(const WebSession& session) {
  std::string line = "Set-Cookie: sessionID=" + sessionId(session) + "; Path=/; HttpOnly; SameSite=Strict";
  if (servingTls) line += "; Secure";
  return line + "\r\n";
}

const WebSession* loggedInSession(url_callback_arg* arg) { return pageOutput(arg).session; }

std::string csrfHiddenInput(url_callback_arg* arg) {
  const WebSession* session = loggedInSession(arg);
  const std::string token = session != nullptr ? session->csrfToken : "";
  return "<input type=\"hidden\" name=\"csrf_token\" value=\"" + htmlEscape(token) + "\" />";
}

bool refuseCrossSiteRequest(url_callback_arg* arg) {
  const char* site = http_request_header(arg, "Sec-Fetch-Site");
  if (site == nullptr) return false;
  const std::string value = trim(std::string(site));
  if (value != "cross-site" && value != "same-site") return false;
  replyForbidden(arg);
  return true;
}

bool answerSessionCheck(url_callback_arg* arg, unsigned code, WebSession* session) {
  const char* query = arg->connection != nullptr ? http_request_env(arg, "QUERY_STRING") : nullptr;
  switch (code) {
    case kSessionLoggedIn:
      if (isPost(arg) && !tokenMatches(arg, *session)) {
        replyForbidden(arg);
        return false;
      }
      applyLocaleQuery(arg);
      pageOutput(arg).session = session;
      return true;
    case kSessionTableFull:
      replyInternalError(arg, "Too many sessions.");
      return false;
    case kSessionTakenOver:
      redirectWithSessionCookie(arg, *session);
      return false;
    case 1:
    case kSessionUnknown:
    case kSessionNotLoggedIn:
    case kSessionMalformed:
      return loginStep(arg, query, *session);
    default:
      replyInternalError(arg, "Undefined result from checkSession() function.");
      return false;
  }
}

bool requireLogin(url_callback_arg* arg) {
  if (isPost(arg) && (arg->flags & ARG_MORE_POST_DATA) != 0) {
    if ((arg->flags & ARG_POST_BUFFER_FULL) != 0) replyTooLarge(arg);
    return false;
  }
  WebSession* session = nullptr;
  const unsigned code = checkSession(http_request_header(arg, "Cookie"), session);
  return answerSessionCheck(arg, code, session);
}

bool loginBySecret(WebSession& /*session*/, const char* queryString, url_callback_arg* arg) {
  if (queryString == nullptr) return false;
  std::string secret;
  if (!formValue(queryString, std::strlen(queryString), "secret", secret)) return false;
  // The secret logs the running user in; its name is known before the
  // secret is spent.
  const std::string login = runningUserName();
  if (useOneTimeSecret(secret, SecretClock::now()) != SecretUse::kAccepted) return false;
  completeLogin(arg, login, currentPageUrl());
  return true;
}

void showLoginPage(url_callback_arg* arg, WebSession& session) {
  if (!isPost(arg)) {
    loginForm(arg, session, runningUserName(), plainBox(session));
    return;
  }
  const std::string login = trim(postValue(arg, "login"));
  if (!tokenMatches(arg, session)) {
    // Another page's form, posted after its session ended.
    loginForm(arg, session, runningUserName(), plainBox(session));
    return;
  }
  // Anyone may post this form: a language that is not listed changes
  // nothing. A post without the selector's field (a script's login, a
  // browser that left the select out) chooses the empty name, English, as
  // an empty selection does.
  std::string refusal;
  const std::string chosen = listedLocaleId(trim(postValue(arg, "login_locale")), &refusal);
  // Another language than the current one: the selector submitted the form.
  const bool otherLanguage = !chosen.empty() && chosen != currentLocaleId();
  const std::string password = postValue(arg, "password");
  LoginBox box = LoginBox::badLogin;
  int wait = 0;
  // A typed login and password are checked first, whatever the language: a
  // visitor who switches the front end's language in the meantime does not
  // turn the administrator's login into a change of language. The
  // selector's post without a password only changes the language, and
  // counts as no failed login.
  if (!login.empty() && isRunningUser(login.c_str()) && !(otherLanguage && password.empty())) {
    // PAM answers on a worker thread: the reply waits for its wake-up, and
    // this page runs again to take the verdict.
    switch (passwordVerdict(arg, login, password, provenDevice(session, login), &wait)) {
      case PasswordVerdict::pending:
        arg->flags |= ARG_SUSPEND;
        return;
      case PasswordVerdict::accepted:
        switchLocale(chosen.empty() ? currentLocaleId() : chosen);
        // Like the secret's, the login leads to the page where the
        // installation stands: a second login, or one after the browser
        // was closed, goes on with the pending page instead of the summary.
        completeLogin(arg, login, currentPageUrl());
        return;
      case PasswordVerdict::throttled:
        box = LoginBox::throttled;
        break;
      case PasswordVerdict::busy:
        box = LoginBox::busy;
        break;
      case PasswordVerdict::refused:
        break;
    }
  }
  if (chosen.empty()) {
    noteLanguageChoice(arg, LanguageChoice::refused, refusal);
    loginForm(arg, session, login, LoginBox::none);
    return;
  }
  if (otherLanguage) {
    // Only the front end's catalogue: the back end follows at the login.
    // The switches of anyone who has not logged in go to a bounded log.
    std::string line;
    Messages::setLocale(chosen, &line);
    noteLanguageChoice(arg, LanguageChoice::switched, line);
    loginForm(arg, session, login, LoginBox::none);
    return;
  }
  loginForm(arg, session, login, box, wait);
}

void redirectWithSessionCookie(url_callback_arg* arg, WebSession& session) {
  replySeeOther(arg, currentPageUrl(), sessionCookieHeader(session));
}
