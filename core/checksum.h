#ifndef ZIRADIZI_CORE_CHECKSUM_H
#define ZIRADIZI_CORE_CHECKSUM_H

// Digests of files by the names yum repository metadata gives them: "md5",
// "sha" (SHA-1, the name older createrepo versions write), "sha1",
// "sha224", "sha256", "sha384" and "sha512", computed through OpenSSL's
// libcrypto. The file is read in blocks of 256 KiB, so the memory needed is
// fixed whatever its size.
//
// Nothing here raises or logs; every call works on its own context, from
// any thread.

#include <string>

// Whether `type` names one of the digests above (exact, lower case).
bool is_checksum_type(const std::string& type);

// The digest of the file's contents as lower-case hexadecimal digits, or ""
// when `type` names no known digest or the file cannot be opened or read
// (a directory opens but cannot be read).
std::string file_checksum(const std::string& path, const std::string& type);

#endif
