// SourceSysCache: installed packages from a package cache file.

#include "sources/source_sys.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>

#include <boost/format.hpp>

#include "core/error.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/repository.h"

namespace {

error cache_error(const char* key, const std::string& path) {
  error e(4, 1, 1, 2);
  e << (boost::format(Messages::getMessage(key)) % path);
  return e;
}

}  // namespace

SourceSysCache::SourceSysCache(Repository* repository, const std::string& path)
    : Source(repository), path_(path) {}

void SourceSysCache::doGetBrief() {
  FILE* file = std::fopen(path_.c_str(), "re");
  if (file == nullptr) {
    // Saved at once, because the logging below can change errno before strerror uses it.
    const int err = errno;
    // The line is left open: the next log text continues it.
    LogStream(1) << (boost::format(Messages::getMessage("err_syscache_open")) % path_).str() << ": "
                 << std::strerror(err);
    throw cache_error("err_syscache_open", path_);
  }
  // The file is closed once on each path: in a handler after a failed read, or at the end after a
  // good one. An `error` is logged and becomes "err_syscache_read"; other exceptions pass on
  // unchanged.
  withdrawOnFailure([this, file] {
    try {
      getRepository()->addFromCache(file, 's', Repository::add_all, this);
    } catch (const error& e) {
      std::fclose(file);
      LogStream(1) << "Error: " << e.getText() << std::endl;
      throw cache_error("err_syscache_read", path_);
    } catch (...) {
      std::fclose(file);
      throw;
    }
    // A failed close counts as a failed read too. It is thrown inside the lambda, so
    // withdrawOnFailure sees it like the others.
    if (std::fclose(file) != 0) throw cache_error("err_syscache_read", path_);
  });
}

void SourceSysCache::doGetFull() {}
