#ifndef ZIRADIZI_COMPONENTS_PARAM_TYPES_H
#define ZIRADIZI_COMPONENTS_PARAM_TYPES_H

// The typed parameters: one class per declared setting type, each with its
// type name, its validation rule, the catalogue text that says why a value
// was refused (none for "path" and "password", whose validation always gives
// its own text, nor for "string" and "enum", which say why only through
// their declared error message) and, for "path" and "boolean", the
// normalisation of the stored value.
//
// The fixed patterns (url, host name, float, path) must cover the whole text,
// and the types "path", "url", "host-name", "domain-name", "email",
// "integer" and "float" refuse every control byte (below 0x20, and 0x7F):
// the stored raw text reaches the products' scripts, so a second line must
// never slip through. Declared patterns ("regex" of string and password)
// follow the general rules of Regexp. Limits are kept as declared texts and
// read at each validation: a malformed limit makes every text invalid. A
// number of "integer" or "float" outside its limits says so in the error
// field, with the range as declared ("param_number_*").

#include <string>
#include <utility>
#include <vector>

#include "components/param.h"

class ParamPath : public Param {
 public:
  ParamPath(RkComponent* owner, const std::string& id, bool exists);
  std::string getType() const override;
  bool validate(const std::string& text) override;
  // The text without its trailing '/' characters.
  void storeValue(const std::string& text) override;

  // The path must exist.
  const bool exists;
};

class ParamUrl : public Param {
 public:
  ParamUrl(RkComponent* owner, const std::string& id) : Param(owner, id) {}
  std::string getType() const override;
  bool validate(const std::string& text) override;
  std::string typeErrorText() const override;
};

class ParamBool : public SubParams {
 public:
  ParamBool(RkComponent* owner, const std::string& id) : SubParams(owner, id) {}
  std::string getType() const override;
  // "true", "y", "yes", "false", "n", "no", in any case.
  bool validate(const std::string& text) override;
  // "err_bool_val" with the refused text and the parameter's name.
  std::string typeErrorText() const override;
  // Stores "true" or "false"; any other text is the internal error of
  // ParamBool, line 40.
  void storeValue(const std::string& text) override;
};

class ParamHostname : public Param {
 public:
  ParamHostname(RkComponent* owner, const std::string& id) : Param(owner, id) {}
  std::string getType() const override;
  bool validate(const std::string& text) override;
  std::string typeErrorText() const override;
};

class ParamDomain : public Param {
 public:
  ParamDomain(RkComponent* owner, const std::string& id) : Param(owner, id) {}
  std::string getType() const override;
  bool validate(const std::string& text) override;
  std::string typeErrorText() const override;
};

class ParamInteger : public Param {
 public:
  ParamInteger(RkComponent* owner, const std::string& id, const std::string& minimum,
               const std::string& maximum);
  std::string getType() const override;
  bool validate(const std::string& text) override;
  std::string typeErrorText() const override;

  const std::string minimum;
  const std::string maximum;
};

class ParamEnum : public SubParams {
 public:
  typedef std::vector<std::pair<std::string, std::string> > choices_t;  // (id, name)

  ParamEnum(RkComponent* owner, const std::string& id) : SubParams(owner, id) {}
  std::string getType() const override;
  // Equal, byte for byte, to the id of a choice.
  bool validate(const std::string& text) override;
  void setChoices(const choices_t& newChoices);

  choices_t choices;
};

class ParamString : public Param {
 public:
  ParamString(RkComponent* owner, const std::string& id, const std::string& minimumLength,
              const std::string& maximumLength, const std::string& pattern);
  std::string getType() const override;
  bool validate(const std::string& text) override;

  const std::string minimumLength;
  const std::string maximumLength;
  const std::string pattern;
};

class ParamPassword : public Param {
 public:
  ParamPassword(RkComponent* owner, const std::string& id, const std::string& minimumLength,
                const std::string& maximumLength, const std::string& pattern,
                const std::string& validateWithLogin);
  std::string getType() const override;
  bool validate(const std::string& text) override;

  const std::string minimumLength;
  const std::string maximumLength;
  const std::string pattern;
  // Stored as declared; nothing reads it.
  const std::string validateWithLogin;
};

class ParamFloat : public Param {
 public:
  ParamFloat(RkComponent* owner, const std::string& id, const std::string& minimum,
             const std::string& maximum);
  std::string getType() const override;
  bool validate(const std::string& text) override;
  std::string typeErrorText() const override;

  const std::string minimum;
  const std::string maximum;
};

class ParamEmail : public Param {
 public:
  ParamEmail(RkComponent* owner, const std::string& id) : Param(owner, id) {}
  std::string getType() const override;
  bool validate(const std::string& text) override;
  std::string typeErrorText() const override;
};

#endif
