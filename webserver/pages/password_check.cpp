/*
 * Checks a login's password through PAM. checkPassword picks a service name from the files
 * present, and checkPasswordWithService opens a PamTransaction and asks PAM first about the
 * password, then about the account. PAM calls back into pamConversation during those steps to
 * fetch the password. The latest PAM result is kept in the transaction's status, which both the
 * verdict and the closing pam_end use, and end() runs before the verdict is returned.
 */
#include "webserver/pages/password_check.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "core/error.h"
#include "core/fileops.h"
#include "log/log.h"

namespace {

// The line number that the internal error of pam_end has always carried.
constexpr int kPamEndLine = 141;

std::string pamText(pam_handle_t* handle, int code) {
  const char* text = pam_strerror(handle, code);
  return text != nullptr ? text : "";
}

}  // namespace

std::string runningUserName() {
  const uid_t uid = ::getuid();
  const passwd* entry = ::getpwuid(uid);
  if (entry == nullptr) {
    error e(4, 1, 1, 3);
    e << "Can't get user info for pid=" << static_cast<unsigned long>(uid);
    throw e;
  }
  // getpwuid returns static storage that a later call may overwrite, so the name is copied into
  // the returned string.
  return entry->pw_name;
}

bool isRunningUser(const char* login) { return login != nullptr && runningUserName() == login; }

std::string pamServiceFor(const std::string& pamDirectory) {
  if (fileops::exists(pamDirectory + "/system-auth")) return "system-auth";
  if (fileops::exists(pamDirectory + "/common-auth")) return "common-auth";
  return "other";
}

extern "C" int pamConversation(int num_msg, const struct pam_message** msg,
                               struct pam_response** resp, void* appdata_ptr) {
  // A module that only shows messages may pass no place for the answers.
  pam_response* unused = nullptr;
  if (resp == nullptr) resp = &unused;
  const char* password = static_cast<const char*>(appdata_ptr);
  const std::size_t count = num_msg > 0 ? static_cast<std::size_t>(num_msg) : 0;
  // Zeroed memory matters: message-only entries keep a null resp, which the cleanup loops can pass
  // to free. For count 0 calloc may return null, which is no failure, hence the extra test below.
  auto* responses = static_cast<pam_response*>(std::calloc(count, sizeof(pam_response)));
  if (responses == nullptr && count > 0) {
    LogStream(0) << "ERROR: PAM memory allocation error\n";
    *resp = nullptr;
    return PAM_CONV_ERR;
  }
  for (int i = 0; i < num_msg; ++i) {
    const int style = msg[i]->msg_style;
    const char* text = msg[i]->msg != nullptr ? msg[i]->msg : "";
    switch (style) {
      case PAM_PROMPT_ECHO_OFF:
        // The answer must be a heap copy because its receiver releases it with free.
        responses[i].resp = ::strdup(password != nullptr ? password : "");
        break;
      case PAM_PROMPT_ECHO_ON:
      case PAM_BINARY_PROMPT:
        // A visible or binary prompt asks for something other than the
        // password: it gets no answer.
        responses[i].resp = nullptr;
        break;
      case PAM_ERROR_MSG:
        LogStream(0) << "ERROR: PAM Error: " << text << std::endl;
        break;
      case PAM_TEXT_INFO:
        LogStream(0) << "Notice: PAM Message: " << text << std::endl;
        break;
      default:
        // Only entries before i can hold an answer: failing at i = 2 frees those of 0 and 1, then
        // the array.
        for (int j = 0; j < i; ++j) std::free(responses[j].resp);
        std::free(responses);
        *resp = nullptr;
        return PAM_CONV_ERR;
    }
  }
  *resp = responses;
  // The caller took no answers, so they are still owned here.
  if (resp == &unused) {
    for (std::size_t i = 0; i < count; ++i) std::free(responses[i].resp);
    std::free(responses);
  }
  return PAM_SUCCESS;
}

PamTransaction::PamTransaction(const char* service, const char* user,
                               const struct pam_conv* conversation) {
  status = pam_start(service, user, conversation, &handle);
  if (status != PAM_SUCCESS) {
    error e(4, 1, 1, 3);
    e << "unable to start PAM facility " << service << ": " << status << " - "
      << pamText(handle, status);
    // A throwing constructor gets no destructor call, so the handle is ended here, after the
    // message that needs it was built.
    if (handle != nullptr) pam_end(handle, status);
    handle = nullptr;
    throw e;
  }
}

void PamTransaction::end() {
  pam_handle_t* ending = handle;
  // Cleared before anything can throw, or the destructor would end the same transaction twice.
  handle = nullptr;
  if (ending == nullptr) return;
  const int result = pam_end(ending, status);
  if (result == PAM_SYSTEM_ERR) LogStream(0) << "ERROR: pam_end() return error\n";
  if (result != PAM_SUCCESS && result != PAM_SYSTEM_ERR) {
    throw internal_error("password_check", kPamEndLine);
  }
}

PamTransaction::~PamTransaction() {
  if (handle == nullptr) return;
  // Only reached when an exception left checkPassword before end(): a
  // destructor must not throw, so an unexpected result is only logged.
  const int result = pam_end(handle, status);
  if (result != PAM_SUCCESS) LogStream(0) << "ERROR: pam_end() return error\n";
}

bool checkPassword(const char* login, const char* password, const std::string& pamDirectory,
                   std::string* reason) {
  return checkPasswordWithService(login, password, pamServiceFor(pamDirectory), reason);
}

bool checkPasswordWithService(const char* login, const char* password, const std::string& service,
                              std::string* reason) {
  // Declared before the transaction so that it outlives it. The cast is for PAM's untyped data
  // pointer; pamConversation only reads the password.
  const pam_conv conversation{pamConversation, const_cast<char*>(password)};
  PamTransaction transaction(service.c_str(), login, &conversation);
  const char* step = "pam_authenticate";
  transaction.status = pam_authenticate(transaction.handle, 0);
  if (transaction.status == PAM_SUCCESS) {
    // The right password is not enough: an expired, locked or otherwise
    // barred account stays out.
    step = "pam_acct_mgmt";
    transaction.status = pam_acct_mgmt(transaction.handle, 0);
  }
  if (transaction.status != PAM_SUCCESS) {
    // Must be put together before end(), since pamText needs the live handle.
    const std::string line = std::string("DEBUG: ") + step + " failed. facilyty=" + service + ": " +
                             std::to_string(transaction.status) + " - " +
                             pamText(transaction.handle, transaction.status);
    if (reason != nullptr) *reason = line;
    else LogStream(2) << line << std::endl;
  }
  const int result = transaction.status;
  // Ended explicitly so that an unexpected pam_end result throws instead of only being logged by
  // the destructor; that holds for an accepted password too.
  transaction.end();
  return result == PAM_SUCCESS;
}
