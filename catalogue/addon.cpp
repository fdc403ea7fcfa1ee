/*
 * Decides whether an addon fits a given release. Version ranges are collected per product id, and
 * a query walks them in order until one holds the release's version. At least one range must be
 * added before the first query, since an empty list raises an internal error instead of answering
 * no.
 */
#include "catalogue/addon.h"

#include "catalogue/release.h"
#include "core/error.h"
#include "log/log.h"

Addon::Addon(const std::string& id_, const std::string& name_, const std::string& version_,
             bool lazy_)
    : id(id_), name(name_), version(version_), lazy(lazy_) {}

void Addon::addCompatible(const std::string& productId, const std::string& fromText,
                          const std::string& toText) {
  LogStream(3) << "DEBUG: Addon::addCompatible: prod_id=" << productId << ", from=" << fromText
               << ", to=" << toText << std::endl;
  try {
    // Both texts are parsed before push_back runs, so a throwing Version leaves the list as it
    // was.
    compatible.push_back(Compatibility{productId, Version(fromText), Version(toText)});
  } catch (error& e) {
    e.pushMessage(0, 0, 0, 0) << "Wrong addon's compat info: " << productId << "  from " << fromText
                              << " to " << toText;
    throw;
  }
}

bool Addon::applicableTo(const Release& release) const {
  // The unit and line are part of the message users quote to support.
  if (compatible.empty()) throw internal_error("Addon", 56);
  for (const Compatibility& entry : compatible) {
    if (entry.product_id != release.prod()->id) continue;
    LogStream(3) << "Addon::applicableTo: release " << release.version << ", addon applicable from "
                 << entry.from << " to " << entry.to << std::endl;
    // Both bounds belong to the range, and a miss does not end the search: with ranges 1 to 2 and
    // 4 to 5 for one product, release 4 is too high for the first and fits the second.
    if (release.version < entry.from) {
      LogStream(3) << "DEBUG: Addon::applicableTo: version too low for " << id << std::endl;
    } else if (release.version > entry.to) {
      LogStream(3) << "DEBUG: Addon::applicableTo: version too high for " << id << std::endl;
    } else {
      LogStream(3) << "DEBUG: Addon::applicableTo: merge addon " << id
                   << " because it fit for release " << release.displayName() << std::endl;
      return true;
    }
  }
  return false;
}

std::ostream& operator<<(std::ostream& out, const Addon& addon) { return out << addon.id; }

void log_print(LogStream& log, const Addon& addon) { log << addon.id; }
