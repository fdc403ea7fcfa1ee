/*
 * Wraps Boost's POSIX-style calls in a value type whose copies share one immutable compiled
 * pattern. The calls report through result codes: compile errors and exhausted memory become
 * exceptions, while other non-zero match results count as no match. Sub-match texts are kept in
 * the Regexp itself, outside the shared part, so getMatch depends on an earlier successful
 * matchSub on the same object or on the one it was copied from.
 */
#include "core/regexp.h"

#include <boost/cregex.hpp>
#include <boost/format.hpp>

#include "core/error.h"
#include "messages/messages.h"

// The compiled pattern. Matching only reads it, so copies of a Regexp in
// several threads may match at the same time.
class Regexp::rep {
 public:
  rep(const std::string& pattern, bool subexpressions) : pattern_(pattern), subexpressions_(subexpressions) {
    int flags = boost::REG_EXTENDED | boost::REG_NEWLINE;
    if (!subexpressions) flags |= boost::REG_NOSUB;
    const int result = boost::regcompA(&compiled_, pattern.c_str(), flags);
    if (result != 0) {
      // regcompA has already released what it built.
      char message[4096];
      boost::regerrorA(result, &compiled_, message, sizeof message);
      // Throwing from the constructor means the destructor never runs, so the released pattern is
      // not freed a second time.
      throw error(0, 1, 1, 2) << boost::format(Messages::getMessage("err_bad_regexp")) % pattern %
                                     message;
    }
  }
  ~rep() { boost::regfreeA(&compiled_); }
  // A copy would hold the same compiled data and free it twice.
  rep(const rep&) = delete;
  rep& operator=(const rep&) = delete;

  const std::string& pattern() const { return pattern_; }
  bool subexpressions() const { return subexpressions_; }
  unsigned subexpressionCount() const { return static_cast<unsigned>(compiled_.re_nsub); }
  int execute(const char* text, std::size_t count, boost::regmatch_t* positions) const {
    return boost::regexecA(&compiled_, text, count, positions, 0);
  }

 private:
  std::string pattern_;
  bool subexpressions_;
  boost::regex_tA compiled_{};
};

Regexp::Regexp(const std::string& pattern, bool subexpressions)
    : rep_(std::make_shared<const rep>(pattern, subexpressions)) {}

bool Regexp::match(const char* text) const {
  if (text == nullptr) throw error(3, 1, 1, 3) << Messages::getMessage("err_bad_match_arg");
  // No positions are asked for, so this works for patterns compiled with REG_NOSUB too.
  const int result = rep_->execute(text, 0, nullptr);
  if (result == 0) return true;
  if (result == static_cast<int>(boost::REG_ESPACE)) {
    throw error(0, 1, 1, 2) << Messages::getMessage("err_regexp_nomem");
  }
  return false;
}

bool Regexp::matchSub(const std::string& text) {
  if (!rep_->subexpressions()) throw error(3, 1, 1, 3) << Messages::getMessage("err_bad_subexpr2");
  // Cleared before matching, so neither a failed match nor an exception leaves texts from an
  // earlier call.
  submatches_.clear();
  // The extra slot is for the whole match: "(a)(b)" needs three.
  std::vector<boost::regmatch_t> positions(rep_->subexpressionCount() + 1);
  const int result = rep_->execute(text.c_str(), positions.size(), positions.data());
  if (result == static_cast<int>(boost::REG_ESPACE)) {
    throw error(0, 1, 1, 3) << Messages::getMessage("err_regexp_nomem2");
  }
  if (result != 0) return false;
  submatches_.reserve(positions.size());
  for (const boost::regmatch_t& position : positions) {
    // A group that took no part still gets an empty entry, which keeps the indexes aligned:
    // "(a)|(b)" on "b" stores "b", "" and "b".
    if (position.rm_so < 0 || position.rm_eo < position.rm_so) {
      submatches_.emplace_back();
    } else {
      // rm_eo is one past the end: "b(c+)" on "abccd" gives the group 2 and 4, hence "cc".
      submatches_.push_back(text.substr(static_cast<std::size_t>(position.rm_so),
                                        static_cast<std::size_t>(position.rm_eo - position.rm_so)));
    }
  }
  return true;
}

std::string Regexp::getMatch(unsigned index) const {
  if (!rep_->subexpressions()) throw error(3, 1, 1, 3) << Messages::getMessage("err_bad_submatch");
  // A successful match stores at least the whole match, so an empty list means there is none to
  // read.
  if (submatches_.empty()) throw error(3, 1, 1, 3) << Messages::getMessage("err_badmatch");
  return submatches_.at(index);
}

unsigned Regexp::getNumSubexpr() const {
  if (!rep_->subexpressions()) throw error(3, 1, 1, 3) << Messages::getMessage("err_bad_subexpr");
  return rep_->subexpressionCount() + 1;
}

const std::string& Regexp::pattern() const { return rep_->pattern(); }

bool match_any(const std::vector<Regexp>& patterns, const std::string& text) {
  for (const Regexp& pattern : patterns) {
    if (pattern.match(text.c_str())) return true;
  }
  return false;
}
