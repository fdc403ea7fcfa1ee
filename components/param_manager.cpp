// The parameter manager: instance, walk, loading from the options, counts,
// status check and the expansion of defaults.

#include "components/param_manager.h"

#include <algorithm>
#include <set>

#include <boost/format.hpp>

#include "core/error.h"
#include "components/component.h"
#include "components/component_manager.h"
#include "components/param_owner.h"
#include "core/fileops.h"
#include "log/log.h"
#include "messages/macros.h"
#include "messages/messages.h"

// Both constructors overwrite this pointer, so the manager built last is the one expandDefault
// uses. Destroying that manager leaves null; an older one is not put back.
ParamManager* ParamManager::instance = nullptr;

namespace {

// Borrowed: nothing here deletes it, so a source must outlive its installation.
ParamManager::SettingsSource* g_settings_source = nullptr;

// Parameters that the loader and the settings file pass over.
bool isShownOnly(const Param& param) {
  // The casts also match classes derived from these two.
  return dynamic_cast<const ParamStatic*>(&param) != nullptr ||
         dynamic_cast<const ParamHidden*>(&param) != nullptr;
}

}  // namespace

ParamManager::SettingsSource::~SettingsSource() = default;

ParamManager::SettingsSource* ParamManager::setSettingsSource(SettingsSource* source) {
  SettingsSource* previous = g_settings_source;
  g_settings_source = source;
  return previous;
}

ParamManager::SettingsSource* ParamManager::settingsSource() { return g_settings_source; }

ParamManager::Visitor::~Visitor() = default;

// ---------------------------------------------------------------------------
// Life cycle

ParamManager::ParamManager() { instance = this; }

ParamManager::ParamManager(const std::string& home) : home_(home) { instance = this; }

ParamManager::~ParamManager() {
  if (!saved_) {
    try {
      saveToFile();
    } catch (...) {
      // saveToFile reports its own failures; nothing may leave a destructor.
    }
  }
  removeExportedFiles();
  // Cleared only after the save and the removal, so code they reach through the instance still
  // finds this manager. The test keeps a newer manager registered when an older one dies.
  if (instance == this) instance = nullptr;
}

// Looked up at each call, and an empty home given to the constructor counts as none given.
std::string ParamManager::settingsHome() const { return home_.empty() ? get_home_dir() : home_; }

// ---------------------------------------------------------------------------
// The walk

void ParamManager::accept(Visitor& visitor, const Param* start, bool skipUnselected) {
  // One flag is shared by reference through the whole recursion, so reaching the start parameter
  // at any depth turns events on for all that follows. The begin and end calls do not depend on
  // it.
  bool active = start == nullptr;
  visitor.begin();
  // A copy: a visitor may not change the list, but the walk must not depend
  // on that.
  const ParamList top = params;
  for (const ParamPtr& param : top) {
    // Tested before the start comparison, so a start parameter passed over here never activates
    // the walk. Nested parameters are not tested.
    if (skipUnselected && param->hasUnselectedOwner()) continue;
    if (param.get() == start) active = true;
    walk(visitor, param, start, active);
  }
  visitor.end();
}

void ParamManager::walk(Visitor& visitor, const ParamPtr& param, const Param* start,
                        bool& active) {
  // The visit must come before the branches are chosen: a value that the visitor sets, as
  // ParamLoader does, decides which branch is walked next.
  if (active) visitor.visit(param);
  SubParams* branching = dynamic_cast<SubParams*>(param.get());
  if (branching == nullptr) return;
  if (active) visitor.beginSubParams(param);
  std::vector<std::string> values = branching->getBranchValues();
  // The qualified call asks Param's own isSet and bypasses any override. With branches "a" and
  // "b", an unset parameter walks both, the value "b" walks only "b", and an unknown "c" walks
  // none, leaving beginSubParams and endSubParams with nothing between.
  if (branching->Param::isSet()) {
    const bool hasBranch = std::find(values.begin(), values.end(), branching->value) != values.end();
    values = hasBranch ? std::vector<std::string>{branching->value} : std::vector<std::string>{};
  }
  for (const std::string& branchValue : values) {
    if (active) visitor.beginBranch(param, branchValue);
    for (const ParamPtr& nested : branching->getBranch(branchValue)) {
      if (nested.get() == start) active = true;
      walk(visitor, nested, start, active);
    }
    // If the walk became active inside this branch, the end events are sent although their begin
    // events were not; a visitor given a start parameter must cope with that.
    if (active) visitor.endBranch(param, branchValue);
  }
  if (active) visitor.endSubParams(param);
}

void ParamManager::walkBranch(Visitor& visitor, const SubParams& param,
                              const std::string& value) {
  // Active from the outset, and the null start never matches a nested parameter, so each one is
  // reported.
  bool active = true;
  for (const ParamPtr& nested : param.getBranch(value)) walk(visitor, nested, nullptr, active);
}

// ---------------------------------------------------------------------------
// Loading

ParamManager::ParamLoader::ParamLoader(const Settings* settings) : settings_(settings) {}

void ParamManager::ParamLoader::visit(const ParamPtr& param) {
  LogStream(3) << "ParamManager::ParamLoader::visit: entry" << std::endl;
  if (isShownOnly(*param)) return;
  // Only the first owner's product is looked up, even for a parameter with several owners; the
  // owner list must not be empty.
  const std::string product = param->getOwners().front()->getProductId();
  if (product.empty()) throw internal_error("ParamManager", 475, 3, 1, 1, 3);
  const auto productSettings = settings_->find(product);
  if (productSettings == settings_->end()) return;
  const auto setting = productSettings->second.find(param->id);
  if (setting == productSettings->second.end()) return;
  const std::string& given = setting->second;
  // The log lines below print this text and not the raw value; new ones should do the same.
  const std::string shown = param->loggable(given);
  // A read-only parameter keeps its value, and the skip does not count as a failure.
  if (param->is_readonly()) {
    LogStream(2) << "DEBUG: ParamLoader: skip of set read-only option: [" << product << "]["
                 << param->id << "]=" << shown << std::endl;
    return;
  }
  LogStream(2) << "DEBUG: ParamLoader: set component from option: [" << product << "]["
               << param->id << "]=" << shown << std::endl;
  // A refusal does not stop the walk. The counter and the list grow together, one entry for each
  // refused value.
  if (!param->setValue(given)) {
    const std::string reason = param->rejectionText();
    LogStream(3) << "DEBUG: ParamLoader: Set param error: " << reason << std::endl;
    ++failures;
    rejected.push_back(Rejection{product, param->id, reason});
  }
}

std::vector<ParamManager::Rejection> ParamManager::loadFromOptions(const Settings& binding) {
  if (g_settings_source == nullptr) {
    // The driver installs the source at start-up; a flow without it would
    // silently drop the user's settings.
    throw ::error(3, 1, 1, 3) << "ParamManager::loadFromOptions: no source of the options' "
                                 "component settings";
  }
  ParamLoader loader(&g_settings_source->optionSettings());
  accept(loader, nullptr, false);
  std::vector<Rejection> binding_rejected;
  for (const Rejection& rejection : loader.rejected) {
    const auto product = binding.find(rejection.productId);
    // Only the presence of the product and id matters; the value in the binding is not compared.
    // If it names p/x alone, a refused p/x is returned, while a refused p/y is logged and loading
    // goes on.
    if (product != binding.end() && product->second.count(rejection.id) != 0) {
      binding_rejected.push_back(rejection);
      continue;
    }
    LogStream(0) << (boost::format(Messages::getMessage("param_value_rejected")) %
                     (rejection.productId + "/" + rejection.id) % rejection.reason)
                        .str()
                 << std::endl;
  }
  return binding_rejected;
}

int ParamManager::loadFromSettings(const Settings& settings) {
  ParamLoader loader(&settings);
  accept(loader, nullptr, false);
  // The reasons are dropped with the loader; unlike loadFromOptions, this gives no level-0
  // warning.
  return loader.failures;
}

// ---------------------------------------------------------------------------
// Counts and checks

int ParamManager::countComponentsToConfigure() const {
  // A set, so a component owning several parameters counts once. Only top-level parameters are
  // looked at.
  std::set<const RkComponent*> owners;
  for (const ParamPtr& param : params) {
    if (param->is_readonly()) continue;
    for (const checked_pointer<RkComponent>& owner : param->getOwners()) {
      owners.insert(owner.get());
    }
  }
  return static_cast<int>(owners.size());
}

int ParamManager::countConfiguredComponents() const {
  std::map<const RkComponent*, int> score;
  for (const ParamPtr& param : params) {
    if (param->is_readonly()) continue;
    const bool isSet = param->isSet();
    for (const checked_pointer<RkComponent>& owner : param->getOwners()) {
      // One unset parameter must outweigh the set ones: three set and one unset give 3 - 100 =
      // -97, not configured. This holds while a component has at most 100 set parameters for each
      // unset one.
      score[owner.get()] += isSet ? 1 : -100;
    }
  }
  int configured = 0;
  for (const auto& entry : score) {
    if (entry.second > 0) ++configured;
  }
  return configured;
}

namespace {

// Asks every selected component for its status.
class Processor : public ComponentManager::Visitor {
 public:
  void visit(RkComponent* component) override {
    if (component->selected) paramOwnerStatus(*component);
  }
};

}  // namespace

void ParamManager::investigateComponentsStatus(ComponentManager& components) {
  Processor processor;
  components.accept(processor);
}

void ParamManager::dropParamsOf(const RkComponent* component) {
  params.erase(std::remove_if(params.begin(), params.end(),
                              [component](const ParamPtr& param) {
                                // A parameter that the component shares as a later owner stays.
                                // The remaining ones keep their order.
                                return param->getOwners().front().get() == component;
                              }),
               params.end());
}

// ---------------------------------------------------------------------------
// Defaults

void ParamManager::expandReferences(std::string& text) {
  // Macros go first, so a reference that a macro brings in is resolved too.
  expandMacros(text);
  std::string::size_type pos = 0;
  for (;;) {
    const std::string::size_type open = text.find('[', pos);
    if (open == std::string::npos) return;
    const std::string::size_type close = text.find(']', open);
    if (close == std::string::npos) return;
    const std::string referenced = text.substr(open + 1, close - open - 1);
    // Ids are compared without their product, so the first declared match wins.
    const auto found = std::find_if(params.begin(), params.end(), [&](const ParamPtr& param) {
      return param->id == referenced;
    });
    // A parameter whose default is being expanded further out is left as
    // written: its value would need this very expansion.
    if (found == params.end() ||
        std::find(expanding_.begin(), expanding_.end(), found->get()) != expanding_.end()) {
      // Moving past the unresolved reference is what lets the loop end.
      pos = close;
      continue;
    }
    // For an unset parameter this can lead back into expandDefaultOf, which is why the chain is
    // checked first.
    const std::string replacement = (*found)->getValue();
    text.replace(open, close - open + 1, replacement);
    // Inserted text is not scanned again, so brackets in a value stay literal. With dir set to
    // "app", "/opt/[dir]/x" has its brackets at 5 and 9, becomes "/opt/app/x", and the search
    // resumes at 8.
    pos = open + replacement.size();
  }
}

std::string ParamManager::expandDefaultOf(const Param& param) {
  // The destructor pops the entry even when the expansion throws; a leftover entry would block
  // later references to this parameter.
  struct ChainEntry {
    std::vector<const Param*>& chain;
    ChainEntry(std::vector<const Param*>& c, const Param* p) : chain(c) { chain.push_back(p); }
    ~ChainEntry() { chain.pop_back(); }
  } entry(expanding_, &param);
  std::string text = param.defaultText;
  expandReferences(text);
  return text;
}

std::string ParamManager::expandDefault(const std::string& text) {
  // Without a manager the macros stay unexpanded as well.
  if (instance == nullptr) return text;
  std::string expanded = text;
  instance->expandReferences(expanded);
  return expanded;
}
