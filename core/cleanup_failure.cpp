/*
 * Rethrows the exception being handled to sort it by type, then logs a matching warning.
 */
#include "core/cleanup_failure.h"

#include <exception>
#include <ostream>

#include "core/error.h"
#include "log/log.h"

void log_cleanup_failure(const char* what) noexcept {
  try {
    // With no exception being handled, a bare throw calls std::terminate.
    throw;
  } catch (const error& e) {
    LogStream(1) << "Warning: " << what << " failed: " << e.getText() << std::endl;
  } catch (const std::exception& e) {
    LogStream(1) << "Warning: " << what << " failed: " << e.what() << std::endl;
  } catch (...) {
    LogStream(1) << "Warning: " << what << " failed" << std::endl;
  }
}
