#ifndef ZIRADIZI_COMPONENTS_COMPONENT_H
#define ZIRADIZI_COMPONENTS_COMPONENT_H

// `Component`: a component as the build description defines it, and
// `RkComponent`, the installable component of the component tree (a node of
// the tree and a Component).
//
// The package kind of a component is not known to this build: the isXBased
// queries fail with "Component::isStdBased is not available in this build."
// and the like.

#include <string>

// A node of the component tree: a component, a subgroup or a radio group.
class RkCompNode {
 public:
  RkCompNode() = default;
  virtual ~RkCompNode();
  RkCompNode(const RkCompNode&) = delete;
  RkCompNode& operator=(const RkCompNode&) = delete;
};

class Component {
 public:
  Component() = default;
  virtual ~Component();

  // True when the component's first package is of that kind: a shell-script
  // package, an RPM, a FreeBSD package, a .deb.
  bool isStdBased() const;
  bool isRpmBased() const;
  bool isPkgBased() const;
  bool isDebBased() const;

  std::string name;
  std::string description;
};

class RkComponent : public RkCompNode, public Component {
 public:
  RkComponent() = default;
  ~RkComponent() override;
};

#endif
