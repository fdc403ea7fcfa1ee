#include "core/handed_arguments.h"

#include <cstddef>
#include <cstring>
#include <map>

#include "core/utils.h"

extern char** environ;

namespace {

// The names of the handed-argument variables in the environment now.
std::vector<std::string> handedVariableNames() {
  std::vector<std::string> names;
  const std::size_t prefix = std::strlen(kHandedArgumentPrefix);
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, kHandedArgumentPrefix, prefix) != 0) continue;
    const char* equals = std::strchr(*entry, '=');
    if (equals != nullptr) names.emplace_back(*entry, static_cast<std::size_t>(equals - *entry));
  }
  return names;
}

// The place that a variable's name gives: decimal digits after the prefix,
// without a leading zero (but place 0 itself), below `limit`; false for any
// other name.
bool placeOf(const std::string& name, std::size_t limit, std::size_t& place) {
  const std::string digits = name.substr(std::strlen(kHandedArgumentPrefix));
  if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) return false;
  place = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    place = place * 10 + static_cast<std::size_t>(c - '0');
  }
  return place < limit;
}

}  // namespace

void setHandedArguments(const std::vector<std::string>& words,
                        const std::vector<std::string>& shown) {
  withdrawHandedArguments();
  for (std::size_t place = 0; place < words.size() && place < shown.size(); ++place) {
    if (words[place] == shown[place]) continue;
    set_env(kHandedArgumentPrefix + std::to_string(place), words[place]);
  }
}

void withdrawHandedArguments() {
  for (const std::string& name : handedVariableNames()) unset_env(name);
}

std::vector<std::string> takeHandedArguments(const std::vector<std::string>& received,
                                             ArgumentMask mask) {
  std::map<std::size_t, std::string> handed;
  for (const std::string& name : handedVariableNames()) {
    std::string value = take_env_secret(name);
    std::size_t place = 0;
    if (placeOf(name, received.size(), place)) handed[place] = std::move(value);
  }
  if (handed.empty() || mask == nullptr) return received;
  std::vector<std::string> words = received;
  for (const auto& [place, word] : handed) words[place] = word;
  // Every handed word must stand where its masked form was received; a
  // hand-over that does not fit as a whole is not taken at all.
  const std::vector<std::string> masked = mask(words);
  if (masked.size() != words.size()) return received;
  for (const auto& [place, word] : handed) {
    if (masked[place] != received[place]) return received;
  }
  return words;
}
