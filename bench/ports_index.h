// A generated FreeBSD ports INDEX for the benchmark of the INDEX loader: a
// fixed seed, about 60 categories (150 ports of them in "lumrod"), run
// dependencies mostly 0 to 20 per line with a tail of several hundred,
// comments and paths of realistic length, and about 0.1 % broken lines
// (too few fields, a directory outside the ports tree, a broken
// name-version field).
#ifndef ZIRADIZI_BENCH_PORTS_INDEX_H
#define ZIRADIZI_BENCH_PORTS_INDEX_H

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace bench_ports {

struct GeneratedIndex {
  std::string text;
  std::size_t lines = 0;
  std::size_t brokenLines = 0;
  std::size_t dependencyEntries = 0;
  // "name" and "version" of each well-formed port, in line order.
  std::vector<std::string> names;
  std::vector<std::string> versions;
};

inline GeneratedIndex generateIndex(std::size_t lines, unsigned seed = 2011) {
  static const char* const kWords[] = {"perl", "python", "ruby", "lib", "gtk", "qt", "x11", "mail",
                                       "net", "db", "ssl", "xml", "http", "font", "audio", "video",
                                       "devel", "sys", "tool", "kit"};
  std::mt19937 random(seed);
  const auto below = [&random](std::size_t n) {
    return static_cast<std::size_t>(random() % static_cast<unsigned>(n));
  };
  std::vector<std::string> categories = {"lumrod"};
  for (std::size_t i = 1; i < 60; ++i) {
    categories.push_back(std::string(kWords[i % 20]) + (i >= 20 ? std::to_string(i / 20) : ""));
  }

  GeneratedIndex index;
  index.text.reserve(lines * 420);
  std::vector<std::string> pkgnames;  // "name-version" of the ports so far
  for (std::size_t n = 0; n < lines; ++n) {
    const bool product = n % (lines / 150 + 1) == 0;
    const std::string category = product ? "lumrod" : categories[1 + below(59)];
    const std::string name = (product ? "trv-" : std::string(kWords[below(20)]) + "-") +
                             kWords[below(20)] + std::to_string(n);
    const std::string version = std::to_string(1 + below(9)) + "." + std::to_string(below(30)) +
                                "." + std::to_string(below(12)) +
                                (below(3) == 0 ? "_" + std::to_string(1 + below(4)) : "") +
                                (below(20) == 0 ? "," + std::to_string(1 + below(2)) : "");
    std::string directory = "/usr/ports/" + category + "/" + name;
    std::string nameVersion = name + "-" + version;
    const std::size_t broken = below(1000) == 0 ? 1 + below(3) : 0;
    if (broken == 2) directory = "/usr/local/ports/" + category + "/" + name;
    if (broken == 3) nameVersion = "nodash" + std::to_string(n);

    // Run dependencies: mostly up to 20, 1 % of the lines several hundred.
    std::size_t count = below(100) == 0 ? 200 + below(400) : below(21);
    if (count > pkgnames.size()) count = pkgnames.size();
    std::string depends;
    for (std::size_t d = 0; d < count; ++d) {
      if (d > 0) depends += ' ';
      depends += pkgnames[below(pkgnames.size())];
    }
    const std::string comment = std::string("A ") + kWords[below(20)] + " " + kWords[below(20)] +
                                " library and tools for the " + kWords[below(20)] + " suite";
    std::string line = nameVersion + "|" + directory + "|/usr/local|" + comment + "|" +
                       directory + "/pkg-descr|ports@example.org|" + category + " " +
                       kWords[below(20)] + "|" + (count > 0 ? pkgnames[below(pkgnames.size())] : "") +
                       "|" + "|http://www.example.org/" + name + "/||";
    if (broken == 1) {
      line = nameVersion + "|" + directory + "|/usr/local|" + comment + "\n";
    } else {
      line += depends + "|\n";
      index.dependencyEntries += count;
    }
    index.text += line;
    ++index.lines;
    if (broken != 0) {
      ++index.brokenLines;
    } else {
      index.names.push_back(name);
      index.versions.push_back(version);
      pkgnames.push_back(nameVersion);
    }
  }
  return index;
}

}  // namespace bench_ports

#endif
