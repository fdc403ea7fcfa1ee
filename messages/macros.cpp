/*
 * Rewrites a text in place in one left-to-right pass, asking the message catalogue for its locale
 * at each macro met, so an expansion can be what first creates the catalogue.
 */
#include "messages/macros.h"

#include "messages/messages.h"

std::string localeMacroValue(const std::string& locale) {
  // Without a '.', find returns npos and substr takes the whole name, so the fallback locale
  // "en_US" becomes "en-US".
  std::string value = locale.substr(0, locale.find('.'));
  if (value.size() > 3 && value[2] == '_') value[2] = '-';
  return value;
}

void expandMacros(std::string& text) {
  std::string::size_type pos = 0;
  for (;;) {
    const std::string::size_type open = text.find('[', pos);
    if (open == std::string::npos) return;
    const std::string::size_type close = text.find(']', open);
    // With no ']' left, no later '[' can be closed either, so the scan can stop.
    if (close == std::string::npos) return;
    // A '[' pairs with the next ']' even across another '[': in "[a[LOCALE]" the name compared is
    // "a[LOCALE", and the text stays as it is.
    if (text.compare(open + 1, close - open - 1, "LOCALE") == 0) {
      const std::string value = localeMacroValue(Messages::getLocale());
      text.replace(open, close - open + 1, value);
      // The text may have grown or shrunk, so the position is counted from the inserted value
      // rather than from the old ']'.
      pos = open + value.size();
    } else {
      pos = close;
    }
  }
}
