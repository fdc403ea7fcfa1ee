#include "components/bootstrapper.h"

#include <tinyxml.h>

namespace {

std::unique_ptr<TiXmlElement> copyOf(const TiXmlElement* element) {
  if (element == nullptr) return nullptr;
  return std::unique_ptr<TiXmlElement>(new TiXmlElement(*element));
}

}  // namespace

Bootstrapper::Bootstrapper() = default;

Bootstrapper::~Bootstrapper() = default;

Bootstrapper::Bootstrapper(const Bootstrapper& other) : element_(copyOf(other.element_.get())) {}

Bootstrapper& Bootstrapper::operator=(const Bootstrapper& other) {
  if (this != &other) element_ = copyOf(other.element_.get());
  return *this;
}

void Bootstrapper::parseActions(const TiXmlElement* element) { element_ = copyOf(element); }
