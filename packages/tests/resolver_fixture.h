#ifndef ZIRADIZI_PACKAGES_TESTS_RESOLVER_FIXTURE_H
#define ZIRADIZI_PACKAGES_TESTS_RESOLVER_FIXTURE_H

// Small package universes for the resolver's tests: cache-format blocks
// loaded into a Repository under the type a case needs, packages looked up
// by their printed form, and the request for the checked resolution of
// resolver_harness.h.

#include <cstdio>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "packages/package.h"
#include "core/tests/test_support.h"
#include "packages/repository.h"
#include "packages/tests/resolver_harness.h"

namespace resolver_fixture {

// One cache block: name, "version[-release]", arch, then the R:, P:, C:, O:
// (or s:) lines. Every package provides its own name at its version, as
// the package tools write it.
inline std::string block(const std::string& name, const std::string& version, const std::string& arch,
                         std::initializer_list<std::string> lines = {}) {
  std::ostringstream out;
  const std::size_t dash = version.find('-');
  out << "F:" << name << "-" << version << "." << arch << ".rpm\n";
  out << "N:" << name << "\n";
  out << "V:" << version.substr(0, dash) << "\n";
  if (dash != std::string::npos) out << "L:" << version.substr(dash + 1) << "\n";
  out << "A:" << arch << "\n";
  for (const std::string& line : lines) {
    if (line.compare(0, 2, "s:") == 0) out << line << "\n";
  }
  out << "P:" << name << " = " << version << "\n";
  for (const std::string& line : lines) {
    if (line.compare(0, 2, "s:") != 0) out << line << "\n";
  }
  out << "X:\n\n";
  return out.str();
}


class Universe {
 public:
  // Reads the blocks as packages of `type`.
  void load(Package::type_t type, const std::string& blocks) {
    const core_test::TextStream stream(blocks);
    repository.addFromCache(stream.file, type, Repository::add_all, nullptr);
  }

  // The package of that printed form ("foo-1.0-1.i386"); the first one when
  // several share it.
  const Package* operator[](const std::string& text) const {
    for (const Package* package : repository.pkgList()) {
      if (printed(*package) == text) return package;
    }
    ADD_FAILURE() << "no package " << text;
    return nullptr;
  }

  // The request of a checked resolution over this universe.
  resolver_harness::Request request(const cpkgs_t& start) {
    resolver_harness::Request request;
    request.repository = &repository;
    request.start = start;
    for (const Package* package : repository.pkgList()) {
      request.all.push_back(package);
      if (package->getType() == 's') request.installed.push_back(package);
    }
    return request;
  }

  Repository repository;
};

// The printed forms of a list.
inline std::vector<std::string> texts(const cpkgs_t& list) {
  std::vector<std::string> result;
  for (const Package* package : list) result.push_back(printed(*package));
  return result;
}

}  // namespace resolver_fixture

#endif
