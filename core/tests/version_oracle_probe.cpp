// Reads version texts, one per line, from the file named by its argument and
// prints what the project makes of them, for version_oracle.py:
//
//   P <tab> index <tab> epoch present (0/1) <tab> epoch <tab> version <tab> release
//   X <tab> index <tab> error text                (a text the parser rejects)
//   C <tab> index <tab> one sign per text         (compare with every text,
//                                                  '-', '0' or '+', in order)
//
// The C lines cover every ordered pair of accepted texts; a rejected text
// shows as '?' in every C line.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/version.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " <file of version texts>\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 2;
  }

  std::vector<std::optional<Version>> versions;
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t index = versions.size();
    try {
      versions.emplace_back(Version(line));
      const Version& v = *versions.back();
      std::cout << "P\t" << index << '\t' << (v.hasEpoch() ? 1 : 0) << '\t' << v.getEpoch() << '\t'
                << v.getVersionPart() << '\t' << v.getRelease() << '\n';
    } catch (const error& e) {
      versions.emplace_back(std::nullopt);
      std::string text = e.getText();
      while (!text.empty() && text.back() == '\n') text.pop_back();
      std::cout << "X\t" << index << '\t' << text << '\n';
    }
  }

  std::string signs(versions.size(), '?');
  for (std::size_t i = 0; i < versions.size(); ++i) {
    for (std::size_t j = 0; j < versions.size(); ++j) {
      if (!versions[i] || !versions[j]) {
        signs[j] = '?';
        continue;
      }
      const int result = versions[i]->compare(*versions[j]);
      signs[j] = result < 0 ? '-' : result > 0 ? '+' : '0';
    }
    std::cout << "C\t" << i << '\t' << signs << '\n';
  }
  return std::cout.good() ? 0 : 1;
}
