#ifndef ZIRADIZI_WEBSERVER_PAGES_KEYED_LETTERS_H
#define ZIRADIZI_WEBSERVER_PAGES_KEYED_LETTERS_H

// Letters that only the holder of a key can make for a message: the login
// form's token of a visitor and the check of a login device mark.

#include <cstddef>
#include <string>

// `count` letters 'a' to 'z' (at most 32) from the HMAC-SHA256 of `message`
// under `key`, one letter a byte. A failing HMAC is `error` (4, 1, 1, 3)
// "cannot compute " + what.
std::string keyedLetters(const std::string& key, const std::string& message, std::size_t count,
                         const std::string& what);

#endif
