#ifndef ZIRADIZI_COMPONENTS_COMPONENT_MANAGER_H
#define ZIRADIZI_COMPONENTS_COMPONENT_MANAGER_H

// `ComponentManager`: the component tree of the loaded releases (top-level
// nodes), their installation types and disk-space requirements.
//
// This build has no component tree: creating the manager fails with
// "ComponentManager is not available in this build.".

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "catalogue/inst_types.h"
#include "components/component.h"

class RkRadioGroup;
class RkSubGroup;

class ComponentManager {
 public:
  typedef std::vector<boost::shared_ptr<RkCompNode> > nodes_t;
  typedef nodes_t::const_iterator NodeIterator;

  // A walk of the component tree. A component gets visit; a radio group
  // beginRadioGroup, visit for each member, endRadioGroup; a subgroup
  // beginSubGroup, the walk of each child, endSubGroup.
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

  // Selects (mode 0) or deselects (mode 1) the named components of a
  // product; when it ends it logs the names that matched no component.
  class MarkSpecifiedNamesComponents : public Visitor {
   public:
    MarkSpecifiedNamesComponents(ComponentManager* manager, const std::string& productId,
                                 const std::vector<std::string>& names, int mode);
    ~MarkSpecifiedNamesComponents() override;
    void visit(RkComponent* component) override;
  };

  ComponentManager();
  virtual ~ComponentManager();
  ComponentManager(const ComponentManager&) = delete;
  ComponentManager& operator=(const ComponentManager&) = delete;

  void accept(Visitor& visitor) const;

  // The top-level nodes, in the order the build loader added them.
  const nodes_t& getTopNodes() const;

  // The product's component "base" (any product for the empty id), else its
  // first component; never null; an empty tree is an `error`.
  RkComponent* getMainComponent(const std::string& productId) const;

  // Names of the unselected, not up-to-date components that `component`
  // requires.
  std::vector<std::string> getComponentsForCheckWith(RkComponent* component) const;

  // Selects (or deselects) every component of a node range, for one product
  // or, with the empty id, for all products.
  void selectAll(NodeIterator first, NodeIterator last, bool select, const std::string& productId);

  // The installation types of the loaded products.
  InstTypesData instTypes;
};

#endif
