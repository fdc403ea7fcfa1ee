// The removals that APT's plan ("Remv" and "Purg" lines) and zypper's dry
// run ("to-remove" solvables) add to the resolved list: one remover per
// name, whichever reader meets the name and however often, so that the
// package-set checks and the reports name each removal once.

#include <tinyxml.h>

#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "package_tools/apt/install_deb.h"
#include "package_tools/zypper/install_zypper.h"
#include "core/tinybind.h"
#include "core/xml_guard.h"
#include "packages/repository.h"
#include "packages/rpm_package.h"

namespace {

std::vector<std::string> printed(const cpkgs_t& packages) {
  std::vector<std::string> out;
  for (const Package* package : packages) {
    std::ostringstream text;
    package->print(text);
    out.push_back(text.str() + "/" + package->getType());
  }
  return out;
}

// Feeds the removal of each name, in order, to one reader over `resolved`.
using Reader = std::function<void(cpkgs_t& resolved, Repository& repository,
                                  const std::vector<std::string>& removed)>;

void readAptPlan(cpkgs_t& resolved, Repository& repository,
                 const std::vector<std::string>& removed) {
  std::vector<std::unique_ptr<Package>> owned;
  AptPlanReader plan(resolved, repository, owned);
  // Both forms APT prints: with the version in brackets only, and with a
  // parenthesised one; "Purg" as well as "Remv".
  for (std::size_t i = 0; i < removed.size(); ++i) {
    const std::string& name = removed[i];
    plan.piece(i % 2 == 0 ? "Remv " + name + " [1.0-1]\n"
                          : "Purg " + name + " (1.0-1 Debian:12.99/stable [all])\n");
  }
}

void readZypperSummary(cpkgs_t& resolved, Repository& repository,
                       const std::vector<std::string>& removed) {
  std::string text = "<install-summary><to-remove>";
  for (const std::string& name : removed) {
    text += "<solvable type=\"package\" name=\"" + name + "\" edition=\"1.0-1\"/>";
  }
  text += "</to-remove></install-summary>";
  TiXmlDocument document;
  const tinybind::ParseResult parsed = tinybind::guardedParse(document, text);
  if (!parsed.ok()) throw std::runtime_error(parsed.description);
  std::vector<std::unique_ptr<Package>> owned;
  ZypperSummaryMerger(resolved, repository, owned).merge(document.RootElement());
}

TEST(ToolPlans, EachRemovalJoinsTheListOnce) {
  struct Case {
    const char* what;
    // The name whose remover the list holds before the plan; empty: none.
    std::string before;
    std::vector<std::string> removed;
    std::vector<std::string> appended;
  };
  const Case cases[] = {
      {"one name twice", "", {"zz-old", "zz-old"}, {"dummy_obsoleter_zz-old-0.0/d"}},
      {"names in their first order",
       "",
       {"zz-b", "zz-a", "zz-b", "zz-a"},
       {"dummy_obsoleter_zz-b-0.0/d", "dummy_obsoleter_zz-a-0.0/d"}},
      {"a removal the list already holds", "zz-old", {"zz-old", "zz-new"},
       {"dummy_obsoleter_zz-new-0.0/d"}},
  };
  const std::pair<const char*, Reader> readers[] = {{"apt", readAptPlan},
                                                    {"zypper", readZypperSummary}};
  for (const auto& reader : readers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(reader.first) + ": " + c.what);
      Repository repository;
      RPMPackage base("zz-base", "1.0-1");
      base.setType('b');
      cpkgs_t resolved = {&base};
      if (!c.before.empty()) resolved.push_back(repository.addRemoverFor(c.before));
      const std::size_t held = resolved.size();
      reader.second(resolved, repository, c.removed);
      EXPECT_EQ(c.appended, printed(cpkgs_t(resolved.begin() + held, resolved.end())));
    }
  }
}

}  // namespace
