#include "cli/source_reports.h"

#include <tinyxml.h>

#include <iomanip>
#include <string>
#include <vector>

#include "core/opsys.h"
#include "log/url_mask.h"

namespace {

// One source type that can be added.
struct SourceType {
  const char* name;
  bool local;          // the URL is a local path, else a network URL
  bool authenticates;  // a login and password can be given
};

const SourceType kSourceTypes[] = {
    {"repomd", false, true},
    {"directory", true, false},
};

// The systems whose package tools take no rpm sources. The comparison is
// exact: the vendor names are those of the OS detection.
bool takes_rpm_sources(const std::string& vendor) {
  return vendor != "FreeBSD" && vendor != "MacOS" && vendor != "Debian" && vendor != "Ubuntu";
}

const char* url_kind_text(bool local) { return local ? "local" : "network"; }
const char* auth_text(bool possible) { return possible ? "possible" : "impossible"; }

}  // namespace

AddSourceTypesReporter::AddSourceTypesReporter() : Reporter(STATUS_OK, "", nullptr) {}

AddSourceTypesReporter::~AddSourceTypesReporter() = default;

std::ostream& AddSourceTypesReporter::put(std::ostream& out) const {
  std::vector<SourceType> rows;
  if (takes_rpm_sources(Opsys().getVendor()))
    rows.assign(std::begin(kSourceTypes), std::end(kSourceTypes));

  if (xml_output) {
    TiXmlElement sources("sources");
    for (const SourceType& row : rows) {
      TiXmlElement source("source");
      source.SetAttribute("type", row.name);
      source.SetAttribute("url_type", url_kind_text(row.local));
      source.SetAttribute("auth", auth_text(row.authenticates));
      sources.InsertEndChild(source);
    }
    return putXml(out, &sources);
  }

  out << std::left;
  out << std::setw(16) << "Typename" << std::setw(16) << "Type of URL" << std::setw(20)
      << "Authentification" << '\n';
  for (const SourceType& row : rows) {
    out << std::setw(16) << row.name << std::setw(16) << url_kind_text(row.local) << std::setw(20)
        << auth_text(row.authenticates) << '\n';
  }
  return out;
}

AddSourcesReporter::AddSourcesReporter(const SourceList* sources)
    : Reporter(STATUS_OK, "", nullptr), sources_(sources) {}

AddSourcesReporter::~AddSourcesReporter() = default;

std::ostream& AddSourcesReporter::put(std::ostream& out) const {
  const SourceList& sources = *sources_;

  // Only type, priority and URL: the login and the password stay private,
  // and so does a password written into the URL.
  if (xml_output) {
    TiXmlElement list("sources");
    for (const Options::AdditionalSource& entry : sources) {
      TiXmlElement source("source");
      source.SetAttribute("type", entry.type);
      source.SetAttribute("priority", entry.priority);
      source.SetAttribute("url", maskUrlPasswords(entry.url));
      list.InsertEndChild(source);
    }
    return putXml(out, &list);
  }

  out << std::left;
  out << std::setw(16) << "Type" << std::setw(16) << "Priority" << std::setw(16) << "URL" << '\n';
  for (const Options::AdditionalSource& entry : sources) {
    out << std::setw(16) << entry.type << std::setw(16) << entry.priority << std::setw(16)
        << maskUrlPasswords(entry.url) << '\n';
  }
  return out;
}
