#include "cli/releases_reporter.h"

#include <tinyxml.h>

#include <iomanip>
#include <string>

#include <boost/shared_ptr.hpp>

#include "catalogue/build.h"
#include "catalogue/build_manager.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "core/fileops.h"
#include "messages/messages.h"
#include "services/options.h"

namespace {

// The grade of an update by the pending updates of the installed release:
// micro-updates only, or component upgrades; none without either.
const char* update_grade(int pending) {
  switch (pending) {
    case 1:
      return "minor";
    case 2:
      return "major";
    default:
      return nullptr;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// ReleasesReporter

ReleasesReporter::ReleasesReporter(BuildManager* catalogue, int mode)
    : Reporter(STATUS_OK, "", nullptr), catalogue_(catalogue), mode_(mode) {}

ReleasesReporter::~ReleasesReporter() = default;

std::ostream& ReleasesReporter::put(std::ostream& out) const {
  const auto& releases = catalogue_->releases;
  const bool updates = mode_ == MODE_UPDATES;

  if (releases.empty()) {
    const Reporter empty =
        updates ? Reporter(STATUS_OK, Messages::getMessage("releases_reporter_no_updates"), "")
                : Reporter(STATUS_ERROR, Messages::getMessage("releases_reporter_list_empty"), "");
    return empty.put(out);
  }

  if (!xml_output) {
    out << "---  prod_id  release_id  (description)  ---\n";
    for (const boost::shared_ptr<Release>& release : releases) {
      out << release->prod()->id << ' ' << release->id << " (" << release->name << ")\n";
    }
    return out;
  }

  // Only the products the user named; the whole payload is built before
  // anything is written, so a release in an unknown state prints nothing.
  const Options& options = Options::instance();
  TiXmlElement list("releases");
  for (const boost::shared_ptr<Release>& release : releases) {
    if (!options.isProdIDSelected(release->prod()->id)) continue;
    // "--show-all-releases" prints before the installed products are
    // known: such a release is listed without an action (and without a
    // grade). A mode outside the defined ones still fails the report.
    const bool calculated = release->update_mode != Release::MODE_NOT_CALCULATED;
    const std::string action = calculated ? release->getUpdateModeName() : "";
    if (updates && action == "up2date") continue;

    TiXmlElement entry("release");
    entry.SetAttribute("id", release->id);
    if (calculated) entry.SetAttribute("action", action);
    if (updates && calculated) {
      if (const char* grade = update_grade(release->pendingUpdates()))
        entry.SetAttribute("update_grade", grade);
    }
    TiXmlElement description("description");
    description.InsertEndChild(TiXmlText(release->name));
    entry.InsertEndChild(description);
    list.InsertEndChild(entry);
  }
  return putXml(out, &list);
}

// ---------------------------------------------------------------------------
// OSListReporter

OSListReporter::OSListReporter(BuildManager* catalogue)
    : Reporter(STATUS_OK, "", nullptr), catalogue_(catalogue) {}

OSListReporter::~OSListReporter() = default;

std::ostream& OSListReporter::put(std::ostream& out) const {
  if (xml_output) throw error(2, 1, 1, 2) << Messages::getMessage("err_src_xmlblist");

  for (const boost::shared_ptr<Release>& release : catalogue_->releases) {
    if (!release->selected) continue;
    for (const boost::shared_ptr<Build>& build : release->builds) {
      out << std::setw(15) << (build->os_vendor + build->os_version + ": ")
          << fileops::basename(build->config) << std::endl;
    }
  }
  return out;
}
