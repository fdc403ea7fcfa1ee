#include "sources/tests/whole_document_repodata.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/tinybind.h"
#include "core/xml_guard.h"
#include "log/posix_io.h"

namespace {

// Larger than any metadata file the tests and the benchmark make (16 GiB).
constexpr std::uint64_t kNoLimit = std::uint64_t(1) << 34;

// A scratch file removed with the object.
class ScratchFile {
 public:
  ScratchFile() {
    const char* tmp = std::getenv("TMPDIR");
    path_ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/repodata-walk.XXXXXX";
    fd_ = ::mkstemp(&path_[0]);
    if (fd_ < 0) throw std::runtime_error("mkstemp failed for " + path_);
  }
  ~ScratchFile() {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(path_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& path() const { return path_; }
  void append(const char* data, std::size_t size) {
    if (write_all(fd_, data, size) != 0) throw std::runtime_error("write failed for " + path_);
  }

 private:
  std::string path_;
  int fd_;
};

}  // namespace

void WholeDocumentRepodata::walkMetadata(const ReadFn& read, const std::string& rootName,
                                         const ElementFn& each) {
  ScratchFile scratch;
  std::vector<char> block(256 * 1024);
  for (std::size_t got; (got = read(block.data(), block.size())) != 0;) {
    scratch.append(block.data(), got);
  }
  // What tinybind::Document(path) and Document::root(rootName) do, without
  // the size limit.
  TiXmlDocument document(scratch.path());
  const tinybind::ParseResult result = tinybind::xml_guard_detail::loadWithin(
      document, scratch.path(), kNoLimit);
  if (!result.ok()) throw tinybind::parse_err(result.id, result.description, result.row, result.col);
  const TiXmlElement* root = document.FirstChildElement();
  if (root == nullptr) throw tinybind::err(document.ErrorId(), document.ErrorDesc());
  if (root->ValueStr() != rootName) throw tinybind::err(1, "Root element name not match");
  for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    each(*child);
  }
}
