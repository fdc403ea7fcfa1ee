#ifndef ZIRADIZI_WEBSERVER_PAGES_PRODUCT_SELECTION_H
#define ZIRADIZI_WEBSERVER_PAGES_PRODUCT_SELECTION_H

// The product selection page's rows, scripts and hint box, built from the
// releases list of the back end.

#include <string>
#include <utility>
#include <vector>

#include <tinyxml.h>

#include "webserver/pages/escape.h"
#include "webserver/pages/reply.h"

// One release offered for one product.
struct ReleaseOption {
  std::string id;
  std::string version;
  std::string name;
  bool selected = false;
  std::vector<std::pair<std::string, std::string> > installationTypes;  // {name, description}
};

// Appends the offered releases of `releases`: for an installed product
// (`installedVersion` not null) only those newer than it, with no
// installation types; otherwise all, with their installation types.
void collectReleases(const TiXmlElement* releases, const char* installedVersion, std::vector<ReleaseOption>& list);

// The index of the release to pre-select.
std::size_t preselectedRelease(const std::vector<ReleaseOption>& list);

void writeReleaseOptions(const std::vector<ReleaseOption>& list, std::string& markup);
void addInstallTypeScripts(const std::vector<ReleaseOption>& list, PageVars& vars);
void addProductRow(const TiXmlElement* product, PageVars& vars);
void addBestWithNotice(const TiXmlElement* bestwithInfo, PageVars& vars);

#endif
