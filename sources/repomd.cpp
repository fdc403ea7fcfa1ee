/*
 * Reads a repository index into plain string entries in a single pass; the first failed look-up
 * throws out of the loop, so a caller gets the complete list or none.
 */
#include "sources/repomd.h"

#include "core/tinybind.h"

std::vector<RepomdEntry> readRepomd(const std::string& localPath) {
  const tinybind::Document document(localPath);
  const tinybind::ConstElement root = document.root("repomd");
  std::vector<RepomdEntry> entries;
  for (tinybind::ConstElement data : tinybind::children(root, "data")) {
    RepomdEntry entry;
    const tinybind::ConstElement location = tinybind::requiredChild(data, "location");
    entry.type = tinybind::attribute(data, "type");
    if (entry.type == "primary" || entry.type == "filelists") {
      entry.href = tinybind::requireAttribute(location, "href");
    } else {
      // An entry of type "other" without the attribute is still listed, with an empty href.
      entry.href = tinybind::attribute(location, "href");
    }
    // The look-up works in place: the handle starts at the entry and ends at its checksum child,
    // or tests false when there is none.
    tinybind::ConstElement checksum = data;
    tinybind::findChild(checksum, "checksum");
    if (checksum) {
      entry.checksumType = tinybind::attribute(checksum, "type");
      entry.checksum = tinybind::text(checksum);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}
