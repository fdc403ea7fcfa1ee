#ifndef ZIRADIZI_SOURCES_REPOMD_H
#define ZIRADIZI_SOURCES_REPOMD_H

// The index of a yum repository's metadata, "repodata/repomd.xml": one
// "data" element per metadata file (primary, filelists, other, the sqlite
// databases, groups ...), each naming its file by "location href" and
// usually giving its checksum. The yum metadata source takes the primary
// and filelists locations from it; the mirror builder copies every file it
// names.

#include <string>
#include <vector>

struct RepomdEntry {          // one "data" element of repodata/repomd.xml
  std::string type;           // attribute "type" ("" when absent)
  std::string href;           // "location" attribute "href" ("" when absent and allowed)
  std::string checksumType;   // "checksum" attribute "type" ("" when no checksum)
  std::string checksum;       // text of "checksum" ("" when absent)
};

// Loads a local repomd.xml through the guarded load (tinybind::Document) and
// returns its "data" entries in document order. The root must be "repomd";
// every "data" needs a "location" child (tinybind::notfound otherwise,
// whatever its type); the "location" of a "primary" or "filelists" entry
// needs "href" (the tinybind::err of tinybind::requireAttribute). A present
// "checksum" must hold exactly one text node (tinybind::text). Every failure
// is the tinybind exception of the load or of the look-up, unchanged;
// nothing is logged.
std::vector<RepomdEntry> readRepomd(const std::string& localPath);

#endif
