// The login of a product repository's URL as the zypper configurator hands
// it to zypper: the input is the URL. Unless refused, the URL zypper is given
// is the input without its user information (the one reading of
// urlUserInformation), naming the credentials file in its query, and the
// file holds two lines, the user name and the password percent-decoded,
// each a value that the file reads back whole; a URL without a password is
// given as it is, with no file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/error.h"
#include "core/utils.h"
#include "fuzz/fuzz_support.h"
#include "log/url_mask.h"
#include "package_tools/zypper/zypper_configurator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string url(reinterpret_cast<const char*>(data), size);
  ZypperRepositoryLogin login;
  try {
    login = zypperRepositoryLogin(url, "ziradizi-1");
  } catch (const error&) {
    return 0;
  }
  const UrlUserInformation information = urlUserInformation(url);
  if (login.credentials.empty()) {
    if (login.url != url) std::abort();
    if (information.hasPassword() && !information.passwordOf(url).empty()) std::abort();
    return 0;
  }
  const std::string without = information.without(url);
  if (login.url != without + (without.find('?') == std::string::npos ? "?" : "&") +
                       "credentials=ziradizi-1") {
    std::abort();
  }
  const std::string user = percent_decode(information.user(url));
  const std::string password = percent_decode(information.passwordOf(url));
  if (user.empty() || password.empty() || has_control_byte(user) || has_control_byte(password) ||
      user.front() == ' ' || user.back() == ' ' || password.front() == ' ' || password.back() == ' ') {
    std::abort();
  }
  if (login.credentials != "username=" + user + "\npassword=" + password + "\n") std::abort();
  return 0;
}
