#include "components/bootstrapper.h"

#include <algorithm>

#include "components/component.h"
#include "components/component_manager.h"
#include "log/log.h"

namespace {

// Collects the matching actions of every component the walk visits.
class SequenceGetter : public ComponentManager::Visitor {
 public:
  SequenceGetter(const Bootstrapper::SequenceMatch& match, Bootstrapper::actions_t& actions)
      : match_(match), actions_(actions) {}

  void visit(RkComponent* component) override {
    Bootstrapper::getComponentActions(component, match_, actions_);
  }

 private:
  Bootstrapper::SequenceMatch match_;
  Bootstrapper::actions_t& actions_;
};

}  // namespace

void Bootstrapper::getComponentActions(const RkComponent* component, SequenceMatch match,
                                       actions_t& actions) {
  if (!component->selected) return;
  const actions_t own = component->bootstrapper.getActions();
  if (own.empty()) return;
  // Only installation actions are run; removal ones are kept but never asked
  // for.
  match.operation = "install";
  LogStream(3) << component->name << ": get component specific actions for " << match.sequence
               << "/" << match.stage << "/" << match.operation << std::endl;
  for (const Action* action : own) {
    if (action->sequence == match.sequence && action->stage == match.stage &&
        action->operation == match.operation) {
      actions.push_back(action);
    }
  }
}

void Bootstrapper::getActionsSequence(const ComponentManager& components,
                                      const SequenceMatch& match, actions_t& actions) {
  SequenceGetter getter(match, actions);
  components.accept(getter);
  // Stable: actions of equal order run in the order of the tree.
  std::stable_sort(actions.begin(), actions.end(), [](const Action* a, const Action* b) {
    return a->sequenceOrder < b->sequenceOrder;
  });
}

bool Bootstrapper::performActions(const ComponentManager& components, const std::string& sequence) {
  SequenceMatch match{sequence, "execute", ""};
  actions_t actions;
  getActionsSequence(components, match, actions);
  const bool succeeded = executeActions(actions);

  // A failing commit or rollback action ends its own stage and nothing more.
  match.stage = succeeded ? "commit" : "rollback";
  actions.clear();
  getActionsSequence(components, match, actions);
  executeActions(actions);
  return succeeded;
}

bool Bootstrapper::performPkgsFailureActions(const ComponentManager& components) {
  actions_t actions;
  getActionsSequence(components, SequenceMatch{"pkgs", "rollback", ""}, actions);
  return executeActions(actions);
}
