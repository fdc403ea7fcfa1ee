#include "package_tools/freebsd_ports/freebsd_settings.h"

#include <utility>

#include "core/error.h"

namespace {

FreeBsdSettings& settings() {
  static FreeBsdSettings recorded;
  return recorded;
}

ConfirmationHook& hook() {
  static ConfirmationHook current;
  return current;
}

}  // namespace

const FreeBsdSettings& freeBsdSettings() { return settings(); }

void setFreeBsdSettings(const FreeBsdSettings& recorded) { settings() = recorded; }

int askStrongYesNo(const std::string& question) {
  if (!hook()) throw INTERNAL_ERROR();
  return hook()(question);
}

void setConfirmationHook(ConfirmationHook replacement) { hook() = std::move(replacement); }
