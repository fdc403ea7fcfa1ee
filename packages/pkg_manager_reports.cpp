// What the resolver tells the user: why requested packages could not be
// installed (explanations walked through the black list's reasons), the
// short dependency report of the installer's error, and the statistics of
// a successful install list.

#include <sstream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <boost/format.hpp>

#include "core/version.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/pkg_manager.h"
#include "packages/repository.h"

namespace {

std::string versionText(const Version& version) {
  std::ostringstream out;
  out << version;
  return out.str();
}

// A catalogue text with its placeholders filled in order.
template <typename... Args>
std::string catalogue(const char* key, const Args&... args) {
  // The braces below are evaluated left to right, which is what makes the first argument fill the
  // first placeholder. By default boost::format throws when the number of arguments does not fit
  // the text, so a catalogue text and its callers must agree on it.
  boost::format format(Messages::getMessage(key));
  (void)std::initializer_list<int>{((void)(format % args), 0)...};
  return format.str();
}

// One explanation text in the log, as lines of its own.
void logText(const std::string& text) {
  // One stream object carries the text and its line end. The end is added only where the text
  // lacks one, because the texts of explainClash already finish with a newline. An empty text
  // gives a blank line.
  LogStream log(1);
  log << text;
  if (text.empty() || text.back() != '\n') log << std::endl;
}

struct FilePathHash {
  // The hash and the equality of the pair both work on addresses, not on characters. Two files
  // match only if their directory and base names are the same pointers, so equal names must come
  // from shared storage.
  std::size_t operator()(const std::pair<const char*, const char*>& path) const {
    return std::hash<const void*>()(path.first) * 31 + std::hash<const void*>()(path.second);
  }
};

// The first regular (non-directory) file of a that b has too, or null.
const DependencyFile* sharedFile(const Package* a, const Package* b) {
  // Indexing the files of b first makes the search one pass over each package instead of a pass
  // over b for each file of a. The result is the first match in a's order.
  std::unordered_set<std::pair<const char*, const char*>, FilePathHash> files;
  for (std::size_t index = 0;; ++index) {
    const Dependency* provide = b->getProvide(index);
    if (provide == nullptr) break;
    const DependencyFile* file = dynamic_cast<const DependencyFile*>(provide);
    if (file != nullptr && !file->isDirectory()) files.emplace(file->getDirectory(), file->getBaseName());
  }
  if (files.empty()) return nullptr;
  for (std::size_t index = 0;; ++index) {
    const Dependency* provide = a->getProvide(index);
    if (provide == nullptr) break;
    const DependencyFile* file = dynamic_cast<const DependencyFile*>(provide);
    if (file != nullptr && !file->isDirectory() &&
        files.count(std::make_pair(file->getDirectory(), file->getBaseName())) != 0) {
      return file;
    }
  }
  return nullptr;
}

void traceLine(const char* kind, const Package* package) {
  if (FunctionTrace::wanted(3)) {
    LogStream(3) << "DEBUG: function " << kind << " [explainProblem for " << *package << "]" << std::endl;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Explanations

void PkgManager::explainProblem(const Package* package, std::set<const Package*, SerialLess>& visited) {
  // The walk goes as deep as a chain of black packages: an explicit stack in
  // place of recursion, visiting in the same order. A frame stands for a
  // package whose unresolved requirement still has providers to explain.
  struct Frame {
    const Package* package;
    const Dependency* requirement;
    // Index of the next provider to look at; the walk resumes from it once the frames above are
    // finished.
    std::size_t next;
  };
  std::vector<Frame> stack;

  // The part of one explanation before its providers; true when a frame was
  // pushed (the trace's return line comes when the frame is done).
  const auto enter = [&](const Package* black) -> bool {
    traceLine("entry", black);
    const auto entry = blackList.find(black);
    // No reason is recorded for this package. It is not added to visited either, so meeting it
    // again through another provider repeats the line.
    if (entry == blackList.end()) {
      LogStream(1) << "There is no explanation for the \"" << black->getName() << "\" package." << std::endl;
      return false;
    }
    const reason_ptr reason = entry->second;
    // Marked before its providers are walked, so a circle such as A needing B and B needing A
    // comes to an end.
    visited.insert(black);
    LogStream(1) << "Searching problems for the \"" << black->getName() << "\" package." << std::endl;
    if (const ReasonUnresolved* unresolved = dynamic_cast<const ReasonUnresolved*>(reason.get())) {
      const Dependency* requirement = unresolved->requirement;
      const std::string textA = catalogue("err_dep_from_pkg_unresolved", printed(*black), printed(*requirement));
      logText("    " + textA);
      problemReports.push_back(textA);
      // With providers, the explanation goes on through them and the new frame keeps the place.
      // Without, the second text closes it at once.
      if (requirement->getResolved(0) != nullptr) {
        stack.push_back(Frame{black, requirement, 0});
        return true;
      }
      const std::string textB = catalogue("err_deps_install_build", printed(*requirement), printed(*black));
      logText(textB);
      problemReports.push_back(textB);
    } else if (const ReasonClash* clash = dynamic_cast<const ReasonClash*>(reason.get())) {
      explainClash(clash->first, clash->second);
    } else if (const ReasonReport* report = dynamic_cast<const ReasonReport*>(reason.get())) {
      // Ready-made texts are only stored here; getDependencyReport logs them together with the
      // rest.
      problemReports.insert(problemReports.end(), report->texts.begin(), report->texts.end());
    } else {
      LogStream(1) << "Unknown reason type encountered." << std::endl;
    }
    return false;
  };

  try {
    // The starting package is entered without asking visited. Passing one set to several calls
    // still keeps a provider explained earlier from being explained again.
    if (!enter(package)) traceLine("return", package);
    while (!stack.empty()) {
      Frame& frame = stack.back();
      const Dependency* provide = frame.requirement->getResolved(frame.next);
      // The return line is written before the pop, because the package is read from the frame that
      // the pop destroys.
      if (provide == nullptr) {
        traceLine("return", frame.package);
        stack.pop_back();
        continue;
      }
      // Advanced before the descent, since enter may push a frame and move this one. The deeper
      // frame is then finished before this one goes on, which gives the order of a recursive walk.
      ++frame.next;
      const Package* resolver = provide->getOwner();
      LogStream(1) << "    The \"" << *resolver << "\" package resolves \"" << *frame.requirement << "\"."
                   << std::endl;
      // `frame` may move when enter() pushes: it is not used after this.
      if (visited.count(resolver) == 0 && !enter(resolver)) traceLine("return", resolver);
    }
  } catch (...) {
    // Runs from the innermost frame outwards, as unwinding calls would report it. A failure of a
    // trace line is swallowed so that the original exception is the one that leaves.
    for (auto frame = stack.rbegin(); frame != stack.rend(); ++frame) {
      try {
        traceLine("exception", frame->package);
      } catch (...) {
      }
    }
    throw;
  }
}

// Explains why two packages cannot go together by the first cause that fits: a downgrade, a shared
// file, then a declared conflict. The same text goes to the log and into problemReports.
void PkgManager::explainClash(const Package* a, const Package* b) {
  std::string text;
  // The order of the arguments matters: a at 1.0 and b at 1.2 under one name is a downgrade, while
  // a at 1.2 and b at 1.0 is reported as a clash.
  if (a->getName() == b->getName() && a->getVersion().compare(b->getVersion()) < 0) {
    text = catalogue("err_pkg_downgrade", std::string(a->getName()), versionText(a->getVersion()),
                     versionText(b->getVersion())) +
           "\n";
  } else {
    text = catalogue("err_pkg_clash", printed(*a), printed(*b)) + "\n";
    if (const DependencyFile* file = sharedFile(a, b)) {
      text += catalogue("err_pkg_fileconfl", file->name()) + "\n";
    } else {
      // The declared conflict: a's against b's provides, else b's against
      // a's.
      const Package* holder = nullptr;
      const Dependency* conflict = nullptr;
      // The condition ends the loop at the first hit and also keeps the loop over b's conflicts
      // from starting once this one has found something.
      for (std::size_t index = 0; conflict == nullptr; ++index) {
        const Dependency* candidate = a->getConflict(index);
        if (candidate == nullptr) break;
        if (packageProvides(b, *candidate)) {
          holder = a;
          conflict = candidate;
        }
      }
      for (std::size_t index = 0; conflict == nullptr; ++index) {
        const Dependency* candidate = b->getConflict(index);
        if (candidate == nullptr) break;
        if (packageProvides(a, *candidate)) {
          holder = b;
          conflict = candidate;
        }
      }
      if (conflict == nullptr) {
        text += ".\n";
      } else {
        text += catalogue("err_pkg_depconfl", printed(*holder), printed(*conflict)) + "\n";
        // Why each side was chosen: the requirements of its listed
        // requirers that it meets and the other side does not.
        const auto reasons = [&](const Package* chosen, const Package* rival) {
          bool first = true;
          // The range may name a requirer more than once. Its requirements are walked in full the
          // first time, so a repeat would print the same lines again.
          std::unordered_set<const Package*> seen;
          const Repository::pkg_range_t requirers = repository->getRequirers(chosen);
          for (auto entry = requirers.first; entry != requirers.second; ++entry) {
            const Package* requirer = entry->second;
            if (!seen.insert(requirer).second || !isListed(requirer)) continue;
            for (std::size_t index = 0;; ++index) {
              const Dependency* requirement = requirer->getRequire(index);
              if (requirement == nullptr) break;
              if (!packageProvides(chosen, *requirement) || packageProvides(rival, *requirement)) continue;
              // The heading waits for the first reason, so a side that has none adds nothing to
              // the text.
              if (first) {
                text += catalogue("pkg_select_reason", printed(*chosen)) + "\n";
                first = false;
              }
              text += catalogue("pkg_select_depend", printed(*requirement), printed(*requirer)) + "\n";
            }
          }
        };
        reasons(a, b);
        reasons(b, a);
      }
    }
  }
  logText(text);
  problemReports.push_back(text);
}

// ---------------------------------------------------------------------------
// The dependency report

std::string PkgManager::getDependencyReport() const {
  // The log receives every text, the returned string at most three. With 5 reports the log shows
  // 1) to 5), while the string holds 1) to 3) and a line naming the log file. A single report gets
  // no number, and without reports only the heading remains.
  const std::string& head = Messages::getMessage("deps_report_head");
  LogStream(1) << "\n\n" << head << std::endl;
  std::string report = "\n\n" + head + "\n";
  const std::size_t count = problemReports.size();
  std::size_t number = 1;
  for (const std::string& text : problemReports) {
    if (count > 1) {
      LogStream(1) << static_cast<unsigned long>(number) << ")" << std::endl;
      if (number <= 3) report += std::to_string(number) + ") ";
    }
    logText(text);
    if (number <= 3) report += text + "\n";
    ++number;
  }
  if (count > 3) report += catalogue("deps_long_report", Log::getFileName()) + "\n";
  return report;
}

// ---------------------------------------------------------------------------
// Statistics

void PkgManager::getStatistics(Statistics& stats) const {
  // Cleared first, so a structure that was used before does not carry old counts into the sums.
  stats = Statistics();
  for (const Package* package : necessaryList) {
    const Package::type_t type = package->getType();
    if (type == 's') continue;
    if (type == 'd') {
      // A dummy stands for a removal only if it obsoletes something; other dummies are not
      // counted.
      if (package->getObsolete(0) != nullptr) ++stats.removers;
      continue;
    }
    if (type != 'b' && type != 'u') continue;
    // Being installed is judged by name, so a build for a second architecture counts as an upgrade
    // and not as new.
    const bool installed = repository->findSystemPackage(package->getName()) != nullptr;
    const std::uint64_t size = static_cast<std::uint64_t>(package->getSize());
    if (type == 'b') {
      // The conditional yields the counter itself, so the increment lands in the chosen field.
      ++(installed ? stats.buildUpgrade : stats.buildNew);
      stats.buildSize += size;
    } else {
      ++(installed ? stats.updatesUpgrade : stats.updatesNew);
      stats.updatesSize += size;
    }
  }
  // Example: a new 'u' package of size 10 and an upgrading 'b' package of size 20 give totalNew 1,
  // totalUpgrade 1 and totalSize 30.
  stats.totalNew = stats.updatesNew + stats.buildNew;
  stats.totalUpgrade = stats.buildUpgrade + stats.updatesUpgrade;
  stats.totalRemove = stats.removers;
  stats.totalSize = stats.buildSize + stats.updatesSize;
}
