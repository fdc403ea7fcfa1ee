// The universe generator: a seed always gives the same universe, every
// universe loads whole, and the seeds of the resolver tests together cover
// every feature the generator promises.

#include "packages/tests/universe_generator.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "packages/repository.h"

namespace {

TEST(UniverseGenerator, ASeedAlwaysGivesTheSameUniverse) {
  // Each call builds its universe anew, so state carried over from one call to the next would show
  // as a difference in the text.
  EXPECT_EQ(universe::generate(7).cacheText(), universe::generate(7).cacheText());
  // A generator that ignored its seed would pass the check above; this one catches it.
  EXPECT_NE(universe::generate(7).cacheText(), universe::generate(8).cacheText());
}

TEST(UniverseGenerator, UniversesLoadWholeAndCoverTheirFeatures) {
  // Features add up over the whole run of seeds, so a rare one needs to turn up in just one
  // universe.
  std::set<std::string> seen;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const universe::Universe u = universe::generate(seed);
    EXPECT_GE(u.blocks.size(), 20u) << u.description;
    EXPECT_LE(u.blocks.size(), 300u) << u.description;
    Repository repository;
    const universe::Loaded loaded = universe::load(u, repository);
    ASSERT_EQ(loaded.all.size(), u.blocks.size()) << u.description;
    EXPECT_FALSE(loaded.start.empty()) << u.description;

    // One slot per file number, which must therefore stay within 0 to 11. Declared inside the seed
    // loop, so that MD5s are compared within one universe and not across seeds.
    std::set<std::string> md5sByPath[12];
    for (const universe::Block& block : u.blocks) {
      seen.insert(std::string("type ") + block.type);
      seen.insert("arch " + block.arch);
      if (!block.epoch.empty()) seen.insert("epoch");
      if (!block.conflicts.empty()) seen.insert("conflict");
      if (!block.obsoletes.empty()) seen.insert("obsolete");
      for (const std::string& requirement : block.requires_) {
        // The blanks are part of the match: "a < 2" counts, while "a <= 2" does not.
        if (requirement.find(" >= ") != std::string::npos || requirement.find(" < ") != std::string::npos)
          seen.insert("versioned requirement");
      }
      for (const universe::Block::File& file : block.files) {
        // The number after the last 'f' picks the slot: a path ending in "f7" gives 7. std::stoul
        // throws if no number follows.
        const std::size_t index = std::stoul(file.path.substr(file.path.rfind('f') + 1));
        md5sByPath[index].insert(file.md5);
        if (md5sByPath[index].size() > 1) seen.insert("differing file MD5s");
      }
    }
    if (!u.removerFor.empty()) {
      seen.insert("dummy remover");
      EXPECT_EQ(loaded.start.back()->getType(), 'd') << u.description;
    }
  }
  for (const char* feature : {"type s", "type b", "type u", "type t", "arch i386", "arch i686", "arch x86_64",
                              "arch noarch", "epoch", "conflict", "obsolete", "versioned requirement",
                              "differing file MD5s", "dummy remover"}) {
    // A set counts an element as 0 or 1, so 1 means seen at least once.
    EXPECT_EQ(seen.count(feature), 1u) << feature;
  }
}

TEST(UniverseGenerator, ChainOfTiesLinksEveryCapabilityToTwoProviders) {
  const universe::Universe u = universe::chainOfTies(3);
  Repository repository;
  const universe::Loaded loaded = universe::load(u, repository);
  // Fatal on failure, because the next check reads start[0].
  ASSERT_EQ(loaded.start.size(), 1u);
  EXPECT_EQ(std::string(loaded.start[0]->getName()), "root");
  // root, two providers per link, the filler.
  EXPECT_EQ(loaded.all.size(), 1u + 2u * 3u + 1u);
  for (const char* cap : {"cap0", "cap1", "cap2"}) {
    DependencyLogical requirement(cap, nullptr);
    std::size_t providers = 0;
    // Runs over the root and the filler too, so either of them providing a link's capability would
    // raise the count above 2.
    for (const Package* package : loaded.all) providers += requirement.isSatisfiedBy(*package) ? 1 : 0;
    EXPECT_EQ(providers, 2u) << cap;
  }
}

}  // namespace
