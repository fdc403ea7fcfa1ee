#ifndef ZIRADIZI_MICRO_UPDATES_MU_INSTALLED_DB_H
#define ZIRADIZI_MICRO_UPDATES_MU_INSTALLED_DB_H

// `MUInstalledDB`: the record of the micro-updates applied on this system,
// kept in "<home>/.ziradizi/microupdates.xml": for every installed product
// release (product id and release version as text) the highest patch
// version applied, with that patch's timestamp.
//
// One process-wide object, loaded from the file on first use and never
// destroyed. The micro-update code changes it in memory; `flush` writes it
// back, only when it changed, through a temporary file in the same
// directory that is synced and renamed over the old one, so the file is
// always either its old or its new content.
//
// File format:
//   <?xml version="1.0" encoding="UTF-8" standalone="yes" ?>
//   <patches>
//       <product id="<product id>" version="<release version>">
//           <patch version="<patch version>" timestamp="<text>" />
//       </product>
//   </patches>
// Only the latest release of each product is written, each with the records
// it holds; reading ignores every other element and attribute.
//
// No lock: only the thread that runs the installation uses it, one
// installation at a time.

#include <list>
#include <memory>
#include <set>
#include <string>

#include <boost/weak_ptr.hpp>

#include "core/version.h"

class MUPatch;

class MUInstalledDB {
 public:
  struct PatchRecord {
    Version version;
    std::string timestamp;  // taken over from the patch, never interpreted
  };
  struct RecordOrder {
    bool operator()(const PatchRecord& a, const PatchRecord& b) const {
      return VersionKeyLess()(a.version, b.version);
    }
  };
  struct ProductEntry {
    std::string productId;
    std::string productVersion;  // compared as exact text
    // Ascending patch versions; equal versions are one record.
    std::set<PatchRecord, RecordOrder> patches;
  };

  // The process-wide object, created (and its file loaded) on the first
  // call. When the loading throws, nothing is kept and the exception passes
  // on; the next call tries again.
  static MUInstalledDB* instance();

  // "<home>/.ziradizi/microupdates.xml" (get_home_dir), or the path a test
  // gave to setDbPath.
  static std::string dbPath();
  // Test seam: the file at `path` takes the place of the fixed one ("" goes
  // back to it), and the process-wide object is dropped, so that the next
  // instance() loads that file.
  static void setDbPath(const std::string& path);

  // Empty and clean; loads dbPath() when a file exists there. A file that
  // cannot be loaded is renamed to "<file>.broken-<YYYYmmdd-HHMMSS>" with a
  // level-1 warning, and the record starts empty; when even the rename
  // fails, (4, 2, 2, 2) names the file.
  MUInstalledDB();
  MUInstalledDB(const MUInstalledDB&) = delete;
  MUInstalledDB& operator=(const MUInstalledDB&) = delete;

  // Adds the entries and records of the file at `path`. The file's failures
  // pass as the XML layer's exceptions; a root other than "patches" is
  // tinybind::err(1, "Root element name not match"); a record without a
  // version fails with "Can't store installed patches DB to XML file." over
  // the version's error. Of two records with equal versions in one entry
  // the first stays. Loading marks nothing dirty.
  void load(const std::string& path);

  // The first entry of the product id and version (exact texts), appended
  // empty when there is none (without marking the record dirty). The
  // pointer stays valid for the object's lifetime.
  ProductEntry* prod(const std::string& productId, const std::string& productVersion);
  // Appends the entry when it is missing and then marks the record dirty.
  void ensureProduct(const std::string& productId, const std::string& productVersion);
  // Records an applied patch (an equal version keeps its old timestamp),
  // keeps only the highest record of every entry, and marks the record dirty.
  void setInstalled(const MUPatch& patch);
  // Whether the first entry of the patch's product id and version holds a
  // record of a version equal to or higher than the patch's. The patch must
  // be alive.
  bool isInstalled(const boost::weak_ptr<MUPatch>& patch) const;
  // Every entry keeps only its highest record.
  void keepLatestPatches();

  // Writes the record to `path` (see the file format above). Writes nothing
  // when there is no entry, and nothing (with a level-0 line) when the
  // directory of `path` exists but is not a directory. A missing
  // ".ziradizi" is created with mode 0700, any other missing directory as
  // create_directory makes it. Failures of the temporary file and the
  // rename throw (4, 2, 2, 2); the temporary file is removed first and the
  // old file stays as it was.
  void save_db_to_file(const std::string& path);
  // Saves to dbPath() when the record changed, then marks it clean (not
  // when the save threw).
  MUInstalledDB& flush();

  const std::list<ProductEntry>& products() const { return products_; }
  bool isDirty() const { return dirty_; }

 private:
  static std::unique_ptr<MUInstalledDB>& slot();
  static void setAside(const std::string& path, std::string reason);
  const ProductEntry* find(const std::string& productId, const std::string& productVersion) const;

  std::list<ProductEntry> products_;  // stable addresses for prod()
  bool dirty_ = false;
};

#endif
