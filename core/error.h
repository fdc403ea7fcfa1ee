#ifndef ZIRADIZI_CORE_ERROR_H
#define ZIRADIZI_CORE_ERROR_H

// `error`: the one exception type of the program, thrown by value and caught
// by reference (not derived from std::exception).
//
// It holds an ordered list of messages (the innermost first, the newest last)
// and four codes, written in the order class, retry, system state, support:
//   class    1 repository, 2 user, 3 internal, 4 system, 5 dependencies, 6 packages
//   retry    1 no advice, 2 trying again later may help
//   state    1 stable, 2 unsure, 3 broken
//   support  1 not needed, 2 may be needed, 3 needed
// 0 means "not set". A thrower sets the codes and appends text with `<<`
// (always to the newest message); a catcher that adds context calls
// pushMessage, which fills only the codes still 0, appends its text and
// rethrows. Tags mark an error for the top-level handlers:
//   tag 0  do not log the report again;  tag 1  send no error report;
//   tag 2  end with exit status 1 in XML-output mode too (nobody reads the
//          report that would tell the failure there).

#include <deque>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>

#include <boost/format/format_fwd.hpp>

class error {
 public:
  error();
  error(int e_class, int retry, int state, int support);
  virtual ~error();
  error(const error&) = default;
  error& operator=(const error&) = default;

  error& operator<<(const std::string& text);
  error& operator<<(const char* text);
  error& operator<<(char c);
  error& operator<<(const boost::format& format);

  // Numbers in decimal; enumeration values as their number.
  template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>>>
  error& operator<<(T value) {
    std::ostringstream out;
    if constexpr (std::is_enum_v<T>) {
      out << static_cast<long long>(value);
    } else {
      out << value;
    }
    return *this << out.str();
  }

  // Adds a new newest message and fills the codes that are still 0.
  error& pushMessage(int e_class, int retry, int state, int support);
  // Adds a new innermost message and fills the codes that are still 0; text
  // appended afterwards still goes to the newest message.
  error& pushInnerMessage(int e_class, int retry, int state, int support);

  // All messages, newest first, each followed by a line end.
  std::string getText() const;
  // The full text plus the advice that the codes select (none for class 2).
  std::string getReport() const;
  const char* getClassName() const;

  int getClass() const { return e_class_; }
  int getRetry() const { return retry_; }
  int getSystemState() const { return state_; }
  int getSupport() const { return support_; }
  const std::deque<std::string>& getMessages() const { return messages_; }

  error& addTag(int tag);
  bool hasTag(int tag) const { return tags_.count(tag) != 0; }
  const std::set<int>& getTags() const { return tags_; }

 private:
  void fillCodes(int e_class, int retry, int state, int support);

  std::deque<std::string> messages_;
  int e_class_;
  int retry_;
  int state_;
  int support_;
  std::set<int> tags_;
};

// A copy of `original` (its messages and tags) whose four codes are the given
// ones, for a catcher that must set codes the error already carries (where
// pushMessage would keep them).
error with_codes(const error& original, int e_class, int retry, int state, int support);

// An internal error: "An internal error occured in ravel-kit, rev.<revision>
// <unit>, line <line>." as the newest message, codes (3, 1, 1, 3) unless the
// raising site gives others. `unit` is the source file's name without its
// extension.
error internal_error(const std::string& unit, int line, int e_class = 3, int retry = 1,
                     int state = 1, int support = 3);

// The unit name of a source path: its file name without the extension.
std::string source_unit_name(const char* path);

// The internal error of the current source file and line.
#define INTERNAL_ERROR() ::internal_error(::source_unit_name(__FILE__), __LINE__)

#endif
