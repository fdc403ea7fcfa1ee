#ifndef ZIRADIZI_WEBSERVER_CERTIFICATE_CERTIFICATE_H
#define ZIRADIZI_WEBSERVER_CERTIFICATE_CERTIFICATE_H

// The web interface's certificate. The option check of the web-interface run
// mode chooses it, long before the web server starts: a path given with
// "--ssl-cert" is the user's and used as it is; otherwise the default file
// is used while it holds a certificate that today's TLS stacks accept, and
// made anew when it is missing or does not.
//
// The file holds, in this order: the RSA key in OpenSSL's text form, the
// certificate in OpenSSL's text form, the private key in PEM form
// (unencrypted) and the certificate in PEM form. Its readers use only the two
// PEM blocks.

#include <openssl/types.h>

#include <cstddef>
#include <ctime>
#include <string>

// Size of the generated RSA key, and the smallest key an existing default
// certificate may have.
constexpr int kCertRsaBits = 2048;
// Validity of a generated certificate: 365 days from its generation.
constexpr long kCertValidSeconds = 365L * 24 * 60 * 60;
// An existing default certificate that expires within this time is made
// anew.
constexpr long kCertRenewSeconds = 30L * 24 * 60 * 60;
// A certificate file larger than this is not read: the four sections of a
// generated one take about 6 KiB.
constexpr std::size_t kMaxCertificateFileBytes = 1024 * 1024;

// "<home>/.ziradizi/ziradizi.pem" for the effective user's home directory
// (get_home_dir); creates "<home>/.ziradizi" (mode 0700) when it is missing
// (fileops::create_state_directory; failure: "err_mkdir").
std::string defaultCertificatePath();
// The same under a given home directory.
std::string certificatePathUnder(const std::string& home);

// Whether a file exists at the path.
bool certificateExists(const std::string& path);

// The default certificate file as it stands, when certificateProblem finds
// nothing wrong with it at this moment: returns the path. Otherwise logs at
// level 1 "Warning: the web certificate <path> cannot be used (<reason>); a
// new self-signed certificate is generated." and returns
// generateSelfSignedCertificate(path). Only for the default file: a path the
// user gave is never checked.
std::string useExistingCertificate(const std::string& path);

// Why the text of a certificate file cannot serve the web interface at the
// time `now`; "" when it can. It can when it holds a PEM private key
// (unencrypted) and a PEM certificate that load and belong together, the key
// is RSA of at least kCertRsaBits bits, the signature's digest is SHA-256 or
// stronger, and the certificate is still valid kCertRenewSeconds after
// `now`. Texts larger than kMaxCertificateFileBytes are refused unread.
std::string certificateProblem(const std::string& text, std::time_t now);

// Writes a new RSA key (kCertRsaBits bits, exponent 65537) and a self-signed
// X.509 v3 certificate for this host to the path and returns the path. The
// certificate: a random positive serial of 16 bytes, valid for
// kCertValidSeconds from now, subject and issuer C=XX, ST=Unknown,
// L=Unknown, O=Holvantis, CN=<host name>, emailAddress=root@<host name>,
// the extensions basicConstraints "critical,CA:FALSE", keyUsage
// "critical,digitalSignature,keyEncipherment", extendedKeyUsage
// "serverAuth", subjectKeyIdentifier "hash" and subjectAltName "DNS:<host
// name>" (plus ",IP:<address>" when the host has a local IPv4 address),
// signed with SHA-256. Logs at level 2 "Generate self-signed certificate for
// access to web interface to <path>".
//
// The file is written beside the path under a temporary name (mode 0600),
// flushed to the disk and renamed over the path, so the path holds either
// its old content or the whole new file. A failure raises "err_file_create"
// with the path (4, 2, 1, 2), followed by a message with the reason: the
// system's text, or OpenSSL's when the key, the certificate or the
// signature could not be made.
std::string generateSelfSignedCertificate(const std::string& path);

// Adds one X.509 v3 extension, given in OpenSSL's configuration syntax, to
// the certificate, whose context names the certificate itself as issuer and
// subject. 1 when added, 0 when the value was not accepted.
int addCertificateExtension(X509* certificate, int extensionId, const char* value);

namespace certificate_testing {

// The size of the keys that later generations make; 0 gives back
// kCertRsaBits. A size OpenSSL refuses shows a failed key generation.
void setRsaBits(int bits);

}  // namespace certificate_testing

#endif
