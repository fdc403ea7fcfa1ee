// The source page (update source and target directory) and the proxy page.

#include "textui/text_dialogs.h"

namespace textui {

namespace {

// The word that names where the packages come from.
std::string sourceWord(const SourceUrl& source) {
  // The default source is compared first, so it gets its own word before the general split into
  // local and network.
  if (source.str() == kDefaultUpdateSource) return TextDialog::text("source_from_tarvo");
  if (source.isLocal()) return TextDialog::text("source_from_local");
  return TextDialog::text("source_from_network");
}

}  // namespace

void TextDlgSource::printPage() {
  printHeader(text("source_page_hdr"));
  const std::string word = sourceWord(source);
  out() << text("source_page_body") << "\n\n"
        << text("wizard_current_settings") << "\n"
        << text("source_product_source") << word << "\n"
        << text("source_system_source") << word << "\n";
  // The target directory is shown only for a source that is not local.
  if (!source.isLocal()) out() << text("source_target_dir") << target << "\n";
  out() << "\n" << text("source_page_bottom");
}

int TextDlgSource::show() {
  for (;;) {
    printPage();
    // Both handlers return 0, so the loop prints the page again with the changed settings.
    const int result = navigate(readAnswer('N'), {{'S', [this] { changeSource(); return 0; }},
                                                  {'T', [this] { changeTargetDirectory(); return 0; }}});
    if (result != 0) return result;
  }
}

// Replaces the source only after a full answer. Choice 1 asks for a path, 2 takes the default
// source, and 3 asks for a URL.
void TextDlgSource::changeSource() {
  out() << "\n" << text("source_select_source");
  int choice = 0;
  for (;;) {
    // The default is a letter, so a plain Enter is no choice here and the user is asked again
    // until a number from 1 to 3 comes.
    const Answer answer = readAnswer('N');
    if (answer.isNumber && answer.number >= 1 && answer.number <= 3) {
      choice = answer.number;
      break;
    }
    out() << text("wizard_listed_only") << "\n";
  }
  if (choice == 1) {
    source = SourceUrl(askFile(text("source_enter_path"), target, true));
  } else if (choice == 2) {
    source = SourceUrl(kDefaultUpdateSource);
  } else {
    // A URL that can never be fetched is asked again; its refusal shows it
    // masked, and nothing logs it.
    for (;;) {
      const std::string typed = askString(text("source_enter_url"), "");
      // An empty refusal means that the URL is acceptable; otherwise the text is printed and the
      // URL asked again.
      const std::string refusal = blankInUserInformationText(typed);
      if (refusal.empty()) {
        // An empty line selects the default source instead of building an empty URL.
        source = SourceUrl(typed.empty() ? std::string(kDefaultUpdateSource) : typed);
        break;
      }
      out() << refusal << "\n";
    }
  }
}

void TextDlgSource::changeTargetDirectory() {
  target = askFile(text("source_enter_target"), target, false);
}

void TextDlgProxy::printPage() {
  printHeader(text("proxy_page_hdr"));
  out() << text("proxy_page_body") << "\n\n" << text("wizard_current_settings") << "\n";
  // An empty host means that no proxy is used, and then neither the port nor the authentication is
  // shown. With a host, an empty user means no authentication. The password does not appear on the
  // page; only the user name does.
  if (host.empty()) {
    out() << text("proxy_no_proxy") << "\n";
  } else {
    out() << text("proxy_proxy_host") << host << ":" << port << "\n";
    if (user.empty()) {
      out() << text("proxy_no_auth") << "\n";
    } else {
      out() << text("proxy_auth") << user << "\n";
    }
  }
  out() << "\n" << text("proxy_page_bottom");
}

int TextDlgProxy::show() {
  for (;;) {
    printPage();
    const int result = navigate(readAnswer('N'), {{'S', [this] { changeProxyServer(); return 0; }},
                                                  {'A', [this] { changeAuthentication(); return 0; }}});
    if (result != 0) return result;
  }
}

// An empty host switches the proxy off. The port is then not asked and keeps its old value, which
// has no effect on the page while the host is empty.
void TextDlgProxy::changeProxyServer() {
  host = askHostName(text("proxy_enter_host"), "");
  if (!host.empty()) port = askInteger(text("proxy_enter_port"), 3128);
}

// Offers the current user name as the default. The password is asked only when there is a user, so
// with an empty name the stored password stays unchanged.
void TextDlgProxy::changeAuthentication() {
  user = askString(text("proxy_enter_username"), user);
  if (!user.empty()) password = askPassword(text("proxy_enter_password"), "");
}

}  // namespace textui
