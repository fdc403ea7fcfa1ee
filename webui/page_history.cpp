/*
 * Keeps an ordered list of page names without repeats, whose last entry is the current page, and
 * logs each request to extend it with the entries held at that moment.
 */
#include "webui/page_history.h"

#include <algorithm>

#include "log/log.h"

namespace {

const char kStartPage[] = "releases";

void logSetCurrent(const std::string& page, const char* between,
                   const std::vector<std::string>& pages) {
  LogStream line(3);
  line << "web_ui: pages: set current: " << page << between;
  for (const std::string& entry : pages) line << " '" << entry << "'";
  line << ")" << std::endl;
}

}  // namespace

PageHistory::PageHistory() : pages_{kStartPage} {}

void PageHistory::reset() {
  LogStream(3) << "web_ui: pages: reset" << std::endl;
  pages_.assign(1, kStartPage);
}

void PageHistory::setCurrent(const std::string& page) {
  // Logged before the append, so the line lists the history without the new page: right after a
  // reset, "components" gives `components( 'releases')`.
  logSetCurrent(page, "(", pages_);
  if (contains(page)) {
    logSetCurrent(page, " skipped (", pages_);
    return;
  }
  pages_.push_back(page);
}

std::string PageHistory::current() const { return pages_.empty() ? std::string() : pages_.back(); }

bool PageHistory::contains(const std::string& page) const {
  return std::find(pages_.begin(), pages_.end(), page) != pages_.end();
}
