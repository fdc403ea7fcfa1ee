// English texts of the web interface: page frame and login, self-upgrade
// notes, summary, preferences, product and component selection, parameters,
// progress and the complaints about malformed back-end answers. Texts that
// begin or end with a blank are fragments the pages join with other texts.
#include "messages/english_tables.h"

namespace {

// Each row pairs a lookup key with its English text. Keys are compared exactly, so a key changed
// here but not in its callers makes them receive the key followed by "_(non_localized)" whenever
// no translation supplies the old one. Adjacent literals are joined with nothing between them, so
// the blank that ends a piece such as "login name and password, " is what separates the words. The
// catalogue returns texts as stored: it fills no %s and escapes no markup, so the %s in
// "web_login_throttled" and the <br> and link tags in "web_releases_no_avail" must survive
// rewording for whatever uses them.
const MessageEntry entries[] = {
    // Page frame and login page.
    {"web_caption", "Holvantis Products Installer"},
    {"web_copyright", " Copyright 2005-2010 Holvantis. All rights reserved."},
    {"web_intro1", "Install and update Holvantis products with"},
    {"web_intro2", "Holvantis Products Installer"},
    {"web_language", "Language"},
    {"web_user_notice", "Please log in with your user account in the operating system."},
    {"web_login", "Login name"},
    {"web_password", "Password"},
    {"web_submit_user", "Log In"},
    {"web_copyright_notice",
     "Holvantis, Tarvo and Pagecrafter are trademarks of Holvantis. "
     "Other names may be trademarks of their respective owners."},
    {"web_bad_login",
     "Unable to log you in. Check whether you entered the right login name and password, "
     "and that the user account exists in the system."},
    {"web_login_busy", "The server is busy checking other logins. Please try again in a moment."},
    {"web_login_throttled",
     "This login was not checked because there were too many failed logins. Please try again in %s s."},
    {"web_login_displaced", "Your session was ended by a login from another browser. Please log in again to continue."},
    {"web_wait_note", "Loading your system configuration... It might take several minutes"},

    // Self-upgrade page.
    {"web_selfupgrade_prepare", "Downloading new Holvantis Products Installer version..."},
    {"web_selfupgrade_ready", "Holvantis Products Installer was updated."},
    {"web_selfupgrade_autorefresh1",
     "This page will automatically refresh in a while.<br>"
     "If you experience any difficulties, follow this "},
    {"web_selfupgrade_autorefresh2", "link"},
    {"web_selfupgrade_autorefresh3", "."},

    // Summary page.
    {"web_short_intro", "Install and Upgrade Holvantis Products"},
    {"web_short_or_intro", "Install or Upgrade Holvantis Products"},
    {"web_summary_page", "Summary"},
    {"web_preferences_page", "Preferences"},
    {"web_ins_upg_product", "Install or Upgrade Product"},
    {"web_ins_upg_product_rem", "Install new products or upgrade the installed ones to newer versions."},
    {"web_update_components", "Update Components"},
    {"web_update_components_rem", "Update the installed components for which updates are available."},
    {"web_add_components", "Add Components"},
    {"web_add_components_rem", "Add new components to the installed products."},
    {"web_products_summary", "Products summary"},
    {"web_product_upgrade_avail", "New version available:"},
    {"web_product_update_avail", "Updates are available for the installed version"},
    {"web_product_not_installed", "not installed"},
    {"web_prodversion_details", "Details"},
    {"web_product_details", "Product details"},
    {"web_releases_no_avail",
     "There are no products for your operating system<br>( %s ) available<br>"
     " from the selected source.<br><br>"
     "You can try <a href=\"preferences.html\">using another source</a>.<br>"},
    {"web_ziradizi_using", "By using Holvantis Products Installer, you agree to the"},
    {"web_terms_conditions", "Terms and Conditions"},
    {"web_warn_server",
     "The Updates server is not accessible at the moment. Therefore, no information about "
     "available and already installed products and updates can be shown, and no operations "
     "can be performed."},
    {"web_try_reconnect", "Try reconnecting"},
    {"web_warn_server_or", ", or"},
    {"web_check_settings", "check the Updates server settings"},
    {"web_warn_server_end", "."},

    // Preferences page: updates source and installation settings.
    {"web_product_source", "Holvantis products and updates source"},
    {"web_download_from", "Download installation files from"},
    {"web_official_server", "Official Holvantis Updates Server"},
    {"web_mirror_server", "Mirror server"},
    {"web_local_media", "Local media"},
    {"web_storage_directory", "Store installation files in the directory"},
    {"web_mirror_url", "URL to the directory with .inf3 file "},
    {"web_local_path", "Absolute path to .inf3 file "},
    {"web_proxy_using", "Connect through a proxy server"},
    {"web_proxy_address", "Proxy server address and port"},
    {"web_proxy_auth", "Require authentication"},
    {"web_freebsd_ports", "FreeBSD ports"},
    {"web_ports_snapshot", "Use ports snapshot"},
    {"web_ports_product_sn", "Use the ports snapshot shipped with the product"},
    {"web_ports_tarball", "URL to FreeBSD ports collection tarball"},
    {"web_ports_unpack_dir", "Unpack ports collection to the directory"},
    {"web_ports_cvsup", "Update ports using cvsup utility"},
    {"web_ports_cvsup_url", "Use cvsup server"},
    {"web_mastersite_override", "Override master sites of ports"},
    {"web_mastersite_hint", "One URL or local path per line"},
    {"web_installer_settings", "Installer settings"},
    {"web_interface_language", "Interface language"},
    {"web_save_preferences", "Save"},
    {"web_discard_changes", "Discard changes"},
    {"web_required_preferences", " - required fields"},
    {"web_bad_fields_values", "Some fields contain improper values. Please specify proper values."},

    // Product selection.
    {"web_select_products", "Select the products that you want to install or upgrade:"},
    {"web_preview_components", "Preview components"},
    {"web_installed_version", "Installed version:"},
    {"web_installation_type", "Installation type:"},
    {"web_upgrade_to", "Upgrade to:"},
    {"web_continue", "Continue"},
    {"web_cancel_installation", "Cancel installation"},
    {"web_products_allready_installed",
     "You already have the latest versions of the products installed.\n"
     "Installation will not continue."},
    {"web_products_installed_success", "The products were installed successfully."},
    {"web_bestwith_intro", "Some of the selected product versions work better with other versions of products:"},
    {"web_bestwith_outtro",
     "Select other product versions or click Continue to proceed with the selected product versions."},
    {"web_works_better", " works better with "},
    {"web_instead_of", "You have selected: "},
    // Goes into a single-quoted confirm() call inside an onclick attribute:
    // no quotes, and the line break is the two characters backslash and n.
    {"web_iup_cancel_confirm", "Product installation was not finished.\\nCancel anyway?"},

    // Component pages.
    {"web_components_intro", "Select the components that you want to install or upgrade."},
    {"web_components_add", "Select the components that you want to add."},
    {"web_components_update", "Select the components that you want to update."},
    {"web_components_all_select", "Select all"},
    {"web_components_all_deselect", "None"},
    // The three counter fragments stand inside double-quoted script strings.
    {"web_compcount1", ""},
    {"web_compcount2", " of "},
    {"web_compcount3", " selected"},
    {"web_show_only_installed", "Show only components that are not installed"},
    {"web_add_components_intro", "Add Product Components"},
    {"web_update_components_intro", "Update Product Components"},
    {"web_components_deps_intro1",
     "The selected components depend on other components, which were added to the selection:"},
    {"web_components_deps_intro2", ""},
    {"web_components_deps_outtro",
     "Click Continue to install all required components. "
     "To cancel the installation of components, clear their check boxes."},
    {"web_compdep_for", "For "},
    {"web_cancel_modifying", "Cancel adding components"},
    {"web_cancel_updating", "Cancel updating"},
    {"web_component_asterisk", "(currently installed)"},
    {"web_install_product_legend1", "Components status: "},
    {"web_install_product_legend2", "up-to-date"},
    {"web_install_product_legend3", "updates available"},
    {"web_install_product_legend4", "not installed"},
    {"web_ac_cancel_confirm", "Addition of components was not finished.\\nCancel anyway?"},
    {"web_uc_cancel_confirm", "Updating of components was not finished.\\nCancel anyway?"},

    // Parameters page.
    {"web_components_params", "Specify the parameters of the selected products and components."},
    {"web_global_params", "Global parameters"},
    {"web_bad_param_values",
     "Some fields are empty or contain improper values. Please specify the required information."},
    {"web_params_note", "All fields are required."},
    {"web_install_cancel_confirm", "Product installation was not finished.\\nCancel anyway?"},

    // Progress page.
    {"web_progress_install", "Install"},
    {"web_progress_upgrade", "Upgrade to"},
    {"web_progress_waiting", "Waiting..."},
    {"web_progress_installed", "Installed"},
    {"web_progress_upgraded", "Upgraded"},
    {"web_inprogress", "In progress..."},
    {"web_progress_caption", "Installation progress"},
    {"web_operations_log", "Operations log"},
    {"web_progress_inactivity",
     "Note: Installer closes automatically after 30 minutes of inactivity. In such a case, "
     "to continue working with Installer, you will need to start the Installer again."},
    // The progress page when it opens on an installation that has ended.
    {"web_installation_ended", "The installation has ended. Its result is shown below."},

    // Malformed answers of the back end.
    {"web_err_pl_responce", "Bad response from backend."},
    {"web_err_pl_responce_no_root", "Bad response from backend: no root element."},
    {"web_err_pl_responce_wrong_root", "Bad response from backend: wrong root element."},
    {"web_err_pl_responce_no_status", "Bad response from backend: the status attribute is missing."},
    {"web_err_pl_responce_no_products", "Bad response from backend: the list of products is missing."},
    {"web_err_pl_responce_no_prodname", "Bad response from backend: product name is missing."},
    {"web_err_pl_responce_no_prodid", "Bad response from backend: product ID is missing."},

    // Notices.
    {"web_downgrade_warning_for_tarvo_10_line1",
     "Warning: After you upgrade to Tarvo 10, you will not be able to go back to an earlier version."},
    {"web_downgrade_warning_for_tarvo_10_line2", "Back up your data before you continue."},
    {"web_customer_feedback",
     "Help Holvantis make better products by sending information about installation "
     "and upgrade problems"},
    {"web_err_csrf_token",
     "This form was not sent from the installer's current page. Reload the page and try again."},
};

}  // namespace

// A const object at namespace scope is private to its source file unless an earlier declaration
// says extern, so the header's declaration is what makes this table visible to the catalogue,
// while the array stays hidden in the unnamed namespace. The catalogue applies this table second,
// after the general texts and before the error texts. A key repeated in a later table, or further
// down this array, takes the later text, and a translation laid over the English texts replaces
// those rows whose keys it also holds.
const MessageTable english_web = ZIRADIZI_MESSAGE_TABLE(entries);
