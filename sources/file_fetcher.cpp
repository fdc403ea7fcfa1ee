#include "sources/file_fetcher.h"

#include "common/not_available.h"

FileFetcher::FileFetcher(const SourceUrl& /*source*/, const std::string& /*targetDirectory*/) {
  not_available("FileFetcher");
}

FileFetcher::~FileFetcher() = default;
