// The packages page (counts, kernel confirmation, the list through a pager)
// and the disk-space page.

#include <sstream>

#include "core/error.h"
#include "core/host_checks.h"
#include "log/log.h"
#include "packages/repository.h"
#include "services/packages_reporter.h"
#include "services/reporter.h"
#include "textui/console.h"
#include "textui/text_dialogs.h"

namespace textui {

// Sorts the listed packages into the three counts that the page prints. The address of the list is
// kept, not a copy, so the caller's list must outlive the dialog, because confirmKernel and
// showPackages walk it again later.
DlgPackages::DlgPackages(const cpkgs_t& list, Repository* repository, bool kernel)
    : packages(&list), repository(repository), kernel(kernel) {
  for (const Package* package : list) {
    // The order of the tests decides the count. A type 'd' package with an obsolete entry counts
    // as a removal even if a system package of that name is found. A 'd' package that matches
    // neither of the first two tests is counted nowhere, so the three counts can add up to less
    // than the length of the list.
    if (package->getType() == 'd' && package->getObsolete(0) != nullptr) {
      ++removeCount;
    } else if (repository->findSystemPackage(package->getName()) != nullptr) {
      ++upgradeCount;
    } else if (package->getType() != 'd') {
      ++installCount;
    }
  }
}

// Returns true at once when no kernel is involved. Otherwise it names the kernel packages in the
// question and needs the strong confirmation, where only the exact word "Yes" agrees.
bool DlgPackages::confirmKernel() {
  if (!kernel) return true;
  std::ostringstream question;
  question << TextDialog::text("kernel_in_install_list");
  for (const Package* package : *packages) {
    if (!package->isKernel()) continue;
    package->print(question);
    question << "\n";
  }
  question << TextDialog::text("kernel_update_question");
  TextDlgMaker maker;
  return ask(maker.makeStrongYesNo(question.str())) == kYes;
}

void TextDlgPackages::printPage() {
  printHeader(text("packages_page_hdr"));
  out() << text("packages_page_body1") << installCount << text("packages_page_body2") << "\n"
        << text("packages_page_body3") << upgradeCount << text("packages_page_body4") << "\n";
  if (removeCount > 0) {
    out() << text("packages_page_body5") << removeCount << text("packages_page_body6") << "\n";
  }
  if (kernel) out() << text("packages_install_kernel") << "\n";
  out() << "\n\n" << text("packages_page_bottom");
}

// Tries less first, then more, then the plain screen. An empty message closes each way except a
// successful less, so that the page is not redrawn over the list before the user has read it.
void TextDlgPackages::showPackages() {
  TextDlgMaker maker;
  try {
    std::ostringstream list;
    PackagesReporter(*packages, repository).put(list);
    Console& c = console();
    // Buffered page text has to go out before another program writes to the same terminal.
    out().flush();
    bool shown = false;
    // A zero status from the version call shows that less can be run. If less then fails to start,
    // more is not tried and the list is printed below.
    if (c.runCommand("less --version") == 0) {
      shown = c.runPager(
          "less -m -C -Pm\"Use arrow keys for navigation and 'q' to return to installer\"",
          list.str());
      if (shown) return;
    } else if (c.isFile("/bin/more")) {
      shown = c.runPager("more -d", list.str());
    } else {
      LogStream(0) << text("err_no_pagers") << std::endl;
      out() << list.str() << "\n";
      // Marks the list as already printed, so the fallback below does not print it twice.
      shown = true;
    }
    if (!shown) {
      // The pager could not be started: the list goes to the screen.
      LogStream(1) << "The pager could not be started; the list of packages follows."
                   << std::endl;
      out() << list.str() << "\n";
    }
    ask(maker.makeMessage(""));
  } catch (error& e) {
    e.pushMessage(4, 1, 1, 2) << text("err_show_pkglist");
    // Rethrows the same error object, now carrying the added message.
    throw;
  }
}

int TextDlgPackages::show() {
  for (;;) {
    printPage();
    const Answer answer = readAnswer('N');
    // A typed number becomes 0, which matches no case and so gets the message of the default
    // branch.
    const char letter = answer.isNumber ? 0 : answer.letter;
    switch (letter) {
      case 'L':
        return kBack;
      case 'N':
        // A refused kernel leaves only the switch, and the loop shows the page again.
        if (confirmKernel()) return kNext;
        break;
      case 'Q':
        return kQuit;
      case 'S':
        if (!Reporter::xml_output) {
          showPackages();
          break;
        }
        showMessage(text("wizard_listed_only"));
        break;
      default:
        showMessage(text("wizard_listed_only"));
    }
  }
}

// Runs the same check as the page but throws its report away, since only the verdict matters here.
bool DlgDiskSpace::hasEnoughSpace() const {
  std::ostringstream discarded;
  return check_disk_space(required, discarded);
}

void TextDlgDiskSpace::printPage() {
  printHeader(text("diskspace_page_hdr"));
  check_disk_space(required, out());
  out() << "\n" << text("diskspace_page_bottom");
}

int TextDlgDiskSpace::show() {
  for (;;) {
    printPage();
    // Too little space: the page again, with the figures measured anew.
    const int result = navigate(readAnswer('N'), {{'N', [this] {
                                                     return hasEnoughSpace() ? static_cast<int>(kNext) : 0;
                                                   }}});
    if (result != 0) return result;
  }
}

}  // namespace textui
