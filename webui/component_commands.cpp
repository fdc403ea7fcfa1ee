#include "webui/component_commands.h"

#include <algorithm>
#include <boost/shared_ptr.hpp>
#include <vector>

#include "catalogue/build_manager.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "components/component.h"
#include "components/component_manager.h"
#include "components/param_manager.h"
#include "components/param_types.h"
#include "log/log.h"
#include "messages/messages.h"
#include "webui/page_command_support.h"
#include "webui/secret_mask.h"

namespace component_commands {

namespace {

using page_commands::finishComponentSelection;
using page_commands::recordAndAnswer;
using page_commands::refuseDuringJob;
using page_commands::requireComponents;
using page_commands::sendComponentTree;

// A failure of the component and parameter steps: logged, recorded and
// answered.
void logRecordAndAnswer(WebBackend& backend, const error& failure) {
  LogStream(0) << "Error: " << failure.getText() << std::endl;
  recordAndAnswer(backend, failure);
}

bool sameSelection(const std::vector<BackendProtocol::ComponentSelection>& a,
                   const std::vector<BackendProtocol::ComponentSelection>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].productId != b[i].productId || a[i].components != b[i].components) return false;
  }
  return true;
}

// Loads the values of the parameters page, where an empty value has two
// meanings of its own. The answers never show a stored secret, so an empty
// value sent for a secret that holds one means "unchanged": it is not
// loaded. The page shows a boolean as a check box, which the browser leaves
// out when it is clear, and sends an empty value instead: "false". Each
// value is looked at as its parameter is reached, so that a parameter in a
// branch this request opens is covered too.
class PageValueLoader : public ParamManager::ParamLoader {
 public:
  explicit PageValueLoader(BackendProtocol::ComponentParams& values)
      : ParamLoader(&values), values_(values) {}

  void visit(const ParamPtr& param) override {
    std::string* value = sentValue(*param);
    if (value != nullptr && value->empty()) {
      if (param->isSecret() && holdsSecret(*param)) {
        values_[param->getOwners().front()->getProductId()].erase(param->id);
      } else if (dynamic_cast<const ParamBool*>(param.get()) != nullptr) {
        *value = "false";
      }
    }
    ParamLoader::visit(param);
  }

 private:
  // The value the page sent for the parameter; null when it sent none.
  std::string* sentValue(const Param& param) {
    if (param.getOwners().empty()) return nullptr;
    const auto settings = values_.find(param.getOwners().front()->getProductId());
    if (settings == values_.end()) return nullptr;
    const auto value = settings->second.find(param.id);
    return value == settings->second.end() ? nullptr : &value->second;
  }

  BackendProtocol::ComponentParams& values_;
};

// Finds, after the values of a request are loaded, the settings of a branch
// that a stored value opens (the "true" settings of a ticked box, those of
// the chosen choice) that have no value stored: a request that switched a
// branch on without answering its settings. Each is marked refused, with
// what it offers (its default) as the text to show again, so that the
// answer carries it with its message and the page stays; the values are
// not exported half answered.
class UnansweredBranchSettings : public ParamManager::Visitor {
 public:
  void visit(const ParamPtr& param) override {
    if (opened_.empty() || !opened_.back() || param->Param::isSet()) return;
    Param& p = *param;
    if (dynamic_cast<const ParamGroup*>(&p) != nullptr ||
        dynamic_cast<const ParamStatic*>(&p) != nullptr ||
        dynamic_cast<const ParamHidden*>(&p) != nullptr || p.is_readonly()) {
      return;
    }
    p.valid = false;
    p.error.clear();
    p.text = p.isSecret() ? std::string() : p.getValue();
    LogStream(3) << "DEBUG: web_ui: no value for " << p.id << " of an opened branch.\n";
    ++count;
  }

  // A group's settings are as required as the group; the branch of another
  // parameter is opened by its stored value (unset, every branch is walked
  // and none is required).
  void beginBranch(const ParamPtr& param, const std::string& /*value*/) override {
    const bool group = dynamic_cast<const ParamGroup*>(param.get()) != nullptr;
    opened_.push_back(group ? (!opened_.empty() && opened_.back()) : param->Param::isSet());
  }
  void endBranch(const ParamPtr& /*param*/, const std::string& /*value*/) override {
    opened_.pop_back();
  }

  int count = 0;

 private:
  std::vector<bool> opened_;
};

// Keeps the values a request set for the rest of the run: `values` as the
// loader left them (an empty secret that means "unchanged" is no longer
// among them); a value its parameter refused drops the one kept before.
void keepTypedValues(BackendProtocol::ComponentParams& kept,
                     const BackendProtocol::ComponentParams& values,
                     const std::vector<ParamManager::Rejection>& rejected) {
  for (const auto& product : values) {
    for (const auto& setting : product.second) kept[product.first][setting.first] = setting.second;
  }
  for (const ParamManager::Rejection& rejection : rejected) {
    kept[rejection.productId].erase(rejection.id);
  }
}

}  // namespace

void getComponentsList(WebBackend& backend, const tinybind::ConstElement&) {
  backend.state().failure.rethrow();
  sendComponentTree(backend);
}

void getComponentsForUpdate(WebBackend& backend, const tinybind::ConstElement&) {
  WebBackendState& state = backend.state();
  state.failure.rethrow();
  if (state.installationJob) throw WebBackend::bad_page();
  BuildManager& catalogue = *state.catalogue;
  const std::vector<std::string> before = catalogue.getSelectedReleaseIds();
  catalogue.unselectAll();
  for (const boost::shared_ptr<Release>& release : catalogue.releases) {
    if (release->isInstalled()) catalogue.selectRelease(release->prod()->id, release->id);
  }
  if (catalogue.getSelectedReleaseIds() != before) state.dropComponentState();
  state.componentsForUpdateDue = true;
}

void componentSelection(WebBackend& backend, const tinybind::ConstElement& request) {
  WebBackendState& state = backend.state();
  refuseDuringJob(state);
  if (!state.pages.contains("components") && !state.pages.contains("params")) {
    throw WebBackend::bad_page();
  }
  LogStream(3)
      << "DEBUG: web_ui: component_select = wur.parseComponentSelection(root)  - before \n";
  state.requests.components = BackendProtocol::parseComponentSelection(request);
  LogStream(3) << "DEBUG: web_ui: component_select = wur.parseComponentSelection(root)  - after \n";
}

void getComponentsSettings(WebBackend& backend, const tinybind::ConstElement&) {
  WebBackendState& state = backend.state();
  state.failure.rethrow();
  requireComponents(state);
  backend.answer().sendComponentParams(state.params.get());
  if (!state.installationJob) {
    state.pages.reset();
    state.pages.setCurrent("components");
    state.pages.setCurrent("params");
  }
}

void setComponentParams(WebBackend& backend, const tinybind::ConstElement& request) {
  WebBackendState& state = backend.state();
  refuseDuringJob(state);
  if (!state.pages.contains("params")) throw WebBackend::bad_page();
  state.requests.params = BackendProtocol::parseComponentParams(request);
}

WebBackend::StepOutcome sendComponentsForUpdate(WebBackend& backend) {
  WebBackendState& state = backend.state();
  if (!state.componentsForUpdateDue) return WebBackend::StepOutcome::kGoOn;
  try {
    state.failure.rethrow();
    sendComponentTree(backend);
  } catch (...) {
    recordAndAnswer(backend, WebBackend::currentStepFailure());
  }
  state.componentsForUpdateDue = false;
  return WebBackend::StepOutcome::kGoOn;
}

namespace {

// Selects the components that the selected ones need (the second of each
// pair) and, in turn, what those need. An unavailable one stays unselected;
// `report` says whether that is logged.
void addRequiredComponents(ComponentManager& components,
                           const std::vector<std::pair<RkComponent*, RkComponent*> >& pairs,
                           bool report) {
  for (const auto& pair : pairs) {
    RkComponent* required = pair.second;
    if (required->getStatus() != 4) {
      required->select(true);
    } else if (report) {
      LogStream(2) << "Skipping installation of the required  component " << required->name
                   << " because it is unavailable.\n";
    }
  }
  // What the added components need in turn, so that the selection is
  // complete before the packages are resolved.
  ComponentManager::MarkNeedForChecked closure(&components);
  components.accept(closure);
}

}  // namespace

WebBackend::StepOutcome selectSpecifiedComponents(WebBackend& backend) {
  WebBackendState& state = backend.state();
  PageRequests& requests = state.requests;
  if (!state.components.holds() || requests.components.empty()) {
    return WebBackend::StepOutcome::kGoOn;
  }
  if (state.failed()) {
    const std::vector<std::string>& pages = state.failure.getPages();
    if (std::find(pages.begin(), pages.end(), "components") == pages.end()) {
      return WebBackend::StepOutcome::kGoOn;
    }
    state.clearFailure();
  }
  LogStream(3) << "DEBUG: web_ui: select specified components\n";
  ComponentManager& components = *state.components;
  try {
    for (const BackendProtocol::ComponentSelection& entry : requests.components) {
      const ComponentManager::nodes_t& nodes = components.getTopNodes();
      components.selectAll(nodes.begin(), nodes.end(), false, entry.productId);
      ComponentManager::MarkSpecifiedNamesComponents mark(&components, entry.productId,
                                                          entry.components, 0);
      components.accept(mark);
    }
    ComponentManager::NeedAlsoForSelected need;
    components.accept(need);
    const std::vector<std::pair<RkComponent*, RkComponent*> > pairs = need.getRequiredPairs();
    if (!pairs.empty()) {
      if (!sameSelection(requests.components, requests.warnedComponents)) {
        // The tree of the warning shows the needed components added, as its
        // notice says; the next selection replaces them anyway.
        addRequiredComponents(components, pairs, false);
        backend.answer().sendComponents(&components, state.presetProducts);
        backend.answer().sendDependencyWarnings(pairs);
        requests.warnedComponents = requests.components;
        requests.components.clear();
        return WebBackend::StepOutcome::kStartOver;
      }
      addRequiredComponents(components, pairs, true);
    }
    requests.components.clear();
    requests.warnedComponents.clear();
    finishComponentSelection(state);
  } catch (...) {
    logRecordAndAnswer(backend, WebBackend::currentStepFailure());
  }
  return WebBackend::StepOutcome::kGoOn;
}

WebBackend::StepOutcome askParameters(WebBackend& backend) {
  WebBackendState& state = backend.state();
  if (state.failed() || !state.components.holds() || !state.componentsChosen) {
    return WebBackend::StepOutcome::kGoOn;
  }
  try {
    if (!state.components->isAnySelected()) {
      error nothing(2, 1, 1, 1);
      nothing.addTag(1);
      nothing << Messages::getMessage("components_allready_installed");
      throw nothing;
    }
    state.params->investigateComponentsStatus(*state.components);
    state.params->loadFromOptions();
    // What the user typed in this run wins over the options' values.
    state.params->loadFromSettings(state.typedParameters);
    if (state.params->countComponentsToConfigure() < 1) {
      state.startInstallation = true;
      LogStream(3) << "DEBUG: web_ui: all comp params have answer, jump to installation.\n";
    } else {
      state.pages.setCurrent("params");
    }
    backend.answer().sendOk();
  } catch (...) {
    logRecordAndAnswer(backend, WebBackend::currentStepFailure());
  }
  state.componentsChosen = false;
  return WebBackend::StepOutcome::kGoOn;
}

WebBackend::StepOutcome applyParameterValues(WebBackend& backend) {
  WebBackendState& state = backend.state();
  if (state.failed() || !state.components.holds() || state.requests.params.empty()) {
    return WebBackend::StepOutcome::kGoOn;
  }
  LogStream(3) << "DEBUG: web_ui: apply 'component_params' values from user.\n";
  try {
    BackendProtocol::ComponentParams values;
    values.swap(state.requests.params);
    PageValueLoader loader(values);
    state.params->accept(loader, nullptr, true);
    keepTypedValues(state.typedParameters, values, loader.rejected);
    UnansweredBranchSettings unanswered;
    state.params->accept(unanswered, nullptr, true);
    if (loader.failures + unanswered.count < 1) {
      state.startInstallation = true;
      backend.answer().sendOk();
    } else {
      LogStream(3)
          << "DEBUG: web_ui: error while processing component_params, stay on params page.\n";
      backend.answer().sendComponentParams(state.params.get());
    }
  } catch (...) {
    logRecordAndAnswer(backend, WebBackend::currentStepFailure());
  }
  return WebBackend::StepOutcome::kGoOn;
}

}  // namespace component_commands
