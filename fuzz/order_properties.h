#ifndef ZIRADIZI_FUZZ_ORDER_PROPERTIES_H
#define ZIRADIZI_FUZZ_ORDER_PROPERTIES_H

// The order properties of a version comparison, checked over up to three
// texts of one input (the version targets):
//   - the same text compares equal to itself, both ways round;
//   - a compared with b is the negation of b compared with a (signs);
//   - the order is transitive: for every arrangement x, y, z of the texts,
//     x <= y and y <= z give x <= z, strictly when either step is strict.
// A broken equality or antisymmetry always aborts (a fault); a failed
// transitivity either aborts or is reported once (a property the
// comparison's own rule need not have), as the target decides. Reports go
// to the file named by ZIRADIZI_FUZZ_REPORT (appended), else to standard
// output.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace fuzz {

// What to do with a violation that is not a crash.
enum class Violation { kAbort, kReport };

inline int sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// Reports a finding once per process (at most kMaxReports of them).
inline void report(const std::string& what, const std::vector<std::string>& texts) {
  static std::set<std::string> seen;
  constexpr std::size_t kMaxReports = 20;
  std::string line = what;
  for (const std::string& text : texts) {
    line += " '";
    for (char c : text) {
      const unsigned char byte = static_cast<unsigned char>(c);
      if (byte >= 0x20 && byte < 0x7f && c != '\\' && c != '\'') {
        line += c;
      } else {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        line += escaped;
      }
    }
    line += "'";
  }
  if (seen.size() >= kMaxReports || !seen.insert(line).second) return;
  // scripts/fuzz names a file that collects the reports of every process of
  // a campaign; without one they go to standard output.
  const char* path = std::getenv("ZIRADIZI_FUZZ_REPORT");
  FILE* out = path != nullptr && *path != '\0' ? std::fopen(path, "ae") : nullptr;
  std::fprintf(out != nullptr ? out : stdout, "%s\n", line.c_str());
  if (out != nullptr) {
    std::fclose(out);
  } else {
    std::fflush(stdout);
  }
}

inline void violated(Violation action, const std::string& what,
                     const std::vector<std::string>& texts) {
  report(what, texts);
  if (action == Violation::kAbort) {
    std::fprintf(stderr, "order property violated: %s\n", what.c_str());
    std::abort();
  }
}

// `versions[i]` is the value of `texts[i]`; `compare(a, b)` compares two of
// them. `intransitive` is what to do with a failed transitivity.
template <typename V, typename Compare>
void checkOrder(const std::vector<std::string>& texts, const std::vector<const V*>& versions,
                Compare compare, Violation intransitive) {
  const std::size_t n = versions.size();
  std::vector<std::vector<int>> s(n, std::vector<int>(n, 0));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) s[i][j] = sign(compare(*versions[i], *versions[j]));
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      if (texts[i] == texts[j] && s[i][j] != 0) {
        violated(Violation::kAbort, "equal texts not equal:", {texts[i], texts[j]});
      }
      if (i < j && s[i][j] != -s[j][i]) {
        violated(Violation::kAbort,
                 s[i][j] < 0 && s[j][i] < 0 ? "each lower than the other:" : "not antisymmetric:",
                 {texts[i], texts[j]});
      }
    }
  }
  for (std::size_t x = 0; x < n; ++x) {
    for (std::size_t y = 0; y < n; ++y) {
      for (std::size_t z = 0; z < n; ++z) {
        if (x == y || y == z || x == z) continue;
        if (s[x][y] > 0 || s[y][z] > 0) continue;
        const bool strict = s[x][y] < 0 || s[y][z] < 0;
        if (s[x][z] > 0 || (strict && s[x][z] == 0)) {
          violated(intransitive, "not transitive (x <= y <= z, not x <= z):",
                   {texts[x], texts[y], texts[z]});
        }
      }
    }
  }
}

}  // namespace fuzz

#endif
