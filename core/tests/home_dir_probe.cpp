// Prints get_home_dir() twice, one line each, reading one line from standard
// input between the two calls, so that a test can change the password
// database in the meantime.
//
//   home_dir_probe [--log FILE LEVEL]
//
// With --log the log file FILE is opened with the file threshold LEVEL.

#include <cstdlib>
#include <iostream>
#include <string>

#include "core/fileops.h"
#include "log/log.h"

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--log") {
    Log::setFileThreshold(std::atoi(argv[3]));
    Log::open(argv[2], true);
  } else if (argc != 1) {
    std::cerr << "usage: home_dir_probe [--log FILE LEVEL]\n";
    return 2;
  }
  std::cout << get_home_dir() << std::endl;
  std::string step;
  std::getline(std::cin, step);
  std::cout << get_home_dir() << std::endl;
  return 0;
}
