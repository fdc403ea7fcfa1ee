#ifndef ZIRADIZI_MESSAGES_TESTS_SCRIPT_CHECKS_H
#define ZIRADIZI_MESSAGES_TESTS_SCRIPT_CHECKS_H

// Checks of one language's own writing conventions over all three of its
// tables (test support only), beside the shared rules of the translation
// checker: which characters the language may use, and how Latin-script runs
// are spaced against its own script.

#include <string>
#include <vector>

#include "messages/tests/translation_checker.h"

namespace script_checks {

struct Fault {
  std::string key;
  std::string detail;
};

// The languages that have a check of their own, by checker code.
const std::vector<std::string>& checkedLanguages();

// The faults of the language's tables; an unknown code throws
// std::runtime_error.
std::vector<Fault> check(const std::string& code, const translation_checker::Tables& tables);

std::string describe(const std::vector<Fault>& faults);

}  // namespace script_checks

#endif
