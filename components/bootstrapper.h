#ifndef ZIRADIZI_COMPONENTS_BOOTSTRAPPER_H
#define ZIRADIZI_COMPONENTS_BOOTSTRAPPER_H

// `Bootstrapper`: the actions a component runs around the installation of
// its packages, read from the "action" children of the component's
// "bootstrapper" element in the build description:
//
//   <action sequence="prep" stage="execute" sequence-order="10"
//           operation="install" exec-cmd="..."/>
//
// "sequence" and "exec-cmd" are required; "stage" defaults to "execute",
// "sequence-order" to 0 and "operation" to "install". Any value is kept; the
// install run asks only for the operation "install" and the sequences
// "prep" and "post" (stages "execute", then "commit" or "rollback") and
// "pkgs" (stage "rollback", when the package stage fails).
//
// Every component holds one Bootstrapper by value; copies share the actions,
// which live as long as any copy. The walks over the selected components of
// a component tree (getComponentActions, getActionsSequence, performActions,
// performPkgsFailureActions) are in bootstrapper_walks.cpp. The install run
// calls performActions with "prep" before the product packages and with
// "post" after them, and performPkgsFailureActions when the package stage
// fails.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ComponentManager;
class RkComponent;
class TiXmlElement;

class Bootstrapper {
 public:
  // One action of a sequence.
  class Action {
   public:
    virtual ~Action();
    // Runs the action; true when it succeeded.
    virtual bool execute() const = 0;

    std::string sequence;
    std::string stage;
    std::int32_t sequenceOrder = 0;
    std::string operation;
  };

  // A shell command line; it succeeds when the command exits with 0.
  class Action_ExecCmd : public Action {
   public:
    // Logs the command at level 3, runs it through /bin/sh with its output
    // shown on the console and in the log. A cancel request taken while it
    // runs passes out as the "user_canceled" error.
    bool execute() const override;

    std::string execCmd;
  };

  // Which actions a walk collects; compared exactly.
  struct SequenceMatch {
    std::string sequence;
    std::string stage;
    std::string operation;
  };

  typedef std::vector<const Action*> actions_t;

  // Appends one Action_ExecCmd per "action" child element of `element`, in
  // document order (null: nothing). A missing "sequence" or "exec-cmd"
  // throws tinybind::err (code 1, "There is no attribute '...' in element
  // action (row:R col:C)"); a "sequence-order" that is not a number throws
  // "err_non_digit" ("Invalid number format.").
  void parseActions(const TiXmlElement* element);

  // The component's actions, in document order.
  actions_t getActions() const;

  // Runs the actions in order; the first that fails stops the walk and the
  // result is false. True otherwise, also for an empty list. Errors of the
  // command runner (such as "user_canceled") pass out.
  static bool executeActions(const actions_t& actions);

  // ---- The walks over a component tree (bootstrapper_walks.cpp).

  // Appends the actions of `component` that match `match` with the operation
  // "install", when the component is selected.
  static void getComponentActions(const RkComponent* component, SequenceMatch match,
                                  actions_t& actions);
  // Appends the matching actions of every selected component, in the walk
  // order of the tree, then orders the whole list by ascending sequence
  // order (equal orders keep walk order).
  static void getActionsSequence(const ComponentManager& components, const SequenceMatch& match,
                                 actions_t& actions);
  // Runs the "execute" stage of `sequence`, then its "commit" stage when it
  // succeeded or its "rollback" stage when it failed; the result is that of
  // the execute stage.
  static bool performActions(const ComponentManager& components, const std::string& sequence);
  // Runs the "pkgs" "rollback" actions; true when all of them succeeded.
  static bool performPkgsFailureActions(const ComponentManager& components);

 private:
  std::vector<std::shared_ptr<const Action>> actions_;
};

#endif
