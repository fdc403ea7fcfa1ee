// Reading a product inf3 file: the product's key packages, icons and site,
// and its releases with their builds and best-with entries.

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <boost/format.hpp>
#include <boost/make_shared.hpp>
#include <tinyxml.h>

#include "catalogue/build.h"
#include "catalogue/build_manager.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "catalogue/required_installer.h"
#include "core/error.h"
#include "core/tinybind.h"
#include "core/xml_guard.h"
#include "log/log.h"
#include "messages/messages.h"

namespace {

// A fault of the file: repository class, no retry advice, stable system,
// support needed; the text is the catalogue text `key` filled in order.
error fileError(const char* key, const std::string& first) {
  // By default boost::format throws when the number of arguments differs from the number the text
  // expects, so a key used with this form must name a text with one placeholder.
  return error(1, 1, 1, 3) << (boost::format(Messages::getMessage(key)) % first).str();
}

// For texts with two placeholders. The release and build readers pass the file first and the
// position in it second; a failed load passes the file and the parser's description.
error fileError(const char* key, const std::string& first, const std::string& second) {
  return error(1, 1, 1, 3) << (boost::format(Messages::getMessage(key)) % first % second).str();
}

// The attribute's value, "" when absent.
std::string optionalAttribute(const TiXmlElement* element, const char* name) {
  // TinyXML returns null for an absent attribute, and building a std::string from null is
  // undefined. Absent and empty look alike in the result, so code that must tell them apart calls
  // Attribute() itself.
  const char* value = element->Attribute(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The first child element `name`'s "src" attribute; "" when either is absent.
std::string childSource(const TiXmlElement* root, const char* name) {
  const TiXmlElement* child = root->FirstChildElement(name);
  return child == nullptr ? std::string() : optionalAttribute(child, "src");
}

// The directory part of a reference: what comes before its last '/'.
std::string baseDirectory(const std::string& reference) {
  // "a/b/product.xml" gives "a/b"; a bare "product.xml" gives "", which underBase() takes as no
  // prefix.
  const std::string::size_type slash = reference.rfind('/');
  return slash == std::string::npos ? std::string() : reference.substr(0, slash);
}

// With base "a/b", "conf.xml" becomes "a/b/conf.xml". An empty base returns the path unchanged,
// since joining would make it the absolute "/conf.xml".
std::string underBase(const std::string& baseDir, const std::string& path) {
  return baseDir.empty() ? path : baseDir + "/" + path;
}

}  // namespace

// Works in stages: root checks, key packages and codes into locals, then the Product, then its
// releases. A fault found on the way is thrown, and parseRelease() is what appends to `releases`,
// so a fault in the earlier stages adds no release.
void BuildManager::parseProduct(const CatalogueEntry& entry, const std::string& localPath) {
  // Set before the file is loaded because parseRelease() and parseBuild() get no path argument and
  // read this member to name the file in their errors.
  currentFile = localPath;
  LogStream(3) << "Try to read and parse " << localPath << std::endl;

  TiXmlDocument document;
  const tinybind::ParseResult parsed = tinybind::guardedLoad(document, localPath);
  if (!parsed.ok()) throw fileError("err_inf3_parse", localPath, parsed.description);
  const TiXmlElement* root = document.FirstChildElement();
  if (root == nullptr) throw fileError("err_inf3_root", localPath);
  if (root->ValueStr() != "product") throw fileError("err_inf3_nonprod", localPath);
  // An empty id is refused like a missing one. The Product below gets its id and name from the
  // catalogue entry, not from this attribute.
  if (optionalAttribute(root, "id").empty()) throw fileError("err_inf3_noid", localPath);

  required_installer::check_required_RK_version(root, selfUpgradeEnabled);

  std::vector<Product::KeyPackageGroup> groups;
  std::vector<std::string> upgradeCodes;
  std::vector<std::string> productCodes;
  // Package names stay grouped by their keypackages element, while the codes of all elements are
  // pooled. Two elements holding packages {a, b} and {c} with one upgrade_code each give groups
  // [[a, b], [c]] and one list of two upgrade codes.
  for (tinybind::ConstElement keypackages : tinybind::children(root, "keypackages")) {
    Product::KeyPackageGroup group;
    for (tinybind::ConstElement keypackage : tinybind::children(keypackages, "keypackage")) {
      group.push_back(tinybind::text(keypackage));
    }
    // A group without packages is kept too; only an empty first group is refused, after the loop.
    groups.push_back(group);
    for (tinybind::ConstElement code : tinybind::children(keypackages, "upgrade_code")) {
      upgradeCodes.push_back(tinybind::text(code));
    }
    for (tinybind::ConstElement code : tinybind::children(keypackages, "product_code")) {
      productCodes.push_back(tinybind::text(code));
    }
  }
  // groups.empty() must be tested first, as front() on an empty vector is undefined.
  if (groups.empty() || groups.front().empty()) throw fileError("err_prod_keypkg", localPath);

  // Made once and passed as the same pointer to each parseRelease() call, so all releases of the
  // file share one Product.
  const boost::shared_ptr<Product> product = boost::make_shared<Product>(entry.id, entry.name);
  product->keypackages() = groups;
  product->upgrade_codes = upgradeCodes;
  product->product_codes = productCodes;
  product->incompatible_with = entry.incompatible_with;
  // These three references are stored as written; the base directory is put before a build's
  // config and patches, not before them.
  product->active_icon = childSource(root, "active_icon");
  product->disabled_icon = childSource(root, "disabled_icon");
  product->product_site = childSource(root, "product_site");

  if (root->FirstChildElement("release") == nullptr) throw fileError("err_inf3_norel", localPath);
  const std::string baseDir = baseDirectory(entry.reference);
  for (const TiXmlElement* release = root->FirstChildElement("release"); release != nullptr;
       release = release->NextSiblingElement("release")) {
    parseRelease(release, product, baseDir);
  }
}

void BuildManager::parseRelease(const TiXmlElement* element,
                                const boost::shared_ptr<Product>& product,
                                const std::string& baseDir) {
  std::ostringstream position;
  position << " (row " << element->Row() << ", col " << element->Column() << ")";

  // Each attribute is paired with the message key for its absence. The order must match the
  // Release constructor's arguments, because values[0] to values[3] are passed on by position.
  const char* const attributes[][2] = {{"id", "err_inf3_relid"},
                                       {"name", "err_inf3_relname"},
                                       {"version", "err_inf3_relver"},
                                       {"upgrade_allowed_from", "err_inf3_upgalw"}};
  std::string values[4];
  for (int i = 0; i < 4; ++i) {
    // Only absence is refused here. An empty name passes, and an empty version text is left to the
    // Release constructor, which throws for it.
    const char* value = element->Attribute(attributes[i][0]);
    if (value == nullptr) throw fileError(attributes[i][1], currentFile, position.str());
    values[i] = value;
  }

  const boost::shared_ptr<Release> release =
      boost::make_shared<Release>(product, values[0], values[1], values[2], values[3]);
  if (const char* detailsUrl = element->Attribute("details_url")) release->details_url = detailsUrl;

  // A release without builds is no error: it is logged and left out of `releases`, and its
  // best-with entries are not read.
  if (element->FirstChildElement("build") == nullptr) {
    LogStream(1) << "In release " << release->id << " no builds\n";
    return;
  }
  for (const TiXmlElement* build = element->FirstChildElement("build"); build != nullptr;
       build = build->NextSiblingElement("build")) {
    release->addBuild(parseBuild(release, build, baseDir));
  }
  parseBestWith(element, release);
  // Appended last, so a release whose builds or best-with entries throw does not enter the list.
  releases.push_back(release);
}

boost::shared_ptr<Build> BuildManager::parseBuild(const boost::shared_ptr<Release>& release,
                                                  const TiXmlElement* element,
                                                  const std::string& baseDir) {
  std::ostringstream position;
  position << " (" << currentFile << ": row " << element->Row() << ", col " << element->Column()
           << ")";
  // Missing attributes are reported one at a time, in the order of the calls below; an element
  // lacking both os_name and config is reported for os_name. An empty value is accepted.
  const auto required = [&](const char* name, const char* key) {
    const char* value = element->Attribute(name);
    if (value == nullptr) throw fileError(key, currentFile, position.str());
    return std::string(value);
  };

  const std::string osName = required("os_name", "err_inf3_osname");
  const std::string osVendor = required("os_vendor", "err_inf3_vndr");
  const std::string osVersion = required("os_version", "err_inf3_osver");
  const std::string osArch = required("os_arch", "err_inf3_osarch");
  const std::string environment = optionalAttribute(element, "environment");
  const std::string config = underBase(baseDir, required("config", "err_inf3_bcfg"));
  const std::string deprecated = optionalAttribute(element, "deprecated");

  const boost::shared_ptr<Build> build = boost::make_shared<Build>(
      release, osName, osVendor, osVersion, osArch, std::string(), environment, config, deprecated);
  build->base_dir = baseDir;
  // The attribute gives one path, so the reader adds at most one patches entry to a build.
  if (const char* patches = element->Attribute("patches")) {
    build->patches.push_back(underBase(baseDir, patches));
  }
  return build;
}

void BuildManager::parseBestWith(const TiXmlElement* element,
                                 const boost::shared_ptr<Release>& release) {
  // Only the first compatibility_info element is read; its absence is normal and leaves best_with
  // empty.
  const TiXmlElement* info = element->FirstChildElement("compatibility_info");
  if (info == nullptr) {
    LogStream(3) << "parseBestWith: no compatibility info in " << release->name << "\n";
    return;
  }
  for (const TiXmlElement* bestWith = info->FirstChildElement("best_with"); bestWith != nullptr;
       bestWith = bestWith->NextSiblingElement("best_with")) {
    const std::string productId = optionalAttribute(bestWith, "product_id");
    if (productId.empty()) throw error(0, 0, 0, 0) << "Empty prod_id in best_with";
    for (tinybind::ConstElement version : tinybind::children(bestWith, "version")) {
      const std::string text = tinybind::text(version);
      if (text.empty()) {
        throw error(0, 0, 0, 0) << "Empty version in prod_id=" << productId << " in best_with";
      }
      LogStream(3) << "parseBestWith: product " << release->name << " best with " << productId
                   << " " << text << std::endl;
      // One record per version element: a best_with with versions 1.2 and 1.4 adds two records
      // under the same product id, and one with no version adds none.
      // ReleasesCompatibilityChecker::reportBest() later picks the highest.
      release->best_with.insert(std::make_pair(productId, text));
    }
  }
}
