/*
 * Turns decimal text into a signed 64-bit number in two steps, a check of every byte and then
 * strtoll, with both failures raising one error.
 */
#include "packages/number_text.h"

#include <cerrno>
#include <cstdlib>

#include "core/error.h"
#include "messages/messages.h"

std::int64_t string_to_int64(const std::string& text) {
  for (char c : text) {
    if ((c < '0' || c > '9') && c != '+' && c != '-') {
      throw error() << Messages::getMessage("err_non_digit");
    }
  }
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE) throw error() << Messages::getMessage("err_non_digit");
  return static_cast<std::int64_t>(value);
}
