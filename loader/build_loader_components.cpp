// The component step of the build loader: one component per record of a
// build description, with the rules for names already taken (a release never
// replaces an earlier component, an addon does), and the container template
// names.

#include "loader/build_loader.h"

#include "catalogue/build.h"
#include "components/component_manager.h"
#include "components/param_manager.h"
#include "loader/source_tarvo.h"
#include "log/log.h"
#include "packages/intern.h"
#include "packages/repository.h"
#include "sources/file_fetcher.h"

namespace {

const char kIncludeRecordName[] = "dummy_component_name_for_include";

}  // namespace

void BuildLoader::loadComponents(const boost::shared_ptr<Build>& build, int mode) {
  BuildInfFile& description = *build->build_inf;
  LogStream(3) << "Load components from build " << description.config << std::endl;
  {
    LogStream names(3);
    names << "Debug: from inf " << static_cast<unsigned long>(description.components.size())
          << " components\n";
    for (const auto& record : description.components) names << record->name << " ";
    names << "\n";
  }

  for (const boost::shared_ptr<BuildInfFile::component_t>& recordPointer : description.components) {
    BuildInfFile::component_t& record = *recordPointer;

    if (record.name == kIncludeRecordName) {
      // The include's config attribute is kept in the record's description.
      fileFetcher->getFile(record.description, "");
      throw error(0, 0, 0, 0) << "  included components inside .build.inf3 temporary not supported";
    }
    if (pagecrafterSelected && description.product_id == "tarvo" && record.name == "pagecrafter") {
      LogStream(3) << "Skip component " << record.name << " by some hack\n";
      continue;
    }

    index_t::iterator found = componentIndex.begin();
    while (found != componentIndex.end() && found->first->name != record.name) ++found;
    if (mode == MODE_RELEASE && found != componentIndex.end()) {
      LogStream(2) << "Skip component " << found->first->name
                   << " - it is already come from <include> product" << std::endl;
      continue;
    }

    const boost::shared_ptr<RkComponent> component = componentManager->createComponent(
        build, record.name, record.description, record.environment, record.keypackage_sets);
    if (mode == MODE_LAZY_ADDON) component->lazyAddonBuild = build;

    if (!component->isEnvironmentSuitable(os_)) {
      LogStream(2) << "Skip component " << record.name << " because incompatible environment\n";
      // Nothing refers to it yet: it leaves the manager's list again.
      std::vector<boost::shared_ptr<RkComponent> >& created = componentManager->components;
      if (!created.empty() && created.back() == component) created.pop_back();
      continue;
    }

    component->requiredNames = record.requires;
    component->hardwiredWith = record.hardwired_with;
    component->legacy = record.legacy;
    component->isComponent1 = record.component_1;
    setKXTemplates(component.get(), record.kx_templates, description.kx_template_prefix);
    component->portOptions = record.port_options;
    component->packages.insert(component->packages.end(), record.packages.begin(),
                               record.packages.end());
    component->excludedPackages = record.expackages;
    component->packagesToRemove = record.rmpackages;

    // The component and the repository take the packages over from the
    // record, which must then no longer delete them.
    for (Package* package : record.packages) sourceConfig->addPackage(package);
    record.packages.clear();
    for (Package* package : record.bootstrapper_packages) {
      component->bootstrapperPackages.push_back(package);
      sourceConfig->addPackage(package);
    }
    record.bootstrapper_packages.clear();

    if (record.bootstrapper != nullptr) component->bootstrapper.parseActions(record.bootstrapper);
    // The replaced component stays with the manager, out of the tree; its
    // parameters must not outlive it there. They go before the new
    // component's are declared, which may use the same ids.
    if (found != componentIndex.end()) paramManager->dropParamsOf(found->first);
    if (record.settings != nullptr) {
      paramManager->createSettings(component.get(), tinybind::ConstElement(record.settings));
    }

    if (found == componentIndex.end()) {
      componentIndex.push_back(std::make_pair(component.get(), false));
    } else {
      LogStream(2) << "Overwrite component " << record.name << " with component from <include>"
                   << std::endl;
      found->first = component.get();
    }
  }

  {
    LogStream names(3);
    names << "Debug: after create RkComponent objects: "
          << static_cast<unsigned long>(componentIndex.size()) << " components\n";
    for (const auto& entry : componentIndex) names << entry.first->name << " ";
    names << "\n";
  }
  loadedBuilds.push_back(build);
}

void BuildLoader::setKXTemplates(RkComponent* component, std::vector<std::string> names,
                                 const std::string& prefix) {
  if (names.empty()) {
    const std::string base = prefix.empty() ? std::string("tarvo8") : prefix;
    const std::string name = component->name == "base" ? base : base + "-" + component->name;
    names.push_back(name);
    LogStream(3) << "KX template name for component " << component->name
                 << " was generated: " << name << std::endl;
  }
  if (os_.getVendor() == "SuSE" && os_.getVersion().compare(0, 2, "10") == 0 &&
      component->name == "pc-publish") {
    const bool php5 = repository->findSystemPackage(intern("apache2-mod_php5")) != nullptr;
    names.assign(1, prefix + (php5 ? "-php5-pc-publish" : "-php4-pc-publish"));
    LogStream(2) << "Info: KX templates for component " << component->name
                 << " was corrected: " << names << std::endl;
  }
  component->kxTemplates = names;
}
