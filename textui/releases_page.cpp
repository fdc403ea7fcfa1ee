// The releases page: products and their releases for this OS, the checks
// before going on and the customer-feedback question.

#include <map>

#include "catalogue/build_manager.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "catalogue/releases_compat.h"
#include "core/error.h"
#include "core/opsys.h"
#include "error_reports/error_report.h"
#include "log/log.h"
#include "textui/text_dialogs.h"

namespace textui {

namespace {

// Thrown when an entry has neither a product id nor a release. Being noreturn, it lets the callers
// use the release pointer right after their null check.
[[noreturn]] void badItem() { throw error(3, 1, 1, 3) << "bad item object"; }

}  // namespace

// Decides whether N may leave the page. The steps run from cheap to costly: one release per
// product, at least one selected, consent to each upgrade, then the compatibility check. The first
// failure or refusal returns false and the selection stays as it was.
bool DlgReleases::canContinue() {
  TextDlgMaker maker;
  std::map<std::string, Release*> selected;
  for (const auto& release : catalogue->releases) {
    if (!release->selected) continue;
    // emplace does not overwrite, so a false second value means that two releases of one product
    // are selected at the same time, which breaks the page's rule.
    if (!selected.emplace(release->prod()->id, release.get()).second) {
      throw internal_error("DlgReleases", 32);
    }
  }
  if (selected.empty()) {
    ask(maker.makeMessage(TextDialog::text("releases_no_selected")));
    return false;
  }
  for (const auto& entry : selected) {
    if (entry.second->getUpdateMode() != Release::MODE_UPDATE) continue;
    const std::string question = TextDialog::text("releases_upgrade_request1") +
                                 entry.second->prod()->name + " " +
                                 catalogue->getInstalledReleaseVersion(entry.first) +
                                 TextDialog::text("releases_upgrade_request2");
    if (ask(maker.makeYesNo(question)) != kYes) return false;
  }
  LogStream(3) << "DlgReleases::canContinue: ReleasesCompatibilityChecker \n";
  ReleasesCompatibilityChecker check(catalogue, repository.get());
  catalogue->accept(check);
  // Errors are tested before warnings: an error blocks the way on, while a warning can be
  // overruled by the user.
  if (check.isError()) {
    LogStream(3) << "DlgReleases::canContinue: bwc.isError() \n";
    ask(maker.makeMessage(check.errorText() + "\n"));
    return false;
  }
  if (check.isWarning()) {
    LogStream(3) << "DlgReleases::canContinue: bwc.isWarning() \n";
    return ask(maker.makeYesNo(check.warningText() + "\n\n" +
                               TextDialog::text("question_continue"))) == kYes;
  }
  return true;
}

// Builds the flat list that printPage and toggleItem both walk: a header entry with a product id,
// then that product's release entries, whose product id stays empty. Building the page already
// selects releases in the catalogue for installed products.
TextDlgReleases::TextDlgReleases(BuildManager* catalogue, Repository* repository)
    : DlgReleases(catalogue, repository) {
  const Opsys os;
  std::string lastProduct;
  for (const auto& release : catalogue->releases) {
    if (!release->hasActiveBuild(os)) continue;
    const std::string& productId = release->prod()->id;
    // A new header starts whenever the product id changes, so the releases of one product must
    // stand next to each other in the catalogue.
    if (productId != lastProduct) {
      const std::string installed = catalogue->getInstalledReleaseId(productId);
      Entry header;
      header.ticked = !installed.empty();
      header.productId = productId;
      header.productName = release->prod()->name;
      entries_.push_back(header);
      // The first listed release is selected at once, so an installed product has a choice even if
      // its installed release has no active build here. If the installed release is listed, its
      // own call below comes later.
      if (!installed.empty()) catalogue->selectRelease(productId, release->id);
    }
    Entry entry;
    entry.release = release.get();
    entries_.push_back(entry);
    if (release->isInstalled()) catalogue->selectRelease(productId, release->id);
    lastProduct = productId;
  }
}

void TextDlgReleases::printPage() {
  printHeader(text("releases_page_hdr"));
  if (catalogue->releases.empty()) {
    out() << fill("releases_no_avail", {Opsys().toString()}) << "\n\n\n";
  } else {
    out() << text("releases_page_body") << "\n";
    // Numbers go to the headers and to the releases under a ticked header. With A ticked and
    // holding two releases, and B not ticked, A is 1, its releases are 2 and 3, and B is 4. Once A
    // is unticked, B becomes 2.
    int number = 1;
    bool listed = false;
    for (const Entry& entry : entries_) {
      if (!entry.productId.empty()) {
        out() << "\n" << number++ << ". [" << (entry.ticked ? '*' : ' ') << "] "
              << entry.productName << "\n";
        listed = entry.ticked;
        continue;
      }
      if (entry.release == nullptr) badItem();
      if (!listed) continue;
      out() << "  " << number++ << ". " << (entry.release->selected ? "(*) " : "( ) ")
            << entry.release->displayName()
            << (entry.release->isInstalled() ? " (currently installed)" : "") << "\n";
    }
    out() << "\n";
  }
  out() << text("releases_page_bottom");
}

// Finds the entry by counting exactly as printPage does; if one of the two changes, the other must
// follow, or a typed number would hit the wrong item. A header switches its product on or off, and
// a release becomes the choice of its product.
void TextDlgReleases::toggleItem(int number) {
  int current = 1;
  bool listed = false;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& entry = entries_[i];
    if (!entry.productId.empty()) {
      if (current++ == number) {
        if (entry.ticked) {
          catalogue->unselectProduct(entry.productId);
          entry.ticked = false;
          return;
        }
        entry.ticked = true;
        // Only the releases listed under this header can be chosen (the
        // entries hold only releases with an active build for this OS);
        // the installed one wins when it is among them.
        Release* chosen = nullptr;
        // Runs to the next header or the end of the list. The first release is taken as a start
        // and an installed one replaces it: with 2.0, 1.5 and an installed 1.0, the choice moves
        // from 2.0 to 1.0.
        for (std::size_t j = i + 1; j < entries_.size() && entries_[j].productId.empty(); ++j) {
          Release* release = entries_[j].release;
          if (release == nullptr) badItem();
          if (chosen == nullptr || release->isInstalled()) chosen = release;
        }
        if (chosen != nullptr) catalogue->selectRelease(entry.productId, chosen->id);
        return;
      }
      listed = entry.ticked;
      continue;
    }
    if (entry.release == nullptr) badItem();
    // Releases under an unticked header are not on the screen, so they must not use up a number.
    if (!listed) continue;
    if (current++ == number) {
      catalogue->selectRelease(entry.release->prod()->id, entry.release->id);
      return;
    }
  }
  // Reached when the number is below 1 or above the last item shown.
  showMessage(text("wizard_no_item_num"));
}

// Asks only while the feedback state is unknown, so a known setting is left alone. An answer
// outside the five accepted spellings, such as "YES", turns feedback off.
void TextDlgReleases::askCustomerFeedback() {
  if (!isFeedbackStateUnknown()) return;
  out() << "\n";
  const std::string answer = askString(text("ask_customer_feedback"), "Yes");
  setFeedbackEnabled(answer == "Yes" || answer == "yes" || answer == "1" || answer == "y" ||
                     answer == "Y");
}

int TextDlgReleases::show() {
  for (;;) {
    printPage();
    const Answer answer = readAnswer('N');
    if (answer.isNumber) {
      toggleItem(answer.number);
      continue;
    }
    // The feedback question comes only after all checks have passed, so a refused N does not ask
    // it. The cast gives both returns of the lambda the same type, which its deduced return type
    // needs.
    const int result = navigate(answer, {{'N', [this] {
                                            if (!canContinue()) return 0;
                                            askCustomerFeedback();
                                            return static_cast<int>(kNext);
                                          }}});
    if (result != 0) return result;
  }
}

}  // namespace textui
