#ifndef ZIRADIZI_SOURCES_TESTS_WHOLE_DOCUMENT_REPODATA_H
#define ZIRADIZI_SOURCES_TESTS_WHOLE_DOCUMENT_REPODATA_H

// The yum metadata source with the metadata walk of a whole-document load in
// place of the product's element-by-element reader: the input is written to
// a scratch file and loaded as one TinyXML document, with the checks of
// tinybind::Document and Document::root, and the root's children go to the
// same per-package code. The reader-equivalence tests compare the two; the
// repodata benchmark measures both. The size limit of the guarded load is
// lifted, so that the benchmark's large files load too.

#include <optional>
#include <string>

#include "sources/source_repodata.h"

class WholeDocumentRepodata : public SourceRepodata {
 public:
  WholeDocumentRepodata(Repository* repository, const std::string& url, const std::string& login,
                        const std::string& password, const std::string& targetDirectory,
                        const std::optional<Opsys>& os = std::nullopt)
      : SourceRepodata(repository, url, login, password, targetDirectory, os) {}

 protected:
  void walkMetadata(const ReadFn& read, const std::string& rootName, const ElementFn& each) override;
};

#endif
