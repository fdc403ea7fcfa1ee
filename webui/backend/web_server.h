#ifndef ZIRADIZI_WEBUI_BACKEND_WEB_SERVER_H
#define ZIRADIZI_WEBUI_BACKEND_WEB_SERVER_H

// The web interface's certificate and one-time login secret.

#include <functional>
#include <string>

// "<home>/.ziradizi/ziradizi.pem" for the effective user's home directory
// (get_home_dir); creates "<home>/.ziradizi" (mode 0700) when it is missing
// (fileops::create_state_directory; failure: "err_mkdir").
std::string defaultCertificatePath();
// The same under a given home directory.
std::string certificatePathUnder(const std::string& home);

// Whether a file exists at the path.
bool certificateExists(const std::string& path);

// The path, unchanged: the existing certificate is used as it is.
std::string useExistingCertificate(const std::string& path);

// Writes a new key and self-signed certificate to the path and returns the
// path. This build cannot make certificates: it throws
// "generateSelfSignedCertificate is not available in this build."
// (3, 1, 1, 3).
std::string generateSelfSignedCertificate(const std::string& path);

// Length of the login secret.
constexpr int kWebSecretLength = 20;

// A login secret: kWebSecretLength letters 'a' to 'z', each drawn uniformly
// from the bytes that nextByte returns (bytes of 234 and above are skipped,
// the rest taken modulo 26).
std::string webSecretFrom(const std::function<unsigned char()>& nextByte);

// A fresh login secret from the kernel's random source (getrandom). A
// failing source is an `error` (4, 1, 1, 3).
std::string newWebSecret();

// Puts a fresh login secret into the environment variable WEB_SECRET,
// replacing an earlier value.
void generateWebSecret();

#endif
