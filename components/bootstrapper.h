#ifndef ZIRADIZI_COMPONENTS_BOOTSTRAPPER_H
#define ZIRADIZI_COMPONENTS_BOOTSTRAPPER_H

// `Bootstrapper`: the actions a component runs around the installation of
// its packages, as its build description's bootstrapper element declares
// them. Every component holds one by value; the build loader fills it with
// parseActions.
//
// This build keeps a copy of the element only; the actions themselves are
// read and run by the package installers.

#include <memory>

class TiXmlElement;

class Bootstrapper {
 public:
  Bootstrapper();
  ~Bootstrapper();
  Bootstrapper(const Bootstrapper& other);
  Bootstrapper& operator=(const Bootstrapper& other);

  // Keeps a copy of the bootstrapper element (null keeps nothing).
  void parseActions(const TiXmlElement* element);

  // The copied element, or null when none was given.
  const TiXmlElement* getElement() const { return element_.get(); }

 private:
  std::unique_ptr<TiXmlElement> element_;
};

#endif
