#ifndef ZIRADIZI_COMPONENTS_PARAM_H
#define ZIRADIZI_COMPONENTS_PARAM_H

// `Param`: one typed, validated value that a component declares in the
// "settings" element of its build description, and the branching base
// `SubParams` with the built-in kinds `ParamStatic`, `ParamHidden` and
// `ParamGroup`. The typed kinds are in components/param_types.h.
//
// Parameters live on the heap, held by boost::shared_ptr in the
// ParamManager's top-level list and in the branches of their SubParams
// parent. The owners are the components that declare the parameter; they are
// not owned and must outlive the ParamManager.
//
// A parameter is secret when its type is "password" or its behaviour is
// "secure": its value never appears in a log line, and the text field keeps
// nothing for it (the web back end sends that field back to the browser).

#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/checked_pointer"
#include "core/tinybind.h"

class RkComponent;

// The text written in place of a secret value.
extern const char kParamMaskedValue[];

class Param {
 public:
  // Behaviour values (the "behaviour" attribute of the declaration).
  enum : int { REGULAR = 0, SECURE = 1, DETECTABLE = 2 };

  // A parameter of `owner` (the component whose settings declare it).
  Param(RkComponent* owner, const std::string& id);
  virtual ~Param();
  Param(const Param&) = delete;
  Param& operator=(const Param&) = delete;

  // The type name of the declaration ("path", "boolean", ...).
  virtual std::string getType() const = 0;
  // A valid value has been stored.
  virtual bool isSet() const;
  // Whether the text is acceptable for the type; may write `error`.
  virtual bool validate(const std::string& text) = 0;
  // Writes the value field; this version copies the text unchanged.
  virtual void storeValue(const std::string& text);

  // ---- Declaration (the settings reader).
  void setTexts(const std::string& name, const std::string& description,
                const std::string& errorMessage);
  void setDefault(const std::string& text);
  // Receives, for a "detectable" setting, its "read-setting-value" element
  // and its lock flag. What detection should do is not settled: nothing is
  // kept.
  void setDetection(const tinybind::ConstElement& element, bool lock);
  // Appends a further owner; the same component twice is an error.
  void addOwner(RkComponent* component);

  // ---- Values.

  // Validates and, when valid, stores the text; returns the validity. A
  // read-only parameter throws "Param::setValue: try to change read-only
  // param".
  bool setValue(const std::string& text);
  // The stored value when one was stored (Param::isSet, whatever the nested
  // settings of its branch), else the default when declared, else "".
  std::string getValue() const;
  // The declared default with its macros and references expanded; throws
  // when none was declared.
  std::string getDefault() const;

  // ---- Owners and visibility.

  // The owners; an empty list is the internal error of Param, line 98.
  const std::vector<checked_pointer<RkComponent> >& getOwners() const {
    if (owners_.empty()) throw internal_error("Param", 98, 3, 1, 1, 3);
    return owners_;
  }
  // Some owner is not selected.
  bool hasUnselectedOwner() const;
  // Some owner is already installed (status 2 upgrade or 3 up2date), so the
  // value must not change. Logs the answer at level 3.
  bool is_readonly() const;
  // The type is "password" or the behaviour "secure".
  bool isSecret() const;
  // The value as a log line may show it: the mask for a secret parameter.
  std::string loggable(const std::string& value) const;

  // ---- Why a value was refused, in the user's language.

  // The text every front end shows for a refused value: the declared error
  // message, followed by " - " and the validation's own text when it has
  // one; without a declared message, the validation's own text, else the
  // type's catalogue text (typeErrorText).
  std::string rejectionText() const;
  // The type's catalogue text for a refused value ("err_not_email" ...);
  // "" for a type without one.
  virtual std::string typeErrorText() const;

  // ---- Plain data, read by the walks and the front ends.

  // The stored, normalised value; written only by a successful setValue.
  std::string value;
  // The last text given to setValue, valid or not; always "" for a secret
  // parameter.
  std::string text;
  // Why the last validation failed (path and password types, and a number
  // outside the limits of an integer or float), in the user's language.
  std::string error;
  const std::string id;
  std::string defaultText;
  bool hasDefault = false;
  bool valid = true;
  std::string name;
  std::string description;
  std::string errorMessage;
  bool set = false;
  int behaviour = REGULAR;

 private:
  std::vector<checked_pointer<RkComponent> > owners_;
};

typedef boost::shared_ptr<Param> ParamPtr;
typedef std::vector<ParamPtr> ParamList;

// A parameter with branches: for each value that has nested settings, the
// nested parameters in declaration order.
class SubParams : public Param {
 public:
  SubParams(RkComponent* owner, const std::string& id);
  ~SubParams() override;

  // Set when a valid value is stored and every nested parameter of that
  // value's branch (when it has one) is set.
  bool isSet() const override;

  void addToBranch(const std::string& branchValue, const ParamPtr& param);
  // The branch values in ascending byte order.
  std::vector<std::string> getBranchValues() const;
  // A copy of one branch; a value without branch is the internal error of
  // Param, line 191.
  ParamList getBranch(const std::string& branchValue) const;
  // Every branch, by value, without the log line of getBranch.
  const std::map<std::string, ParamList>& getBranches() const { return branches_; }

 private:
  std::map<std::string, ParamList> branches_;
};

// Type "static-text": shown only, never loaded, saved or validated.
class ParamStatic : public Param {
 public:
  ParamStatic(RkComponent* owner, const std::string& id) : Param(owner, id) {}
  std::string getType() const override;
  bool validate(const std::string& text) override;
};

// Type "hidden": never shown, loaded or saved, but exported when set.
class ParamHidden : public Param {
 public:
  ParamHidden(RkComponent* owner, const std::string& id) : Param(owner, id) {}
  std::string getType() const override;
  bool validate(const std::string& text) override;
};

// A "group" element: nested settings with a description, in the branch of
// the empty value. Its value is never stored, so it is never set.
class ParamGroup : public SubParams {
 public:
  explicit ParamGroup(RkComponent* owner);
  std::string getType() const override;
  bool validate(const std::string& text) override;
};

#endif
