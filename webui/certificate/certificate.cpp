/*
 * Gives the certificate's path and tests for the file; asking for the path also creates its
 * directory.
 */
#include "webui/certificate/certificate.h"

#include "common/not_available.h"
#include "core/fileops.h"
#include "core/utils.h"

std::string certificatePathUnder(const std::string& home) {
  return fileops::create_state_directory(home) + "/ziradizi.pem";
}

std::string defaultCertificatePath() { return certificatePathUnder(get_home_dir()); }

bool certificateExists(const std::string& path) { return fileops::exists(path); }

std::string useExistingCertificate(const std::string& path) { return path; }

std::string generateSelfSignedCertificate(const std::string& /*path*/) {
  // This call throws, so no return statement follows.
  not_available("generateSelfSignedCertificate");
}
