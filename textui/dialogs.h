#ifndef ZIRADIZI_TEXTUI_DIALOGS_H
#define ZIRADIZI_TEXTUI_DIALOGS_H

// The wizard's dialogs: the abstract `Dialog` with its result codes, the
// models of the simple questions and of the pages, and the abstract factory
// `DlgMaker` through which the flow, the page models and the FreeBSD ports
// confirmation create every dialog. A model holds what its page shows and
// what the user answered; the console classes (textui/text_dialogs.h) print
// it and read the answers. Every make operation returns a new dialog that
// the caller owns; the service objects passed in are held, not owned.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/checked_pointer"
#include "packages/package.h"
#include "sources/downloader.h"
#include "sources/source_url.h"

class BuildManager;
class ComponentManager;
class ParamManager;
class Repository;
class RkComponent;

namespace textui {

// The results of Dialog::show.
enum DialogResult : int {
  kNext = 200,   // pages: go on with the next page
  kBack = 201,   // pages: return to the previous page
  kQuit = 202,   // pages: end the wizard
  kYes = 203,    // questions
  kNo = 204,     // questions
  kDone = 205,   // messages and prompts
};

class Dialog {
 public:
  virtual ~Dialog();
  // Presents the dialog from the model's current contents, waits for the
  // user and returns one of the results above. May run any number of times.
  virtual int show() = 0;
};

class DlgHello : public Dialog {};

class DlgYesNo : public Dialog {
 public:
  explicit DlgYesNo(const std::string& question) : question(question) {}
  std::string question;
};

class DlgStrongYesNo : public Dialog {
 public:
  explicit DlgStrongYesNo(const std::string& question) : question(question) {}
  std::string question;
};

class DlgMessage : public Dialog {
 public:
  explicit DlgMessage(const std::string& text) : text(text) {}
  std::string text;
};

class DlgPrompt : public Dialog {
 public:
  DlgPrompt(const std::string& prompt, const std::string& defaultAnswer)
      : prompt(prompt), defaultAnswer(defaultAnswer) {}
  std::string prompt;
  std::string defaultAnswer;
  std::string answer;
};

// The source page: the update source (normalised) and the target directory.
class DlgSource : public Dialog {
 public:
  DlgSource(const std::string& source, const std::string& target)
      : source(source), target(target) {}
  SourceUrl source;
  std::string target;
};

// The proxy page: a copy of the proxy settings (an empty host is no proxy,
// an empty user no authentication).
class DlgProxy : public Dialog {
 public:
  explicit DlgProxy(const Downloader::Proxy& proxy)
      : host(proxy.host), port(proxy.port), user(proxy.user), password(proxy.password) {}
  std::string host;
  int port;
  std::string user;
  std::string password;
};

// The releases page changes the catalogue's selection directly.
class DlgReleases : public Dialog {
 public:
  DlgReleases(BuildManager* catalogue, Repository* repository)
      : catalogue(catalogue), repository(repository) {}
  // Whether the selection may be used: at least one release, every major
  // upgrade confirmed, no incompatibility and any warning accepted.
  bool canContinue();
  BuildManager* catalogue;
  checked_pointer<Repository> repository;
};

// The installation-types page: one type name per product, in the order the
// products were first added, and whether the user asked to review the
// components (L).
class DlgInstTypes : public Dialog {
 public:
  explicit DlgInstTypes(ComponentManager* components) : components(components) {}
  // The chosen type of `productId`, appended empty when absent.
  std::string& chosenTypeOf(const std::string& productId);
  checked_pointer<ComponentManager> components;
  std::vector<std::pair<std::string, std::string> > choices;
  bool customize = false;
};

// The components page changes the component manager's selection directly;
// the flow sets the offered products before every showing.
class DlgComponents : public Dialog {
 public:
  explicit DlgComponents(ComponentManager* components);
  // Toggles `component` with the dependency question; errors pass.
  void toggle(RkComponent* component);
  ComponentManager* components;
  std::set<std::string> offeredProducts;
};

class DlgOptions : public Dialog {
 public:
  explicit DlgOptions(ParamManager* params) : params(params) {}
  ParamManager* params;
};

// The packages page: the resolved list (owned by the installer) and its
// counts, fixed at creation.
class DlgPackages : public Dialog {
 public:
  DlgPackages(const cpkgs_t& packages, Repository* repository, bool kernel);
  // True when no kernel is involved or the user typed "Yes" to installing it.
  bool confirmKernel();
  const cpkgs_t* packages;
  Repository* repository;
  int installCount = 0;
  int upgradeCount = 0;
  int removeCount = 0;
  bool kernel;
};

// The disk-space page: the required kilobytes per directory.
class DlgDiskSpace : public Dialog {
 public:
  explicit DlgDiskSpace(const std::map<std::string, int>& required) : required(required) {}
  // The verdict of the disk-space check, measured now.
  bool hasEnoughSpace() const;
  std::map<std::string, int> required;
};

// The factory of every dialog; each operation returns a new dialog owned by
// the caller.
class DlgMaker {
 public:
  virtual std::unique_ptr<Dialog> makeHello() = 0;
  virtual std::unique_ptr<Dialog> makeSource(const std::string& source,
                                             const std::string& target) = 0;
  virtual std::unique_ptr<Dialog> makeProxy(const Downloader::Proxy& proxy) = 0;
  virtual std::unique_ptr<Dialog> makeReleases(BuildManager* catalogue,
                                               Repository* repository) = 0;
  virtual std::unique_ptr<Dialog> makeInstTypes(int unused, ComponentManager* components) = 0;
  virtual std::unique_ptr<Dialog> makeComponents(ComponentManager* components,
                                                 BuildManager* catalogue) = 0;
  virtual std::unique_ptr<Dialog> makeOptions(ParamManager* params, Repository* repository) = 0;
  virtual std::unique_ptr<Dialog> makePackages(const cpkgs_t& packages, Repository* repository,
                                               bool kernel) = 0;
  virtual std::unique_ptr<Dialog> makeDiskSpace(const std::map<std::string, int>& required) = 0;
  virtual std::unique_ptr<Dialog> makeYesNo(const std::string& question) = 0;
  virtual std::unique_ptr<Dialog> makeStrongYesNo(const std::string& question) = 0;
  virtual std::unique_ptr<Dialog> makeMessage(const std::string& text) = 0;
  virtual std::unique_ptr<Dialog> makePrompt(const std::string& prompt,
                                             const std::string& defaultAnswer) = 0;
  virtual ~DlgMaker();
};

// Shows a question made by `maker` once and returns its result.
int ask(std::unique_ptr<Dialog> question);

}  // namespace textui

#endif
