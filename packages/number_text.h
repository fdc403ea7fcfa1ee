#ifndef ZIRADIZI_PACKAGES_NUMBER_TEXT_H
#define ZIRADIZI_PACKAGES_NUMBER_TEXT_H

// Decimal numbers of the package texts (cache blocks, "package" elements).

#include <cstdint>
#include <string>

// string_to_int's rules with a 64-bit range: every byte must be a digit, '+'
// or '-', and the number is read as strtoll reads it ("" gives 0). Another
// byte, or a number outside the 64-bit range, raises "err_non_digit" with all
// codes 0. Package times after 2038 and package files over 2 GiB are valid
// data, which the 32-bit string_to_int would refuse.
std::int64_t string_to_int64(const std::string& text);

#endif
