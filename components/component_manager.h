#ifndef ZIRADIZI_COMPONENTS_COMPONENT_MANAGER_H
#define ZIRADIZI_COMPONENTS_COMPONENT_MANAGER_H

// `ComponentManager`: the component tree of the loaded releases (top-level
// nodes), their installation types and disk-space requirements, with the
// queries and the selection rules over the tree.
//
// Every component the build loader creates is kept, in creation order, in
// one list of shared pointers (`components`). The tree's nodes, the subgroup
// children and the tree edits use those same shared objects; radio groups
// refer to their members by plain pointer, backed by that list. So a
// component placed twice is one object, and a component that left the tree
// stays alive until the manager goes.
//
// The walk (accept) is depth-first in list order. Queries and selection
// rules are visitors; other parts of the program add their own.

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "catalogue/inst_types.h"
#include "components/component.h"
#include "packages/package.h"

class Release;
class Repository;
class RkGroup;
class RkRadioGroup;
class RkSubGroup;
class SystemSpecificConfigurator;

class ComponentManager {
 public:
  typedef std::vector<boost::shared_ptr<RkCompNode> > nodes_t;
  typedef nodes_t::const_iterator NodeIterator;

  // Thrown by find_and_edit once it has edited the tree, to end every level
  // of its search; its callers catch it.
  class done {};

  // A walk of the component tree (accept), depth-first in list order. A
  // component gets visit; a radio group beginRadioGroup, visit for each
  // member, endRadioGroup; a subgroup beginSubGroup, the walk of each child,
  // endSubGroup. reserved is never called by the walk.
  class Visitor {
   public:
    virtual void visit(RkComponent* component) = 0;
    virtual void reserved() {}
    virtual void beginRadioGroup(RkRadioGroup* /*group*/) {}
    virtual void beginSubGroup(RkSubGroup* /*group*/) {}
    virtual void endSubGroup(RkSubGroup* /*group*/) {}
    virtual void endRadioGroup(RkRadioGroup* /*group*/) {}
    virtual ~Visitor();
  };

  // Computes the installation status of every component it visits. The
  // constructor reports the progress step "checking_comps_status" and logs
  // its text. `configurator` may be null.
  class CheckInstalled : public Visitor {
   public:
    CheckInstalled(const Repository* repository, SystemSpecificConfigurator* configurator);
    void visit(RkComponent* component) override;

   private:
    const Repository* repository_;
    SystemSpecificConfigurator* configurator_;
  };

  // Selects every component that is not legacy and can be upgraded.
  class MarkComponentsForUpgrade : public Visitor {
   public:
    void visit(RkComponent* component) override;
  };

  // Counts the items of one product and the selected ones: a component
  // outside radio groups counts once, a radio group of the product counts
  // once (selected when a member is). The empty id counts components and
  // radio groups with an empty product id.
  class SelectedCounter : public Visitor {
   public:
    explicit SelectedCounter(const std::string& productId);
    void visit(RkComponent* component) override;
    void beginRadioGroup(RkRadioGroup* group) override;
    void endRadioGroup(RkRadioGroup* group) override;

    int getItemCount() const { return items_; }
    int getSelectedCount() const { return selectedItems_; }

   private:
    std::string productId_;
    int items_ = 0;
    int selectedItems_ = 0;
    bool insideRadioGroup_ = false;
  };

  // Selects (mode 0) or deselects (mode 1) the named components and radio
  // groups of a product (of any product for the empty id). A name matches
  // only the first such component or group in walk order; up-to-date and
  // unavailable components are skipped with a level-2 line. A further
  // component of that name in the product of the first is named in a
  // warning ("warn_duplicate_component", once per name). When it is
  // destroyed it logs the names that matched nothing.
  class MarkSpecifiedNamesComponents : public Visitor {
   public:
    MarkSpecifiedNamesComponents(ComponentManager* manager, const std::string& productId,
                                 const std::vector<std::string>& names, int mode);
    ~MarkSpecifiedNamesComponents() override;
    void visit(RkComponent* component) override;
    void beginRadioGroup(RkRadioGroup* group) override;

    // The components this walk selected, in the order it selected them.
    const std::vector<RkComponent*>& getSelectedComponents() const { return selectedNow_; }
    // The names no component of the product has had so far.
    const std::set<std::string>& unmatchedNames() const { return unmatched_; }

   private:
    void change(RkComponent* component);
    void warnIfSecond(const RkComponent* component);

    // Kept from the constructor; the walk does not consult it.
    [[maybe_unused]] ComponentManager* manager_;
    std::string productId_;
    int mode_;
    std::set<std::string> unmatched_;
    // Name -> product id of the component each matched name matched.
    std::map<std::string, std::string> matched_;
    std::set<std::string> warnedTwice_;
    std::vector<RkComponent*> selectedNow_;
  };

  // Closes the selection over the components' requirements: for each
  // component that starts the closure (selected ones for MarkNeedForChecked,
  // required ones for MarkNeedForRequired) the components it requires are
  // selected, and so on for each component so selected, at once and depth
  // first, whatever their place in the tree. Each component is followed
  // once per walk, so requirement cycles end.
  class MarkNeedForChecked : public Visitor {
   public:
    explicit MarkNeedForChecked(ComponentManager* manager);
    void visit(RkComponent* component) override;

   protected:
    MarkNeedForChecked(ComponentManager* manager, const char* logName);
    virtual bool startsClosure(const RkComponent* component) const;

   private:
    void follow(RkComponent* component);

    ComponentManager* manager_;
    const char* logName_;
    std::set<const RkComponent*> followed_;
  };

  class MarkNeedForRequired : public MarkNeedForChecked {
   public:
    explicit MarkNeedForRequired(ComponentManager* manager);

   protected:
    bool startsClosure(const RkComponent* component) const override;
  };

  // Collects the pairs (selected component, unselected component it
  // requires); up-to-date components take no part.
  class NeedAlsoForSelected : public Visitor {
   public:
    void visit(RkComponent* component) override;
    std::vector<std::pair<RkComponent*, RkComponent*> > getRequiredPairs() const;

   private:
    std::vector<RkComponent*> selected_;
    std::vector<RkComponent*> unselected_;
  };

  // Drops from each radio group the alternatives that may not be switched
  // to, then (in apply) removes the groups left empty and replaces each
  // group left with one member by that member, which takes the group's
  // name. The walk must follow the installation check. apply() edits the
  // tree; a remover destroyed before apply() applies then, logging errors.
  class ShriveledRadioGroupsRemover : public Visitor {
   public:
    explicit ShriveledRadioGroupsRemover(ComponentManager* manager);
    ~ShriveledRadioGroupsRemover() override;
    void visit(RkComponent* component) override;
    void beginRadioGroup(RkRadioGroup* group) override;

    void apply();

   private:
    ComponentManager* manager_;
    RkRadioGroup* pending_ = nullptr;
    std::vector<RkRadioGroup*> toRemove_;
    std::vector<std::pair<RkRadioGroup*, RkComponent*> > replacements_;
    bool applied_ = false;
  };

  // The empty tree.
  ComponentManager();
  virtual ~ComponentManager();
  ComponentManager(const ComponentManager&) = delete;
  ComponentManager& operator=(const ComponentManager&) = delete;

  // Creates a component of `build`, keeps it in the list of components and
  // returns it. The caller places the shared pointer in the tree.
  boost::shared_ptr<RkComponent> createComponent(
      const boost::shared_ptr<Build>& build, const std::string& name,
      const std::string& description, const std::string& environment,
      const std::vector<KeyPackageSet>& keyPackageSets);
  // The list's shared pointer of a component; empty when the manager does
  // not hold it.
  boost::shared_ptr<RkComponent> sharedComponent(const RkComponent* component) const;

  // Walks every node of the tree with `visitor`. Each node's shared pointer
  // is held for the duration of its walk. A node that is neither a
  // component, a radio group nor a subgroup (or an empty pointer) is the
  // internal error of ComponentManager, line 690. Errors of the visitor end
  // the walk and pass on.
  void accept(Visitor& visitor) const;

  // The top-level nodes, in the order the build loader added them.
  const nodes_t& getTopNodes() const;

  // Whether a selected component comes from a build of that very release.
  bool isSelectedFromRelease(const Release* release) const;
  bool isAnySelected() const;
  // Whether every component is up to date (a pending micro-update counts as
  // not).
  bool isAllInstalled() const;
  // Selects every component of the product (of all products for the empty
  // id) and flags it required, the members of a radio group in turn, so
  // that its last member stays selected.
  void markAllAsRequired(const std::string& productId) const;
  // Selects (or deselects) every component of a node range, for one product
  // or, with the empty id, for all products. Subgroups are entered, a radio
  // group acts through its current member; legacy and unavailable
  // components are skipped, and required ones when deselecting.
  void selectAll(NodeIterator first, NodeIterator last, bool select, const std::string& productId);

  // Among the top-level components: the product's first one named "base",
  // else its first one (any product for the empty id). An empty tree is the
  // error "err_binf3_nocomps2"; no component of the product the internal
  // error of ComponentManager, line 78.
  RkComponent* getMainComponent(const std::string& productId) const;
  // The same rule, null when the product (or, for the empty id, any
  // product) has no top-level component, an empty tree included.
  RkComponent* findMainComponent(const std::string& productId) const;
  // Selects the main component of any product and flags it required.
  void requireMainComponent();

  // "<product id>/<name>" (the bare name without a product id) of every
  // selected component, in walk order.
  std::vector<std::string> getSelection() const;
  // Names of the unselected, not up-to-date components that `component`
  // requires, in walk order.
  std::vector<std::string> getComponentsForCheckWith(RkComponent* component) const;
  // Names of the selected, not up-to-date components that require
  // `component`, in walk order.
  std::vector<std::string> getComponentsForUncheckWith(RkComponent* component) const;
  // The container-template names of the selected components, sorted,
  // without repeats.
  std::vector<std::string> getKXTemplListToInstall() const;

  // Package lists of the selection (component_packages.cpp). The two
  // install lists append to `list` the repository's packages of the
  // selected components, in walk order, each component's build packages
  // (bootstrapper packages) then, for the main list only, the present key
  // packages of its first key-package set; a package whose name the list
  // already holds, or whose same or newer version is installed, is left
  // out. A listed package the repository lacks is the error
  // "err_misheaders" (what was appended stays). `configurator` may be null.
  // A live ProductsProgress counts every package appended.
  void getPackagesToInstall(cpkgs_t& list, const Repository* repository,
                            SystemSpecificConfigurator* configurator) const;
  void getBootstrapperPackagesToInstall(cpkgs_t& list, const Repository* repository) const;
  // The installed packages the selected components ask to remove, by name,
  // in walk order (a name listed twice comes twice).
  std::vector<std::string> getPackagesToRemove(const Repository* repository) const;
  // The unselected components whose build packages (type 'b', or 't' as
  // the RPM installer retypes them) the resolved `list` holds without a
  // selected component claiming them; sorted, no repeats.
  std::vector<std::string> needAlso(const cpkgs_t& list) const;

  // Adds the kilobytes to the directory's entry of the disk-space table.
  void addDiskSpace(const std::string& directory, int kilobytes);
  // Copies every non-zero entry of the disk-space table into `table`; a
  // directory already there keeps its value.
  void getDiskSpaceRequirements(std::map<std::string, int>& table) const;

  // Before a listed selection of the command line changes anything: a name
  // whose first component of the product (any product for the empty id) is
  // unavailable ends the run with "err_comp_notavail" naming it.
  void checkListedComponentsAvailable(const std::string& productId,
                                      const std::vector<std::string>& names) const;

  // The installation types of the loaded products.
  InstTypesData instTypes;
  // The top-level nodes, in the order the build loader added them; the list
  // owns them.
  nodes_t nodes;
  // Kilobytes the loaded builds need per directory.
  std::map<std::string, int> diskSpace;
  // Every component the build loader created, in creation order.
  std::vector<boost::shared_ptr<RkComponent> > components;

 private:
  void walk(const boost::shared_ptr<RkCompNode>& node, Visitor& visitor) const;
};

// Tree edits of the radio-group clean-up. find_and_edit searches `list` and
// the subgroups below it for `group`; with a replacement it puts that
// component in the group's place (moved to the place of the list's first
// group, see the .cpp), without one it removes the place. After an edit it
// throws ComponentManager::done.
void find_and_edit(ComponentManager::nodes_t& list, const RkGroup* group,
                   const boost::shared_ptr<RkComponent>& replacement);
// Replace `group` by `component` (or remove it) anywhere in the manager's
// tree; a group not found is logged.
void edit_components_tree_replace(ComponentManager* manager, RkRadioGroup* group,
                                  RkComponent* component);
void edit_components_tree_remove(ComponentManager* manager, RkRadioGroup* group);

#endif
