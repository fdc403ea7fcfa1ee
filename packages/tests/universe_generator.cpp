// Generated package universes (see universe_generator.h).

#include "packages/tests/universe_generator.h"

#include <cstdio>
#include <random>
#include <set>
#include <stdexcept>

#include "packages/repository.h"

namespace universe {

namespace {

// A small, explicit random source: std::mt19937 gives the same sequence on
// every platform; the distributions of the library may not, so they are
// not used.
class Dice {
 public:
  // The seed fixes the whole sequence, and each draw advances it. Adding, removing or reordering a
  // draw anywhere in generate therefore changes everything generated after it for a given seed.
  // below(0) returns 0 without drawing.
  explicit Dice(unsigned seed) : engine_(seed) {}
  // 0 .. n-1
  std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(engine_() % n); }
  // true with probability percent / 100
  bool percent(unsigned percent) { return below(100) < percent; }

 private:
  std::mt19937 engine_;
};

// The index is drawn with below(3) in generate, so the number of entries here and that bound must
// change together.
const char* const kMd5s[] = {"0123456789abcdef0123456789abcdef", "fedcba9876543210fedcba9876543210",
                             "00112233445566778899aabbccddeeff"};

// Needs the final epoch, version and release. With epoch 1, version 2.1 and release 2, block p3
// gives "p3 = 1:2.1-2".
std::string selfProvide(const Block& block) { return block.name + " = " + block.versionText(); }

// A condition on a name, from the versions that name has.
std::string condition(Dice& dice, const std::string& name, int major, int minors) {
  // Half of the draws fall to the plain name. For major 2 and minors 1 the others give ">= 2.0" or
  // ">= 2.1", "< 2.1" or "< 2.2", and "> 2.0", so the bounds lie on or next to versions that
  // generate creates.
  switch (dice.below(6)) {
    case 0:
      return name + " >= " + std::to_string(major) + "." + std::to_string(dice.below(static_cast<std::size_t>(minors) + 1));
    case 1:
      return name + " < " + std::to_string(major) + "." + std::to_string(1 + dice.below(static_cast<std::size_t>(minors) + 1));
    case 2:
      return name + " > " + std::to_string(major) + ".0";
    default:
      return name;
  }
}

}  // namespace

// An empty epoch or release takes its separator with it, so a block with only a version gives just
// "2.1".
std::string Block::versionText() const {
  return (epoch.empty() ? "" : epoch + ":") + version + (release.empty() ? "" : "-" + release);
}

// One block in the text form that load passes to the repository. The "F:" line leaves out the
// epoch, which appears in "E:" alone, and empty or zero fields get no line. Files use the "P:" tag
// as provides do, but are followed by their "m:" and "5:" lines. The empty line at the end closes
// the block.
std::string Block::cacheText() const {
  std::string text = "F:" + name + "-" + version + (release.empty() ? "" : "-" + release) + "." + arch + ".rpm\n";
  text += "N:" + name + "\n";
  if (!epoch.empty()) text += "E:" + epoch + "\n";
  text += "V:" + version + "\n";
  if (!release.empty()) text += "L:" + release + "\n";
  text += "A:" + arch + "\n";
  if (size != 0) text += "s:" + std::to_string(size) + "\n";
  for (const std::string& entry : requires_) text += "R:" + entry + "\n";
  for (const std::string& entry : provides) text += "P:" + entry + "\n";
  for (const File& file : files) text += "P:" + file.path + "\nm:33188\n5:" + file.md5 + "\n";
  for (const std::string& entry : conflicts) text += "C:" + entry + "\n";
  for (const std::string& entry : obsoletes) text += "O:" + entry + "\n";
  return text + "X:\n\n";
}

// A readable dump of the whole universe. A block's own text does not contain its type, so a "#"
// line announces the type whenever it changes. load does not use this text; it joins the block
// texts itself.
std::string Universe::cacheText() const {
  std::string text = "# universe: " + description + ", os arch " + osArch + "\n# start list:";
  for (std::size_t position : start) {
    const Block& block = blocks[position];
    text += " " + block.name + "-" + block.versionText() + "." + block.arch + "(" + block.type + ")";
  }
  if (!removerFor.empty()) text += " and the dummy remover for " + removerFor;
  text += "\n";
  char type = 0;
  for (const Block& block : blocks) {
    if (block.type != type) {
      type = block.type;
      text += std::string("# packages of type '") + type + "'\n";
    }
    text += block.cacheText();
  }
  return text;
}

// Builds a universe from the seed alone: first the blocks of each name, then capabilities,
// relations and files, which need the complete block list, and last the start list.
Universe generate(unsigned seed) {
  Dice dice(seed);
  Universe universe;
  universe.description = "seed " + std::to_string(seed);
  // Gives 20 to 300 as the target, and from it 10 to 150 names and 2 to 30 capabilities.
  const std::size_t total = 20 + dice.below(281);
  const std::size_t nameCount = total / 2 < 5 ? 5 : total / 2;
  const std::size_t capCount = nameCount / 5 < 2 ? 2 : nameCount / 5;

  struct Line {
    std::string name;
    int major;
    int minors;
    bool installed;
  };
  std::vector<Line> lines;
  std::vector<Block> installed, available;
  // The target is checked only between names. One name can add five blocks, an installed one and
  // two versions with two architectures each, so the result may exceed the target by up to four.
  // Reaching it early leaves fewer names than planned.
  for (std::size_t n = 0; n < nameCount && installed.size() + available.size() < total; ++n) {
    Line line{"p" + std::to_string(n), 1 + static_cast<int>(dice.below(3)), 0, false};
    std::string arch;
    switch (dice.below(8)) {
      case 0: arch = "noarch"; break;
      case 1: arch = "i386"; break;
      case 2: arch = "i686"; break;
      default: arch = "x86_64"; break;
    }
    const bool hasEpoch = dice.percent(10);
    Block base;
    base.name = line.name;
    base.arch = arch;
    base.epoch = hasEpoch ? "1" : "";
    base.provides.clear();
    if (dice.percent(35)) {
      Block old = base;
      old.type = 's';
      // The installed build has minor 0 and the available ones start at 1, so they are updates of
      // it. For major 2, 2.0-1 is installed while 2.1 and perhaps 2.2 are on offer.
      old.version = std::to_string(line.major) + ".0";
      old.release = "1";
      line.installed = true;
      installed.push_back(old);
    }
    const int versions = 1 + static_cast<int>(dice.below(2));
    for (int k = 1; k <= versions; ++k) {
      Block block = base;
      // Repeated letters set the odds: three in six for 'b', two for 'u', one for 't'. The bound
      // in the next line is the length of this array.
      static const char kTypes[] = {'b', 'b', 'b', 'u', 'u', 't'};
      block.type = kTypes[dice.below(6)];
      block.version = std::to_string(line.major) + "." + std::to_string(k);
      if (dice.percent(70)) block.release = std::to_string(1 + dice.below(3));
      // A later version that gains an epoch sorts above everything before.
      if (!hasEpoch && k == versions && dice.percent(5)) block.epoch = "2";
      available.push_back(block);
      // Another architecture of the same build, as multilib repositories
      // carry them.
      if (arch != "noarch" && dice.percent(15)) {
        // Copied before provides and size are filled in, so the twin shares version, release,
        // epoch and type but later draws its own size and relations.
        Block other = block;
        other.arch = arch == "x86_64" ? "i686" : (arch == "i386" ? "i686" : "i386");
        available.push_back(other);
      }
    }
    // The highest minor of this name, which condition uses as its upper bound.
    line.minors = versions;
    lines.push_back(line);
  }

  // Installed blocks come first. The start list depends on this: a position below installed.size()
  // is an installed block, any other an available one.
  universe.blocks = installed;
  universe.blocks.insert(universe.blocks.end(), available.begin(), available.end());
  std::vector<Block>& blocks = universe.blocks;
  for (Block& block : blocks) {
    block.provides.push_back(selfProvide(block));
    block.size = 1000 + static_cast<long>(dice.below(100000));
  }

  // Virtual capabilities, each with providers of several names.
  for (std::size_t c = 0; c < capCount; ++c) {
    const std::string cap = "cap" + std::to_string(c);
    const std::size_t providers = 2 + dice.below(2);
    std::set<std::string> names;
    // The attempts are limited because repeated names are skipped. If the draws keep hitting the
    // same names, the capability ends up with fewer providers instead of looping on.
    for (std::size_t i = 0; i < providers * 3 && names.size() < providers; ++i) {
      Block& block = blocks[dice.below(blocks.size())];
      if (!names.insert(block.name).second) continue;
      // All blocks of the chosen name provide the capability, but the version is drawn for each,
      // so one build may have "cap0 = 2" and another a plain "cap0".
      for (Block& same : blocks) {
        if (same.name != block.name) continue;
        same.provides.push_back(dice.percent(30) ? cap + " = " + std::to_string(1 + dice.below(2)) : cap);
      }
    }
  }

  // Relations.
  std::vector<const Line*> installedLines;
  // The pointers stay valid because lines is not changed any more.
  for (const Line& line : lines) {
    if (line.installed) installedLines.push_back(&line);
  }
  for (Block& block : blocks) {
    const bool isInstalled = block.type == 's';
    const std::size_t count = dice.below(4);
    for (std::size_t r = 0; r < count; ++r) {
      if (isInstalled) {
        // The installed system is consistent: it needs installed names only.
        if (installedLines.empty()) break;
        const Line& line = *installedLines[dice.below(installedLines.size())];
        // A draw of the block's own name is dropped and not repeated, so a block can end up with
        // fewer requirements than count.
        if (line.name != block.name) block.requires_.push_back(line.name);
        continue;
      }
      // Out of 100, 60 go to a named package, 35 to a capability, and 5 to a name that no block
      // provides, so some blocks can never be satisfied.
      const unsigned kind = static_cast<unsigned>(dice.below(100));
      if (kind < 60) {
        const Line& line = lines[dice.below(lines.size())];
        if (line.name != block.name) block.requires_.push_back(condition(dice, line.name, line.major, line.minors));
      } else if (kind < 95) {
        const std::string cap = "cap" + std::to_string(dice.below(capCount));
        block.requires_.push_back(dice.percent(25) ? cap + " >= 2" : cap);
      } else {
        block.requires_.push_back("missing" + std::to_string(dice.below(3)) + " >= 2");
      }
    }
    // Conflicts and obsoletes are given to available blocks only, which keeps the installed system
    // free of contradictions from the start.
    if (isInstalled) continue;
    if (dice.percent(8)) {
      if (dice.percent(50)) {
        const Line& line = lines[dice.below(lines.size())];
        if (line.name != block.name) block.conflicts.push_back(condition(dice, line.name, line.major, line.minors));
      } else {
        block.conflicts.push_back("cap" + std::to_string(dice.below(capCount)));
      }
    }
    if (dice.percent(5)) {
      const Line& line = lines[dice.below(lines.size())];
      // The versioned form reaches only the minor 0 build: for major 2, "< 2.1" covers the
      // installed 2.0-1 but not the available 2.1.
      if (line.name != block.name)
        block.obsoletes.push_back(dice.percent(50) ? line.name : line.name + " < " + std::to_string(line.major) + ".1");
    }
  }
  // Files shared between packages, with the same or another MD5.
  for (Block& block : blocks) {
    if (!dice.percent(20)) continue;
    const std::size_t count = 1 + dice.below(2);
    for (std::size_t f = 0; f < count; ++f) {
      // Braces evaluate their elements from left to right, so the path is drawn before the MD5
      // with any compiler. Only 12 paths exist, which makes packages share them often.
      Block::File file{"/usr/share/gen/f" + std::to_string(dice.below(12)), kMd5s[dice.below(3)]};
      block.files.push_back(file);
    }
  }

  // The start list: a few packages that are not installed, now and then an
  // installed one, now and then a dummy remover.
  const std::size_t firstAvailable = installed.size();
  if (firstAvailable < blocks.size()) {
    const std::size_t count = 1 + dice.below(4);
    std::set<std::size_t> chosen;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t position = firstAvailable + dice.below(blocks.size() - firstAvailable);
      // A position drawn twice is entered once, so the list may be shorter than count.
      if (chosen.insert(position).second) universe.start.push_back(position);
    }
  }
  if (!installed.empty() && dice.percent(10)) universe.start.push_back(dice.below(installed.size()));
  if (!installed.empty() && dice.percent(10)) universe.removerFor = installed[dice.below(installed.size())].name;
  if (universe.start.empty() && universe.removerFor.empty()) universe.removerFor = "p0";
  return universe;
}

// Root needs cap0, and for each link x and y both provide its capability and need the next one.
// Following every alternative doubles the work per link: 3 links already give 8 combinations. The
// universe has 2 * links + 2 blocks.
Universe chainOfTies(unsigned links) {
  Universe universe;
  universe.description = "chain of " + std::to_string(links) + " ties";
  auto block = [](const std::string& name) {
    Block b;
    b.type = 'b';
    b.name = name;
    b.version = "1.0";
    b.release = "1";
    b.arch = "x86_64";
    b.size = 1000;
    b.provides.push_back(name + " = 1.0-1");
    return b;
  };
  Block root = block("root");
  root.requires_.push_back("cap0");
  universe.blocks.push_back(root);
  for (unsigned i = 0; i < links; ++i) {
    const std::string cap = "cap" + std::to_string(i);
    const std::string next = "cap" + std::to_string(i + 1);
    Block x = block("x" + std::to_string(i));
    Block y = block("y" + std::to_string(i));
    x.provides.push_back(cap);
    y.provides.push_back(cap);
    // The last pair needs no further capability, which ends the chain.
    if (i + 1 < links) {
      x.requires_.push_back(next);
      y.requires_.push_back(next);
    }
    // Makes y differ from x by one extra requirement, met by the filler package.
    y.requires_.push_back("filler");
    universe.blocks.push_back(x);
    universe.blocks.push_back(y);
  }
  Block filler = block("filler-pkg");
  filler.provides.push_back("filler");
  universe.blocks.push_back(filler);
  // Position 0 is root, the first block added.
  universe.start.push_back(0);
  return universe;
}

// Feeds the blocks to the repository as cache text and maps positions back to packages. This
// relies on the repository appending packages in block order.
Loaded load(const Universe& universe, Repository& repository) {
  // The repository may already hold packages, so block positions are counted from here.
  const std::size_t first = repository.pkgList().size();
  std::size_t at = 0;
  while (at < universe.blocks.size()) {
    // The type is passed beside the text, so each run of neighbouring blocks of one type gets a
    // stream of its own.
    const Package::type_t type = universe.blocks[at].type;
    std::string text;
    while (at < universe.blocks.size() && universe.blocks[at].type == type) text += universe.blocks[at++].cacheText();
    // The stream reads straight from the string's buffer, so text must stay unchanged until the
    // stream is closed.
    FILE* stream = fmemopen(&text[0], text.size(), "r");
    if (stream == nullptr) throw std::runtime_error("fmemopen failed");
    try {
      repository.addFromCache(stream, type, Repository::add_all, nullptr);
    } catch (...) {
      // Closes the stream before the exception goes on, as nothing else owns it.
      std::fclose(stream);
      throw;
    }
    std::fclose(stream);
  }
  // A skipped block would shift all later positions and make the start list point at the wrong
  // packages, so a difference in count stops the load.
  if (repository.pkgList().size() != first + universe.blocks.size())
    throw std::runtime_error("the repository did not take every block of " + universe.description);

  Loaded loaded;
  for (std::size_t i = first; i < repository.pkgList().size(); ++i) {
    const Package* package = repository.pkgList()[i];
    loaded.all.push_back(package);
    if (package->getType() == 's') loaded.installed.push_back(package);
  }
  for (std::size_t position : universe.start) loaded.start.push_back(repository.pkgList()[first + position]);
  // Added after the loop above, so the dummy remover appears in the start list, at its end, but
  // not among all or installed.
  if (!universe.removerFor.empty()) loaded.start.push_back(repository.addRemoverFor(universe.removerFor));
  return loaded;
}

}  // namespace universe
