// Reading an addon inf3 file: one addon per "release" element, with its
// compatibility entries and builds. A fault of the file never fails the
// catalogue: it is logged and ends the reading of this file.

#include <ostream>
#include <string>

#include <boost/make_shared.hpp>
#include <tinyxml.h>

#include "catalogue/addon.h"
#include "catalogue/build.h"
#include "catalogue/build_manager.h"
#include "core/error.h"
#include "core/tinybind.h"
#include "log/log.h"

namespace {

// An absent attribute reads as empty text, because Attribute returns null for it and a std::string
// must not be built from null.
std::string attributeText(const TiXmlElement* element, const char* name) {
  const char* value = element->Attribute(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

void BuildManager::parseAddon(const CatalogueEntry& entry, const std::string& localPath) {
  currentFile = localPath;
  LogStream(3) << "DEBUG: BuildManager::parseAddon: " << localPath << std::endl;

  // The folder part of the reference, handed to parseBuild for each build: "a/b/x.inf3" gives
  // "a/b", and a reference without a slash gives an empty text.
  const std::string::size_type slash = entry.reference.rfind('/');
  const std::string baseDir =
      slash == std::string::npos ? std::string() : entry.reference.substr(0, slash);

  // The try encloses the whole loop, so a fault in one "release" element also skips those after
  // it, while addons already appended stay in the list.
  try {
    tinybind::Document document(localPath);
    const tinybind::Element root = document.root("addon");
    for (const TiXmlElement* element = root->FirstChildElement("release"); element != nullptr;
         element = element->NextSiblingElement("release")) {
      const boost::shared_ptr<Addon> addon =
          boost::make_shared<Addon>(attributeText(element, "id"), attributeText(element, "name"),
                                    attributeText(element, "version"), entry.lazy);

      const TiXmlElement* info = element->FirstChildElement("compatibility_info");
      if (info == nullptr) throw error(1, 1, 1, 3) << "Absent compatibility_info in addon";
      for (const TiXmlElement* compatible = info->FirstChildElement("compatible");
           compatible != nullptr; compatible = compatible->NextSiblingElement("compatible")) {
        addon->addCompatible(attributeText(compatible, "product_id"),
                             attributeText(compatible, "from_version"),
                             attributeText(compatible, "to_version"));
      }
      // Catches a compatibility_info element that holds no "compatible" child. Addon::applicableTo
      // throws an internal error on an addon without entries, so such an addon must not reach the
      // list.
      if (!addon->hasCompatibilityInfo()) {
        throw error(1, 1, 1, 3) << "Absent compatible info in addon "
                                << attributeText(element, "id");
      }

      // Appended once its entries are known to be good but before its builds are read: if
      // parseBuild throws one of the errors caught below, the addon stays listed with the builds
      // read so far.
      addons.push_back(addon);
      for (const TiXmlElement* buildElement = element->FirstChildElement("build");
           buildElement != nullptr; buildElement = buildElement->NextSiblingElement("build")) {
        // The owner is an empty pointer because an addon's build has no release until the addon is
        // merged into one.
        const boost::shared_ptr<Build> build =
            parseBuild(boost::shared_ptr<Release>(), buildElement, baseDir);
        addon->builds.push_back(build);
        LogStream(3) << "Addon add build " << build->toString() << std::endl;
      }
      // An addon without builds is only logged; it stays in the list and reading goes on.
      if (element->FirstChildElement("build") == nullptr) {
        LogStream(1) << "In Addon " << addon->id << " no builds\n";
      }
    }
  } catch (const error& e) {
    LogStream(2) << "Error in parse " << localPath << ": " << e.getText() << std::endl;
  } catch (const tinybind::err& e) {
    LogStream(2) << "Error in parse " << localPath << ": " << e.text << std::endl;
  }
}
