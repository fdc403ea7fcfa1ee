// English texts, general part: the program's display name, the usage text,
// progress titles and steps, console lines of the installation flows, the
// console wizard's pages and prompts, and the advice lines of error reports.
// Texts that begin or end with a blank are fragments that callers join with
// names, numbers or other texts; prompts name exactly the answer letters the
// wizard accepts.
#include "messages/english_tables.h"

namespace {

// Pairs each message key with its English text, so program code can name a message by key and
// leave the wording here. Adjacent string literals join into one text, so a line break shows only
// where \n is written, and the comma after a key must stay or key and text would merge. The
// included usage file expands inside this initializer, so it may hold only entries, each ending in
// a comma. Placeholders are part of the contract with callers: err_pkg_downgrade takes package,
// wanted version, then installed version, all as %s, while the diskspace texts take floating-point
// values for %.2f, so keep their number, order and type when rewording.
const MessageEntry entries[] = {
    // Display name and usage text.
    {"Ziradizi", "Holvantis Products Installer"},
#include "messages/english_usage.inc"

    // Download progress pieces.
    {"download_file", "File downloading "},
    {"download_completed", "completed."},
    {"download_done", "was finished."},

    // Progress stage titles.
    {"progress_stage_init", "Holvantis Products Installer was started"},
    {"progress_stage_prep", "Preparing the system"},
    {"progress_stage_resolv", "Resolving package"},
    {"progress_stage_download", "Downloading packages"},

    // Progress steps and their outcome words.
    {"process_update_yum", "Trying to update Yum utility..."},
    {"process_clean_space", "Removing temporary files..."},
    {"process_install_patches", "Installing patches..."},
    {"process_patches_installed", "Patches were installed successfully."},
    {"process_done", "done"},
    {"process_failed", "failed"},
    {"process_collecting_error_details", "Collecting error details into log file..."},
    {"process_apt_get_update", "Synchronizing the Debian APT package index files..."},
    {"process_configure_zypper_sources", "Configuring zypper sources..."},
    {"process_restore_zypper_sources", "Restoring zypper sources..."},

    // Questions and prompts.
    {"question_continue", "Do you want to continue?"},
    {"yesno_bottom",
     "Y) Yes;  N) No\n"
     "Type Y for yes, or N for No: "},
    {"strong_yesno_bottom", "Type either Yes or No: \n"},
    {"message_press_enter", "(press Enter to continue)"},
    {"message_enter_url", "Enter the URL"},
    {"select_item_number", "Type the number of the item you want to select: "},
    {"retype_password", "Retype the password: "},

    // Checks of the system.
    {"check_system_packages", "Checking for installed packages... "},
    {"read_system_packages", "Reading information about installed packages..."},
    {"hostname_check_failed",
     "Warning: Host name check failed. Your host name must resolve to the correct IP\n"
     "address of your server, except for the cases when you use network address\n"
     "translation (NAT). If you continue, there are chances that the product will not\n"
     "be installed properly.\n"
     "Do you want to continue the installation?"},
    {"ignored_hostname_chk",
     "Warning: Host name check failed.\n"
     "%s\n"
     "Your host name must resolve to the correct IP address of your server, except for\n"
     "the cases when you use network address translation (NAT).\n"
     "The installer will continue the installation skipping the host name check,\n"
     "however, there are chances that the product will not be installed properly.\n"},

    // Status answers.
    {"status_not_locked", "Holvantis Products Installer is not running."},
    {"status_locked_by_another", "Update operation was locked by another update process."},
    {"status_daemon_launched", "Holvantis Products Installer daemon launched."},
    {"status_secret_lifetime", "The secret is valid for %s minutes."},
    {"status_not_shared",
     "The progress of this run is not shared: only a status server started by this run "
     "reports it, and --query-status answers that it is unavailable."},
    {"status_unavailable",
     "The progress of the installation is unavailable: the shared status segment cannot be "
     "created or opened (%s)."},
    {"status_busy", "Another instance of Holvantis Products Installer is already running."},

    // Error report sentences: system state, retry advice, support.
    {"error_sys_stable", "Not all packages were installed."},
    {"error_sys_unsure",
     "Warning! Not all packages were installed.\n"
     "Please check if your system services are operable."},
    {"error_sys_broken", "Attention! Your software might be inoperable."},
    {"error_rep_none", ""},
    {"error_rep_again", "Please try installing packages again later."},
    {"error_supp_none", "Please resolve this issue and try installing the packages again."},
    {"error_supp_maybe",
     "Please resolve this issue and try installing the packages again.\n"
     "If you cannot resolve the issue on your own, contact product technical support for assistance."},
    {"error_supp_need", "Please, contact product technical support."},
    {"error_supp_contacts",
     "You can contact technical support in the following ways:\n"
     "\n"},
    {"error_supp_contacts_form",
     "- Submit a request through an online form at\n"
     "    %s\n"
     "\n"},
    {"error_supp_contacts_email",
     "- Send an e-mail message to\n"
     "    %s\n"
     "\n"},
    {"error_supp_contacts_phone",
     "- Call \n"
     "    %s\n"
     "\n"},

    // Console wizard, common texts.
    {"wizard_current_settings", "Current settings:"},
    {"wizard_next", "Next"},
    {"wizard_cancel", "Cancel"},
    {"wizard_listed_only", "Please type one of the listed characters."},
    {"wizard_no_item_num", "There is no item with this number."},
    {"wizard_no_such_file", "The specified file or directory does not exist."},
    {"wizard_invalid_input",
     "To select or deselect an item, type the respective number.\n"
     "To perform an action, type the respective letter.\n"
     "Please type a number or letter: "},

    // Report texts.
    {"releases_reporter_no_updates",
     "There are no updates. You have up-to-date versions of installed components"},
    {"releases_reporter_list_empty", "There are no suitable product versions"},

    // Installation notices.
    {"components_allready_installed",
     "You already have the latest version of product(s) and all selected components\n"
     " installed. Installation will not continue."},
    {"kernel_in_install_list", "The following system kernel packages will be installed:\n"},
    {"kernel_update_question",
     "A new system kernel takes effect only after the server is rebooted.\n"
     "Do you want to install the new system kernel?"},
    {"system_native_pkg_managers_disabled",
     "The native package managers of the system (such as yum and zypper) are not\n"
     "supported for the products being installed.\n"},
    {"added_comps_by_deps",
     "The following components will be installed because they are required by the components you selected:"},
    {"new_build_avail", "Warning: A new product build is available at the server."},
    {"major_updates_skipped",
     "The available updates were not installed because they are major updates, and\n"
     "installation of major updates in the non-interactive mode is disabled by the\n"
     "--disable-major-updates option.\n"},
    {"mirroring_mode_is_deprecated",
     "Notice: The mirroring mode is deprecated and may be removed from future versions\n"
     "of Holvantis Products Installer. To learn how to set up a mirror with the rsync\n"
     "utility, read the knowledge base article at\n"
     "http://www.holvantis.example/kb/article/9323\n"},
    {"warn_apt_cdrom_in_source",
     "Warning: The CD/DVD sources were detected in APT sources list.\n"
     "This may cause Holvantis Products Installer to hang when APT tries to install something from the CD/DVD."},
    {"ask_customer_feedback",
     "Would you like to help Holvantis make better products by sending information about installation and upgrade problems?"},

    // Wizard: welcome page.
    {"hello_page_hdr", "Welcome to the Holvantis Installation and Upgrade Wizard!"},
    {"hello_page_body1",
     "Tarvo(tm) software simplifies the configuration and management of UNIX and Linux\n"
     "based web servers. Experience the power of Tarvo(tm)."},
    {"hello_page_body2",
     "To start the installation or upgrade, press N and then Enter.\n"
     "To exit the installer, press Q and then Enter."},
    {"hello_page_body3",
     "------ IMPORTANT ------\n"
     "\n"
     "* Before you install or upgrade any Holvantis product, make sure you back up\n"
     "  your data.\n"
     "\n"
     "* New installations of one or more products must be performed on a clean\n"
     "  server, with only the operating system and its networking installed.\n"
     "\n"
     "* Holvantis accepts no liability for any loss of data or damage that results\n"
     "  from ignoring these recommendations.\n"
     "\n"
     "* By using this wizard, you accept the terms and conditions published at\n"
     "  http://www.holvantis.example/en/company/terms/\n"
     "  and the end-user license agreement of the panel."},
    {"hello_page_bottom",
     "N) Next page;  Q) Cancel installing\n"
     "Select an action [N]: "},

    // Wizard: source page.
    {"source_page_hdr", "Updates source"},
    {"source_page_body",
     "Specify where the product packages and the system packages are taken from, and\n"
     "the directory where the downloaded packages are stored. The packages can come\n"
     "from:\n"
     " - the official Holvantis update server;\n"
     " - a local medium (a CD/DVD or a directory with the .inf3 file of the products);\n"
     " - another network site, such as a mirror of the update server."},
    {"source_product_source", " Install products from "},
    {"source_system_source", " Install system packages from "},
    {"source_target_dir", " Store downloaded files in "},
    {"source_from_tarvo", "Holvantis server"},
    {"source_from_network", "Other network site"},
    {"source_from_local", "Local media"},
    {"source_page_bottom",
     "N) Next page; P) Go back;  Q) Cancel installing\n"
     "S) Change source; T) Change target directory;\n"
     "Select an action and press ENTER [N]: "},
    {"source_select_source",
     "Specify the location of product distribution packages:\n"
     "(1) Local medium, (2) Official Holvantis update server, (3) Another server: "},
    {"source_enter_path", "Specify an absolute path to the .inf3 file"},
    {"source_enter_url",
     "Enter the URL of the server (an empty string means the official update server)"},
    {"source_enter_target", "Enter the directory for storing downloaded files"},

    // Wizard: proxy page.
    {"proxy_page_hdr", "HTTP Proxy Configuration"},
    {"proxy_page_body",
     "If you are behind a firewall and use an HTTP proxy server to access the Internet,\n"
     "specify the proxy server. If the proxy server requires authentication, choose\n"
     "\"Use authentication\" and enter your user name and password"},
    {"proxy_no_proxy", " Do not use proxy"},
    {"proxy_page_bottom",
     "N) Next page; P) Go back;  Q) Cancel installing;\n"
     "S) Select proxy server; A) Use authentication;\n"
     "Select the required action [N]: "},
    {"proxy_enter_host", "Enter the proxy host name (an empty string means no proxy)"},
    {"proxy_enter_port", "Enter the proxy port"},
    {"proxy_enter_username", "Enter the user name (an empty string means no authentication)"},
    {"proxy_enter_password", "Enter the password"},
    {"proxy_proxy_host", " Use proxy at host:port "},
    {"proxy_no_auth", " No proxy authentication"},
    {"proxy_auth", " Authenticate at proxy as user "},

    // Wizard: releases page.
    {"releases_page_hdr", "Product versions"},
    {"releases_page_body",
     "Select the products that you want to install or upgrade, and their versions:"},
    {"releases_page_bottom",
     "N) Go to the next page; P) Go to the previous page; Q) Cancel installing\n"
     "To select a version, type the respective number;\n"
     "Select an action [N]: "},
    {"releases_no_avail",
     "Installation will not continue because your operating system\n"
     "\"%s\"\n"
     "is not supported.\n"
     "\n"
     "The complete list of supported operating systems is available at\n"
     "http://www.holvantis.example/en/products/tarvo/reqs/."},
    {"releases_no_selected", "You should select at least one product version."},
    {"releases_upgrade_request1", "You have the product version "},
    {"releases_upgrade_request2",
     " installed.\n"
     "Do you want to upgrade it?"},

    // Wizard: installation types page.
    {"insttypes_page_hdr", "Installation types"},
    {"insttypes_page_hdr1", "Select the installation type for %s"},
    {"insttypes_page_body",
     "An installation type is a predefined set of product components. Choose \"Full\" to\n"
     "install all components, or \"Custom\" to select the components yourself."},
    {"insttypes_page_bottom",
     "N) Continue installation with selected type; P) Go the previous page; Q) Cancel installing;\n"
     "L) View or change components marked for installation;\n"
     "To select an installation type or choose another product, type the respective number;\n"
     "Select an action [N]: "},

    // Wizard: FreeBSD ports page.
    {"ports_page_hdr", "FreeBSD ports"},
    {"ports_page_body1", "The product is installed from the FreeBSD ports collection.\n"},
    {"ports_page_body15", "Make sure that the ports collection of the system is up to date.\n"},
    {"ports_page_body2",
     "Choose how the ports collection must be updated before the installation:\n"},
    {"ports_page_body3", "The ports collection will be updated from the following location:\n"},
    {"ports_donot_update", " Do not update the ports collection"},
    {"ports_update_by", " Update the ports collection from "},
    {"ports_default_sites", "the default sites"},
    {"ports_do_csvup", " Update the ports collection using the cvsup utility from host "},
    {"ports_cvsup_file_exist", "The cvsup configuration file already exists and will be used."},
    {"ports_enter_cvs_host", "Enter the cvsup host name"},
    {"ports_enter_fileurl", "Enter the URL of the ports archive"},
    {"ports_enter_urls_sep_by_spaces", "Enter the URLs, separated by spaces"},
    {"ports_dont_touch",
     "We recommend that you use the ports snapshot shipped with this product\n"
     "version for the following reasons: precompiled system binary packages\n"
     "are available for this snapshot, which reduces product installation time;\n"
     "The product was tested on this snapshot and we do not guarantee that\n"
     "the product will function properly on other ports snapshots.\n"
     "\n"
     "Do you still want to use your installed ports?"},
    {"ports_page_bottom1",
     "N) Next page; P) Go back;  Q) Cancel installing\n"
     "S) Do not update the ports collection;\n"
     "Select an action [N]: "},
    {"ports_page_bottom2",
     "N) Next page; P) Go back;  Q) Cancel installing\n"
     "S) Update the ports collection from an archive;\n"
     "Select an action [N]: "},
    {"ports_page_bottom3",
     "N) Next page; P) Go back;  Q) Cancel installing\n"
     "S) Update the ports collection using the cvsup utility;\n"
     "Select an action [N]: "},

    // Wizard: components page.
    {"components_page_hdr", "Primary components list"},
    {"components_page_hdr1", "Product components: "},
    {"components_page_body1",
     "The following products are selected for installation. To view or change the\n"
     "components of a product, type the respective number."},
    {"components_page_body2", "Please select the %s components that you want to install:"},
    {"components_page_body3", "Select the components of this group that you want to install:"},
    {"components_page_num_selected", "%s of %s components selected"},
    {"components_page_bottom_head_main",
     "N) Next page; P) Go back;  Q) Cancel installing;\n"
     "A) Select all; D) Deselect all;\n"},
    {"components_page_bottom_head_group",
     "(A) Select all, (D) Deselect all,\n"
     "(L) Back to the primary components list, (Q) Cancel installing\n"},
    {"components_page_bottom_toggle_components",
     "To select or deselect a component, type the respective number;\n"},
    {"components_page_bottom_toggle_groups",
     "To select or deselect a component, or to open a group, type the respective number;\n"},
    {"components_page_bottom_bottom_main",
     "Type a number or a character of the desired action [N]: "},
    {"components_page_bottom_bottom_group",
     "Type a number or a character of the desired action [L]: "},
    {"components_need_also", "The component that you selected requires the following components:"},
    {"components_uncheck_also",
     "The following selected components require the component that you deselected:"},
    {"components_select_them", "Do you want to select them?"},
    {"components_deselect_them", "Do you want to deselect them?"},
    {"components_atleast_one", "You should select at least one component."},
    {"need_also_message",
     "The selected components also require the following components, which will be installed as well: "},

    // Wizard: component parameters page.
    {"options_page_hdr", "Component Parameters Description"},
    {"options_page_body1",
     " components selected for installation require you to specify certain parameters.\n"},
    {"options_page_body2",
     "Parameters are not yet defined for %s components.\n"
     "\n"},
    {"options_page_body3", "None of these components has its parameters defined yet.\n"},
    {"options_page_body4", "All required parameters of these components are already defined.\n"},
    {"options_page_body5",
     "\n"
     "Component '%s': all required parameters were defined.\n"
     "\n"
     "R) Redefine the values I just entered; N) Proceed further\n"
     "Select an action [N]: "},
    {"options_page_body6",
     "\n"
     "\n"
     "%s) Component: %s\n"
     "\n"},
    {"options_page_body7", "Enter a number to select an item [%s]: "},
    {"options_page_bottom",
     "N) Start specifying parameters;\n"
     "L) Return to the primary components list; Q) Cancel installing\n"
     "Select an action [N]: "},
    {"options_page_bottom2",
     "N) Start specifying parameters for all components;\n"
     "U) Specify only undefined parameters;\n"
     "L) Return to the primary components list; Q) Cancel installing\n"
     "Select an action [N]: "},
    {"options_page_bottom3",
     "R) Redefine parameters for all components;\n"
     "N) Skip specifying parameters;\n"
     "L) Return to the primary components list; Q) Cancel installing\n"
     "Select an action [N]: "},
    {"options_select_all_IPs", "Select all IP addresses"},

    // Wizard: packages page.
    {"packages_page_hdr", "Packages to install"},
    {"packages_page_body1", "There are "},
    {"packages_page_body2",
     " packages required for the product to function properly, which\n"
     "were not found in your system.\n"},
    {"packages_page_body3", "There are "},
    {"packages_page_body4",
     " packages that need to be upgraded in order to install\n"
     "the product.\n"},
    {"packages_page_body5", "There are "},
    {"packages_page_body6",
     " packages that will be removed because the packages being installed\n"
     "replace them.\n"},
    {"packages_page_body7",
     "To see the full list of packages, choose \"Show the list of packages\".\n"},
    {"packages_page_body8",
     "The packages will be downloaded to the target directory before the installation.\n"},
    {"packages_page_body9", "The installation of packages may take a long time.\n"},
    {"packages_install_kernel",
     "Warning: A new system kernel will be installed. The server must be rebooted\n"
     "afterwards for the new kernel to take effect."},
    {"packages_page_bottom",
     "N) Start installing packages; S) Show the list of packages;\n"
     "L) Return to the primary components list; Q) Cancel installing\n"
     "Select an action [N]: "},
    {"packages_reqpackages",
     "The following packages are required for installation of selected components:"},
    {"packages_no_reqpackages",
     "No additional packages are required for installation of selected components."},

    // Disk space check.
    {"diskspace_page_hdr", "Disk space check"},
    {"diskspace_page_required_in_dirs", "Following amount of diskpace required in directories:\n"},
    {"diskspace_page_total_required", "Total required: %.2f Mb, available %.2f Mb.\n"},
    {"diskspace_page_need_free", "You need to free up %.2f Mb.\n"},
    {"diskspace_page_dir_required", "%s: %.2f Mb.\n"},
    {"diskspace_page_bottom",
     "N) Next page; P) Go back;  Q) Cancel installing\n"
     "Select an action [N]: "},

    // Installation.
    {"install_start", "Starting installation of packages"},
    {"install_remove", "Removing the package "},
    {"install_install_package", "Installing the package "},
    {"install_install_port", "Installing the port "},
    {"install_upgrade_port", "Upgrading the port "},
    {"install_ok", "The packages were installed successfully."},
    {"install_ok_new", "The new packages were installed successfully."},
    {"install_error", "Some errors were encountered during installation."},
    {"install_again",
     "Notice: A new product build was released while Holvantis Products Installer was installing packages.\n"
     "Do you want to install it?"},
    {"checking_comps_status", "Detecting installed product components."},
    {"checking_deps", "Checking whether the package dependencies are resolved."},
    {"installling_pkgs", "Installing packages"},
    {"searching_need_pkgs", "Determining the packages that need to be installed."},
    {"installing_pkglist", "Installing the following packages:"},
    {"read_dir_pkglist", "Reading a list of packages from the directory "},
    {"read_dir_pkginfo", "Reading the information about the packages from the %s directory..."},

    // FreeBSD ports handling.
    {"freebsd_configurator_remove_packages", "Removing unnecessary packages from the system."},
    {"prep_ports", "Preparing ports for product installation:"},
    {"install_portupgrade", "Installing the portupgrade utility..."},
    {"deploying_sysports", "Deploying FreeBSD ports archive..."},
    {"deploying_prodports", "Deploying product ports..."},
    {"install_cvsup", "Installing the cvsup utility..."},
    {"updating_ports", "Updating ports using the cvsup utility..."},
    {"downloading_ports_index", "Trying to download ports index..."},
    {"err_downl_ports_index", "Warning: failed to download ports index."},
    {"no_ports_index", "Ports index was not found in the system."},
    {"gen_ports_index", "Creating a ports index file. This operation can take up to one hour."},
    {"err_set_port_options", "Warning: failed to set the options for the port "},
    {"err_read_port_options", "Warning: failed to read the default options for the port "},
    {"indexing_prod_ports", "Adding product ports descriptions to ports index..."},
    {"updating_ports_binindex", "Updating ports binary index."},
    {"err_update_ports_binindex", "Warning: unable to update binary index."},
    {"updating_pkg_dbase", "Updating the packages database using the pkgdb utility..."},
    {"err_update_pkg_dbase", "Warning: Failed to update the packages database."},
    {"err_update_binindex", "Warning: unable to update binary index."},
    {"err_port_mtime", "Failed to retrieve the port creation time from "},

    // Container agent.
    {"zbagent_using", "Holvantis Containers were detected. Trying to connect to ZBAgent..."},
    {"err_zbagent_connect_rsn", "Warning! Failed to connect to ZBAgent: "},
    {"err_zbagent_connect", "Warning: Failed to connect to ZBAgent."},
    {"zbagent_ready", "Connected to ZBAgent successfully."},
    {"no_base_kx", "Warning: an KX template for the base component was not found on the node."},
    {"std_tmpl_detected",
     "Warning: unable to install the product using KX templates because the standard templates were found inside the Container."},
    {"installing_using_kx", "Installing the selected component using KX templates."},
    {"zbagent_succeed", "ZBAgent has installed the packages successfully."},
    {"err_zbagent_resp", "Warning: a malformed response was received from ZBAgent."},
    {"reading_node_kxlist", "Reading a list of KX templates available on the node..."},
    {"err_read_node_kxlist", "Warning: unable to read a list of templates from the node."},
    {"reading_vps_kxlist", "Reading a list of templates installed in the Container."},
    {"kxlist_to_upgrade", "The following templates in the Container will be upgraded:"},
    {"kxlist_to_install", "The following templates will be installed in the Container:"},
    {"zbagent_new_packages", "The following new packages will be installed in the Container:"},

    // Warnings and errors of the console flows.
    {"err_stat_file", "Failed to obtain information about the file %s: %s"},
    {"err_get_free_space", "Warning! Unable to determine the amount of free disk space: "},
    {"err_send_mail", "Warning: failed to send the installation report by e-mail."},
    {"err_rm_tmpdir", "Warning! failed to remove the temporary directory "},
    {"err_read_prodsinfo", "Failed to read product information from the file "},
    {"err_set_proxyvar", "Warning: Failed to set the http_proxy environment variable."},
    {"err_no_packages", "You did not specify which packages must be installed."},
    {"err_no_librpm", "RPM packages cannot be processed without the librpm library."},
    {"err_comp_version", "Unable to determine the version of the component."},
    {"err_apt_reference",
     "Warning: Holvantis Products Installer's configuration file contains a wrong reference\n"
     "to APT packages repository. Therefore, this repository will not be mirrored."},
    {"err_rc_param",
     "Warning! There is an unknown parameter in Holvantis Products Installer's rc configuration file:\n"},
    {"err_chk_md5", "Failed to calculate a checksum for the file "},
    {"err_no_pagers", "Warning: neither the 'less' nor the 'more' utility was found."},

    // Dependency resolver explanations.
    {"err_dep_from_pkg_unresolved",
     "%s: No suitable solutions were found\n"
     "for the \"%s\" dependency.\n"},
    {"err_pkg_downgrade",
     "Unable to downgrade '%s' package to version %s:\n"
     "  version %s is currently installed."},
    {"err_pkg_clash", "Packages \"%s\" and \"%s\" cannot be installed at the same time"},
    {"err_pkg_fileconfl", "because of the conflict with the file \"%s\""},
    {"err_pkg_depconfl", "because \"%s\" conflicts with \"%s\"."},
    {"pkg_select_reason", "The package \"%s\" was chosen because of the following dependencies:"},
    {"pkg_select_depend", "    \"%s\" from \"%s\""},
    {"deps_report_head", "The following could cause the installation failure:"},
    {"deps_long_report",
     "There were also other problems encountered. For details,\n"
     "refer to the log file: %s.\n"},

    // Cancellation and web interface.
    {"user_canceled", "Interrupted by user"},
    {"not_canceled_yet", "Unable to stop the process in the background. The task is in progress."},
    {"goto_webinterface_url",
     "\n"
     "Web interface is now started.\n"
     "  Please visit %s in your browser.\n"
     "\n"},
    {"webinterface_exit_by_timeout",
     " Holvantis Products Installer was closed because of a long period of inactivity."},

    // Component settings.
    {"param_value_rejected", "Warning: the value given for the setting %s was rejected. %s"},
    {"warn_duplicate_component",
     "Warning: the product %s has more than one component named '%s'; only the first one is used."},
    {"warn_set_option_undeclared",
     "Warning: no component of the product %s declares the setting %s given with --set-option; "
     "the value is ignored."},
    {"warn_file_not_read", "Warning: the file %s is not read: %s."},
    {"file_not_regular", "it is not a regular file"},
    {"file_owned_by_other", "it belongs to another user"},
    {"file_writable_by_others", "its group or others may change it"},
    {"err_settings_unreadable", "%s cannot be read and is left unchanged: %s"},
    {"warn_param_file_replaced",
     "Warning: %s is no longer the parameters "
     "file this run wrote; it is left in place"},
    {"warn_log_file_write",
     "Warning: cannot write to the log file %s: %s. The log of this run is incomplete."},

    // Deprecated command-line options and rc file settings.
    {"warn_deprecated_option", "Warning: '%s' is deprecated and has no effect.\n"},
};

}  // namespace

// Gives the rest of the program its way to the entries, which have internal linkage through the
// unnamed namespace and cannot be named from another source file. The definition has to come after
// the array, because the macro is handed the array by name. A const object at namespace scope is
// itself internal unless an earlier declaration makes it extern, so sharing this table depends on
// such a declaration being visible here. New texts need no change on this line: the array takes
// its length from its initializer.
const MessageTable english_general = ZIRADIZI_MESSAGE_TABLE(entries);
