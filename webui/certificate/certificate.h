#ifndef ZIRADIZI_WEBUI_CERTIFICATE_CERTIFICATE_H
#define ZIRADIZI_WEBUI_CERTIFICATE_CERTIFICATE_H

// The web interface's certificate. The option check of the web-interface run
// mode chooses it, long before the web server starts.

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

#endif
