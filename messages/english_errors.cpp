// English error texts: the messages that errors carry, the validation
// messages of component parameters and a few internal-error reports.
#include "messages/english_tables.h"

namespace {

// Each row pairs a key with its English text. Adjacent literals join with nothing between them, so
// a piece that continues a sentence needs its own trailing space ("suitable for installation of
// the product you " + "selected."), and a line breaks only where \n is written. The %s marks carry
// no number or name: rewording err_rename ("Unable to rename the file %s to %s: %s") must keep
// their count and order. Some texts are fragments whose edges matter: err_no_component_named_or is
// " or " with both blanks, and err_unkn_arg ends in a colon and \n, leaving room for the arguments
// it announces.
const MessageEntry entries[] = {
    {"err_csv_no_quote",
     "Malformed comma-separated list.\n"
     "When specifying values containing white spaces,\n"
     "enclose each value in double quotation marks."},
    {"err_bad_component", "You did not specify component name in a component's description."},
    {"err_no_debpartver", "An internal error occurred in DebVersion, line &lt;line number&gt;"},
    {"err_empty_version", "Version is not specified. Error in Version, line 51."},
    {"err_empty_version", "Version is not specified. Error in Version, line 91."},
    {"err_exec_pipefail", "Could not create pipes for internal communication between processes."},
    {"err_exec_forkfail", "Failed to execute an external command: fork operation failed."},
    {"err_exec_systemfail", "Failed to execute an external command: system() operation failed."},
    {"err_exec_pipenoblock",
     "Failed to read output from the executed process: unable to set the non-blocking mode to pipe."},
    {"err_exec_pipenoread", "Could not read output from the executed process:"},
    {"err_exec_signal",
     "The executed process was terminated because of unhandled signal received from the system."},
    {"err_exec_cmd_not_found", "Failed to execute an external command %s: command not found"},
    {"err_empty_output", "No data received from the %s utility."},
    {"err_lock_get", "Failed to lock the file &lt;file name&gt; due to system error."},
    {"err_lock_locked", "Holvantis Products Installer is already running."},
    {"err_lock_file", "Failed to lock the file %s due to system error: %s"},
    {"err_lock_shutdown", "Unable to unlock the file %s"},
    {"err_bad_semnum", "An error occurred during attempt to lock a file. Error in Lock, line .."},
    {"err_lock_failed", "Unable to lock the file %s: %s"},
    {"err_unlock_failed", "Unable to unlock the file %s: %s"},
    {"err_lock_test", "Unable to check whether the file %s is locked: %s"},
    {"err_non_digit", "Invalid number format."},
    {"err_vendor_define", "Unable to detect the operating system vendor."},
    {"err_opsys_define", "Unable to detect the operating system type."},
    {"err_define_osversion", "Unable to detect the version of the %s operating system."},
    {"err_define_os_unameversion",
     "Unable to detect the operating system version from the output of the uname utility."},
    {"err_define_osarch", "Unable to detect the system architecture type."},
    {"err_bad_pkgtag", "There is an error in Holvantis Products Installer's configuration file."},
    {"err_basepkg_noread", "Internal error: the readInfo() method is not supported by the Package class"},
    {"err_cache_pkgvers", "Version number is missing from the package description."},
    {"err_cache_semicolon",
     "Malformed entry in the package description: the second character is not a colon."},
    {"err_cache_shortline",
     "Malformed package description:\n"
     "one of the lines is too short to be a description."},
    {"err_cache_multitag", "Duplicate entries in package description."},
    {"err_cache_descend", "Malformed package description."},
    {"err_cache_unexpend", "The file is incomplete"},
    {"err_self_upgrade_no_md5sum",
     "Unable to download the MD5 sum for the new Holvantis Installer binary."},
    {"err_selfupg_avail_ver_too_low",
     "The version %s that was downloaded is not suitable for installation of the product you "
     "selected."},
    {"err_self_upgrade_no_version", "the downloaded installer gave no version"},
    {"err_unable_to_satisfy_version",
     "The required version '%s' was not found on the server.\n"
     "This could happen because of configuration error at the download site."},
    {"err_self_upgrade_failed", "Unable to obtain the latest version of Holvantis Products Installer: "},
    {"err_deps_nochance",
     "Unable to install the selected components because of package dependency problems."},
    {"err_bad_deps", "Unable to install the selected components because of package dependency problems."},
    {"err_deps_too_deep",
     "Unable to install the selected components: the package dependencies are too complex to resolve "
     "(trial resolutions nested deeper than %s levels)."},
    {"err_deps_too_complex",
     "Unable to install the selected components: the package dependencies are too complex to resolve "
     "(more than %s package examinations)."},
    {"err_deps_badpkg",
     "Unable to proceed with the installation until the package %s is removed from the system."},
    {"err_deps_resolve_build", "Unable to install the \"%s\" package."},
    {"err_deps_install_build",
     "The dependency for \"%s\" required\n"
     " by the \"%s\" package could not be resolved."},
    {"err_get_port_version",
     "Unable to retrieve the port version from the directory %s.\n"
     "The directory was not found."},
    {"err_port_makefile", "Makefile was not found in the port %s"},
    {"err_pkg_readinfo",
     "Unable to read a description for the port %s: Unexpected end of data output."},
    {"err_open_port_makefile", "Unable to open %s"},
    {"err_port_mk_options", "Unable to write options file for the port %s:"},
    {"err_port_mk_options_file", "Unable to create the options file %s"},
    {"err_port_bad_option", "Unexpected option value: %s"},
    {"err_options_write", "An error occurred while writing to the options file %s"},
    {"err_bad_regexp", "Unable to compile the regular expression '%s': %s"},
    {"err_bad_match_arg",
     "Internal installer error: the NULL argument is specified instead of text string "
     "(Regexp:match(), line 31)."},
    {"err_regexp_nomem",
     "During the search using a regular expression, the system ran out of memory."},
    {"err_bad_subexpr",
     "Failed to call the function getNumSubexpr: This function accepts only regular expressions "
     "containing subexpressions."},
    {"err_bad_subexpr2",
     "Failed to call the function matchSub: This function accepts only regular expressions "
     "containing subexpressions."},
    {"err_regexp_nomem2",
     "When running a search using a regular expression, the system ran out of memory."},
    {"err_bad_submatch",
     "Failed to call the getMatch function: This function accepts only regular expressions that "
     "support submatches."},
    {"err_badmatch",
     "Failed to call the getMatch function: This function does not support subexpressions. "
     "Subexpressions require using the matchSub function."},
    {"err_rpm_read_config", "Failed to initialize the RPM library."},
    {"err_deb_info_brief",
     "Unable to retrieve the information about the packages installed in the system:\n"
     "Failed to read output from the dpkg-query utility."},
    {"err_deb_info_apt_cache",
     "Failed to retrieve the information about the %s package from the apt repository."},
    {"err_pkg_info_brief",
     "Unable to retrieve the information about the packages installed in the system:\n"
     "Failed to execute the pkg_info utility."},
    {"err_rpm_info_brief",
     "Unable to retrieve the information about the packages installed in the system:\n"
     "Failed to read output from the rpm utility."},
    {"err_rpm_info_full",
     "Unable to retrieve the detailed information about the packages installed in the system:"},
    {"err_rpm_info_full_read",
     "Unable to retrieve the detailed information about the packages installed in the system:\n"
     "Failed to open output of the rpm utility."},
    {"err_rpm_info_full_read_done",
     "Unable to retrieve the detailed information about the packages installed in the system:\n"
     "Failed to read output from the rpm utility."},
    {"err_msi_info_brief",
     "Unable to retrieve the information about the packages installed in the system:\n"
     "Failed to read the list of installed MSI packages."},
    {"err_spsepval",
     "There is a syntax error in the line '%s':\n"
     "you should separate the values with white spaces."},
    {"err_unkn_comp_status", "unknown status of the component."},
    {"err_pupgr_no_port", "Failed to find the port of the portupgrade utility."},
    {"err_no_portbal", "Failed to find the file %s."},
    {"err_empty_portbal", "The file %s is empty."},
    {"err_bad_ports_url",
     "The URL of the ports archive you specified is incorrect or incomplete.\n"
     "It should look like this: \"ftp://ftp.example.com/pub/FreeBSD/ports/ports.tar.gz\""},
    {"err_tmp_portsdir", "Failed to create a temporary directory."},
    {"err_unpack_ports", "Failed to extract the ports archive file %s:"},
    {"err_unpack_noports", "The ports archive file %s does not contain the 'ports' directory."},
    {"err_ports_makefile", "Unable to find the file %s/Makefile in the extracted ports archive."},
    {"err_cvsup_create", "Failed to create the cvsup configuration file %s from the template %s:"},
    {"err_backup_mkconf", "Unable to create a backup copy of the file /etc/make.conf."},
    {"err_mkconf_tune", "Unable to modify the file /etc/make.conf."},
    {"err_mkconf_tmpl_inst", "Unable to install the template make.conf to %s"},
    {"err_sysrelease", "Failed to detect the system release number."},
    {"err_sysrelease2", "Failed to detect the system release number."},
    {"err_sysarch", "Failed to detect the system architecture type."},
    {"err_pktools_tmpl",
     "Failed to create the pkgtools configuration file:\n"
     "Unable to open the template %s."},
    {"err_pkgtools_wrt",
     "Failed to create the pkgtools configuration file:\n"
     "Unable to write to the file %s."},
    {"err_pkg_tools_mlt",
     "Failed to create pkgtools configuration file:\n"
     "The template %s contains multiple substitutions."},
    {"err_pktools_nosubst",
     "Failed to create pkgtools configuration file:\n"
     "The template %s contains no substitutions."},
    {"err_pim_install", "Unable to copy the file tarvo.install.mk to the destination directory %s."},
    {"err_cvsuping", "Unable to update the system ports using the cvsup utility:"},
    {"err_make_idx", "Failed to generate ports index file."},
    {"err_portopt_get", "Failed to retrieve default port option values for the port %s"},
    {"err_port_idx", "Failed to append product ports description to the ports index:"},
    {"err_inf3_parse", "Syntax error in file %s:\n%s"},
    {"err_inf3_root", "An XML root element was not found in the file %s"},
    {"err_inf3_nonprod", "Syntax error in file %s:\nthe root element is incorrectly named."},
    {"err_inf3_noid", "The 'id' attribute of the root element was not found in the file %s"},
    {"err_prod_keypkg", "The list of product's key packages was not found in the file %s"},
    {"err_inf3_norel", "There is no list of product release versions in the file %s"},
    {"err_inf3_relid", "The 'id' release version attribute was not found in file %s, at %s"},
    {"err_inf3_relname", "The 'name' release version attribute was not found in file %s, at %s"},
    {"err_inf3_relver", "The 'version' release version attribute was not found in file %s, at %s"},
    {"err_inf3_upgalw",
     "The 'upgrade_allowed_from' release version attribute was not found in file %s, at %s"},
    {"err_inf3_vndr", "The 'os_vendor' build attribute was not found in file %s, at %s"},
    {"err_inf3_osname", "The 'os_name' build attribute was not found in file %s, at %s"},
    {"err_inf3_osver", "The 'os_version' build attribute was not found in file %s, at %s"},
    {"err_inf3_osarch", "The 'os_arch' build attribute was not found in file %s at %s"},
    {"err_inf3_bcfg", "The 'config' build attribute was not found in file %s, at %s"},
    {"err_missing_attr", "The attribute %s was not found."},
    {"err_inf_fname", "The 'config' build attribute is empty."},
    {"err_config_parse", "Syntax error in file %s:\n%s"},
    {"err_binf3_build", "The root element is named incorrectly in the file %s"},
    {"err_ports_file", "The list of ports archives was not found in file %s"},
    {"err_binf3_comps", "The list of product components was not found in the file %s"},
    {"err_binf3_compkey", "The list of key packages of the component %s is empty."},
    {"err_binf3_nocomps2", "The list of product components is empty."},
    {"err_comp_instalr", "The component %s is already installed."},
    {"err_comp_notavail", "The component %s is not available."},
    {"err_comp_required", "Unable to exclude the component %s:\nit is required component."},
    {"err_no_comps_selected", "You did not select any components for installation."},
    {"err_no_inst_types",
     "You cannot select an installation type for a product that is already installed."},
    {"err_no_such_inst_type",
     "The product %s has no installation type "
     "'%s'. Its installation types are:"},
    {"err_no_component_named", "No component of the product %s is named %s."},
    {"err_no_component_named_or", " or "},
    {"err_no_diskspace",
     "There is not enough free disk space in the %s directory. You need to free up %s megabytes."},
    {"err_misheaders",
     "The Holvantis Products Installer's configuration files %s and %s contain lists of packages "
     "that do not match."},
    {"err_mispkg", "The package %s was not found in the repository."},
    {"err_incompatible_products", "The products '%s' and '%s' cannot be installed on the same server."},
    {"err_build_incomp", "The build version you tried to install does not suit your operating system."},
    {"err_curl_init", "Failed to initialize the 'curl' library."},
    {"err_srcs_empty",
     "Unable to retrieve packages because you did not specify from where to download packages."},
    {"err_curl_setup", "Failed to set up the 'curl' library for downloading the package."},
    {"err_pkg_dwnld", "Failed to download the package %s:\n%s"},
    {"err_srclist_restore", "Failed to restore the file %s:"},
    {"err_srclist_backup", "Failed to back up the file %s:"},
    {"err_aptget_update_exec", "Failed to update the apt cache."},
    {"err_apt_source_line",
     "Holvantis Products Installer's configuration file contains a wrong reference to the APT "
     "packages repository: %s"},
    {"err_apt_login",
     "The login of the URL %s cannot be handed to APT:\n"
     "its login file takes no empty user name and no blank or control character\n"
     "in a user name or password, not even percent-encoded."},
    {"err_zypper_login",
     "The login of the URL %s cannot be handed to zypper:\n"
     "its credentials file takes no empty user name, no control character and no blank\n"
     "at the start or the end of a user name or password, not even percent-encoded."},
    {"err_misfile", "The file %s was not found."},
    {"err_mk5check",
     "The MD5 checksum of the %s file does not match the value specified in the configuration "
     "file."},
    {"err_sha256check",
     "The SHA-256 checksum of the %s file does not match the value specified in the configuration "
     "file."},
    {"err_no_apt", "The 'apt' utility was not found in the system."},
    {"err_debinstall", "An error occurred on attempt to install packages."},
    {"err_deb_inst_exec", "Failed to execute a package installation command."},
    {"err_deb_options", "Unable to pass the default installation options to the packages."},
    {"err_debconf_exec",
     "Unable to execute debconf for passing the default installation options to the packages."},
    {"err_rmhold", "Unable to remove the package %s because you told the system not to do so."},
    {"err_downgrade",
     "You have a newer version of the %s package installed on your system.\n"
     "The installation will not continue.\n"
     " \n"
     "To install the product, you need to add the package repository of the vendor\n"
     "as an additional source. Create the file .ziradizirc in the /root/ directory\n"
     "(or open it if it already exists) and add the following line to it:\n"
     " \n"
     "ADDITIONAL_SOURCE=\"<type>, <priority>, <url>, <username>, <password>\"\n"
     " \n"
     "where <type> must be \"repomd\", <priority> is a number from 1 to 999\n"
     "(999 is the highest priority), <url> is the address of the vendor's package\n"
     "repository, and <username> and <password> are the user name and password\n"
     "for access to the repository (both are optional).\n"
     " \n"
     "Save the file, exit the editor and run the installer again."},
    {"err_hold_replace", "Unable to replace the package %s because you told the system not to do so."},
    {"err_kernel_depsproblem", "Unable to install the kernel package."},
    {"err_inst_rpms_cmd", "An error occurred during installation of packages."},
    {"err_inst_rpms_cmd_exec", "Failed to execute a package installation command."},
    {"err_inst_msh", "Unable to install a shell-based package because of dependency cycle."},
    {"err_inst_shpkg", "An error occurred during installation of the %s package."},
    {"err_exec_shpkg", "Failed to execute a package installation command."},
    {"err_unkn_pkgtype", "Internal error in Installer, line 251: unknown package type."},
    {"err_rpmtrans_pipe", "Unable to execute an RPM transaction.\nFailed to create a pipe: %s"},
    {"err_rpmtrans_fork", "Unable to execute an RPM transaction.\nFailed to perform a fork operation: %s"},
    {"err_rpmtrans_noblock",
     "Unable to execute an RPM transaction.\n"
     "Failed to switch a pipe to the non-blocking mode:\n"
     "%s"},
    {"err_rpmtrans_read",
     "An error occurred during execution of an RPM transaction:\n"
     "failed to read from a pipe."},
    {"err_rpmtrans_sig",
     "An error occurred during execution of an RPM transaction:\n"
     "an unhandled signal was received from the system."},
    {"err_rpmtrans_failed", "An error occurred during installation of packages."},
    {"err_prep_group",
     "Unable to install the requested packages because there are package dependency problems."},
    {"err_port_inst", "Errors occurred during installation of a package from the port %s."},
    {"err_port_inst_exec", "Failed to execute the command for installing a package from the port %s."},
    {"err_unkn_pkgsys", "Internal error: unknown type of the package system."},
    {"err_malfrm_src", "You specified an additional source incorrectly."},
    {"err_date_get", "Failed to get the current date."},
    {"err_undef_wmode", "Internal error in main, line 348: unknown operation mode."},
    {"err_rel_notfound",
     "The release version you specified is not present on the server.\n"
     "To find out which release versions are available, run the Holvantis Products Installer "
     "utility with the --show-releases option."},
    {"err_rel_notsuit",
     "The release version you selected cannot be installed over the product version installed on "
     "your system."},
    {"err_rel_notsupp", "The release version you selected is not available for your operating system."},
    {"err_rel_nocurrent", "The product with ID %s is not installed on the server"},
    {"err_no_command",
     "You did not specify a command option.\n"
     "For a list of command options, run the Holvantis Products Installer utility with the --help "
     "option."},
    {"err_kern_inst",
     "The packages selected for installation include a new kernel of the operating system.\n"
     "To allow the kernel installation, run the Holvantis Products Installer utility with the "
     "--allow-kernel-install option."},
    {"err_no_space", "There is not enough free disk space to install the packages into the %s directory."},
    {"err_no_space2",
     "File could not be downloaded, probably due to insufficient amount of free disk space.\n"},
    {"err_mirr_src",
     "Mirroring is possible only from a network source of updates.\n"
     "A local source of updates cannot be mirrored."},
    {"err_build_notfound",
     "You specified a product build, which is not available.\n"
     "Specify another build using the --mirror-os option."},
    {"err_no_package", "The package %s was not found."},
    {"err_mirror_distfiles", "Failed to download the distfiles index."},
    {"err_rcfile_open", "Unable to open the Holvantis Products Installer's configuration file %s."},
    {"err_mirror_order",
     "You specified the options in the wrong order.\n"
     "The --select-release-id option must precede the --mirror-os option."},
    {"err_unkn_option",
     "You specified an unknown option.\n"
     "For a list of options, run the Holvantis Products Installer utility with the --help option."},
    {"err_unkn_arg",
     "Command line parse error: There must be no more arguments after options.\n"
     "The following arguments was found after last option:\n"},
    {"err_option_empty", "The option %s needs a value, but an empty one was given."},
    {"err_cmd_override",
     "You specified wrong combination of options.\n"
     "The options %s and %s cannot be used together.\n"
     "Refer to installer's help page for details (run Holvantis Products Installer with --help "
     "option)."},
    {"err_relid_relready", "The release version you selected is already installed on your system."},
    {"err_comp_sel",
     "You specified options that cannot be used together: --install-everything and "
     "--install-component.\n"
     "Decide whether you want to install all components or only the selected ones and use the "
     "corresponding option."},
    {"err_bool_val",
     "You specified the wrong value '%s' for the parameter '%s'.\n"
     "You can use only 'yes' or 'no' values with this parameter."},
    {"err_rc_syntax", "Syntax error in Holvantis Products Installer's configuration file:"},
    {"err_rc_param", "Unknown parameter in rc file: "},
    {"err_rc_line", "'%s'\nAll lines should be in the format 'parameter_name=parameter_value'."},
    {"err_rc_eqsign",
     "'%s'.\n"
     "An equal sign (=) is missing.\n"
     "All lines should be in the format 'parameter_name=parameter_value'."},
    {"err_rc_value",
     "'%s' - parameter value is missing.\n"
     "All lines should be in the format 'parameter_name=parameter_value'."},
    {"err_rc_name_letter", "'%s' - parameter names must begin with a letter."},
    {"err_rc_unknown_param", "Unknown parameter in rc file: '%s'"},
    {"err_bad_src_nargs",
     "You specified an additional source incorrectly:\n"
     "you need to specify three or five parameters."},
    {"err_src_args", "Incorrect definition of the additional source: '%s'"},
    {"err_url_userinfo_blank",
     "The URL %s has a blank or a control character\n"
     "in its user name or password, so it cannot be fetched.\n"
     "Write such a character percent-encoded."},
    {"err_url_scheme",
     "The URL %s has the scheme '%s', so it cannot be fetched:\n"
     "only http, https and ftp URLs are downloaded.\n"
     "Give such a URL, or a local path."},
    {"err_src_priority",
     "You specified an additional source using the --add-source option incorrectly:\n"
     "you need to specify priority in the range from 1 to 999."},
    {"err_src_xmlblist", "You cannot use the options --enable-xml-output and --show-os-list at once."},
    {"err_md5_pre", "Failed to calculate the MD5 checksum for the file %s."},
    {"err_rpmdb_open", "Failed to open RPM database."},
    {"err_pkgopen", "Unable to install the package %s because opening package file failed."},
    {"err_pkgread_rpmts", "Unable to install the package %s because reading the package header failed."},
    {"err_pkg_instadd",
     "Unable to install the package %s because adding the package to RPM transaction failed."},
    {"err_rpmtrans_check",
     "Failed to install packages:\n"
     "Holvantis Products Installer could not resolve package dependencies."},
    {"err_rpmtrans_err", "An error occurred during installation of packages."},
    {"err_pkgread", "Failed to read the %s package file."},
    {"err_ungzip_repodata_primary", "Unable to extract the file %s:"},
    {"err_repodata_badnumber", "Invalid number format in the file %s,  %s."},
    {"err_ungzip_repodata_filelist", "Unable to extract the file %s:"},
    {"err_repodata_sync",
     "The repodata configuration files %s and %s contain lists of packages that do not match."},
    {"err_repodata_sync2",
     "The repodata configuration files %s and %s contain lists of packages that do not match."},
    {"err_repodata_depname", "Error in repodata repository '%s'.\nA dependency name is missing."},
    {"err_repodata_badcond",
     "Error in repodata repository '%s': Unknown condition '%s' in dependency description."},
    {"err_repodata_checksum",
     "The %s checksum of the file %s does not match the one given by the repodata repository '%s'."},
    {"err_repodata_cksumtype",
     "The repodata repository '%s' gives the file %s an unsupported checksum type '%s'."},
    {"err_repodata_nodata",
     "The file repodata/repomd.xml of the repodata repository '%s' does not name a %s file."},
    {"err_syscache_open", "Failed to open the file %s."},
    {"err_syscache_read", "Failed to read a description of packages from the file %s."},
    {"err_no_cm", "Internal error in SourceSysStd, line 36: ComponentManager object is missing."},
    {"err_bad_prodverfile", "Error in product description file %s."},
    {"err_user_lost", "You have just finished your session by pressing Ctrl + D."},
    {"err_bad_keypackages", "The list of key packages is specified incorrectly in the file %s."},
    {"err_holdpkgs_list",
     "Incorrect values are specified for the HOLD_PACKAGES parameter in the Holvantis Products "
     "Installer's configuration file."},
    {"err_pupgr_port_old",
     "The ports collection found in your system is outdated.\n"
     "It provides the portupgrade utility version %s; however, a version %s or later is required "
     "for installation of the product."},
    {"err_sysports_install", "Failed to install the system ports collection:"},
    {"err_prodports_install", "Failed to install product ports:"},
    {"err_show_pkglist", "Unable to show the list of packages."},
    {"err_mkdir", "Failed to create the directory %s: %s"},
    {"err_empty_comp", "There are no packages in the %s component."},
    {"err_rmfile1", "Failed to remove the file %s: %s"},
    {"err_rmfile2", "Unable to delete the file %s: %s"},
    {"err_rmdir", "Unable to delete the directory %s: %s"},
    {"err_rename", "Unable to rename the file %s to %s: %s"},
    {"err_copy1", "Unable to copy the file %s because there is no such a file."},
    {"err_copy2", "Cannot copy the file %s because there is a directory %s, but not the file."},
    {"err_copy3", "Unable to copy the file %s to %s because the file with such name already exists."},
    {"err_opendir", "Failed to open the directory %s: %s."},
    {"err_fileread1", "Failed to open the file %s: %s."},
    {"err_filewrite1", "Failed to open the file %s for writing: %s."},
    {"err_fileread2", "Failed to read the file %s: %s."},
    {"err_filewrite2", "Failed to write to the file %s: %s."},
    {"err_mu_link_refused",
     "Unable to change the file %s: the symbolic link %s is not followed because it belongs to a "
     "user who does not own what it points to."},
    {"err_mu_second_name",
     "Unable to change the file %s: %s has more than one name (hard links) and does not belong to "
     "the owner of the directory holding it, so its owner, mode and link target are not trusted."},
    {"err_deb_initobj", "Internal error: incompatible system configurator type."},
    {"err_pkginst_up2date", "The up2date utility failed to install the required packages."},
    {"err_pkginst_up2date_exec", "Failed to run the up2date utility."},
    {"err_up2date_configure_failed", "Failed to configure the up2date utility."},
    {"err_yum_not_found", "The Yum utility is not installed in your system."},
    {"err_yum_version_unsupported",
     "An unsupported version of Yum detected (at least 3.2.22 is required).\n"
     "Installation will not continue.\n"
     "Please install the latest updates onto your system and try again."},
    {"err_pkginst_yum", "The Yum utility failed to install the required packages."},
    {"err_pkginst_yum_exec", "Failed to run the Yum utility."},
    {"err_zypper_not_found", "The Zypper utility is not installed in your system."},
    {"err_zypper_version_unsupported",
     "An unsupported version of Zypper detected (at least 0.11.6 is required).\n"
     "Installation will not continue"},
    {"err_addrepo_zypper", "Unable to add repository to zypper"},
    {"err_pkginst_zypper", "The Zypper utility failed to install the required packages."},
    {"err_pkginst_zypper_exec", "Failed to run the Zypper utility."},
    {"err_installation_stopped", "Installation will not continue"},
    {"err_noquote_closed", "A quoted value is not closed: the closing quotation mark is missing."},
    {"err_open_missingdir", "The directory %s was not found."},
    {"err_prodpkg_read", "Failed to read the list of product packages."},
    {"err_sysconf_init", "Internal error: improper sequence of called functions."},
    {"err_zbag_emptydta", "Incorrect response from ZBAgent."},
    {"err_zbag_error", "ZBAgent failed to process a request."},
    {"err_zbag_emptysys", "Incorrect response from ZBAgent."},
    {"err_zbag_sendrq", "Failed to submit a request to ZBAgent: %s."},
    {"err_zbag_recvans", "Failed to receive a response from ZBAgent: %s."},
    {"err_zbag_parseans", "Incorrect response from ZBAgent."},
    {"err_zbag_badans", "Incorrect response from ZBAgent."},
    {"err_zbag_unknans", "Incorrect response from ZBAgent."},
    {"err_ports_no_template", "Unable to find the configuration file template %s."},
    {"err_download_mkdir", "Unable to create the directory %s."},
    {"err_download_dir_unsafe", "The download directory %s is refused: %s, owned by %s, %s. Whoever can change it can change the downloaded files."},
    {"err_download_dir_other_owner", "belongs to neither root nor the user running the installer"},
    {"err_download_dir_group_writable", "can be written by the group %s"},
    {"err_download_dir_others_writable", "can be written by every user"},
    {"err_chk_exclusive",
     "Unable to check whether another copy of Holvantis Products Installer is running."},
    {"err_not_root",
     "Holvantis Products Installer must be run as root to install or upgrade products.\n"
     "Run it again as root."},
    {"err_std_fn_not_match_re", "Incorrect package file name %s."},
    {"err_no_pkg_local_src", "Installation of FreeBSD packages from a local source is not supported."},
    {"err_timezone_not_configured",
     "There is no /etc/localtime file in the system.\n"
     "Run tzsetup as root to set up your timezone"},
    {"err_util_exec", "Failed to execute the %s utility."},
    {"err_component_not_resolved", "Unable to resolve the dependencies of the component."},
    {"err_file_create", "Unable to create the file %s"},
    {"err_param_file_exists",
     "the parameters file %s already exists (%s) and this run did not create it: it is left "
     "as it is and nothing is exported (remove it if an interrupted run left it)"},
    {"err_param_file_exists_reason",
     "it already exists (%s) and this run did not create it: it is left as it is and nothing "
     "is exported (remove it if an interrupted run left it)"},
    {"err_export_symlink", "a symbolic link"},
    {"err_export_regular", "a file"},
    {"err_export_other", "not a regular file"},
    {"err_param_file_create", "cannot create the parameters file %s: %s"},
    {"err_ssl_strong_recomended",
     "Warning: It is recommended that you connect to the web installation wizard\n"
     "through a secure connection to prevent interception of the administrator's\n"
     "password by third parties. To do this, run the\n"
     "command installer_file_name --web-interface --ssl-cert\n"
     "/root/my_server_cert.pem, where /root/my_server_cert.pem is the path\n"
     "to the SSL certificate file that is used for the secure\n"
     "connection to the Panel. This must be a valid SSL certificate\n"
     "issued by a certification authority, or a self-signed SSL certificate.\n"
     "If you understand the security risks and do not want to use a secure\n"
     "connection, run the command installer_file_name --web-interface --without-ssl.\n"},
    {"err_not_float_number",
     "The value you specified is not a number. You can use only digits and a decimal point."},
    {"err_not_email", "Please specify an e-mail address in the format name@domain, for example: admin@example.com"},
    {"err_not_domain", "Please specify a domain name with a subdomain, for example: mail.example.com"},
    {"err_not_hostname", "Please specify a domain name or an IP address, for example: example.com"},
    {"err_not_url", "Please specify a URL in the format protocol://path"},
    {"err_passwds_missmatch", "The specified passwords do not match"},
    {"param_path_not_valid", "Specified path is not valid."},
    {"param_path_not_full", "Specified path is not full. Please specify a full path."},
    {"param_path_not_directory", "Specified path is not a directory."},
    {"param_path_contains_invalid_characters",
     "Specified path contains unsupported characters. Only Latin alphabet characters are supported."},
    {"param_path_not_exists", "Specified path does not exist."},
    {"param_password_too_short",
     "The specified password is too short. The password should be at least %s characters long."},
    {"param_password_too_long",
     "The specified password is too long. The password should be no longer than %s characters."},
    {"param_password_contains_invalid_characters", "The specified password contains unsupported symbols."},
    {"param_password_policy_not_valid", "The specified password does not meet the password policy."},
    {"param_password_policy_too_short",
     "The specified password is too short for the password policy."},
    {"param_password_policy_too_long",
     "The specified password is too long for the password policy."},
    {"param_password_policy_too_simple",
     "The specified password is too simple. Use a combination of letters, digits and other "
     "characters."},
    {"param_password_validation_failed",
     "The specified password could not be validated for an unknown reason."},
    {"param_number_out_of_range", "The value must be a number from %s to %s."},
    {"param_number_too_small", "The value must be a number not less than %s."},
    {"param_number_too_large", "The value must be a number not greater than %s."},
    {"err_prep_actions_failed",
     "An error occurred during performing of installation PREP actions (see log for details). "
     "Installation was rolled back."},
    {"err_post_actions_failed",
     "An error occurred during performing of installation POST actions (see log for details)."},
    {"err_start_remote_monitor_server", "Unable to start the server that reports the installation status."},
    {"err_webui_not_started", "The web interface did not start."},
    {"err_webui_start_late", "It did not report within %s seconds that its web server listens."},
    {"err_webui_start_ended", "It ended before its web server listened; see the log for details."},
    {"err_webui_launcher_gone", "The --service-mode run that started the web interface stopped waiting before its web server listened; the web interface ends."},
    {"err_webui_secret_not_written", "The secret could not be printed in full; the web interface started for it was stopped."},
    {"err_set_option_refused",
     "The value given with --set-option for the setting %s of the product %s was refused: %s"},
};

}  // namespace

// The array above has internal linkage and can be named only in this file, so the table over it
// has to be built here. A new message needs just a row in the array: no count is written at this
// place. A const object at namespace scope is itself internal unless an earlier declaration says
// extern, so other files can link to this table only if such a declaration comes before this line,
// as from the included header; dropping that include or renaming the table on one side alone
// breaks the link.
const MessageTable english_errors = ZIRADIZI_MESSAGE_TABLE(entries);
