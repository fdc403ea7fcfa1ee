// The typed parameters: type names, validation and normalisation.

#include "components/param_types.h"

#include <map>
#include <sstream>

#include <boost/format.hpp>
#include <boost/regex.hpp>

#include "core/error.h"
#include "core/fileops.h"
#include "core/regexp.h"
#include "core/utils.h"
#include "log/log.h"
#include "messages/messages.h"

namespace {

// Fixed patterns, compiled once, each matched against the whole text.
const boost::regex& fixedPattern(const char* pattern) {
  // The key is the pointer, not the text, so a lookup compares addresses. That works because the
  // callers pass the constant arrays below, whose addresses last for the whole run. The returned
  // reference stays valid because std::map does not move its entries on insertion.
  static std::map<const char*, boost::regex> cache;
  auto found = cache.find(pattern);
  if (found == cache.end()) {
    found = cache.emplace(pattern, boost::regex(pattern, boost::regex::extended)).first;
  }
  return found->second;
}

bool matchesWhole(const char* pattern, const std::string& text) {
  return boost::regex_match(text, fixedPattern(pattern));
}

// A slash and at least one more character out of letters, digits, '_', blanks, parentheses,
// backslash, '/' and '-'. "/opt/app-1" fits; "/" alone is too short, and "/opt/app.d" fails on the
// dot.
const char kPathPattern[] = "^/[[:alnum:]_[:blank:]()\\\\/-]+$";
const char kUrlPattern[] = "^[[:alnum:]_]+://[^[:space:]]+/[^[:space:]]*$";
// Exactly one '@' with at least one character on each side: "a@b" fits, "a@b@c" and "@b" do not.
const char kEmailPattern[] = "^([^\\@]+){1}\\@([^\\@]+){1}$";
// A label has 1 to 63 characters (first, up to 61 in the middle, last) and neither begins nor ends
// with '-'. The closing {1,} asks for at least one dot, so "web.example" fits and a bare "web"
// does not.
const char kHostnamePattern[] =
    "^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9]){0,1}"
    "(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9]){0,1}){1,}$";
const char kAddressPattern[] = "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$";
const char kIntegerPattern[] = "^[+-]?[0-9]+$";
// A digit is needed on at least one side of the dot: "5.", ".5" and "1e3" fit, a lone "." does
// not.
const char kFloatPattern[] = "^[-+]?([0-9]+(\\.[0-9]*)?|[0-9]*\\.[0-9]+)([eE][-+]?[0-9]+)?$";

// Whether the path, read the way the file-system library reads it, has a
// root directory: "//" alone and "//name" have none, "//name/..." has one,
// any other text starting with '/' has one.
bool hasRootDirectory(const std::string& text) {
  if (text.empty() || text[0] != '/') return false;
  // Exactly two leading slashes introduce a name, and the root is the next slash after it:
  // "//host/dir" has one at index 6, "//host" has none. Three or more slashes, as in "///dir",
  // count as a plain root.
  if (text.size() >= 2 && text[1] == '/' && (text.size() == 2 || text[2] != '/')) {
    if (text.size() == 2) return false;
    return text.find('/', 2) != std::string::npos;
  }
  return true;
}

// A limit or number read as the options read whole numbers.
long readInteger(const std::string& text) { return string_to_int(text); }

// A single-precision number read by stream extraction; false when nothing
// could be read.
bool readFloat(const std::string& text, float& number) {
  std::istringstream in(text);
  in >> number;
  // Extraction stops at the first character that is not part of the number, so trailing text is
  // not noticed here. A number beyond the range of float, such as "1e99", sets the fail bit and
  // gives false.
  return !in.fail();
}

std::string formatted(const char* key, const std::string& value) {
  // boost::format throws by default when it is fed more or fewer arguments than the text takes, so
  // the catalogue text for the key must use exactly one.
  return (boost::format(Messages::getMessage(key)) % value).str();
}

// Why a number outside its setting's limits is refused: the range as the
// declaration gives it (both limits, only the minimum or only the maximum).
std::string rangeText(const std::string& minimum, const std::string& maximum) {
  // Callers come here after a limit was crossed, so at least one of the two is not empty. With no
  // minimum and a maximum of "65535" the text names the maximum alone.
  if (minimum.empty()) return formatted("param_number_too_large", maximum);
  if (maximum.empty()) return formatted("param_number_too_small", minimum);
  return (boost::format(Messages::getMessage("param_number_out_of_range")) % minimum % maximum)
      .str();
}

}  // namespace

// ---------------------------------------------------------------------------
// path

ParamPath::ParamPath(RkComponent* owner, const std::string& paramId, bool mustExist)
    : Param(owner, paramId), exists(mustExist) {}

std::string ParamPath::getType() const { return "path"; }

bool ParamPath::validate(const std::string& candidate) {
  // Cleared first so that the reason for an earlier refusal does not outlive a later success.
  error.clear();
  if (has_control_byte(candidate)) {
    error = Messages::getMessage("param_path_contains_invalid_characters");
    return false;
  }
  if (!hasRootDirectory(candidate)) {
    error = Messages::getMessage("param_path_not_full");
    return false;
  }
  // An existing file that is not a directory is refused whether or not the path has to exist. The
  // test comes before the pattern, so an existing file "/opt/a.txt" is reported as not being a
  // directory rather than for its dot.
  if (fileops::exists(candidate) && !fileops::is_directory(candidate)) {
    error = Messages::getMessage("param_path_not_directory");
    return false;
  }
  if (!matchesWhole(kPathPattern, candidate)) {
    error = Messages::getMessage("param_path_contains_invalid_characters");
    LogStream(3) << "DEBUG: The regular expression " << kPathPattern << "\n"
                 << "       did not match the pattern " << candidate << std::endl;
    return false;
  }
  // Whatever exists at this point is known to be a directory, so absence is all that is left to
  // test.
  if (exists && !fileops::exists(candidate)) {
    error = Messages::getMessage("param_path_not_exists");
    return false;
  }
  return true;
}

void ParamPath::storeValue(const std::string& candidate) {
  // "/srv/data" and "/srv/data/" are both stored as "/srv/data". The copy is needed because the
  // stripping works in place.
  std::string stripped = candidate;
  fileops::strip_trailing(stripped, '/');
  value = stripped;
}

// ---------------------------------------------------------------------------
// url, email

std::string ParamUrl::getType() const { return "url"; }

bool ParamUrl::validate(const std::string& candidate) {
  // The pattern's [^[:space:]] would let through control bytes that are not white space, such as
  // 0x01, so they are tested separately.
  return !has_control_byte(candidate) && matchesWhole(kUrlPattern, candidate);
}

std::string ParamUrl::typeErrorText() const { return Messages::getMessage("err_not_url"); }

std::string ParamEmail::getType() const { return "email"; }

bool ParamEmail::validate(const std::string& candidate) {
  // Boost.Regex can throw from the match itself when the matching grows too complex; such a text
  // counts as refused instead of ending the caller.
  try {
    return !has_control_byte(candidate) && matchesWhole(kEmailPattern, candidate);
  } catch (...) {
    return false;
  }
}

std::string ParamEmail::typeErrorText() const { return Messages::getMessage("err_not_email"); }

// ---------------------------------------------------------------------------
// boolean

std::string ParamBool::getType() const { return "boolean"; }

namespace {

// 1 for a true word, 0 for a false word, -1 otherwise.
int booleanWord(std::string candidate) {
  // Works on its own copy, so the caller's text keeps its case: "YES" becomes "yes" and gives 1,
  // while "on", "1" and an empty text give -1.
  to_lower(candidate);
  if (candidate == "true" || candidate == "y" || candidate == "yes") return 1;
  if (candidate == "false" || candidate == "n" || candidate == "no") return 0;
  return -1;
}

}  // namespace

// Uses the same word list as storeValue, so a text accepted here can always be stored.
bool ParamBool::validate(const std::string& candidate) { return booleanWord(candidate) >= 0; }

void ParamBool::storeValue(const std::string& candidate) {
  const int word = booleanWord(candidate);
  if (word < 0) throw internal_error("ParamBool", 40, 3, 1, 1, 3);
  // The stored spelling "true" is also the branch name under which ParamManager::create files the
  // declarations nested in a boolean, so the two must stay equal.
  value = word == 1 ? "true" : "false";
}

std::string ParamBool::typeErrorText() const {
  return (boost::format(Messages::getMessage("err_bool_val")) % text % name).str();
}

// ---------------------------------------------------------------------------
// host-name, domain-name

namespace {

// The refusals the two name types share.
bool refusedName(const std::string& candidate) {
  // The pattern limits each label but not the whole name, hence the length test: 255 bytes pass,
  // 256 do not. The two reverse-lookup names fit the host name pattern and have to be refused by
  // name.
  return has_control_byte(candidate) || candidate.size() >= 256 || candidate == "localhost.rev" ||
         ends_with(candidate, ".in-addr.arpa");
}

}  // namespace

std::string ParamHostname::getType() const { return "host-name"; }

bool ParamHostname::validate(const std::string& candidate) {
  if (refusedName(candidate)) return false;
  return matchesWhole(kHostnamePattern, candidate) || matchesWhole(kAddressPattern, candidate);
}

std::string ParamHostname::typeErrorText() const {
  return Messages::getMessage("err_not_hostname");
}

std::string ParamDomain::getType() const { return "domain-name"; }

bool ParamDomain::validate(const std::string& candidate) {
  return !refusedName(candidate) && matchesWhole(kHostnamePattern, candidate);
}

std::string ParamDomain::typeErrorText() const { return Messages::getMessage("err_not_domain"); }

// ---------------------------------------------------------------------------
// integer, float

ParamInteger::ParamInteger(RkComponent* owner, const std::string& paramId,
                           const std::string& min, const std::string& max)
    : Param(owner, paramId), minimum(min), maximum(max) {}

std::string ParamInteger::getType() const { return "integer"; }

bool ParamInteger::validate(const std::string& candidate) {
  // Stays empty when the text is no whole number; a range refusal is what fills it.
  error.clear();
  if (has_control_byte(candidate) || !matchesWhole(kIntegerPattern, candidate)) return false;
  // The zeros are placeholders: a limit declared empty is tested for emptiness before each
  // comparison, so its zero never takes part.
  long low = 0;
  long high = 0;
  try {
    if (!minimum.empty()) low = readInteger(minimum);
    if (!maximum.empty()) high = readInteger(maximum);
  } catch (const ::error&) {
    return false;  // a limit that is no whole number refuses every value
  }
  bool below = false;
  bool above = false;
  try {
    const long number = readInteger(candidate);
    // Both limits are inclusive. With "1" and "65535", the text "65535" passes and "65536" sets
    // above.
    below = !minimum.empty() && number < low;
    above = !maximum.empty() && number > high;
  } catch (const ::error&) {
    // Whole, but too large to read: beyond any limit on its side.
    const bool negative = candidate[0] == '-';
    below = negative && !minimum.empty();
    above = !negative && !maximum.empty();
    // There is no limit on the side where the number overflows. It is still refused, as it cannot
    // be read, but with the error field left empty because no range was crossed.
    if (!below && !above) return false;
  }
  if (below || above) {
    error = rangeText(minimum, maximum);
    return false;
  }
  return true;
}

std::string ParamInteger::typeErrorText() const { return Messages::getMessage("err_non_digit"); }

ParamFloat::ParamFloat(RkComponent* owner, const std::string& paramId, const std::string& min,
                       const std::string& max)
    : Param(owner, paramId), minimum(min), maximum(max) {}

std::string ParamFloat::getType() const { return "float"; }

bool ParamFloat::validate(const std::string& candidate) {
  error.clear();
  if (has_control_byte(candidate) || !matchesWhole(kFloatPattern, candidate)) return false;
  float number = 0;
  // The pattern fixes the form, not the size: "1e99" matches but does not fit a float, and is
  // refused without a range text.
  if (!readFloat(candidate, number)) return false;
  float low = 0;
  float high = 0;
  // An unreadable limit refuses every number, also without a range text.
  if (!minimum.empty() && !readFloat(minimum, low)) return false;
  if (!maximum.empty() && !readFloat(maximum, high)) return false;
  // Candidate and limits are read in the same single precision, so a number written like its limit
  // compares equal and passes: "0.1" with a maximum of "0.1".
  if ((!minimum.empty() && number < low) || (!maximum.empty() && number > high)) {
    error = rangeText(minimum, maximum);
    return false;
  }
  return true;
}

std::string ParamFloat::typeErrorText() const {
  return Messages::getMessage("err_not_float_number");
}

// ---------------------------------------------------------------------------
// enum

std::string ParamEnum::getType() const { return "enum"; }

bool ParamEnum::validate(const std::string& candidate) {
  // Compares the id, not the name shown beside it. Without choices every text is refused, so
  // setChoices has to come before the first validation.
  for (const auto& choice : choices) {
    if (choice.first == candidate) return true;
  }
  return false;
}

void ParamEnum::setChoices(const choices_t& newChoices) { choices = newChoices; }

// ---------------------------------------------------------------------------
// string, password

ParamString::ParamString(RkComponent* owner, const std::string& paramId,
                         const std::string& minLength, const std::string& maxLength,
                         const std::string& regex)
    : Param(owner, paramId), minimumLength(minLength), maximumLength(maxLength), pattern(regex) {}

std::string ParamString::getType() const { return "string"; }

bool ParamString::validate(const std::string& candidate) {
  try {
    const std::size_t length = candidate.size();
    // Lengths count bytes, not characters: a letter of two UTF-8 bytes counts as two. The cast to
    // unsigned turns a negative limit into a very large one, so -1 as a maximum refuses no
    // ordinary text.
    if (!minimumLength.empty() &&
        length < static_cast<std::size_t>(static_cast<unsigned>(readInteger(minimumLength)))) {
      return false;
    }
    if (!maximumLength.empty() &&
        length > static_cast<std::size_t>(static_cast<unsigned>(readInteger(maximumLength)))) {
      return false;
    }
    // An empty pattern means that the length limits alone decide.
    if (pattern.empty()) return true;
    return Regexp(pattern, false).match(candidate);
  } catch (const ::error&) {
    return false;
  }
}

ParamPassword::ParamPassword(RkComponent* owner, const std::string& paramId,
                             const std::string& minLength, const std::string& maxLength,
                             const std::string& regex, const std::string& withLogin)
    : Param(owner, paramId),
      minimumLength(minLength),
      maximumLength(maxLength),
      pattern(regex),
      validateWithLogin(withLogin) {}

std::string ParamPassword::getType() const { return "password"; }

bool ParamPassword::validate(const std::string& candidate) {
  // The first check that fails supplies the text, in the order too short, too long, wrong
  // characters. With a minimum of "8", a six-byte password is reported as too short and the
  // pattern is not tried.
  error.clear();
  try {
    const std::size_t length = candidate.size();
    if (!minimumLength.empty() &&
        length < static_cast<std::size_t>(static_cast<unsigned>(readInteger(minimumLength)))) {
      error = formatted("param_password_too_short", minimumLength);
      return false;
    }
    if (!maximumLength.empty() &&
        length > static_cast<std::size_t>(static_cast<unsigned>(readInteger(maximumLength)))) {
      error = formatted("param_password_too_long", maximumLength);
      return false;
    }
    if (!pattern.empty() && !Regexp(pattern, false).match(candidate)) {
      error = Messages::getMessage("param_password_contains_invalid_characters");
      return false;
    }
  } catch (const ::error&) {
    // Covers a limit that cannot be read, such as "abc": the password is refused with this general
    // text, since no length comparison took place.
    error = Messages::getMessage("param_password_validation_failed");
    return false;
  }
  return true;
}
