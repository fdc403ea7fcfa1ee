/*
 * Holds the applied patches as a list of product entries in memory and mirrors that list in an XML
 * file. The first instance() call builds the shared object, whose constructor asks dbPath() for
 * the file and either loads it or moves a damaged one aside. ensureProduct and setInstalled change
 * the list and set dirty_, which tells flush to rewrite the whole file through save_db_to_file.
 * Memory may hold several releases of a product while a save writes at most one of them, so the
 * two can differ until the next load.
 */
#include "micro_updates/mu_installed_db.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <tinyxml.h>

#include <boost/format.hpp>
#include <boost/shared_ptr.hpp>

#include "core/error.h"
#include "core/fileops.h"
#include "core/tinybind.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "messages/messages.h"
#include "micro_updates/mu_file_support.h"
#include "micro_updates/mu_patch.h"

namespace {

const char kStateDirName[] = ".ziradizi";

// A static inside the function is built on first use, so the override works whatever order the
// program's other statics start in.
std::string& pathOverride() {
  static std::string path;
  return path;
}

// The failures of the temporary file and the rename: (4, 2, 2, 2).
error saveError() { return error(4, 2, 2, 2); }

// Creates the directory the file goes to: the state directory through the
// one function that makes it (mode 0700), any other as create_directory
// does. False when it was there after all.
bool createDirectory(const std::string& dir) {
  // Only the last component decides: for "/root/.ziradizi" the state directory is made below
  // "/root".
  if (fileops::basename(dir) == kStateDirName) {
    fileops::create_state_directory(fileops::dirname(dir));
    return true;
  }
  return fileops::create_directory(dir);
}

}  // namespace

std::unique_ptr<MUInstalledDB>& MUInstalledDB::slot() {
  static std::unique_ptr<MUInstalledDB> object;
  return object;
}

MUInstalledDB* MUInstalledDB::instance() {
  std::unique_ptr<MUInstalledDB>& object = slot();
  // The slot is filled only after the constructor has returned, so a constructor that throws
  // leaves it empty.
  if (!object) object.reset(new MUInstalledDB);
  return object.get();
}

std::string MUInstalledDB::dbPath() {
  if (!pathOverride().empty()) return pathOverride();
  return get_home_dir() + "/" + kStateDirName + "/microupdates.xml";
}

void MUInstalledDB::setDbPath(const std::string& path) {
  pathOverride() = path;
  // Pointers taken from instance() earlier dangle after this, and changes not yet flushed are
  // lost.
  slot().reset();
}

MUInstalledDB::MUInstalledDB() {
  const std::string path = dbPath();
  if (!fileops::exists(path)) return;
  std::string reason;
  try {
    load(path);
    return;
  } catch (const error& e) {
    reason = e.getText();
  } catch (const tinybind::err& e) {
    reason = e.text.empty() ? std::string("no XML element") : e.text;
  }
  // load adds entries as it reads, so a file that fails at its third product has already left two
  // behind; they must go before the record counts as empty.
  products_.clear();
  setAside(path, reason);
}

void MUInstalledDB::setAside(const std::string& path, std::string reason) {
  // A damaged record must not block every later run: it is moved aside
  // (kept for the administrator) and the run starts a new one. Patches it
  // listed are offered again, which is what a lost record can mean.
  while (!reason.empty() && reason.back() == '\n') reason.pop_back();
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string aside = path + ".broken-" + stamp;
  if (std::rename(path.c_str(), aside.c_str()) != 0) {
    // Saved first, since building the message may itself change errno.
    const int err = errno;
    throw error(4, 2, 2, 2) << "The installed micro-updates file " << path << " is damaged (" << reason
                            << ") and cannot be moved aside: " << system_error_text(err);
  }
  LogStream(1) << "Warning: the installed micro-updates file " << path << " is damaged (" << reason
               << "); it is kept as " << aside << " and a new one is started." << std::endl;
}

void MUInstalledDB::load(const std::string& path) {
  tinybind::Document document(path);
  tinybind::Element root = document.root("patches");
  try {
    for (tinybind::ConstElement product : tinybind::children(root, "product")) {
      // Going through prod merges two product elements of equal id and version into one entry, and
      // a product without patches still gets an empty entry.
      ProductEntry* entry =
          prod(tinybind::attribute(product, "id"), tinybind::attribute(product, "version"));
      for (tinybind::ConstElement patch : tinybind::children(product, "patch")) {
        // insert keeps the first of two equal versions.
        entry->patches.insert(PatchRecord{Version(tinybind::attribute(patch, "version")),
                                          tinybind::attribute(patch, "timestamp")});
      }
    }
  } catch (error& e) {
    e.pushMessage(0, 0, 0, 0) << "Can't store installed patches DB to XML file.";
    throw;
  }
}

const MUInstalledDB::ProductEntry* MUInstalledDB::find(const std::string& productId,
                                                       const std::string& productVersion) const {
  for (const ProductEntry& entry : products_) {
    if (entry.productId == productId && entry.productVersion == productVersion) return &entry;
  }
  return nullptr;
}

MUInstalledDB::ProductEntry* MUInstalledDB::prod(const std::string& productId,
                                                 const std::string& productVersion) {
  if (const ProductEntry* entry = find(productId, productVersion)) {
    // The cast is sound: this method is not const, and the entry lives in the object's own
    // modifiable list.
    return const_cast<ProductEntry*>(entry);
  }
  LogStream(3) << "MUInstalledDB::prod new entry\n";
  products_.push_back(ProductEntry{productId, productVersion, {}});
  return &products_.back();
}

void MUInstalledDB::ensureProduct(const std::string& productId, const std::string& productVersion) {
  // prod does not tell whether it appended, so the check comes first; otherwise an entry already
  // there would cause a needless save.
  if (find(productId, productVersion) != nullptr) return;
  prod(productId, productVersion);
  dirty_ = true;
}

void MUInstalledDB::setInstalled(const MUPatch& patch) {
  LogStream(3) << "MUInstalledDB::setInstalled: append " << patch.productId() << "-"
               << patch.productVersion() << "~patch" << patch.version() << std::endl;
  ProductEntry* entry = prod(patch.productId(), patch.productVersion());
  // Inserting and then trimming lets the higher version win: with 5 recorded, applying 3 gives {3,
  // 5} and leaves 5.
  entry->patches.insert(PatchRecord{patch.version(), patch.timestamp()});
  keepLatestPatches();
  dirty_ = true;
}

bool MUInstalledDB::isInstalled(const boost::weak_ptr<MUPatch>& patch) const {
  // Holding the shared pointer keeps the patch alive through the scan; an expired one is a
  // caller's mistake.
  const boost::shared_ptr<MUPatch> alive = patch.lock();
  if (!alive) throw INTERNAL_ERROR();
  const ProductEntry* entry = find(alive->productId(), alive->productVersion());
  if (entry == nullptr) return false;
  for (const PatchRecord& record : entry->patches) {
    // A higher patch covers the lower ones: a record of 5 answers true for 3 and 5, false for 6.
    if (record.version.compare(alive->version()) >= 0) return true;
  }
  return false;
}

// The set is ascending, so dropping from the front leaves the highest: {1, 3, 7} loses 1, then 3.
// Empty entries stay as they are.
void MUInstalledDB::keepLatestPatches() {
  for (ProductEntry& entry : products_) {
    while (entry.patches.size() > 1) entry.patches.erase(entry.patches.begin());
  }
}

void MUInstalledDB::save_db_to_file(const std::string& path) {
  LogStream(3) << "MUInstalledDB::save_db_to_file entry\n";
  if (products_.empty()) return;

  const std::string::size_type slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
  if (fileops::exists(dir)) {
    if (!fileops::is_directory(dir)) {
      LogStream(0) << "ERROR: path " << dir << " exists, but it is not directory\n";
      return;
    }
  } else if (!createDirectory(dir)) {
    // False means the directory appeared between the exists check and the creation, hence the
    // fixed EEXIST text.
    LogStream(0) << "ERROR: "
                 << (boost::format(Messages::getMessage("err_mkdir")) % dir % system_error_text(EEXIST)).str()
                 << std::endl;
    return;
  }

  // The latest release of every product, kept with the text of the entry
  // that holds it; an entry without a usable release version could never be
  // compared, so it is left out rather than fail every later save.
  std::map<std::string, std::pair<Version, std::string>> latest;
  for (const ProductEntry& entry : products_) {
    try {
      const Version version(entry.productVersion);
      auto found = latest.find(entry.productId);
      if (found == latest.end()) {
        latest.emplace(entry.productId, std::make_pair(version, entry.productVersion));
      } else if (found->second.first.compare(version) < 0) {
        // Replaced only by a strictly higher release, so of two texts that compare equal the
        // earlier entry is kept.
        found->second = std::make_pair(version, entry.productVersion);
      }
    } catch (const error&) {
      LogStream(1) << "Warning: installed micro-updates entry of " << entry.productId
                   << " has no product version, dropped" << std::endl;
    }
  }

  TiXmlDocument document;
  document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));
  TiXmlElement* root = new TiXmlElement("patches");
  document.LinkEndChild(root);
  for (const ProductEntry& entry : products_) {
    // When the latest release has no patches, its product is not written at all: with a patch
    // under 1.2 and an empty entry for 1.3, the first is not the latest and the second is empty.
    const auto found = latest.find(entry.productId);
    if (entry.patches.empty() || found == latest.end() ||
        found->second.second != entry.productVersion) {
      continue;
    }
    TiXmlElement* product = new TiXmlElement("product");
    // The document owns the nodes linked into it and frees them, so nothing here is deleted by
    // hand.
    product->SetAttribute("id", entry.productId);
    product->SetAttribute("version", entry.productVersion);
    for (const PatchRecord& record : entry.patches) {
      TiXmlElement* patch = new TiXmlElement("patch");
      patch->SetAttribute("version", record.version.getVersion());
      patch->SetAttribute("timestamp", record.timestamp);
      product->LinkEndChild(patch);
    }
    root->LinkEndChild(product);
  }

  std::string temporary = dir + "/mudbXXXXXX";
  // mkstemp writes the chosen name into its argument, so it needs a modifiable, null-terminated
  // copy.
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    const int err = errno;
    LogStream(3) << "DEBUG: mkstemp with template '" << temporary << "' failed.\n";
    throw saveError() << "Can't generate unique file name with mkstemp: " << system_error_text(err);
  }
  temporary = name.data();
  // Written through the descriptor mkstemp opened, synced before the rename,
  // so the name the program reads never holds a partial file.
  FILE* file = ::fdopen(fd, "w");
  if (file == nullptr) {
    ::close(fd);
    removeTemporaryFile(temporary);
    throw saveError() << "Can't store installed patches DB to XML file " << temporary;
  }
  // The order matters: SaveFile fills the stdio buffer, fflush hands it to the kernel and fsync
  // brings it to disk. The first failure stops the chain.
  const bool written = document.SaveFile(file) && std::fflush(file) == 0 && ::fsync(fd) == 0;
  // Runs after a failed write too, because the stream now owns fd and closing it releases both.
  const bool closed = std::fclose(file) == 0;
  // Read before the cleanup below can overwrite errno; it has meaning only when the close failed.
  const int closeErr = errno;
  if (!written) {
    removeTemporaryFile(temporary);
    throw saveError() << "Can't store installed patches DB to XML file " << temporary;
  }
  if (!closed) {
    removeTemporaryFile(temporary);
    throw saveError() << "Can't close descriptor of tmp file: " << system_error_text(closeErr);
  }
  // Both names are in one directory, so the rename stays within one file system and replaces the
  // old file in a single step. The new file keeps the owner-only mode mkstemp gave it.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int err = errno;
    removeTemporaryFile(temporary);
    throw saveError() << "Can't overwrite " << path << ": " << system_error_text(err);
  }
}

MUInstalledDB& MUInstalledDB::flush() {
  LogStream(3) << "MUInstalledDB::flush entry\n";
  if (dirty_) {
    save_db_to_file(dbPath());
    // Comes after the save, so an exception leaves the flag set and the next flush tries again.
    dirty_ = false;
  }
  return *this;
}
