// Loading the catalogue from the update source: the catalogue file (a
// product list, a single product file or a single build description), then
// the product files and the addon files it names.

#include <ostream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <tinyxml.h>

#include "catalogue/build.h"
#include "catalogue/build_inf_file.h"
#include "catalogue/build_manager.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "catalogue/required_installer.h"
#include "core/error.h"
#include "core/progress.h"
#include "core/tinybind.h"
#include "log/log.h"
#include "messages/messages.h"
#include "sources/file_fetcher.h"

namespace {

// The text after the last '/' of a path; the whole path without one.
std::string lastComponent(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The display name of a product known only by its id (a catalogue made of
// one build description).
std::string productNameOf(const std::string& productId) {
  if (productId == "tarvo") return "Tarvo";
  if (productId == "pagecrafter") return "Pagecrafter";
  if (productId == "oskel") return "OSKEL";
  return productId;
}

// Fetches the catalogue file: the given name alone, or the two default
// names in order. A failed name is only reported when no name succeeds; the
// report's first line names the files that were tried, since the catalogue
// text ends with "the file ", waiting for a name.
std::string fetchCatalogueFile(const FileFetcher& fetcher, const std::string& fileName) {
  std::vector<std::string> candidates;
  if (!fileName.empty()) {
    candidates.push_back(fileName);
  } else {
    candidates.push_back("products.inf3");
    candidates.push_back("versions.inf3");
  }

  // A download directory that someone else could change is the whole
  // report, not the failure of each name.
  fetcher.requireOwnTarget();
  std::string failures;
  std::string tried;
  for (const std::string& candidate : candidates) {
    tried += (tried.empty() ? "" : ", ") + candidate;
    try {
      return fetcher.getFile(candidate, std::string());
    } catch (const error& e) {
      // The user's cancel ends the catalogue read; only a failed download
      // moves on to the next name.
      if (Progress::cancelState() != Progress::kCancelNone) throw;
      failures += "Can't process " + candidate + ": " + e.getText() + "\n";
    }
  }
  throw error(1, 1, 1, 2) << Messages::getMessage("err_read_prodsinfo") << tried << ": " << failures;
}

}  // namespace

BuildManager::BuildManager(const FileFetcher& fetcher, const std::string& catalogueFile,
                           bool selfUpgradeEnabledArg)
    : selfUpgradeEnabled(selfUpgradeEnabledArg) {
  LogStream(3) << "BuildManager::BuildManager: source_filename=" << catalogueFile << std::endl;

  const std::string localPath = fetchCatalogueFile(fetcher, catalogueFile);

  std::vector<CatalogueEntry> productEntries;
  std::vector<CatalogueEntry> addonEntries;
  try {
    parseCatalogueFile(localPath, productEntries, addonEntries);

    // Each file is fetched just before it is read; every product file before
    // the first addon file.
    for (const CatalogueEntry& entry : productEntries) {
      parseProduct(entry, fetcher.getFile(entry.reference, std::string()));
    }
    for (const CatalogueEntry& entry : addonEntries) {
      parseAddon(entry, fetcher.getFile(entry.reference, std::string()));
    }
  } catch (const tinybind::err& e) {
    throw error(1, 1, 1, 2) << "Can't parse " << localPath << ": " << e.text;
  }
}

void BuildManager::parseCatalogueFile(const std::string& localPath,
                                      std::vector<CatalogueEntry>& productEntries,
                                      std::vector<CatalogueEntry>& addonEntries) {
  tinybind::Document document(localPath);
  const tinybind::Element root = document.root();
  const std::string& rootName = root->ValueStr();
  if (rootName == "vendors") {
    required_installer::check_required_RK_version(root.get(), selfUpgradeEnabled);
    productEntries = parseProductList(document, addonEntries);
  } else if (rootName == "product") {
    required_installer::check_required_RK_version(root.get(), selfUpgradeEnabled);
    // The catalogue file is itself the product file; it is fetched again
    // by its own name, so its builds' config paths are relative to the top
    // of the update source.
    productEntries.push_back(CatalogueEntry(tinybind::attribute(root, "id"),
                                            tinybind::attribute(root, "name"),
                                            lastComponent(localPath)));
  } else if (rootName == "build") {
    parseSingleBuild(localPath);
  } else {
    throw error(1, 1, 1, 3) << "Unsupported config file";
  }
}

std::vector<BuildManager::CatalogueEntry> BuildManager::parseProductList(
    const tinybind::Document& document, std::vector<CatalogueEntry>& addonEntries) {
  std::vector<CatalogueEntry> productEntries;
  const tinybind::ConstElement root = document.root("vendors");
  for (tinybind::ConstElement vendor : tinybind::children(root, "vendor")) {
    const tinybind::ConstElement products = tinybind::requiredChild(vendor, "products");
    for (tinybind::ConstElement child : tinybind::children(products, std::string())) {
      CatalogueEntry entry(tinybind::attribute(child, "id"), tinybind::attribute(child, "name"),
                           tinybind::attribute(child, "reference"));
      const std::string& kind = child->ValueStr();
      if (kind == "product") {
        parseIncompatibleWith(child.get(), entry);
        productEntries.push_back(entry);
      } else if (kind == "addon") {
        addonEntries.push_back(entry);
      } else if (kind == "lazy_addon") {
        entry.lazy = true;
        addonEntries.push_back(entry);
      }
    }
  }
  return productEntries;
}

void BuildManager::parseIncompatibleWith(const TiXmlElement* element, CatalogueEntry& entry) {
  for (tinybind::ConstElement incompatible : tinybind::children(element, "incompatible_with")) {
    entry.incompatible_with.push_back(tinybind::requireAttribute(incompatible, "prod_id"));
  }
}

void BuildManager::parseSingleBuild(const std::string& localPath) {
  const std::string config = lastComponent(localPath);
  // Read only for its product, release and OS; the description itself is not
  // kept (the build loader reads it again when the release is loaded).
  const BuildInfFile description(localPath, config, selfUpgradeEnabled);

  const boost::shared_ptr<Product> product =
      boost::make_shared<Product>(description.product_id, productNameOf(description.product_id));
  product->keypackages() = description.product_keypackages;
  product->upgrade_codes = description.upgrade_codes;
  product->product_codes = description.product_codes;

  const boost::shared_ptr<Release> release =
      boost::make_shared<Release>(product, description.release_id, description.release_name,
                                  description.release_version, description.upgrade_allowed_from);
  release->addBuild(boost::make_shared<Build>(
      release, description.os_name, description.os_vendor, description.os_version,
      description.os_arch, description.os_release_name, description.environment, config,
      description.deprecated));
  releases.push_back(release);
}
