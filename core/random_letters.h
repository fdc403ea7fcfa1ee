#ifndef ZIRADIZI_CORE_RANDOM_LETTERS_H
#define ZIRADIZI_CORE_RANDOM_LETTERS_H

// Random lowercase letters: the one source of unguessable words (the web
// interface's login secret, and later its session identifiers and form
// tokens).

#include <cstddef>
#include <functional>
#include <string>

// `count` letters 'a' to 'z', each drawn uniformly from the bytes that
// nextByte returns (bytes of 234 and above are skipped, the rest taken
// modulo 26).
std::string randomLettersFrom(std::size_t count, const std::function<unsigned char()>& nextByte);

// `count` letters drawn from the kernel's random source (getrandom). A
// failing source is an `error` (4, 1, 1, 3) "Cannot read random bytes for "
// + what + ": " + the system's reason.
std::string randomLetters(std::size_t count, const std::string& what);

#endif
