#include "webserver/certificate/web_secret.h"

#include "core/random_letters.h"
#include "core/utils.h"

std::string newWebSecret() {
  return randomLetters(static_cast<std::size_t>(kWebSecretLength), "the web interface secret");
}

void generateWebSecret() { set_env("WEB_SECRET", newWebSecret()); }
