// The parameter base, the branching base and the built-in kinds.

#include "components/param.h"

#include <algorithm>

#include "core/error.h"
#include "components/component.h"
#include "components/param_manager.h"
#include "components/param_owner.h"
#include "log/log.h"

// The mask has a fixed length whatever it replaces, so a log line does not reveal how long the
// secret is.
const char kParamMaskedValue[] = "********";

namespace {

// The installation status of an owner. The component answers through
// getStatus (which refuses a status that was never computed) when it has
// one; until then the same rule is applied here to its status field.
template <typename C>
auto statusOf(const C& component, int) -> decltype(component.getStatus()) {
  return component.getStatus();
}

// The call passes 0, an int, so the overload above wins whenever C has an accessible getStatus.
// Otherwise its return type cannot be formed, the overload drops out, and 0 converts to long to
// land here.
template <typename C>
unsigned statusOf(const C& component, long) {
  if (component.status == 0) throw internal_error("RkComponent", 58);
  // An up-to-date component with a micro update pending counts as an upgrade: status 3 becomes 2.
  // Param::is_readonly treats both alike.
  if (component.status == 3 && component.microUpdate) return 2;
  return component.status;
}

}  // namespace

unsigned paramOwnerStatus(const RkComponent& component) { return statusOf(component, 0); }

// ---------------------------------------------------------------------------
// Param

Param::Param(RkComponent* owner, const std::string& paramId) : id(paramId) {
  // The first owner is stored here, so the list is never empty and callers may take
  // getOwners().front() for the product ID.
  owners_.push_back(checked_pointer<RkComponent>(owner));
}

Param::~Param() = default;

bool Param::isSet() const { return set; }

// setValue calls this only after validate has accepted the text. A kind that overrides it may
// store a normalised form, so `value` can differ from `text`.
void Param::storeValue(const std::string& newValue) { value = newValue; }

void Param::setTexts(const std::string& newName, const std::string& newDescription,
                     const std::string& newErrorMessage) {
  name = newName;
  description = newDescription;
  errorMessage = newErrorMessage;
}

void Param::setDefault(const std::string& newDefault) {
  defaultText = newDefault;
  hasDefault = true;
}

void Param::setDetection(const tinybind::ConstElement& /*element*/, bool /*lock*/) {}

void Param::addOwner(RkComponent* component) {
  for (const checked_pointer<RkComponent>& owner : owners_) {
    if (owner.get() == component) {
      // The leading :: is needed because the member string `error` hides the class of that name.
      // The throw comes before the push, so the owner list stays unchanged.
      throw ::error(3, 1, 1, 2) << "Component " << component->name << " contains param " << id
                                << " twice";
    }
  }
  owners_.push_back(checked_pointer<RkComponent>(component));
}

bool Param::setValue(const std::string& newText) {
  if (is_readonly()) {
    throw ::error(3, 1, 1, 2) << "Param::setValue: try to change read-only param";
  }
  // A secret text is never kept where a front end could send it back.
  text = isSecret() ? std::string() : newText;
  // The argument is validated, not the `text` field, which is already blank for a secret.
  if (validate(newText)) {
    storeValue(newText);
    set = true;
    valid = true;
    return true;
  }
  // The earlier value and `set` survive a refusal: after an accepted "a" and a refused "b",
  // getValue still returns "a" while `valid` is false.
  valid = false;
  return false;
}

std::string Param::getValue() const {
  // The parameter's own stored value, even while a nested setting of its
  // branch is still missing (that one reports itself as not set).
  if (Param::isSet()) return value;
  if (hasDefault) return getDefault();
  return std::string();
}

std::string Param::getDefault() const {
  if (!hasDefault) {
    throw ::error(3, 1, 1, 3) << "Param::getDefault - default value is not set for opton " << id;
  }
  ParamManager* manager = ParamManager::instance;
  // Without a manager nothing can expand macros, so the declared text is returned as written.
  if (manager == nullptr) return defaultText;
  return manager->expandDefaultOf(*this);
}

bool Param::hasUnselectedOwner() const {
  for (const checked_pointer<RkComponent>& owner : owners_) {
    if (!owner->selected) return true;
  }
  return false;
}

bool Param::is_readonly() const {
  bool result = false;
  for (const checked_pointer<RkComponent>& owner : owners_) {
    // A status of 0 throws, so the owners must have been through checkInstalled before setValue is
    // called.
    const unsigned status = paramOwnerStatus(*owner);
    if (status == 2 || status == 3) {
      result = true;
      break;
    }
  }
  LogStream(3) << "Param::is_readonly: " << id << " return " << (result ? "true" : "false")
               << std::endl;
  return result;
}

// setValue consults this to decide what `text` keeps, so `behaviour` must be assigned before the
// first value arrives.
bool Param::isSecret() const { return behaviour == SECURE || getType() == "password"; }

std::string Param::loggable(const std::string& shown) const {
  return isSecret() ? std::string(kParamMaskedValue) : shown;
}

std::string Param::rejectionText() const {
  // With the message "Bad port" and the error "too big" the result is "Bad port - too big".
  if (!errorMessage.empty()) return error.empty() ? errorMessage : errorMessage + " - " + error;
  if (!error.empty()) return error;
  return typeErrorText();
}

std::string Param::typeErrorText() const { return std::string(); }

// ---------------------------------------------------------------------------
// SubParams

SubParams::SubParams(RkComponent* owner, const std::string& paramId) : Param(owner, paramId) {}

SubParams::~SubParams() = default;

bool SubParams::isSet() const {
  if (!Param::isSet()) return false;
  const auto branch = branches_.find(value);
  if (branch == branches_.end()) return true;
  for (const ParamPtr& nested : branch->second) {
    // The call is virtual, so nested branches are checked recursively. Only the branch of the
    // current value counts; missing settings under other values do not matter.
    if (!nested->isSet()) return false;
  }
  return true;
}

void SubParams::addToBranch(const std::string& branchValue, const ParamPtr& param) {
  // The first parameter added for a value creates its branch, so no branch is ever empty.
  branches_[branchValue].push_back(param);
}

std::vector<std::string> SubParams::getBranchValues() const {
  std::vector<std::string> values;
  for (const auto& branch : branches_) values.push_back(branch.first);
  return values;
}

ParamList SubParams::getBranch(const std::string& branchValue) const {
  LogStream(3) << "DEBUG: SubParams::getBranch: br=" << branchValue << ", param ID " << id
               << std::endl;
  const auto branch = branches_.find(branchValue);
  if (branch == branches_.end()) throw internal_error("Param", 191, 3, 1, 1, 3);
  // The list is copied but its pointers are shared, so changing a parameter through the copy
  // changes the one in the branch.
  return branch->second;
}

// ---------------------------------------------------------------------------
// Built-in kinds

std::string ParamStatic::getType() const { return "static-text"; }
bool ParamStatic::validate(const std::string& /*text*/) { return true; }

// The private type names contain blanks, so that no declared type matches.
std::string ParamHidden::getType() const { return "hidden param"; }
bool ParamHidden::validate(const std::string& /*text*/) { return true; }

// All groups carry this same id, so it cannot tell one group from another.
ParamGroup::ParamGroup(RkComponent* owner) : SubParams(owner, "__SUBGROUP") {}
std::string ParamGroup::getType() const { return "group param"; }
bool ParamGroup::validate(const std::string& /*text*/) { return true; }
