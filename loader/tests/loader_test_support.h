#ifndef ZIRADIZI_LOADER_TESTS_LOADER_TEST_SUPPORT_H
#define ZIRADIZI_LOADER_TESTS_LOADER_TEST_SUPPORT_H

// A whole loading run as a flow sets it up: the repository, the fetcher of
// an update source, the catalogue read from it, the component and parameter
// managers, the source manager, the micro-update manager, the
// caller's guard vector and the loader, for a system fixed in code.

#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "catalogue/build.h"
#include "catalogue/build_manager.h"
#include "catalogue/release.h"
#include "components/component_manager.h"
#include "components/param_manager.h"
#include "core/tests/test_support.h"
#include "error_reports/feedback_allowed.h"
#include "loader/build_loader.h"
#include "loader/source_manager.h"
#include "packages/repository.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"

namespace loader_test {

class LoaderRun {
 public:
  // The catalogue "products.inf3" of the update source directory `source`.
  LoaderRun(const std::string& source, const Opsys& os)
      : fetcher(SourceUrl(source + "/products.inf3"), work / "cache"),
        catalogue(fetcher, ""),
        params(work.path()),
        sources(&repository, true),
        loader(new BuildLoader(&repository, &components, &fetcher, &sources, &params, &guards,
                               os)) {}

  // Selects the release as a flow does once its state is known.
  boost::shared_ptr<Release> select(const std::string& releaseId,
                                    Release::UpdateMode mode = Release::MODE_INSTALL) {
    boost::shared_ptr<Release> release = catalogue.getRelease(releaseId);
    release->actuality = Release::ACTUAL;
    release->update_mode = mode;
    release->selected = true;
    return release;
  }

  void walk() { catalogue.accept(*loader); }
  void load() {
    walk();
    loader->commit();
  }

  core_test::TempDir work;
  Repository repository;
  FileFetcher fetcher;
  BuildManager catalogue;
  ComponentManager components;
  ParamManager params;
  SourceManager sources;
  BuildLoader::guards_t guards;
  std::unique_ptr<BuildLoader> loader;
};

// A one-line outline of the component tree's top-level nodes: components by
// name, radio groups as "(name: members)", subgroups as "[name: children]".
std::string outline(const ComponentManager::nodes_t& nodes);

// Whether the repository's list holds a package of that name.
bool listed(const Repository& repository, const std::string& name);

}  // namespace loader_test

#endif
