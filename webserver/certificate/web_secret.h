#ifndef ZIRADIZI_WEBSERVER_CERTIFICATE_WEB_SECRET_H
#define ZIRADIZI_WEBSERVER_CERTIFICATE_WEB_SECRET_H

// The web interface's one-time login secret, made by the launcher run mode
// before it starts the installer in web-interface mode.

#include <string>

// Length of the login secret.
constexpr int kWebSecretLength = 20;

// A fresh login secret: kWebSecretLength letters 'a' to 'z' from the
// kernel's random source (randomLetters). A failing source is an `error`
// (4, 1, 1, 3).
std::string newWebSecret();

// Puts a fresh login secret into the environment variable WEB_SECRET,
// replacing an earlier value.
void generateWebSecret();

#endif
