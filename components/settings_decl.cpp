// The settings declarations of the build descriptions: one parameter per
// "setting" or "group" element, nested declarations in the branches of
// groups, booleans and enumerations, and the localized texts.

#include <tinyxml.h>

#include <functional>

#include "catalogue/build.h"
#include "core/error.h"
#include "components/component.h"
#include "components/param_manager.h"
#include "components/param_types.h"
#include "core/regexp.h"
#include "log/log.h"
#include "messages/messages.h"

namespace {

// The '+' also refuses an empty id, so a setting without one is rejected.
const char kSettingIdPattern[] = "^[a-zA-Z0-9_-]+$";

// The catalogue's locale without its codeset ("de_DE.UTF-8" gives "de_DE").
std::string localeWithoutCodeset() {
  const std::string& locale = Messages::getLocale();
  // Without a dot, find gives npos and substr keeps the whole text, so "C" stays "C".
  return locale.substr(0, locale.find('.'));
}

// The nested declarations of `element` that belong in a branch.
bool isDeclaration(const TiXmlElement& element) {
  return element.ValueStr() == "setting" || element.ValueStr() == "group";
}

}  // namespace

void ParamManager::createSettings(RkComponent* owner, const tinybind::ConstElement& settings) {
  for (tinybind::ConstElement child : tinybind::children(settings, "")) {
    // Top-level elements are not filtered: anything other than a setting or a group reaches create
    // and raises its error for an unsupported tag. Unknown elements nested deeper are skipped
    // instead.
    create(owner, child, boost::shared_ptr<Param>(), "");
  }
}

void ParamManager::create(RkComponent* owner, const tinybind::ConstElement& element,
                          const boost::shared_ptr<Param>& parent, const std::string& branchValue) {
  // Builds the parameter, attaches it to its parent's branch or to the top-level list, then calls
  // itself for the nested declarations. Attaching comes before the recursion so that declares,
  // which walks down from the top-level list, already finds the outer parameters while the nested
  // ones are checked.
  const TiXmlElement& xml = element.require();
  const std::string& tag = xml.ValueStr();
  boost::shared_ptr<Param> param;
  if (tag == "group") {
    param.reset(new ParamGroup(owner));
    // A group takes nothing but its description from the element; the other two texts are fixed
    // placeholders.
    param->setTexts("__group_cant_have_name__",
                    get_localized_text_from_subnode(element, "description"),
                    "__group_cant_have_errmsg__");
  } else if (tag == "setting") {
    param = createSetting(owner, element);
    if (!param) throw internal_error("ParamManager", 95, 3, 1, 1, 3);
    // Alternative components of one product may declare the same setting
    // (a database password in each of two servers): every declaration is a
    // parameter of its own component, so the one of the component selected
    // is asked, saved and exported. A reference to the id takes the first.
    const std::string product = owner->getProductId();
    // Asked before the parameter is attached, since afterwards the search would find the parameter
    // itself. A repetition is logged, not refused.
    if (declares(product, param->id)) {
      LogStream(2) << "The setting " << param->id << " of the product " << product
                   << " is declared once more in " << owner->build->config << std::endl;
    }
  } else {
    throw ::error(1, 1, 1, 3) << "Unsupported tag <" << tag << "> in config.";
  }

  if (parent) {
    // The recursion below starts only from parameters that passed this same cast, so a parent
    // without branches means a wrong call.
    SubParams* branching = dynamic_cast<SubParams*>(parent.get());
    if (branching == nullptr) throw internal_error("ParamManager", 108, 3, 1, 1, 3);
    branching->addToBranch(branchValue, param);
  } else {
    LogStream(3) << "ParamManager::create: push back " << param->id << std::endl;
    params.push_back(param);
  }

  // Types without branches stop here, so a declaration nested in an integer setting, for example,
  // creates nothing.
  if (dynamic_cast<SubParams*>(param.get()) == nullptr) return;
  const std::string type = tinybind::attribute(element, "type");
  if (tag == "setting" && type == "enum") {
    for (tinybind::ConstElement choice : tinybind::children(element, "choice")) {
      // The choice's id names the branch and is also the text that ParamEnum::validate accepts: a
      // setting inside the choice "custom" lands in the branch "custom". Declarations placed
      // directly under the enum, outside a choice, are not read.
      const std::string choiceId = tinybind::attribute(choice, "id");
      for (tinybind::ConstElement nested : tinybind::children(choice, "")) {
        if (isDeclaration(*nested.get())) create(owner, nested, param, choiceId);
      }
    }
    return;
  }
  // Settings nested in a boolean belong to its "true" branch, spelled as ParamBool::storeValue
  // writes it. A group has a single branch with an empty name.
  const std::string nestedBranch = (tag == "setting" && type == "boolean") ? "true" : "";
  for (tinybind::ConstElement nested : tinybind::children(element, "")) {
    if (isDeclaration(*nested.get())) create(owner, nested, param, nestedBranch);
  }
}

bool ParamManager::declares(const std::string& productId, const std::string& id) const {
  // A std::function held in a variable, because the lambda has to call itself for the branches.
  std::function<bool(const ParamList&)> holds = [&](const ParamList& list) {
    for (const ParamPtr& param : list) {
      // A group never counts as a declaration of the id, but its branches are still searched
      // below. The product is taken from the first owner, so every parameter needs at least one.
      if (param->id == id && dynamic_cast<const ParamGroup*>(param.get()) == nullptr &&
          param->getOwners().front()->getProductId() == productId) {
        return true;
      }
      if (const SubParams* branching = dynamic_cast<const SubParams*>(param.get())) {
        for (const auto& branch : branching->getBranches()) {
          if (holds(branch.second)) return true;
        }
      }
    }
    return false;
  };
  return holds(params);
}

boost::shared_ptr<Param> ParamManager::createSetting(RkComponent* owner,
                                                     const tinybind::ConstElement& element) {
  const TiXmlElement& xml = element.require();
  if (xml.ValueStr() != "setting") throw internal_error("ParamManager", 167, 3, 1, 1, 3);

  const std::string id = tinybind::attribute(element, "id");
  const std::string type = tinybind::attribute(element, "type");
  static const Regexp idPattern(kSettingIdPattern, false);
  // The separate newline test refuses an id of several lines however the pattern's '$' treats a
  // line end.
  if (!idPattern.match(id) || id.find('\n') != std::string::npos) {
    throw ::error(1, 1, 1, 3) << "ERROR: invalid '<setting id=' in config: '" << id << "'";
  }

  const std::string name = get_localized_text_from_subnode(element, "name");
  const std::string description = get_localized_text_from_subnode(element, "description");
  const std::string errorMessage = get_localized_text_from_subnode(element, "error-message");

  auto attr = [&](const char* attribute) { return tinybind::attribute(element, attribute); };
  boost::shared_ptr<Param> param;
  if (type == "integer") {
    // Limits are passed on as text and not checked here; a malformed one shows when a value is
    // validated, and then refuses every value.
    param.reset(new ParamInteger(owner, id, attr("min"), attr("max")));
  } else if (type == "boolean") {
    param.reset(new ParamBool(owner, id));
  } else if (type == "string") {
    param.reset(new ParamString(owner, id, attr("min-length"), attr("max-length"), attr("regex")));
  } else if (type == "password") {
    param.reset(new ParamPassword(owner, id, attr("min-length"), attr("max-length"),
                                  attr("regex"), attr("validate-with-login")));
  } else if (type == "float") {
    param.reset(new ParamFloat(owner, id, attr("min"), attr("max")));
  } else if (type == "email") {
    param.reset(new ParamEmail(owner, id));
  } else if (type == "domain-name") {
    param.reset(new ParamDomain(owner, id));
  } else if (type == "host-name") {
    param.reset(new ParamHostname(owner, id));
  } else if (type == "static-text") {
    param.reset(new ParamStatic(owner, id));
  } else if (type == "hidden") {
    param.reset(new ParamHidden(owner, id));
  } else if (type == "enum") {
    ParamEnum::choices_t choices;
    for (tinybind::ConstElement choice : tinybind::children(element, "choice")) {
      choices.emplace_back(tinybind::attribute(choice, "id"),
                           get_localized_text_from_subnode(choice, "name"));
    }
    ParamEnum* enumeration = new ParamEnum(owner, id);
    // The parameter owns the object before setChoices runs, so an exception there does not leak
    // it. The typed pointer is kept because setChoices belongs to ParamEnum.
    param.reset(enumeration);
    enumeration->setChoices(choices);
  } else if (type == "path") {
    param.reset(new ParamPath(owner, id, tinybind::booleanAttribute(element, "exists")));
  } else if (type == "url") {
    param.reset(new ParamUrl(owner, id));
  } else {
    throw ::error(1, 1, 1, 3) << "Unsupported 'setting type' in config: " << type;
  }

  param->setTexts(name, description, errorMessage);

  const std::string behaviour = attr("behaviour");
  if (behaviour == "secure") {
    param->behaviour = Param::SECURE;
  } else if (behaviour == "detectable") {
    param->behaviour = Param::DETECTABLE;
    // Detection is set up for this behaviour alone, from the "read-setting-value" child. The lock
    // takes effect for the exact text "true"; "yes" or "1" leave it off.
    const tinybind::ConstElement detection = tinybind::requiredChild(element, "read-setting-value");
    param->setDetection(detection, attr("lock") == "true");
  } else if (!behaviour.empty() && behaviour != "regular") {
    throw ::error(1, 1, 1, 3) << "Unsupported attribute 'behaviour' value " << behaviour;
  }

  // Testing the raw attribute for null tells a missing default from an empty one: default-value=""
  // sets an empty default. This runs after the detection, and a parameter that already has a
  // default keeps it.
  if (xml.Attribute("default-value") != nullptr && !param->hasDefault) {
    param->setDefault(attr("default-value"));
  }
  return param;
}

std::string ParamManager::get_localized_text_from_subnode(const tinybind::ConstElement& element,
                                                          const std::string& childName) {
  const std::string lang = localeWithoutCodeset();
  LogStream(3) << "DEBUG: ParamManager::get_localized_text_from_subnode. Find for lang=" << lang
               << std::endl;
  std::string result;
  for (tinybind::ConstElement child : tinybind::children(element, childName)) {
    // The first text that is not empty serves as the fallback, and an exact language match
    // replaces it. For "de_DE", the children "en_US" then "de_DE" give the second, while a child
    // marked "de" does not match. Without children the result is empty.
    if (result.empty()) result = tinybind::text(child);
    if (tinybind::attribute(child, "lang") == lang) result = tinybind::text(child);
  }
  return result;
}
