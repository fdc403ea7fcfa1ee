#ifndef ZIRADIZI_CORE_MD5_H
#define ZIRADIZI_CORE_MD5_H

// MD5 digests of files (RFC 1321).
//
// Downloaded packages and catalogue files are compared with the digests their
// update source lists, the package cache records each file's digest, and the
// self-upgrade compares executables. The text form of a digest is 32
// lower-case hexadecimal digits; the C forms below write it with a
// terminating NUL, 33 bytes in all.
//
// Nothing here raises or logs, and nothing is shared between calls: every
// call works on its own context, from any thread.

#include <cstddef>
#include <cstdint>
#include <string>

// The running state of one digest.
struct MD5Context {
  std::uint32_t state[4];    // A, B, C, D
  std::uint32_t count[2];    // message length in bits, low word first
  unsigned char buffer[64];  // the part of the message that fills no block yet
};

// Size of the text form with its terminating NUL.
constexpr std::size_t kMd5HexSize = 33;

// Sets the initial state and a zero bit count.
void md5_init(MD5Context* context);
// Adds `length` bytes; every completed 64-byte block goes through
// md5_transform.
void md5_update(MD5Context* context, const void* data, std::size_t length);
// The compression of one 64-byte block into the state.
void md5_transform(MD5Context* context, const unsigned char block[64]);
// Adds the padding: a 0x80 byte, zero bytes up to 56 modulo 64, and the bit
// count as it was before the padding, 64 bits little-endian.
void md5_pad(MD5Context* context);
// Pads, writes the 16 digest bytes, then overwrites the whole context with
// zeros.
void md5_final(unsigned char digest[16], MD5Context* context);

// Finishes the context and writes the 33-byte text form into `out`. With a
// null `out` a new buffer is allocated with malloc (the caller frees it);
// null when that allocation fails.
char* md5_hex(MD5Context* context, char* out);

// The digest of the file's contents, read in blocks of 64 KiB with one
// context (fixed memory whatever the size). Null when the file cannot be
// opened or a read fails (a directory opens but cannot be read); errno is
// then that of the failing call. With a null `out` the result is allocated
// as md5_hex allocates it.
char* md5_file(const char* path, char* out);
// The 32 digits, or "" when the file cannot be opened or read.
std::string md5_file(const std::string& path);
// The 32 digits of the text's digest.
std::string md5_text(const std::string& text);
// Whether `computed` (the text form above) is the digest `written`, which
// an update source or a record gives in lower or upper case. An empty
// `computed` (a file that could not be read) matches nothing.
bool md5_matches(const std::string& computed, const std::string& written);

#endif
