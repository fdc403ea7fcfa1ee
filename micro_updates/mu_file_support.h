#ifndef ZIRADIZI_MICRO_UPDATES_MU_FILE_SUPPORT_H
#define ZIRADIZI_MICRO_UPDATES_MU_FILE_SUPPORT_H

// Small file helpers of the micro-update code: the fixed programs it runs
// (the first one that exists), which a test may replace, and the removal of
// a temporary file that a failed write leaves.

#include <string>
#include <utility>
#include <vector>

class FixedPrograms {
 public:
  explicit FixedPrograms(std::vector<std::string> fixed) : fixed_(std::move(fixed)) {}
  // Test seam: another list (an empty one finds nothing); null restores
  // the fixed one. The list must outlive its use.
  void replace(const std::vector<std::string>* paths) { replacement_ = paths; }
  // The first path of the list that exists; "" when none does.
  std::string firstExisting() const;

 private:
  std::vector<std::string> fixed_;
  const std::vector<std::string>* replacement_ = nullptr;
};

// Removes the temporary file of a write that failed, so that no partial
// copy stays; its own failure is only logged (level 1), the write's error
// is the one that counts.
void removeTemporaryFile(const std::string& path);
// The same for the temporary file `name` in the directory descriptor `dir`;
// `path` names it in the log line.
void removeTemporaryFile(int dir, const std::string& name, const std::string& path);

#endif
