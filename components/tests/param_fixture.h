#ifndef ZIRADIZI_COMPONENTS_TESTS_PARAM_FIXTURE_H
#define ZIRADIZI_COMPONENTS_TESTS_PARAM_FIXTURE_H

// Small component and settings fixtures for the parameter tests.

#include <tinyxml.h>

#include <functional>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "catalogue/build.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "catalogue/tests/build_owner.h"
#include "components/component.h"
#include "components/param_manager.h"

namespace param_test {

// A build of a one-release product, exporting to `parametersFile`.
inline boost::shared_ptr<Build> buildOf(const std::string& productId,
                                        const std::string& parametersFile = "") {
  boost::shared_ptr<Product> product(new Product(productId, productId));
  boost::shared_ptr<Release> release(new Release(product, "r", "r", "1.0", "1.0"));
  boost::shared_ptr<Build> build(
      new Build(release, "Linux", "Debian", "12", "x86_64", "", "", "x.build.inf3", ""));
  build->parameters_file = parametersFile;
  return catalogue_test::holdingRelease(build);
}

// A selected component of that product with the given status.
inline std::unique_ptr<RkComponent> componentOf(const std::string& productId, unsigned status = 1,
                                                const std::string& parametersFile = "") {
  std::unique_ptr<RkComponent> component(
      new RkComponent(buildOf(productId, parametersFile), "base", "", "", {}));
  component->status = status;
  component->selected = true;
  return component;
}

// Declares the settings of `xml` (a "settings" element) for `owner`.
inline void declare(ParamManager& manager, RkComponent* owner, const std::string& xml) {
  TiXmlDocument document;
  document.Parse(xml.c_str());
  manager.createSettings(owner, document.RootElement());
}

// A source of option settings held by the test.
class FakeSource : public ParamManager::SettingsSource {
 public:
  FakeSource() : previous_(ParamManager::setSettingsSource(this)) {}
  ~FakeSource() override { ParamManager::setSettingsSource(previous_); }
  const ParamManager::Settings& optionSettings() override { return settings; }
  ParamManager::Settings readSettingsFile(std::istream& file) override {
    return reader ? reader(file) : ParamManager::Settings();
  }

  ParamManager::Settings settings;
  std::function<ParamManager::Settings(std::istream&)> reader;

 private:
  ParamManager::SettingsSource* previous_;
};

}  // namespace param_test

#endif
