// status_fixture: writes the shared status record through the Progress API,
// so that tests can set up the state an installer run would leave.
//
//   status_fixture COMMAND [COMMAND...]   runs the commands in order:
//     stage N S        Progress::stage(N, S)
//     step ID TITLE    Progress::step(ID, TITLE)
//     finish           Progress::finish()
//     fail TEXT        Progress::fail(TEXT)
//     cookie C         Progress::setCookie(C)
#include <cstdlib>
#include <iostream>
#include <string>

#include "core/error.h"
#include "core/progress.h"

namespace {

int usage() {
  std::cerr
      << "usage: status_fixture {stage N S | step ID TITLE | finish | fail TEXT | cookie C}..."
      << std::endl;
  return 2;
}

bool to_int(const char* text, int& value) {
  char* end = nullptr;
  long number = std::strtol(text, &end, 10);
  if (end == text || *end != '\0') return false;
  value = static_cast<int>(number);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  try {
    for (int i = 1; i < argc;) {
      const std::string command = argv[i];
      const int left = argc - i - 1;
      if (command == "stage" && left >= 2) {
        int stage = 0, steps = 0;
        if (!to_int(argv[i + 1], stage) || !to_int(argv[i + 2], steps)) return usage();
        Progress::stage(stage, steps);
        i += 3;
      } else if (command == "step" && left >= 2) {
        Progress::step(argv[i + 1], argv[i + 2]);
        i += 3;
      } else if (command == "finish") {
        Progress::finish();
        i += 1;
      } else if (command == "fail" && left >= 1) {
        Progress::fail(argv[i + 1]);
        i += 2;
      } else if (command == "cookie" && left >= 1) {
        Progress::setCookie(argv[i + 1]);
        i += 2;
      } else {
        return usage();
      }
    }
  } catch (const error& e) {
    std::cerr << e.getText();
    return 1;
  }
  return 0;
}
