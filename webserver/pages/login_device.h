#ifndef ZIRADIZI_WEBSERVER_PAGES_LOGIN_DEVICE_H
#define ZIRADIZI_WEBSERVER_PAGES_LOGIN_DEVICE_H

// The login device mark: a cookie that a successful login (password or
// one-time secret) gives the browser, so that its later logins show that it
// has logged in here before. Under a flood of failing logins from addresses
// that never logged in, such a browser keeps places of its own for its
// password checks (login_attempts.h), as the common brute-force guidance's
// device cookies do.
//
// A mark is kDeviceIdLength random letters (the device's identifier)
// followed by kDeviceMacLength letters of HMAC-SHA256, under this
// installation's key, over the login name and the identifier: it holds only
// for that login, here, and cannot be made without the key. Checking one is
// a single HMAC, before any PAM work. The key is kept in the state
// directory, so that marks hold across runs of the web interface; when it
// cannot be kept there, it holds for this process only.

#include <cstddef>
#include <string>

constexpr char kLoginDeviceCookie[] = "loginDevice";
constexpr std::size_t kDeviceIdLength = 24;
constexpr std::size_t kDeviceMacLength = 32;
// How long a browser keeps its mark: a year.
constexpr long kLoginDeviceMarkSeconds = 365L * 24 * 60 * 60;
// The key file in the state directory.
constexpr char kLoginDeviceKeyFile[] = "web-login.key";

// Takes the key from the file at `path` (empty: "<home>/.ziradizi/
// web-login.key" of the running user, the state directory made with mode
// 0700 when it is missing) when that is this user's regular file that
// nobody else may read or write and holds a key; otherwise makes a new key
// and writes it there (mode 0600, replacing what stood there). When the key
// can be neither read nor written, logs a level-1 warning and keeps a key
// for this process only. Never throws.
void loadLoginDeviceKey(const std::string& path = "");

// A new mark for `login`. Without a loaded key, a key for this process only
// is made first.
std::string newLoginDeviceMark(const std::string& login);
// The identifier of `mark` when it is a mark of this installation for
// `login`, compared in a time that does not depend on where it differs;
// "" otherwise.
std::string provenLoginDevice(const std::string& mark, const std::string& login);

// For tests: the key to use (empty: none loaded, as at the start).
void setLoginDeviceKeyForTesting(const std::string& key);

#endif
