#ifndef ZIRADIZI_PACKAGES_TESTS_UNIVERSE_GENERATOR_H
#define ZIRADIZI_PACKAGES_TESTS_UNIVERSE_GENERATOR_H

// Package universes for checking the resolver, written in the package cache
// format so that a failing one can be printed and kept as a fixture.
//
// generate(seed) makes a random universe of 20 to 300 packages from a
// seed: versions with epochs and releases; architectures i386, i686,
// x86_64 and noarch; installed older versions; virtual capabilities with
// several providers of different names (some versioned); versioned
// requirements, some of which nothing satisfies; declared conflicts; file
// provides whose MD5s differ between packages; obsoletes; packages of types
// 's', 'b', 'u' and 't'; a start list of a few packages and, now and then,
// a dummy remover. The same seed always gives the same universe.
//
// chainOfTies(links) is the universe that makes the trial resolves nest:
// requirement cap_i is provided by X_i and Y_i, both build packages that
// require cap_{i+1}; Y_i also requires the capability "filler", which a
// further build package provides, so only level 5 tells them apart.

#include <cstddef>
#include <string>
#include <vector>

#include "packages/package.h"

class Repository;

namespace universe {

struct Block {
  Package::type_t type = 'b';
  std::string name;
  std::string epoch;    // "" for none
  std::string version;
  std::string release;  // "" for none
  std::string arch;
  std::vector<std::string> requires_;
  std::vector<std::string> provides;  // logical provides, the package's own one first
  struct File {
    std::string path;
    std::string md5;
  };
  std::vector<File> files;  // regular files
  std::vector<std::string> conflicts;
  std::vector<std::string> obsoletes;
  long size = 0;

  // E:V-R as the package's version text.
  std::string versionText() const;
  // The cache block, ending with its "X:" line and a blank line.
  std::string cacheText() const;
};

struct Universe {
  std::string description;  // "seed 17", "chain of 30 ties"
  std::string osArch = "x86_64";
  // In loading order: every block of type 's' first, then the others.
  std::vector<Block> blocks;
  // Positions in `blocks` of the start packages, in start-list order.
  std::vector<std::size_t> start;
  // When not empty, the start list ends with the repository's dummy
  // remover for this name.
  std::string removerFor;

  // The whole universe in the cache format, one section per type, with the
  // start list and the remover as comments: what a failing run prints.
  std::string cacheText() const;
};

Universe generate(unsigned seed);
Universe chainOfTies(unsigned links);

// What load put into the repository.
struct Loaded {
  cpkgs_t start;
  std::vector<const Package*> installed;
  std::vector<const Package*> all;
};

// Reads every block into the repository with its type (through
// Repository::addFromCache, one type at a time) and builds the start list.
Loaded load(const Universe& universe, Repository& repository);

}  // namespace universe

#endif
