// Reading a build description: the constructor and the file-level sections
// (OS, product, disk space, updates, thirdparty, package lists, ports).

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <boost/format.hpp>
#include <tinyxml.h>

#include "catalogue/build_inf_file.h"
#include "catalogue/required_installer.h"
#include "core/error.h"
#include "core/tinybind.h"
#include "core/xml_guard.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/package.h"

namespace {

// A fault of the file: repository class, stable system, support needed.
error fileError(const char* key) { return error(1, 1, 1, 3) << Messages::getMessage(key); }

// The number of placeholders in the message must match the number of arguments given, because
// boost::format by default throws its own exception when there are too many or too few.
error fileError(const char* key, const std::string& first) {
  return error(1, 1, 1, 3) << (boost::format(Messages::getMessage(key)) % first).str();
}

error fileError(const char* key, const std::string& first, const std::string& second) {
  return error(1, 1, 1, 3) << (boost::format(Messages::getMessage(key)) % first % second).str();
}

std::string attributeOrEmpty(const TiXmlElement* element, const char* name) {
  const char* value = element->Attribute(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool hasAttributeValue(const TiXmlElement* element, const char* name, const char* value) {
  const char* actual = element->Attribute(name);
  return actual != nullptr && std::string(actual) == value;
}

// A "directory_use" value in kilobytes: its leading decimal integer counts
// megabytes, the rest is ignored. A value without a number, or one whose
// kilobytes do not fit an int, is logged; it stores 0 or the largest int.
int diskSpaceKilobytes(const std::string& value, const std::string& path) {
  // Skips the same blanks that strtol would skip in the C locale, so " 10" reads like "10".
  std::size_t at = 0;
  while (at < value.size() && (value[at] == ' ' || value[at] == '\t' || value[at] == '\n' ||
                               value[at] == '\r' || value[at] == '\f' || value[at] == '\v')) {
    ++at;
  }
  bool negative = false;
  // Takes one optional sign and steps past it. A second sign is not a digit, so "--5" ends up as a
  // value without a number.
  if (at < value.size() && (value[at] == '+' || value[at] == '-')) negative = value[at++] == '-';
  const std::size_t digitsStart = at;
  std::int64_t megabytes = 0;
  bool tooLarge = false;
  while (at < value.size() && value[at] >= '0' && value[at] <= '9') {
    // Growth stops once the value reaches 2^40, while the loop still consumes the remaining
    // digits. The last accepted step gives at most about 1.1e13, and 1024 times that is about
    // 1.1e16, well inside 64 bits, so the multiplication below cannot overflow.
    if (megabytes < (std::int64_t(1) << 40)) {
      megabytes = megabytes * 10 + (value[at] - '0');
    } else {
      tooLarge = true;
    }
    ++at;
  }
  // No digit was read, as for "", "abc" or a lone "+". The test compares positions because a
  // megabyte count of 0 would not tell this from a genuine "0".
  if (at == digitsStart) {
    LogStream(2) << "Warning: bad 'directory_use' value '" << value << "' for " << path << std::endl;
    return 0;
  }
  // For example "10 MB" gives 10240, "-5" gives -5120 and "1.5" gives 1024, since reading stops at
  // the point.
  const std::int64_t kilobytes = (negative ? -megabytes : megabytes) * 1024;
  // The largest count that fits is 2097151, which makes 2147482624 kilobytes; 2097152 makes
  // 2147483648, one more than a 32-bit INT_MAX, and is clamped. A negative value is clamped to
  // INT_MIN instead.
  if (tooLarge || kilobytes > INT_MAX || kilobytes < INT_MIN) {
    LogStream(2) << "Warning: bad 'directory_use' value '" << value << "' for " << path << std::endl;
    return negative ? INT_MIN : INT_MAX;
  }
  return static_cast<int>(kilobytes);
}

}  // namespace

// Loads the file into a local document and passes it to read. The document is gone when the
// constructor returns, so nothing stored in the object may point into it; strings are copied and
// elements cloned.
BuildInfFile::BuildInfFile(const std::string& path, const std::string& config,
                           bool selfUpgradeEnabled)
    : config(config) {
  if (path.empty()) throw fileError("err_inf_fname");
  LogStream(3) << "Load and parse component list from " << path << std::endl;
  TiXmlDocument document;
  const tinybind::ParseResult parsed = tinybind::guardedLoad(document, path);
  if (!parsed.ok()) throw fileError("err_config_parse", path, parsed.description);
  read(document, path, selfUpgradeEnabled);
}

// Takes a document that has already been parsed. The path is not opened here; it serves for the
// log line and the error texts, but must still not be empty.
BuildInfFile::BuildInfFile(const TiXmlDocument& document, const std::string& path,
                           const std::string& config, bool selfUpgradeEnabled)
    : config(config) {
  if (path.empty()) throw fileError("err_inf_fname");
  LogStream(3) << "Load and parse component list from " << path << std::endl;
  read(document, path, selfUpgradeEnabled);
}

BuildInfFile::~BuildInfFile() { deletePackages(); }

// Clearing after deleting leaves no dangling pointers behind, so a further call does nothing.
void BuildInfFile::deletePackages() {
  for (Package* package : update_packages) delete package;
  for (Package* package : thirdparty_packages) delete package;
  update_packages.clear();
  thirdparty_packages.clear();
}

// Hands the update and thirdparty packages over to the caller, who must hold the pointers by then;
// the destructor will no longer delete them. Packages inside the component records are not
// affected and have their own release().
void BuildInfFile::releasePackages() {
  update_packages.clear();
  thirdparty_packages.clear();
}

// Reads the sections in a fixed order that later steps rely on: readOs sets the vendor that
// decides about readPorts, and readProduct sets the release id used in the yum log line.
void BuildInfFile::read(const TiXmlDocument& document, const std::string& path,
                        bool selfUpgradeEnabled) {
  // A failed construction runs no destructor: the packages read so far are
  // deleted here (the component records delete their own).
  try {
    const TiXmlElement* root = document.FirstChildElement();
    if (root == nullptr) throw fileError("err_inf3_root", path);
    // Runs before the root's name is checked, so whatever this check throws is reported in
    // preference to the wrong-root error.
    required_installer::check_required_RK_version(root, selfUpgradeEnabled);
    if (root->ValueStr() != "build") throw fileError("err_binf3_build", path);

    readOs(root);
    readProduct(root);
    if (root->FirstChildElement("yum") != nullptr) {
      LogStream(3) << "DEBUG: release " << release_id
                   << " have facilities for install/update and use yum.\n";
    }
    requiredAttribute(build_dir, root, "build_dir");
    optionalAttribute(headers_file, root, "headers_file");

    try {
      readComponents(root);
      readInstallationTypes(root);
      readComponentGroups(root);
      readDiskSpace(root);
      readUpdates(root);
      readThirdparty(root);
      readRemovablePackages(root);
      readForceRemovePackages(root);
      readPreferredPackages(root);
      readSendFeedback(root);
    } catch (error& e) {
      // Adds the path to an error that was raised deep in a section reader and does not know the
      // file. The error is caught by reference and rethrown with a bare "throw", so the added text
      // and the original type both reach the caller.
      e << ". Error while parse " << path;
      throw;
    }

    optionalAttribute(apt_repository, root, "apt_repository");
    optionalAttribute(apt_source, root, "apt_source");
    // Stands outside the block that appends the path; the error readPorts raises itself names the
    // config instead.
    if (os_vendor == "FreeBSD") readPorts(root);
  } catch (...) {
    deletePackages();
    throw;
  }
}

// The environment must be written out even when it is empty, whereas the release name, the
// template affixes and the deprecated text may be left out. The "yum" element is optional, but
// once present it needs both its attributes.
void BuildInfFile::readOs(const TiXmlElement* root) {
  requiredAttribute(os_name, root, "os_name");
  requiredAttribute(os_vendor, root, "os_vendor");
  requiredAttribute(os_version, root, "os_version");
  requiredAttribute(os_arch, root, "os_arch");
  requiredAttribute(environment, root, "environment");
  optionalAttribute(os_release_name, root, "os_release_name");
  optionalAttribute(kx_template_prefix, root, "kx-template-prefix");
  optionalAttribute(kx_template_suffix, root, "kx-template-suffix");
  optionalAttribute(deprecated, root, "deprecated");
  repodata = hasAttributeValue(root, "repodata", "yes");
  if (const TiXmlElement* yum = root->FirstChildElement("yum")) {
    requiredAttribute(yum_source, yum, "source");
    requiredAttribute(yum_minimal_version, yum, "minimal_version");
  }
}

// The product section is optional as a whole: an error in it is logged and the build is still
// read. Reading stops at the point of failure, so fields set before it keep their values and later
// ones, possibly the whole release part, stay as they were.
void BuildInfFile::readProduct(const TiXmlElement* root) {
  try {
    const tinybind::ConstElement product = tinybind::requiredChild(root, "product");
    optionalAttribute(product_id, product.get(), "id");
    for (const TiXmlElement* keypackages = product->FirstChildElement("keypackages");
         keypackages != nullptr; keypackages = keypackages->NextSiblingElement("keypackages")) {
      // Each block adds its own list of key packages, even an empty one, while upgrade and product
      // codes from all blocks are collected in two flat lists.
      product_keypackages.emplace_back();
      for (const TiXmlElement* key = keypackages->FirstChildElement("keypackage"); key != nullptr;
           key = key->NextSiblingElement("keypackage")) {
        product_keypackages.back().push_back(elementText(key));
      }
      for (const TiXmlElement* code = keypackages->FirstChildElement("upgrade_code");
           code != nullptr; code = code->NextSiblingElement("upgrade_code")) {
        upgrade_codes.push_back(elementText(code));
      }
      for (const TiXmlElement* code = keypackages->FirstChildElement("product_code");
           code != nullptr; code = code->NextSiblingElement("product_code")) {
        product_codes.push_back(elementText(code));
      }
    }
    const tinybind::ConstElement release = tinybind::requiredChild(product, "release");
    optionalAttribute(release_id, release.get(), "id");
    optionalAttribute(release_name, release.get(), "name");
    optionalAttribute(release_version, release.get(), "version");
    optionalAttribute(upgrade_allowed_from, release.get(), "upgrade_allowed_from");
    optionalAttribute(parameters_file, release.get(), "parameters_file");
  } catch (const error& e) {
    LogStream(1) << "Warning: There is some error during read optional config section 'product': "
                 << e.getText() << std::endl;
  } catch (const tinybind::err& e) {
    LogStream(1) << "Warning: There is some error during read optional config section 'product': "
                 << e.text << std::endl;
  }
}

// A missing section only gives a warning, but an entry without a path or a value stops the
// reading. When a path occurs twice, the later entry replaces the earlier one.
void BuildInfFile::readDiskSpace(const TiXmlElement* root) {
  const TiXmlElement* section = root->FirstChildElement("diskspace");
  if (section == nullptr) {
    LogStream(2) << "Warning: no 'diskspace' section in config" << std::endl;
    return;
  }
  for (const TiXmlElement* use = section->FirstChildElement("directory_use"); use != nullptr;
       use = use->NextSiblingElement("directory_use")) {
    std::string path;
    std::string value;
    requiredAttribute(path, use, "path");
    requiredAttribute(value, use, "value");
    diskspace[path] = diskSpaceKilobytes(value, path);
  }
}

void BuildInfFile::readUpdates(const TiXmlElement* root) {
  const TiXmlElement* section = root->FirstChildElement("updates");
  if (section == nullptr) {
    LogStream(1) << "No updates section in this build\n";
    return;
  }
  requiredAttribute(updates_dir, section, "updates_dir");
  optionalAttribute(updates_headers_file, section, "headers_file");
  for (const TiXmlElement* package = section->FirstChildElement("package"); package != nullptr;
       package = package->NextSiblingElement("package")) {
    // The "file" attribute decides what the entry is: with it, a package file that this object
    // owns; without it, a port given by name, whose options go into the same ports record that
    // readPorts fills.
    if (package->Attribute("file") != nullptr) {
      update_packages.push_back(Package::createFromXml(*package)->setType('u'));
      continue;
    }
    std::string port;
    requiredAttribute(port, package, "name");
    std::map<std::string, std::string> options;
    for (const TiXmlElement* option = package->FirstChildElement("option"); option != nullptr;
         option = option->NextSiblingElement("option")) {
      std::string name;
      std::string value;
      requiredAttribute(name, option, "name");
      requiredAttribute(value, option, "value");
      options[name] = value;
    }
    // A port listed twice keeps only the options of its last entry.
    ports.options[port] = options;
  }
}

void BuildInfFile::readThirdparty(const TiXmlElement* root) {
  const TiXmlElement* section = root->FirstChildElement("thirdparty");
  if (section == nullptr) {
    LogStream(1) << "No thirdparty section in this build\n";
    return;
  }
  // The directory is required only when the section exists. A build without the section leaves the
  // directory unset and the package list empty.
  requiredAttribute(thirdparty_dir, section, "thirdparty_dir");
  optionalAttribute(thirdparty_headers_file, section, "headers_file");
  for (const TiXmlElement* package = section->FirstChildElement("package"); package != nullptr;
       package = package->NextSiblingElement("package")) {
    thirdparty_packages.push_back(Package::createFromXml(*package)->setType('t'));
  }
}

// A package without a name stops the reading here and in readPreferredPackages, whereas
// readForceRemovePackages stores an empty string for it.
void BuildInfFile::readRemovablePackages(const TiXmlElement* root) {
  const TiXmlElement* section = root->FirstChildElement("removable_packages");
  if (section == nullptr) {
    LogStream(1) << "No removers section in this build.\n";
    return;
  }
  for (const TiXmlElement* package = section->FirstChildElement("package"); package != nullptr;
       package = package->NextSiblingElement("package")) {
    std::string name;
    requiredAttribute(name, package, "name");
    removable_packages.push_back(name);
  }
}

void BuildInfFile::readForceRemovePackages(const TiXmlElement* root) {
  const TiXmlElement* section = root->FirstChildElement("force_remove_packages");
  if (section == nullptr) {
    LogStream(1) << "No force remove packages list in this build.\n";
    return;
  }
  for (const TiXmlElement* package = section->FirstChildElement("package"); package != nullptr;
       package = package->NextSiblingElement("package")) {
    force_remove_packages.push_back(attributeOrEmpty(package, "name"));
  }
}

void BuildInfFile::readPreferredPackages(const TiXmlElement* root) {
  const TiXmlElement* section = root->FirstChildElement("preferred_packages");
  if (section == nullptr) {
    LogStream(1) << "No preferrers section in this build.\n";
    return;
  }
  for (const TiXmlElement* package = section->FirstChildElement("package"); package != nullptr;
       package = package->NextSiblingElement("package")) {
    std::string name;
    requiredAttribute(name, package, "name");
    preferred_packages.push_back(name);
  }
}

void BuildInfFile::readSendFeedback(const TiXmlElement* root) {
  // Just these two spellings switch it on; a missing attribute, "1" or "Yes" gives false.
  send_feedback =
      hasAttributeValue(root, "send_feedback", "yes") || hasAttributeValue(root, "send_feedback", "true");
}

void BuildInfFile::readPorts(const TiXmlElement* root) {
  const char* portsFile = root->Attribute("ports_file");
  // A non-empty "ports_file" takes precedence: its name becomes the only archive, and the "ports"
  // section with its date is not read. An empty attribute is treated like a missing one.
  if (portsFile != nullptr && *portsFile != '\0') {
    ports.archives.push_back(portsFile);
    LogStream(2) << "Warning: deprecated attribute in build tag: 'ports_file'" << std::endl;
    return;
  }
  const TiXmlElement* section = root->FirstChildElement("ports");
  if (section == nullptr) return;
  ports.date = attributeOrEmpty(section, "freebsd-ports-date");
  for (const TiXmlElement* archive = section->FirstChildElement("archive"); archive != nullptr;
       archive = archive->NextSiblingElement("archive")) {
    ports.archives.push_back(attributeOrEmpty(archive, "filename"));
  }
  // A "ports" section must list at least one archive. Having neither the section nor the attribute
  // is accepted and returns earlier with no archives.
  if (ports.archives.empty()) throw fileError("err_ports_file", config);
}
