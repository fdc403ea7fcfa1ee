/*
 * Detects that a build description changed on the update source while a flow that used it was
 * failing. The constructor fetches the file and keeps its MD5; the destructor calls recheck only
 * during unwinding. A caller may call recheck earlier, and the destructor's call then finds the
 * answer already settled.
 */
#include "catalogue/inf3_guard.h"

#include <exception>

#include <boost/format.hpp>

#include "core/error.h"
#include "core/md5.h"
#include "core/progress.h"
#include "log/log.h"
#include "messages/messages.h"

bool newBuildAvailable = false;

namespace {

// The error's text on one line: its messages without the final line end.
std::string oneLine(const error& e) {
  std::string text = e.getText();
  while (!text.empty() && text[text.size() - 1] == '\n') text.erase(text.size() - 1);
  return text;
}

}  // namespace

ProductInf3FileGuard::ProductInf3FileGuard(const FileFetcher& fetcher, const std::string& path)
    : fetcher(fetcher), path(path), uncaughtAtConstruction_(std::uncaught_exceptions()) {
  localPath = this->fetcher.getFile(path, "");
  md5 = md5_file(localPath);
  if (md5.empty()) {
    throw error(4, 1, 1, 2) << boost::format(Messages::getMessage("err_md5_pre")) % localPath;
  }
}

ProductInf3FileGuard::~ProductInf3FileGuard() {
  // Comparing with the count kept at construction also suits a guard made while another exception
  // is in flight: built at 1, it re-checks at 2 but not when its scope ends normally at 1.
  if (std::uncaught_exceptions() > uncaughtAtConstruction_) recheck();
}

bool ProductInf3FileGuard::recheck() {
  if (rechecked_) return changed_;
  // Set before the fetch, so that a failed or cancelled attempt also counts as the single one.
  rechecked_ = true;
  try {
    if (Progress::isCancelled()) return false;
    fetcher.quiet = true;
    const std::string fresh = fetcher.getFile(path, "");
    const std::string freshMd5 = md5_file(fresh);
    if (freshMd5.empty()) {
      LogStream(0) << Messages::getMessage("err_chk_md5") << fresh << std::endl;
    } else if (freshMd5 != md5) {
      changed_ = true;
      LogStream(0) << Messages::getMessage("new_build_avail") << std::endl;
      newBuildAvailable = true;
    }
  } catch (const error& e) {
    // Logging can throw as well, and an exception leaving the destructor during unwinding would
    // end the process through std::terminate.
    try {
      LogStream(1) << "ProductInf3FileGuard: re-check of " << path << " failed: " << oneLine(e)
                   << std::endl;
    } catch (...) {
    }
  } catch (const std::exception& e) {
    try {
      LogStream(1) << "ProductInf3FileGuard: re-check of " << path << " failed: " << e.what()
                   << std::endl;
    } catch (...) {
    }
  } catch (...) {
    try {
      LogStream(1) << "ProductInf3FileGuard: re-check of " << path
                   << " failed: unknown exception" << std::endl;
    } catch (...) {
    }
  }
  return changed_;
}
