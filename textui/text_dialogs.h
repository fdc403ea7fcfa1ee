/*
 * Gives the wizard's pages their console form, with a factory that hands them out. The wizard flow
 * works with the `Dialog` pointers the factory returns: it calls `show()`, takes the integer
 * result as the direction to go, and casts to the model class to read what was chosen. That is why
 * a page derives from its model, while `TextDialog` adds the reading and printing. Some pages keep
 * raw pointers to objects they do not own, so they must be dropped before those objects.
 */
#ifndef ZIRADIZI_TEXTUI_TEXT_DIALOGS_H
#define ZIRADIZI_TEXTUI_TEXT_DIALOGS_H

// The console dialogs: each derives from its model first and from
// `TextDialog` second, and overrides `show` only. `TextDlgMaker` creates
// them.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "components/param_manager.h"
#include "textui/dialogs.h"
#include "textui/text_dialog.h"

// Declared outside `textui`, because inside it the names would mean new types. The pointers and
// references below need no full definition.
class Release;
class RkCompNode;
class RkSubGroup;

namespace textui {

class TextDlgHello : public DlgHello, public TextDialog {
 public:
  int show() override;
};

// The inherited constructors take the question, and the console class adds no state of its own.
class TextDlgYesNo : public DlgYesNo, public TextDialog {
 public:
  using DlgYesNo::DlgYesNo;
  int show() override;
};

class TextDlgStrongYesNo : public DlgStrongYesNo, public TextDialog {
 public:
  using DlgStrongYesNo::DlgStrongYesNo;
  int show() override;
};

class TextDlgMessage : public DlgMessage, public TextDialog {
 public:
  using DlgMessage::DlgMessage;
  int show() override;
};

class TextDlgPrompt : public DlgPrompt, public TextDialog {
 public:
  using DlgPrompt::DlgPrompt;
  int show() override;
};

// The result of `show()` steers the wizard: next, back and quit move or end it, while another
// value leaves it on the same step, so the page is shown again.
class TextDlgSource : public DlgSource, public TextDialog {
 public:
  using DlgSource::DlgSource;
  int show() override;

 private:
  void printPage();
  void changeSource();
  void changeTargetDirectory();
};

class TextDlgProxy : public DlgProxy, public TextDialog {
 public:
  using DlgProxy::DlgProxy;
  int show() override;

 private:
  void printPage();
  void changeProxyServer();
  void changeAuthentication();
};

class TextDlgReleases : public DlgReleases, public TextDialog {
 public:
  TextDlgReleases(BuildManager* catalogue, Repository* repository);
  int show() override;

 private:
  // The release is borrowed, not owned, and null until set; the wizard drops this page before it
  // drops the catalogue.
  struct Entry {
    Release* release = nullptr;
    bool ticked = false;
    std::string productId;
    std::string productName;
  };
  void printPage();
  void toggleItem(int number);
  void askCustomerFeedback();
  std::vector<Entry> entries_;
};

class TextDlgInstTypes : public DlgInstTypes, public TextDialog {
 public:
  explicit TextDlgInstTypes(ComponentManager* components);
  int show() override;

 private:
  void printPage();
  void selectItem(int number);
  std::string currentProduct_;
};

class TextDlgComponents : public DlgComponents, public TextDialog {
 public:
  TextDlgComponents(ComponentManager* components, BuildManager* catalogue);
  int show() override;

 private:
  void printPage();
  void printNodes(const std::vector<boost::shared_ptr<RkCompNode> >& nodes);
  void toggleItem(int number);
  bool hasSubGroup(const std::vector<boost::shared_ptr<RkCompNode> >& nodes) const;
  const std::vector<boost::shared_ptr<RkCompNode> >& currentNodes() const;
  std::vector<std::pair<std::string, std::string> > offeredPairs() const;
  std::string countText(const std::string& productId) const;
  BuildManager* catalogue_;
  std::vector<std::pair<std::string, std::string> > selectedProducts_;
  std::string currentProduct_;
  // Raw pointers do not keep the subgroups alive, so the page must not outlive the component tree.
  // The wizard's releaseLoad() drops it before the component manager.
  std::vector<RkSubGroup*> path_;
};

class TextDlgOptions : public DlgOptions, public TextDialog {
 public:
  using DlgOptions::DlgOptions;
  int show() override;
  int ask();

  // The visitor that asks every parameter, component by component.
  class Asker : public ParamManager::Visitor, public TextDialog {
   public:
    void visit(const ParamPtr& param) override;
    void end() override;
    void confirmComponent();
    void askParam(const ParamPtr& param);

    // The visitor gets one parameter per call, so what has to last between calls is kept in these
    // fields. A new Asker starts without a component and with a count of 0.
    RkComponent* currentComponent = nullptr;
    int counter = 0;
    ParamPtr restart;
    bool redo = false;
  };

 private:
  void printPage();
  int mode_ = 0;
};

class TextDlgPackages : public DlgPackages, public TextDialog {
 public:
  using DlgPackages::DlgPackages;
  int show() override;

 private:
  void printPage();
  void showPackages();
};

class TextDlgDiskSpace : public DlgDiskSpace, public TextDialog {
 public:
  using DlgDiskSpace::DlgDiskSpace;
  int show() override;

 private:
  void printPage();
};

// The caller owns what it gets. The maker holds no state, so one can be made on the spot, as the
// wizard's confirmation hook does.
class TextDlgMaker : public DlgMaker {
 public:
  std::unique_ptr<Dialog> makeHello() override;
  std::unique_ptr<Dialog> makeSource(const std::string& source, const std::string& target) override;
  std::unique_ptr<Dialog> makeProxy(const Downloader::Proxy& proxy) override;
  std::unique_ptr<Dialog> makeReleases(BuildManager* catalogue, Repository* repository) override;
  std::unique_ptr<Dialog> makeInstTypes(int unused, ComponentManager* components) override;
  std::unique_ptr<Dialog> makeComponents(ComponentManager* components,
                                         BuildManager* catalogue) override;
  std::unique_ptr<Dialog> makeOptions(ParamManager* params, Repository* repository) override;
  std::unique_ptr<Dialog> makePackages(const cpkgs_t& packages, Repository* repository,
                                       bool kernel) override;
  // The key is a directory and the value the space needed there; with an empty map the wizard does
  // not show the page.
  std::unique_ptr<Dialog> makeDiskSpace(const std::map<std::string, int>& required) override;
  std::unique_ptr<Dialog> makeYesNo(const std::string& question) override;
  std::unique_ptr<Dialog> makeStrongYesNo(const std::string& question) override;
  std::unique_ptr<Dialog> makeMessage(const std::string& text) override;
  std::unique_ptr<Dialog> makePrompt(const std::string& prompt,
                                     const std::string& defaultAnswer) override;
};

// The text of `key` with its "%s" markers filled in order.
std::string fill(const char* key, const std::vector<std::string>& values);

}  // namespace textui

#endif
