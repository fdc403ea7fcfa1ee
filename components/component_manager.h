#ifndef ZIRADIZI_COMPONENTS_COMPONENT_MANAGER_H
#define ZIRADIZI_COMPONENTS_COMPONENT_MANAGER_H

// `ComponentManager`: the component tree of the loaded releases (top-level
// nodes), their installation types and disk-space requirements.
//
// This build holds the tree and its walk; the queries and the selection
// rules are not part of it yet and fail with "<operation> is not available
// in this build.".

#include <map>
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

  // Selects (mode 0) or deselects (mode 1) the named components of a
  // product; when it ends it logs the names that matched no component.
  class MarkSpecifiedNamesComponents : public Visitor {
   public:
    MarkSpecifiedNamesComponents(ComponentManager* manager, const std::string& productId,
                                 const std::vector<std::string>& names, int mode);
    ~MarkSpecifiedNamesComponents() override;
    void visit(RkComponent* component) override;
  };

  // The empty tree.
  ComponentManager();
  virtual ~ComponentManager();
  ComponentManager(const ComponentManager&) = delete;
  ComponentManager& operator=(const ComponentManager&) = delete;

  // Walks every node of the tree with `visitor`. Each node's shared pointer
  // is held for the duration of its walk. A node that is neither a
  // component, a radio group nor a subgroup (or an empty pointer) is the
  // internal error of ComponentManager, line 690. Errors of the visitor end
  // the walk and pass on.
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
  // The top-level nodes, in the order the build loader added them; the list
  // owns them.
  nodes_t nodes;
  // Kilobytes the loaded builds need per directory.
  std::map<std::string, int> diskSpace;

 private:
  void walk(const boost::shared_ptr<RkCompNode>& node, Visitor& visitor) const;
};

#endif
