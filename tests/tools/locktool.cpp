// locktool: a second process for the lock tests, built on the project's Lock.
//
//   locktool hold N   takes lock slot N (without waiting), prints its pid and
//                     a line end, and holds the slot until its standard input
//                     closes; a held slot prints the error and exits 1.
//   locktool test N   prints Lock::test(N): the pid of another holder, or 0.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "core/error.h"
#include "core/lock.h"

namespace {

int usage() {
  std::cerr << "usage: locktool hold N | locktool test N" << std::endl;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return usage();
  const std::string command = argv[1];
  char* end = nullptr;
  long slot = std::strtol(argv[2], &end, 10);
  if (end == argv[2] || *end != '\0') return usage();
  try {
    if (command == "test") {
      std::cout << Lock::test(static_cast<int>(slot)) << std::endl;
      return 0;
    }
    if (command == "hold") {
      Lock lock(static_cast<int>(slot), false);
      std::cout << ::getpid() << std::endl;
      char buffer[256];
      while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
      }
      return 0;
    }
  } catch (const error& e) {
    std::cerr << e.getText();
    return 1;
  }
  return usage();
}
