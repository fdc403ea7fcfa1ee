// The dialog base, the simple console dialogs (welcome page, questions,
// message, prompt) and the console factory.

#include <boost/format.hpp>

#include "textui/text_dialogs.h"

namespace textui {

Dialog::~Dialog() = default;
DlgMaker::~DlgMaker() = default;

// Takes over the dialog and destroys it on return, so only the result code survives. A dialog
// whose outcome sits in a field, such as the prompt with its answer, has to be held and shown by
// the caller instead.
int ask(std::unique_ptr<Dialog> question) { return question->show(); }

// Puts the values into the placeholders of the text in their order.
std::string fill(const char* key, const std::vector<std::string>& values) {
  boost::format format(TextDialog::text(key));
  // With the error bits off, too many or too few values do not throw; a placeholder without a
  // value comes out empty. The mask is set after the constructor has parsed the text, so it covers
  // only the feeding and the result.
  format.exceptions(boost::io::no_error_bits);
  for (const std::string& value : values) format % value;
  return format.str();
}

int TextDlgHello::show() {
  for (;;) {
    printHeader(text("hello_page_hdr"));
    out() << text("hello_page_body1") << "\n\n"
          << text("hello_page_body2") << "\n\n"
          << text("hello_page_body3") << "\n\n"
          << text("hello_page_bottom");
    const Answer answer = readAnswer('N');
    if (!answer.isNumber && answer.letter == 'N') return kNext;
    if (!answer.isNumber && answer.letter == 'Q') return kQuit;
    showMessage(text("wizard_listed_only"));
  }
}

int TextDlgYesNo::show() {
  for (;;) {
    out() << "\n" << question << "\n\n" << text("yesno_bottom");
    // The blank default is neither Y nor N, so a plain Enter decides nothing and the question is
    // asked again.
    const Answer answer = readAnswer(' ');
    if (!answer.isNumber && answer.letter == 'Y') return kYes;
    if (!answer.isNumber && answer.letter == 'N') return kNo;
    showMessage(text("wizard_listed_only"));
  }
}

// Stricter than the plain question: only "Yes" in this exact spelling agrees. "y" or "yes" is
// neither accepted nor taken as a refusal, and leads to another round, while the default "N"
// refuses.
int TextDlgStrongYesNo::show() {
  out() << "\n" << question << "\n";
  for (;;) {
    const std::string answer = askString(text("strong_yesno_bottom"), "N");
    if (answer == "Yes") return kYes;
    if (answer == "n" || answer == "N" || answer == "No" || answer == "no") return kNo;
    out() << text("wizard_listed_only") << "\n";
  }
}

int TextDlgMessage::show() {
  // The qualifier picks the message field; plain text is also the name of the function that looks
  // up texts by key.
  showMessage(DlgMessage::text);
  return kDone;
}

// The result code says only that the prompt is done. The typed line stays in the answer field, to
// be read while the dialog still exists.
int TextDlgPrompt::show() {
  answer = askString(prompt, defaultAnswer);
  return kDone;
}

std::unique_ptr<Dialog> TextDlgMaker::makeHello() {
  return std::unique_ptr<Dialog>(new TextDlgHello);
}
std::unique_ptr<Dialog> TextDlgMaker::makeSource(const std::string& source,
                                                 const std::string& target) {
  return std::unique_ptr<Dialog>(new TextDlgSource(source, target));
}
std::unique_ptr<Dialog> TextDlgMaker::makeProxy(const Downloader::Proxy& proxy) {
  return std::unique_ptr<Dialog>(new TextDlgProxy(proxy));
}
// Creating this page already changes the catalogue, since its constructor selects releases for
// installed products.
std::unique_ptr<Dialog> TextDlgMaker::makeReleases(BuildManager* catalogue,
                                                   Repository* repository) {
  return std::unique_ptr<Dialog>(new TextDlgReleases(catalogue, repository));
}
// The first argument has no use on the console page, which works from the components alone.
std::unique_ptr<Dialog> TextDlgMaker::makeInstTypes(int, ComponentManager* components) {
  return std::unique_ptr<Dialog>(new TextDlgInstTypes(components));
}
std::unique_ptr<Dialog> TextDlgMaker::makeComponents(ComponentManager* components,
                                                     BuildManager* catalogue) {
  return std::unique_ptr<Dialog>(new TextDlgComponents(components, catalogue));
}
std::unique_ptr<Dialog> TextDlgMaker::makeOptions(ParamManager* params, Repository*) {
  return std::unique_ptr<Dialog>(new TextDlgOptions(params));
}
// The page keeps the address of the package list, so the list must live as long as the returned
// dialog.
std::unique_ptr<Dialog> TextDlgMaker::makePackages(const cpkgs_t& packages,
                                                   Repository* repository, bool kernel) {
  return std::unique_ptr<Dialog>(new TextDlgPackages(packages, repository, kernel));
}
std::unique_ptr<Dialog> TextDlgMaker::makeDiskSpace(const std::map<std::string, int>& required) {
  return std::unique_ptr<Dialog>(new TextDlgDiskSpace(required));
}
std::unique_ptr<Dialog> TextDlgMaker::makeYesNo(const std::string& question) {
  return std::unique_ptr<Dialog>(new TextDlgYesNo(question));
}
std::unique_ptr<Dialog> TextDlgMaker::makeStrongYesNo(const std::string& question) {
  return std::unique_ptr<Dialog>(new TextDlgStrongYesNo(question));
}
std::unique_ptr<Dialog> TextDlgMaker::makeMessage(const std::string& text) {
  return std::unique_ptr<Dialog>(new TextDlgMessage(text));
}
std::unique_ptr<Dialog> TextDlgMaker::makePrompt(const std::string& prompt,
                                                 const std::string& defaultAnswer) {
  return std::unique_ptr<Dialog>(new TextDlgPrompt(prompt, defaultAnswer));
}

}  // namespace textui
