#ifndef ZIRADIZI_WEBSERVER_PAGES_PASSWORD_CHECK_H
#define ZIRADIZI_WEBSERVER_PAGES_PASSWORD_CHECK_H

// The password check of the web login: only the user that runs the process
// may log in, and PAM decides whether the password is right.

#include <security/pam_appl.h>

#include <string>

// The name of the process's real user. `error` (4, 1, 1, 3) "Can't get user
// info for pid=" + uid when the password database has no entry.
std::string runningUserName();
// Whether `login` is the running user's name, byte for byte.
bool isRunningUser(const char* login);
// The system's PAM service directory.
constexpr char kPamDirectory[] = "/etc/pam.d";

// Whether PAM accepts the password (pam_authenticate) and then the account
// (pam_acct_mgmt: not expired, not locked) for the login under the service chosen
// from the files of `pamDirectory` ("system-auth", "common-auth", else
// "other"). A failure to start PAM is `error` (4, 1, 1, 3). A refusal is
// logged at level 2 with PAM's reason ("DEBUG: pam_authenticate failed.
// ..."); with `reason`, that line is put there instead, for a caller that
// bounds its log.
bool checkPassword(const char* login, const char* password, const std::string& pamDirectory = kPamDirectory,
                   std::string* reason = nullptr);
// The same under a given PAM service.
bool checkPasswordWithService(const char* login, const char* password, const std::string& service,
                              std::string* reason = nullptr);
// The service checkPassword uses for `pamDirectory`.
std::string pamServiceFor(const std::string& pamDirectory);

// The conversation function handed to PAM; its data is the password.
extern "C" int pamConversation(int num_msg, const struct pam_message** msg,
                               struct pam_response** resp, void* appdata_ptr);

// One PAM transaction. end() ends it and throws the internal error for an
// unexpected pam_end result; the destructor ends it (and only logs) when
// end() did not run.
class PamTransaction {
 public:
  PamTransaction(const char* service, const char* user, const struct pam_conv* conversation);
  ~PamTransaction();
  PamTransaction(const PamTransaction&) = delete;
  PamTransaction& operator=(const PamTransaction&) = delete;

  void end();

  int status = 0;
  pam_handle_t* handle = nullptr;
};

#endif
