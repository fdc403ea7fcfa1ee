/*
 * Keeps one process-wide callable in a function-local static, built on first use, so setting it
 * during static initialization works too.
 */
#include "package_tools/freebsd_ports/freebsd_settings.h"

#include <utility>

#include "core/error.h"

namespace {

ConfirmationHook& hook() {
  static ConfirmationHook current;
  return current;
}

}  // namespace

int askStrongYesNo(const std::string& question) {
  if (!hook()) throw internal_error("freebsd_settings", 26);
  return hook()(question);
}

void setConfirmationHook(ConfirmationHook replacement) { hook() = std::move(replacement); }
