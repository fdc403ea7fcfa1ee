// SelfUpgrade::get_arguments_with_state: the argument vector with which the
// wizard and the web interface restart into a new installer, so that it
// carries on with the same source, target, proxy and selected releases.
// Declared with the rest of the self-upgrade below the catalogue; defined
// here because it walks the catalogue.

#include <boost/shared_ptr.hpp>

#include <deque>
#include <string>
#include <vector>

#include "catalogue/build_manager.h"
#include "catalogue/release.h"
#include "core/checked_pointer"
#include "core/error.h"
#include "core/utils.h"
#include "log/log.h"
#include "self_upgrade/self_upgrade.h"
#include "sources/source_url.h"

namespace {

// The product that the option parser takes when none is named.
const char* const kPanelProduct = "tarvo";

// The arguments of the last call, and the texts it added to the start-up
// ones; both stay as they are until the next call (a deque never moves the
// texts it holds while it grows).
std::vector<char*>& argumentList() {
  static std::vector<char*> list;
  return list;
}

std::deque<std::string>& addedTexts() {
  static std::deque<std::string> texts;
  return texts;
}

void append(const std::string& text) {
  addedTexts().push_back(text);
  argumentList().push_back(&addedTexts().back()[0]);
}

// The selection options of the catalogue's selected releases, in catalogue
// order: the panel's releases need no product option while no other product
// was named, and each change of product names the product once.
class SelectionArguments : public BuildManager::Visitor {
 public:
  void visitRelease(boost::shared_ptr<Release> release) override {
    if (!release->selected) return;
    const std::string& product = release->prod()->id;
    if (product.empty()) throw INTERNAL_ERROR();
    if (current_.empty() && product == kPanelProduct) {
      appendRelease(*release);
      return;
    }
    if (product != current_) {
      current_ = product;
      append("--select-product-id");
      append(product);
    }
    appendRelease(*release);
  }
  void visitAddon(Addon& /*addon*/) override {}
  void visitBuild(Build& /*build*/) override {}

 private:
  static void appendRelease(const Release& release) {
    append("--select-release-id");
    append(release.id);
  }

  std::string current_;
};

}  // namespace

char** SelfUpgrade::get_arguments_with_state(const char* mode, const SourceUrl& source,
                                             const std::string& target,
                                             const Downloader::Proxy& proxy,
                                             checked_autoclean_pointer<BuildManager>& catalogue) {
  LogStream(3) << "DEBUG: SelfUpgrade::get_arguments_with_state entry.\n";
  std::vector<char*>& list = argumentList();
  list.clear();
  addedTexts().clear();
  for (const std::string& argument : startupArguments()) {
    list.push_back(const_cast<char*>(argument.c_str()));
  }

  append("--source");
  append(source.str());
  append("--target");
  append(target);

  if (!proxy.host.empty()) {
    append("--proxy-host");
    append(proxy.host);
    append("--proxy-port");
    append(std::to_string(proxy.port));
    if (!proxy.user.empty()) {
      append("--proxy-user");
      append(proxy.user);
      handOverProxyPassword(proxy.password);
    }
  }

  if (catalogue.holds()) {
    SelectionArguments selection;
    catalogue->accept(selection);
  }

  append("--disable-browser");
  append("--set-user-interaction-mode");
  append(mode != nullptr ? mode : "");
  list.push_back(nullptr);
  return list.data();
}
