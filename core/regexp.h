#ifndef ZIRADIZI_CORE_REGEXP_H
#define ZIRADIZI_CORE_REGEXP_H

// The system's regular expressions: POSIX extended syntax as Boost.Regex
// reads it (with its character-class escapes such as \d), newline-sensitive
// (the anchors match at every line start and end, and '.' never matches a
// line end).
//
// The pattern is compiled once, when the object is made; copies share the
// compiled pattern. A pattern made without sub-expressions (hold and ignore
// lists) is compiled without sub-match reporting and answers only `match`.
// A pattern made with them also answers `matchSub`, which keeps the texts of
// the last successful match for `getMatch`; each copy keeps its own texts.
//
// Errors carry catalogue texts:
//   "err_bad_regexp"    the pattern does not compile        (0, 1, 1, 2)
//   "err_bad_match_arg" match() of a null text              (3, 1, 1, 3)
//   "err_regexp_nomem"  match() ran out of memory           (0, 1, 1, 2)
//   "err_regexp_nomem2" matchSub() ran out of memory        (0, 1, 1, 3)
//   "err_bad_subexpr2", "err_bad_submatch", "err_bad_subexpr"
//       matchSub(), getMatch(), getNumSubexpr() on a pattern made without
//       sub-expressions                                     (3, 1, 1, 3)
//   "err_badmatch"      getMatch() with no stored texts     (3, 1, 1, 3)
// A class of 0 is left for a catcher to fill.

#include <memory>
#include <string>
#include <vector>

class Regexp {
 public:
  // The compiled pattern, shared by all copies.
  class rep;

  Regexp(const std::string& pattern, bool subexpressions);

  // Whether the pattern matches somewhere in the text.
  bool match(const char* text) const;
  bool match(const std::string& text) const { return match(text.c_str()); }

  // Matches and, on success, keeps the whole match (index 0) and the text of
  // each sub-expression (empty for one that took no part). A failed match
  // leaves no texts.
  bool matchSub(const std::string& text);
  // A kept text; an index past the kept ones throws std::out_of_range.
  std::string getMatch(unsigned index) const;
  // The pattern's number of sub-expressions plus one.
  unsigned getNumSubexpr() const;

  const std::string& pattern() const;

 private:
  std::shared_ptr<const rep> rep_;
  std::vector<std::string> submatches_;
};

// Whether any pattern, tried in list order, matches the text (false for an
// empty list).
bool match_any(const std::vector<Regexp>& patterns, const std::string& text);

#endif
