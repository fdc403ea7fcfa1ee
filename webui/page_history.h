#ifndef ZIRADIZI_WEBUI_PAGE_HISTORY_H
#define ZIRADIZI_WEBUI_PAGE_HISTORY_H

// `PageHistory`: the pages of the web interface that the browser has
// reached, in order and without repeats ("releases", "components",
// "params", "installation", or a start page the options name). The back end
// refuses a command of a page not reached yet and answers it with the
// current page, the last one reached.

#include <string>
#include <vector>

class PageHistory {
 public:
  // Holds the single page "releases".
  PageHistory();

  // Back to exactly ["releases"]; logs "web_ui: pages: reset" (level 3).
  void reset();
  // Appends the page when it is not in the history yet (it becomes the
  // current page); a page reached earlier does not become current again.
  // Logs "web_ui: pages: set current: <page>( '<entry>'...)" (level 3), and
  // for a page already reached a second line with " skipped (" in place of
  // "(".
  void setCurrent(const std::string& page);
  // The last page; "" for an empty history.
  std::string current() const;
  bool contains(const std::string& page) const;

  const std::vector<std::string>& pages() const { return pages_; }

 private:
  std::vector<std::string> pages_;
};

#endif
