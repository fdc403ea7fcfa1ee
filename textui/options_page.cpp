// The component parameters page and its asking walk.

#include "core/error.h"
#include "components/component.h"
#include "components/param_types.h"
#include "textui/text_dialogs.h"

namespace textui {

namespace {

// A parameter with several owners is asked under its first one. The owner list must not be empty,
// since front() would then be undefined.
RkComponent* componentOf(const Param& param) { return param.getOwners().front().get(); }

}  // namespace

// Besides printing, this sets mode_, by which show() judges the answer: 1 when nothing is
// configured, 0 when everything is, 2 in between. With 5 components to configure and 2 done, the
// text says 3 and the mode is 2.
void TextDlgOptions::printPage() {
  if (params == nullptr) throw INTERNAL_ERROR();
  printHeader(text("options_page_hdr"));
  const int toConfigure = params->countComponentsToConfigure();
  const int configured = params->countConfiguredComponents();
  out() << toConfigure << text("options_page_body1");
  // Tested first, so zero components to configure also gives mode 1, not 0.
  if (configured == 0) {
    out() << text("options_page_body3") << "\n" << text("options_page_bottom");
    mode_ = 1;
  } else if (configured == toConfigure) {
    out() << text("options_page_body4") << "\n" << text("options_page_bottom3");
    mode_ = 0;
  } else {
    out() << fill("options_page_body2", {std::to_string(toConfigure - configured)})
          << text("options_page_bottom2");
    mode_ = 2;
  }
}

int TextDlgOptions::show() {
  for (;;) {
    printPage();
    const Answer answer = readAnswer('N');
    // A number becomes letter 0, which matches no choice and ends in the message below.
    const char letter = answer.isNumber ? 0 : answer.letter;
    if (letter == 'L') return kBack;
    if (letter == 'Q') return kQuit;
    // N moves on only when everything is configured, otherwise it starts the questions. R does so
    // in mode 0, U in modes 0 and 2.
    if (letter == 'N') return mode_ == 0 ? kNext : ask();
    if ((letter == 'R' && mode_ == 0) || (letter == 'U' && mode_ != 1)) return ask();
    showMessage(text("wizard_listed_only"));
  }
}

// One Asker serves all passes. Its flags and counter are reset each time, but `restart` is kept,
// so a repeated pass is handed the first parameter of the component to be asked again.
int TextDlgOptions::ask() {
  Asker asker;
  do {
    asker.redo = false;
    asker.currentComponent = nullptr;
    asker.counter = 0;
    params->accept(asker, asker.restart.get(), true);
  } while (asker.redo);
  return kNext;
}

// A change of component is noticed by comparing with the previous parameter only, so the
// parameters of one component have to arrive together. The finished component is confirmed before
// the next one starts.
void TextDlgOptions::Asker::visit(const ParamPtr& param) {
  // After R the remaining visits of this pass do nothing.
  if (redo) return;
  RkComponent* component = componentOf(*param);
  if (component != currentComponent) {
    if (currentComponent != nullptr) {
      confirmComponent();
      // Leaving before `restart` moves on keeps it at the component the user wants to repeat.
      if (redo) return;
    }
    ++counter;
    currentComponent = component;
    restart = param;
    out() << "\n\n" << counter << ") Component: " << component->name << "\n\n";
  }
  askParam(param);
}

// The last component has no successor whose first parameter would trigger its confirmation, so it
// is confirmed here. If nothing was visited, currentComponent is null and no question appears.
void TextDlgOptions::Asker::end() {
  if (!redo) confirmComponent();
}

void TextDlgOptions::Asker::confirmComponent() {
  while (currentComponent != nullptr) {
    out() << fill("options_page_body5", {currentComponent->name});
    const Answer answer = readAnswer('N');
    if (!answer.isNumber && answer.letter == 'N') return;
    if (!answer.isNumber && answer.letter == 'R') {
      redo = true;
      return;
    }
    showMessage(text("wizard_listed_only"));
  }
}

// The first matching type decides how the value is asked, and plain text input is the fallback. A
// rejected entry prints the reason and asks again.
void TextDlgOptions::Asker::askParam(const ParamPtr& param) {
  Param& p = *param;
  const std::string offered = p.getValue();
  if (auto* choices = dynamic_cast<ParamEnum*>(&p)) {
    out() << p.description << "\n";
    // The first choice is the default when the current value matches none of them.
    int defaultNumber = 1;
    for (std::size_t i = 0; i < choices->choices.size(); ++i) {
      out() << "  " << i + 1 << ") " << choices->choices[i].second << "\n";
      if (choices->choices[i].first == offered) defaultNumber = static_cast<int>(i) + 1;
    }
    for (;;) {
      out() << fill("options_page_body7", {std::to_string(defaultNumber)});
      const Answer answer = readAnswer('N');
      // Zero stands for no valid answer. Choices are numbered from 1, hence the index chosen - 1.
      int chosen = 0;
      if (answer.isNumber && answer.number >= 1 &&
          answer.number <= static_cast<int>(choices->choices.size())) {
        chosen = answer.number;
      } else if (!answer.isNumber && answer.letter == 'N') {
        chosen = defaultNumber;
      }
      if (chosen != 0) {
        p.setValue(choices->choices[chosen - 1].first);
        return;
      }
      showMessage(text("wizard_listed_only"));
    }
  }
  if (dynamic_cast<ParamBool*>(&p) != nullptr) {
    out() << p.description << "\n";
    // The stored "true" and "false" are offered as "yes" and "no", any other value as it is.
    const std::string shown = offered == "true" ? "yes" : offered == "false" ? "no" : offered;
    while (!p.setValue(askString(p.name, shown))) out() << p.rejectionText() << "\n";
    return;
  }
  // This type only prints a heading: nothing is asked and no value is set.
  if (dynamic_cast<SubParams*>(&p) != nullptr) {
    out() << "\n\n --- " << p.description << " ---\n\n";
    return;
  }
  if (dynamic_cast<ParamPassword*>(&p) != nullptr) {
    out() << p.description << "\n";
    while (!p.setValue(askPassword(p.name, offered))) out() << p.rejectionText() << "\n";
    return;
  }
  // Shown but not asked: the value becomes the default. The hidden type below does the same
  // without printing anything.
  if (dynamic_cast<ParamStatic*>(&p) != nullptr) {
    out() << "\n" << p.description << "\n" << p.name << ": " << p.getDefault() << "\n\n";
    p.setValue(p.getDefault());
    return;
  }
  if (dynamic_cast<ParamHidden*>(&p) != nullptr) {
    p.setValue(p.getDefault());
    return;
  }
  out() << p.description << "\n";
  if (p.isSecret()) {
    // A secret value is never shown and never echoed.
    while (!p.setValue(askHidden(p.name, offered))) out() << p.rejectionText() << "\n";
    return;
  }
  while (!p.setValue(askString(p.name, offered))) out() << p.rejectionText() << "\n";
}

}  // namespace textui
