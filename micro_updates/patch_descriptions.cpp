// The reading of patch descriptions into the manager's patch table.
//
//   <patches>
//     <product id="<product id>" version="<release version>">
//       <patch version="<patch version>" timestamp="<text>">
//         <package>
//           <file name="<path beside the description>" target="<path>"
//                 md5="<content MD5>" create_new="true|...">
//             <permissions sticky="true|false">
//               <user name="<user>" read= write= exec= suid= />
//               <group name="<group>" read= write= exec= suid= />
//               <others read= write= exec= />
//             </permissions>
//           </file>
//           <shell cmd="<command line>"/>
//         </package>
//       </patch>
//     </product>
//   </patches>
//
// Flags set their bit for exactly "true", clear it for exactly "false" and
// leave it alone otherwise.

#include "micro_updates/micro_update_manager.h"

#include <cerrno>
#include <exception>
#include <sstream>
#include <vector>

#include <grp.h>
#include <pwd.h>

#include <tinyxml.h>

#include "catalogue/build.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "core/safe_path.h"
#include "core/tinybind.h"
#include "log/log.h"
#include "sources/file_fetcher.h"

namespace {

// The codes of a patch file that cannot be read: (1, 1, 1, 3).
error patchFileError() { return error(1, 1, 1, 3); }

// The internal error of this reader, named after the manager.
error managerInternalError(int line) { return internal_error("MicroUpdateManager", line); }

std::string attribute(const TiXmlElement* element, const char* name) {
  return tinybind::attribute(tinybind::ConstElement(element), name);
}

const TiXmlElement* firstChild(const TiXmlElement* element, const char* name) {
  return element->FirstChildElement(name);
}

// Sets or clears `bit` for exactly "true" or "false"; anything else leaves
// the mode alone.
void applyFlag(const TiXmlElement* element, const char* name, int bit, int& mode) {
  const std::string value = attribute(element, name);
  if (value == "true") {
    mode |= bit;
  } else if (value == "false") {
    mode &= ~bit;
  }
}

// The uid or gid of a name through the reentrant look-ups, the buffer
// doubled for as long as they answer ERANGE; -1 when there is no such name.
template <typename Entry, typename Lookup>
int lookUpId(const std::string& name, Lookup lookup, unsigned Entry::*id) {
  std::vector<char> buffer(4096, '\0');
  Entry entry;
  Entry* found = nullptr;
  int result;
  while ((result = lookup(name.c_str(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
    buffer.assign(buffer.size() * 2, '\0');
  }
  if (result != 0) throw managerInternalError(__LINE__);
  return found == nullptr ? -1 : static_cast<int>(found->*id);
}

}  // namespace

void MicroUpdateManager::parseBuildUrls(const boost::weak_ptr<Build>& build) {
  const boost::shared_ptr<Build> alive = build.lock();
  if (!alive) return;
  // A copy: reading does not change the build, but the list must not move
  // under the loop.
  const std::vector<std::string> paths = alive->patches;
  for (const std::string& path : paths) parseUrl(build, path);
}

void MicroUpdateManager::parseBuildUrls(const std::vector<boost::shared_ptr<Build> >& builds) {
  for (const boost::shared_ptr<Build>& build : builds) parseBuildUrls(build);
}

void MicroUpdateManager::parseUrl(const boost::weak_ptr<Build>& build, const std::string& path) {
  LogStream(3) << "MicroUpdateManager::parseUrl: " << path << std::endl;
  try {
    const std::string local = fetcher_->getFile(path, "");
    tinybind::Document document(local);
    const TiXmlElement* root = document.root("patches").get();

    const boost::shared_ptr<Build> alive = build.lock();
    if (!alive) throw managerInternalError(__LINE__);
    std::string base;
    const std::string::size_type slash = path.rfind('/');
    if (slash != std::string::npos) base = path.substr(0, slash);
    if (base.empty() || base.back() != '/') base += '/';

    for (const TiXmlElement* product = firstChild(root, "product"); product != nullptr;
         product = product->NextSiblingElement("product")) {
      if (!product_matches_build(product, *alive)) {
        LogStream(2) << "Skipping the patch " << path << " because it is incompatible with "
                     << *alive << std::endl;
        return;
      }
      const std::string productId = attribute(product, "id");
      const std::string productVersion = attribute(product, "version");
      for (const TiXmlElement* element = firstChild(product, "patch"); element != nullptr;
           element = element->NextSiblingElement("patch")) {
        const boost::shared_ptr<MUPatch> patch(new MUPatch(productId, productVersion,
                                                           attribute(element, "version"),
                                                           attribute(element, "timestamp")));
        parse_patch_items(*patch, element, base);
        getProductEntry(productId, productVersion)->patches.insert(patch);
      }
    }
  } catch (const error& e) {
    LogStream(0) << "Unable to process patch config: " << path << ": " << e.getText() << "\n";
  } catch (const tinybind::err& e) {
    // A description that is no XML or has another root is as unusable as
    // one with a bad item: the run goes on without its patches.
    LogStream(0) << "Unable to process patch config: " << path << ": "
                 << (e.text.empty() ? std::string("no XML element") : e.text) << "\n";
  }
  keepLatestPatches();
}

bool MicroUpdateManager::product_matches_build(const TiXmlElement* product, const Build& build) const {
  const boost::shared_ptr<Release> release = build.release.lock();
  if (!release) throw managerInternalError(__LINE__);
  if (attribute(product, "id") != release->prod()->id) return false;
  return Version(attribute(product, "version")) == release->version;
}

void MicroUpdateManager::parse_patch_items(MUPatch& patch, const TiXmlElement* patchElement,
                                           const std::string& base) {
  const TiXmlElement* package = firstChild(patchElement, "package");
  if (package == nullptr) throw managerInternalError(__LINE__);
  for (const TiXmlElement* item = package->FirstChildElement(); item != nullptr;
       item = item->NextSiblingElement()) {
    const std::string position = tinybind::positionText(item);
    try {
      const std::string name = item->ValueStr();
      if (name == "file") {
        parse_file_entity(patch, item, base);
      } else if (name == "shell") {
        patch.addEntity(boost::shared_ptr<MUEntity>(new MUEntityCmd(attribute(item, "cmd"))));
      } else {
        throw patchFileError() << "Unsupported item type: " << name << " " << position;
      }
    } catch (error& e) {
      e.pushMessage(1, 1, 1, 3) << "Failed to parse the patch file at " << position;
      throw;
    } catch (...) {
      throw patchFileError() << "Failed to parse the patch file at " << position;
    }
  }
}

void MicroUpdateManager::parse_file_entity(MUPatch& patch, const TiXmlElement* element,
                                           const std::string& base) {
  if (attribute(element, "md5").empty()) {
    throw patchFileError() << "parse error: attribute 'md5' is empty at "
                           << tinybind::positionText(element);
  }
  const std::string name = attribute(element, "name");
  const boost::shared_ptr<MUEntityFile> item(new MUEntityFile(
      fetcher_, base + name, attribute(element, "target"), attribute(element, "md5"),
      attribute(element, "create_new") == "true"));
  LogStream(3) << "DEBUG: parse_file_entity: " << name << "\n";
  if (const TiXmlElement* permissions = firstChild(element, "permissions")) {
    parse_unix_permissions(*item, permissions);
  }
  patch.addEntity(item);
}

void MicroUpdateManager::parse_unix_permissions(MUEntityFile& item, const TiXmlElement* permissions) {
  // The starting point is the file the target names: a symbolic link's own
  // mode (0777) would make the new file writable by everyone. The target is
  // reached by the rule of safe_path, so a link that the product's user
  // planted to name another user's file (a set-user-ID program, a device)
  // lends nothing, nor does a second name (hard link) of another user's
  // file put in a directory of the user's; such a target, or one that
  // cannot be checked, starts from the defaults and fails its item when the
  // patch is prepared.
  int mode = 0644;
  int ownerId = -1;
  int groupId = -1;
  safe_path::Walk target;
  safe_path::resolve(item.target(), target);
  if (target.reach == safe_path::Reach::kFound && !target.secondName) {
    mode = static_cast<int>(target.status.st_mode);
    ownerId = static_cast<int>(target.status.st_uid);
    groupId = static_cast<int>(target.status.st_gid);
  }

  applyFlag(permissions, "sticky", 01000, mode);
  if (const TiXmlElement* user = firstChild(permissions, "user")) {
    const std::string name = attribute(user, "name");
    ownerId = lookUpId<struct passwd>(name, ::getpwnam_r, &::passwd::pw_uid);
    if (ownerId == -1) {
      throw error(4, 2, 2, 2) << "User named '" << name << "' is not exists in this system.";
    }
    applyFlag(user, "read", 0400, mode);
    applyFlag(user, "write", 0200, mode);
    applyFlag(user, "exec", 0100, mode);
    applyFlag(user, "suid", 04000, mode);
  }
  if (const TiXmlElement* groupElement = firstChild(permissions, "group")) {
    const std::string name = attribute(groupElement, "name");
    groupId = lookUpId<struct group>(name, ::getgrnam_r, &::group::gr_gid);
    if (groupId == -1) {
      throw error(4, 2, 2, 2) << "Group named '" << name << "' is not exists on this system.";
    }
    applyFlag(groupElement, "read", 040, mode);
    applyFlag(groupElement, "write", 020, mode);
    applyFlag(groupElement, "exec", 010, mode);
    applyFlag(groupElement, "suid", 02000, mode);
  }
  if (const TiXmlElement* others = firstChild(permissions, "others")) {
    applyFlag(others, "read", 04, mode);
    applyFlag(others, "write", 02, mode);
    applyFlag(others, "exec", 01, mode);
  }
  std::ostringstream octal;
  octal << "0" << std::oct << mode;
  LogStream(3) << "DEBUG: parse_unix_permissions: mode=" << octal.str() << "\n";
  item.setPermissions(ownerId, groupId, mode);
}

MicroUpdateManager::ProductEntry* MicroUpdateManager::getProductEntry(
    const std::string& productId, const std::string& productVersion) {
  for (ProductEntry& entry : table_) {
    if (entry.productId == productId && entry.productVersion == productVersion) return &entry;
  }
  table_.push_back(ProductEntry{productId, productVersion, {}});
  return &table_.back();
}

void MicroUpdateManager::keepLatestPatches() {
  for (ProductEntry& entry : table_) {
    while (entry.patches.size() > 1) entry.patches.erase(entry.patches.begin());
  }
}
