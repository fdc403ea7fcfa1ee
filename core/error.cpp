/*
 * Builds an error as a deque of messages plus four numeric codes, and turns it into text for
 * display. Streaming with << extends the message at the back, and pushing opens a new empty one.
 * Codes given with a push fill only those still 0, so the first nonzero value stays. getText reads
 * the deque from back to front, and getReport adds advice chosen by the codes.
 */
#include "core/error.h"

#include <cstring>

#include <boost/format.hpp>

#include "core/build_identity.h"
#include "messages/messages.h"

error::error() : error(0, 0, 0, 0) {}

// Starts with one empty message, so that << has a back element to append to before any push.
error::error(int e_class, int retry, int state, int support)
    : messages_(1), e_class_(e_class), retry_(retry), state_(state), support_(support) {}

error::~error() = default;

error& error::operator<<(const std::string& text) {
  messages_.back() += text;
  return *this;
}

error& error::operator<<(const char* text) {
  // Appending a null pointer to a std::string is undefined, so null adds nothing.
  if (text != nullptr) messages_.back() += text;
  return *this;
}

error& error::operator<<(char c) {
  messages_.back() += c;
  return *this;
}

error& error::operator<<(const boost::format& format) { return *this << format.str(); }

void error::fillCodes(int e_class, int retry, int state, int support) {
  if (e_class_ == 0) e_class_ = e_class;
  if (retry_ == 0) retry_ = retry;
  if (state_ == 0) state_ = state;
  if (support_ == 0) support_ = support;
}

error& error::pushMessage(int e_class, int retry, int state, int support) {
  messages_.emplace_back();
  fillCodes(e_class, retry, state, support);
  return *this;
}

error& error::pushInnerMessage(int e_class, int retry, int state, int support) {
  // The front is printed last by getText, beneath the messages already there.
  messages_.emplace_front();
  fillCodes(e_class, retry, state, support);
  return *this;
}

std::string error::getText() const {
  std::string text;
  for (auto it = messages_.rbegin(); it != messages_.rend(); ++it) {
    text += *it;
    text += '\n';
  }
  return text;
}

std::string error::getReport() const {
  std::string report = getText();
  // Class 2 gets the bare messages, whatever its other codes say.
  if (e_class_ == 2) return report;

  switch (state_) {
    case 1: report += Messages::getMessage("error_sys_stable"); break;
    case 2: report += Messages::getMessage("error_sys_unsure"); break;
    case 3: report += Messages::getMessage("error_sys_broken"); break;
    default: break;
  }
  // The text so far ends in a newline only if no state line was added; state 1, retry 2 and
  // support 3 give three lines after the messages, the last without a newline.
  if (retry_ == 2) {
    report += '\n';
    report += Messages::getMessage("error_rep_again");
  }
  const char* support_key = nullptr;
  switch (support_) {
    case 1: support_key = "error_supp_none"; break;
    case 2: support_key = "error_supp_maybe"; break;
    case 3: support_key = "error_supp_need"; break;
    default: break;
  }
  if (support_key != nullptr) {
    report += '\n';
    report += Messages::getMessage(support_key);
  }
  return report;
}

const char* error::getClassName() const {
  switch (e_class_) {
    case 1: return "repository";
    case 2: return "user";
    case 3: return "internal";
    case 4: return "system";
    case 5: return "dependencies";
    case 6: return "packages";
    default: return "e_class broken";
  }
}

error& error::addTag(int tag) {
  tags_.insert(tag);
  return *this;
}

// The given codes replace the original's, even with 0; messages and tags are copied in order.
error with_codes(const error& original, int e_class, int retry, int state, int support) {
  const std::deque<std::string>& messages = original.getMessages();
  error copy(e_class, retry, state, support);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    // The constructor already made the first message, and zeros leave the codes as they are.
    if (i > 0) copy.pushMessage(0, 0, 0, 0);
    copy << messages[i];
  }
  for (int tag : original.getTags()) copy.addTag(tag);
  return copy;
}

error internal_error(const std::string& unit, int line, int e_class, int retry, int state,
                     int support) {
  error e(e_class, retry, state, support);
  e << "An internal error occured in ravel-kit, rev." << build_identity::kRevision << ' ' << unit
    << ", line " << line << '.';
  return e;
}

std::string source_unit_name(const char* path) {
  const char* name = std::strrchr(path, '/');
  name = name == nullptr ? path : name + 1;
  // Searched after the last slash, so dots in directories don't count: "core/error.cpp" gives
  // "error", "a.b.cpp" gives "a.b", and ".conf" stays whole.
  const char* dot = std::strrchr(name, '.');
  return dot == nullptr || dot == name ? std::string(name) : std::string(name, dot);
}
