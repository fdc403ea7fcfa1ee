/*
 * Turns "action" elements into command objects and runs lists of them. parseActions appends to
 * actions_, getActions lends out plain pointers to the same objects, and executeActions runs
 * whatever list it is given, so callers can filter and sort between the two steps.
 */
#include "components/bootstrapper.h"

#include <tinyxml.h>

#include "core/exec_cmd.h"
#include "core/tinybind.h"
#include "core/utils.h"
#include "log/log.h"

namespace {

// The attribute's value, or `fallback` when the element has no such
// attribute (an empty value is kept).
std::string attributeOr(const tinybind::ConstElement& element, const char* name,
                        const char* fallback) {
  const char* value = element->Attribute(name);
  return value != nullptr ? value : fallback;
}

}  // namespace

Bootstrapper::Action::~Action() = default;

bool Bootstrapper::Action_ExecCmd::execute() const {
  LogStream(3) << " Execute action command: " << execCmd << std::endl;
  return executeCommand(execCmd.c_str(), true, false, nullptr) == 0;
}

void Bootstrapper::parseActions(const TiXmlElement* element) {
  if (element == nullptr) return;
  for (tinybind::ConstElement child : tinybind::children(element, "action")) {
    std::shared_ptr<Action_ExecCmd> action(new Action_ExecCmd);
    action->sequence = tinybind::requireAttribute(child, "sequence");
    action->stage = attributeOr(child, "stage", "execute");
    action->sequenceOrder = string_to_int(attributeOr(child, "sequence-order", "0"));
    action->operation = attributeOr(child, "operation", "install");
    action->execCmd = tinybind::requireAttribute(child, "exec-cmd");
    LogStream(3) << " add action sequence: " << action->sequence
                 << ", sequence_order:" << static_cast<int>(action->sequenceOrder)
                 << ", operation:" << action->operation << ", stage:" << action->stage
                 << ", exec_cmd: " << action->execCmd << std::endl;
    // Reached once both required attributes and the number have been read, so a throw above leaves
    // this action out while its earlier siblings stay in the list.
    actions_.push_back(action);
  }
}

Bootstrapper::actions_t Bootstrapper::getActions() const {
  actions_t out;
  // The pointers are borrowed: they stay valid only while some Bootstrapper copy still holds the
  // action.
  for (const std::shared_ptr<const Action>& action : actions_) out.push_back(action.get());
  return out;
}

bool Bootstrapper::executeActions(const actions_t& actions) {
  for (const Action* action : actions) {
    // Later actions are not started after a failure, and those already run are not undone here.
    if (!action->execute()) return false;
  }
  return true;
}
