// Simplified Chinese texts, errors part, in the order of the English errors texts.
#include "translations/tables.h"

namespace {

// Pairs message keys with Simplified Chinese text and exposes them to the rest of the program as
// one constant table. The keys are identifiers and stay untranslated; only the second string of a
// pair is display text. Adjacent literals join into one string, so a line break shows only where
// \n is written. The %s markers carry no index, so their number and order are part of each text's
// contract: err_deps_install_build names the dependency first and the package that needs it
// second, and swapping them in a rewording would swap the meaning. The unnamed namespace keeps the
// array's name local to this source unit.
constexpr MessageEntry entries[] = {
    {"err_csv_no_quote", "逗号分隔列表格式错误。\n"
     "指定包含空格的值时，\n"
     "请将每个值放在双引号中。"},
    {"err_bad_component", "您未在组件描述中指定组件名称。"},
    {"err_no_debpartver", "DebVersion 中出现内部错误，第 &lt;line number&gt; 行"},
    {"err_empty_version", "未指定版本。错误位于 Version，第 91 行。"},
    {"err_exec_pipefail", "无法为进程间的内部通信创建管道。"},
    {"err_exec_forkfail", "执行外部命令失败：分流操作 fork 失败。"},
    {"err_exec_systemfail", "执行外部命令失败：system() 操作失败。"},
    {"err_exec_pipenoblock", "读取执行进程的输出失败：无法将管道设置为非分块模式。"},
    {"err_exec_pipenoread", "无法读取执行进程的输出："},
    {"err_exec_signal", "由于从系统收到未处理的信号，执行进程已被终止。"},
    {"err_exec_cmd_not_found", "执行外部命令失败 %s: 未找到命令"},
    {"err_empty_output", "未从 %s 实用程序收到数据。"},
    {"err_lock_get", "因系统错误导致文件 &lt;file name&gt; 锁定失败。"},
    {"err_lock_locked", "Holvantis产品安装程序已在运行。"},
    {"err_lock_file", "因系统错误导致锁定文件 %s 失败：%s"},
    {"err_lock_shutdown", "无法解除文件 %s 的锁定"},
    {"err_bad_semnum", "尝试锁定文件时出错。错误位于 Lock，第 .. 行"},
    {"err_lock_failed", "无法锁定文件 %s：%s"},
    {"err_unlock_failed", "无法解除文件 %s 的锁定：%s"},
    {"err_lock_test", "无法检查文件 %s 是否已锁定：%s"},
    {"err_non_digit", "数字格式无效。"},
    {"err_bad_pkgtag", "Holvantis产品安装程序的配置文件中有错误。"},
    {"err_basepkg_noread", "内部错误：Package 类不支持 readInfo() 方法"},
    {"err_cache_pkgvers", "程序包描述中缺少版本号。"},
    {"err_cache_semicolon", "程序包描述中的条目格式错误：第二个字符不是冒号。"},
    {"err_cache_shortline", "程序包描述格式错误：\n"
     "其中一行太短，不能作为描述。"},
    {"err_cache_multitag", "程序包描述中有重复条目。"},
    {"err_cache_descend", "程序包描述格式错误。"},
    {"err_cache_unexpend", "文件不完整"},
    {"err_self_upgrade_no_md5sum", "无法下载新版Holvantis安装程序二进制文件的 MD5 校验和。"},
    {"err_selfupg_avail_ver_too_low", "已下载的版本 %s 不适合安装您所选的产品。"},
    {"err_self_upgrade_no_version", "下载的安装程序未给出版本"},
    {"err_unable_to_satisfy_version", "在服务器上未找到所需版本 '%s'。\n"
     "这可能是由于下载站点的配置错误造成的。"},
    {"err_self_upgrade_failed", "无法获取最新版Holvantis产品安装程序: "},
    {"err_deps_nochance", "由于程序包依赖项问题，无法安装所选组件。"},
    {"err_bad_deps", "由于程序包依赖项问题，无法安装所选组件。"},
    {"err_deps_too_deep", "无法安装所选组件：程序包依赖项过于复杂，无法解析（试探解析的嵌套深度超过 %s 层）。"},
    {"err_deps_too_complex", "无法安装所选组件：程序包依赖项过于复杂，无法解析（程序包检查超过 %s 次）。"},
    {"err_deps_badpkg", "在从系统中删除程序包 %s 之前，无法继续安装。"},
    {"err_deps_resolve_build", "无法安装程序包“%s”。"},
    {"err_deps_install_build", "无法解析“%s”的依赖项，\n"
     " 该依赖项为程序包“%s”所需。"},
    {"err_get_port_version", "无法从目录 %s 检索端口版本。\n"
     "未找到该目录。"},
    {"err_port_makefile", "在端口 %s 中未找到 Makefile"},
    {"err_pkg_readinfo", "无法读取端口 %s 的描述：数据输出意外结束。"},
    {"err_open_port_makefile", "无法打开 %s"},
    {"err_port_mk_options", "无法为端口 %s 写入选项文件："},
    {"err_port_mk_options_file", "无法创建选项文件 %s"},
    {"err_port_bad_option", "意外的选项值：%s"},
    {"err_options_write", "写入选项文件 %s 时出错"},
    {"err_bad_regexp", "无法编译正则表达式“%s”：%s"},
    {"err_bad_match_arg", "安装程序内部错误：指定了 NULL 参数而不是文本字符串（Regexp:match()，第 31 行）。"},
    {"err_regexp_nomem", "使用正则表达式搜索期间，系统内存不足。"},
    {"err_bad_subexpr", "调用 getNumSubexpr 函数失败：此函数仅接受包含子表达式的正则表达式。"},
    {"err_bad_subexpr2", "调用 matchSub 函数失败：此函数仅接受包含子表达式的正则表达式。"},
    {"err_regexp_nomem2", "使用正则表达式运行搜索时，系统内存不足。"},
    {"err_bad_submatch", "调用 getMatch 函数失败：此函数仅接受支持子匹配的正则表达式。"},
    {"err_badmatch", "调用 getMatch 函数失败：此函数不支持子表达式。子表达式要求使用 matchSub 函数。"},
    {"err_rpm_read_config", "初始化 RPM 库失败。"},
    {"err_deb_info_brief", "无法检索系统中已安装程序包的信息：\n"
     "读取 dpkg-query 实用程序的输出失败。"},
    {"err_deb_info_apt_cache", "从 apt 库检索程序包 %s 的信息失败。"},
    {"err_pkg_info_brief", "无法检索系统中已安装程序包的信息：\n"
     "执行 pkg_info 实用程序失败。"},
    {"err_rpm_info_brief", "无法检索系统中已安装程序包的信息：\n"
     "读取 rpm 实用程序的输出失败。"},
    {"err_rpm_info_full", "无法检索系统中已安装程序包的详细信息："},
    {"err_rpm_info_full_read", "无法检索系统中已安装程序包的详细信息：\n"
     "打开 rpm 实用程序的输出失败。"},
    {"err_rpm_info_full_read_done", "无法检索系统中已安装程序包的详细信息：\n"
     "读取 rpm 实用程序的输出失败。"},
    {"err_spsepval", "行“%s”中存在语法错误：\n"
     "您应使用空格分隔各个值。"},
    {"err_unkn_comp_status", "组件状态未知。"},
    {"err_pupgr_no_port", "查找 portupgrade 实用程序的端口失败。"},
    {"err_no_portbal", "找不到文件 %s。"},
    {"err_empty_portbal", "文件 %s 为空。"},
    {"err_bad_ports_url", "您指定的端口存档 URL 不正确或不完整。\n"
     "格式应如下所示：\"ftp://ftp.example.com/pub/FreeBSD/ports/ports.tar.gz\""},
    {"err_tmp_portsdir", "创建临时目录失败。"},
    {"err_unpack_ports", "解压端口存档文件 %s 失败："},
    {"err_unpack_noports", "端口存档文件 %s 不包含“ports”目录。"},
    {"err_ports_makefile", "在解压的端口存档中找不到文件 %s/Makefile。"},
    {"err_cvsup_create", "创建 cvsup 配置文件 %s 失败，所用模板为 %s："},
    {"err_backup_mkconf", "无法创建文件 /etc/make.conf 的备份。"},
    {"err_mkconf_tune", "无法修改文件 /etc/make.conf。"},
    {"err_mkconf_tmpl_inst", "无法将模板 make.conf 安装到 %s"},
    {"err_sysrelease", "检测系统发行版本号失败。"},
    {"err_sysrelease2", "检测系统发行版本号失败。"},
    {"err_sysarch", "检测系统架构类型失败。"},
    {"err_pktools_tmpl", "创建 pkgtools 配置文件失败：\n"
     "无法打开模板 %s。"},
    {"err_pkgtools_wrt", "创建 pkgtools 配置文件失败：\n"
     "无法写入文件 %s。"},
    {"err_pkg_tools_mlt", "创建 pkgtools 配置文件失败：\n"
     "模板 %s 包含多个替换项。"},
    {"err_pktools_nosubst", "创建 pkgtools 配置文件失败：\n"
     "模板 %s 不包含替换项。"},
    {"err_pim_install", "无法将文件 tarvo.install.mk 复制到目标目录 %s。"},
    {"err_cvsuping", "无法使用 cvsup 实用程序更新系统端口："},
    {"err_make_idx", "生成端口索引文件失败。"},
    {"err_portopt_get", "检索端口 %s 的默认端口选项值失败"},
    {"err_port_idx", "将产品端口描述追加到端口索引失败："},
    {"err_inf3_parse", "文件 %s 中存在语法错误：\n"
     "%s"},
    {"err_inf3_root", "未在文件 %s 中找到 XML 根元素"},
    {"err_inf3_nonprod", "文件 %s 中存在语法错误：\n"
     "根元素的名称不正确。"},
    {"err_inf3_noid", "未在文件 %s 中找到根元素的“id”属性"},
    {"err_prod_keypkg", "未在文件 %s 中找到产品的关键程序包列表"},
    {"err_inf3_norel", "文件 %s 中没有产品发行版本列表"},
    {"err_inf3_relid", "未在文件 %s（位于 %s）中找到“id”发行版本属性"},
    {"err_inf3_relname", "未在文件 %s（位于 %s）中找到“name”发行版本属性"},
    {"err_inf3_relver", "未在文件 %s（位于 %s）中找到“version”发行版本属性"},
    {"err_inf3_upgalw", "未在文件 %s（位于 %s）中找到“upgrade_allowed_from”发行版本属性"},
    {"err_inf3_vndr", "未在文件 %s（位于 %s）中找到“os_vendor”内部版本属性"},
    {"err_inf3_osname", "未在文件 %s（位于 %s）中找到“os_name”内部版本属性"},
    {"err_inf3_osver", "未在文件 %s（位于 %s）中找到“os_version”内部版本属性"},
    {"err_inf3_osarch", "未在文件 %s（位于 %s）中找到“os_arch”内部版本属性"},
    {"err_inf3_bcfg", "未在文件 %s（位于 %s）中找到“config”内部版本属性"},
    {"err_missing_attr", "未找到属性 %s。"},
    {"err_inf_fname", "“config”内部版本属性为空。"},
    {"err_config_parse", "文件 %s 中存在语法错误：\n"
     "%s"},
    {"err_binf3_build", "文件 %s 中根元素的名称不正确"},
    {"err_ports_file", "未在文件 %s 中找到端口存档列表"},
    {"err_binf3_comps", "未在文件 %s 中找到产品组件列表"},
    {"err_binf3_compkey", "组件 %s 的关键程序包列表为空。"},
    {"err_binf3_nocomps2", "产品组件列表为空。"},
    {"err_comp_instalr", "组件 %s 已安装。"},
    {"err_comp_notavail", "组件 %s 不可用。"},
    {"err_comp_required", "无法排除组件 %s：\n"
     "它是必需组件。"},
    {"err_no_inst_types", "您不能为已安装的产品选择安装类型。"},
    {"err_no_such_inst_type", "产品 %s 没有安装类型 '%s'。其安装类型为:"},
    {"err_no_component_named", "产品 %s 中没有名为 %s 的组件。"},
    {"err_no_component_named_or", " 或 "},
    {"err_misheaders", "Holvantis产品安装程序的配置文件 %s 和 %s 包含的程序包列表不匹配。"},
    {"err_incompatible_products", "产品 '%s' 与 '%s' 无法在同一服务器上安装。"},
    {"err_build_incomp", "您尝试安装的内部版本不适合您的操作系统。"},
    {"err_curl_init", "初始化“curl”库失败。"},
    {"err_srcs_empty", "无法检索程序包，因为您未指定从何处下载程序包。"},
    {"err_curl_setup", "为下载程序包设置“curl”库失败。"},
    {"err_pkg_dwnld", "下载程序包 %s 失败：\n"
     "%s"},
    {"err_srclist_backup", "备份文件 %s 失败："},
    {"err_aptget_update_exec", "更新 apt 缓存失败。"},
    {"err_apt_source_line", "Holvantis产品安装程序的配置文件中包含对 APT 程序包库的错误引用：%s"},
    {"err_apt_login",
     "无法将 URL %s 的登录信息传递给 APT：\n"
     "APT 的登录文件不接受空的用户名，也不接受用户名或密码中的\n"
     "空格或控制字符（即使采用百分号编码）。"},
    {"err_zypper_login",
     "无法将 URL %s 的登录信息传递给 zypper：\n"
     "zypper 的凭据文件不接受空的用户名和控制字符，也不接受用户名或密码开头或结尾的\n"
     "空格（即使采用百分号编码）。"},
    {"err_misfile", "未找到文件 %s。"},
    {"err_mk5check", "%s 文件的 MD5 校验和与配置文件中指定的值不匹配。"},
    {"err_sha256check",
     "%s 文件的 SHA-256 校验和与配置文件中指定的值不匹配。"},
    {"err_no_apt", "系统中未找到“apt”实用程序。"},
    {"err_debinstall", "尝试安装程序包时出错。"},
    {"err_deb_inst_exec", "执行程序包安装命令失败。"},
    {"err_deb_options", "无法将默认安装选项传递给程序包。"},
    {"err_debconf_exec", "无法执行 debconf 以将默认安装选项传递给程序包。"},
    {"err_rmhold", "无法删除程序包 %s，因为您已告知系统不要这样做。"},
    {"err_downgrade", "您的系统中已安装较新版本的 %s 程序包。\n"
     "安装不会继续。\n"
     " \n"
     "若要安装产品，您需要将供应商的程序包库添加为其他来源。\n"
     "在 /root/ 目录中创建文件 .ziradizirc（如果该文件已存在，\n"
     "则打开它），并在其中添加以下行：\n"
     " \n"
     "ADDITIONAL_SOURCE=\"<type>, <priority>, <url>, <username>, <password>\"\n"
     " \n"
     "其中 <type> 必须为 \"repomd\"，<priority> 是从 1 到 999 的数字\n"
     "(999 为最高优先级)，<url> 是供应商程序包库的地址，\n"
     "<username> 和 <password> 是访问该库的用户名和密码\n"
     "(两者均为可选项)。\n"
     " \n"
     "保存文件，退出编辑器，然后再次运行安装程序。"},
    {"err_hold_replace", "无法替换程序包 %s，因为您已告知系统不要这样做。"},
    {"err_kernel_depsproblem", "无法安装内核程序包。"},
    {"err_inst_rpms_cmd", "安装程序包期间出错。"},
    {"err_inst_rpms_cmd_exec", "执行程序包安装命令失败。"},
    {"err_inst_msh", "由于依赖项循环，无法安装基于 shell 的程序包。"},
    {"err_inst_shpkg", "安装%s程序包期间出错。"},
    {"err_exec_shpkg", "执行程序包安装命令失败。"},
    {"err_unkn_pkgtype", "Installer 中出现内部错误，第 251 行：未知的程序包类型。"},
    {"err_rpmtrans_pipe", "无法执行 RPM 事务。\n"
     "创建管道失败：%s"},
    {"err_rpmtrans_fork", "无法执行 RPM 事务。\n"
     "执行分流操作 fork 失败：%s"},
    {"err_rpmtrans_noblock", "无法执行 RPM 事务。\n"
     "将管道切换到非分块模式失败：\n"
     "%s"},
    {"err_rpmtrans_read", "执行 RPM 事务期间出错：\n"
     "从管道读取失败。"},
    {"err_rpmtrans_sig", "执行 RPM 事务期间出错：\n"
     "从系统收到未处理的信号。"},
    {"err_rpmtrans_failed", "安装程序包期间出错。"},
    {"err_prep_group", "由于存在程序包依赖项问题，无法安装所请求的程序包。"},
    {"err_port_inst", "从端口 %s 安装程序包期间出错。"},
    {"err_port_inst_exec", "执行从端口 %s 安装程序包的命令失败。"},
    {"err_malfrm_src", "您指定的其他来源不正确。"},
    {"err_undef_wmode", "main 中出现内部错误，第 348 行：未知的操作模式。"},
    {"err_rel_notfound", "服务器上不存在您指定的发行版本。\n"
     "若要了解有哪些可用的发行版本，请使用 --show-releases 选项运行Holvantis产品安装程序实用程序。"},
    {"err_rel_notsupp", "您选择的发行版本不适用于您的操作系统。"},
    {"err_rel_nocurrent", "服务器上未安装 ID 为 %s 的产品"},
    {"err_no_command", "您未指定命令选项。\n"
     "若要获取命令选项列表，请使用 --help 选项运行Holvantis产品安装程序实用程序。"},
    {"err_kern_inst", "选择安装的程序包中包括新的操作系统内核。\n"
     "若要允许安装内核，请使用 --allow-kernel-install 选项运行Holvantis产品安装程序实用程序。"},
    {"err_no_space", "没有足够的可用磁盘空间将程序包安装到 %s 目录中。"},
    {"err_no_space2", "无法下载文件，可能是由于可用磁盘空间不足。\n"},
    {"err_mirr_src", "只能从网络更新来源进行镜像。\n"
     "无法镜像本地更新来源。"},
    {"err_build_notfound", "您指定的产品内部版本不可用。\n"
     "请使用 --mirror-os 选项指定其他内部版本。"},
    {"err_mirror_distfiles", "下载 distfiles 索引失败。"},
    {"err_rcfile_open", "无法打开Holvantis产品安装程序的配置文件 %s。"},
    {"err_mirror_order", "您指定的选项顺序错误。\n"
     "--select-release-id 选项必须位于 --mirror-os 选项之前。"},
    {"err_unkn_option", "您指定了未知选项。\n"
     "若要获取选项列表，请使用 --help 选项运行Holvantis产品安装程序实用程序。"},
    {"err_unkn_arg", "命令行解析错误：选项之后不能再有参数。\n"
     "在最后一个选项之后找到以下参数:\n"},
    {"err_option_empty", "选项 %s 需要一个值，但给出的值为空。"},
    {"err_cmd_override", "您已指定组合错误的选项。\n"
     "不可以同时使用选项%s和%s。\n"
     "请参照安装程序帮助页面获取详细信息(运行Holvantis产品安装程序和--help选项)。"},
    {"err_comp_sel", "您所指定的选项不可以同时使用：--install-everything 和 --install-component。\n"
     "请决定是要安装所有组件还是仅安装所选组件，然后使用相应的选项。"},
    {"err_bool_val", "您指定了错误的值“%s”作为参数“%s”的值。\n"
     "此参数只能使用“yes”或“no”值。"},
    {"err_rc_syntax", "Holvantis产品安装程序的配置文件中存在语法错误:"},
    {"err_rc_param", "参数名必须以字母开始。"},
    {"err_rc_line", "'%s'\n"
     "所有行的格式应为“parameter_name=parameter_value”。"},
    {"err_rc_eqsign", "'%s'.\n"
     "一个等号 (=) 丢失。\n"
     "所有行的格式应为“parameter_name=parameter_value”。"},
    {"err_rc_value", "'%s' - 缺少参数值。\n"
     "所有行的格式应为“parameter_name=parameter_value”。"},
    {"err_rc_name_letter", "'%s' - 参数名必须以字母开始。"},
    {"err_rc_unknown_param", "rc 配置文件中有未知参数：'%s'"},
    {"err_bad_src_nargs", "您指定的其他来源不正确：\n"
     "请指定三或五个参数。"},
    {"err_src_args", "其他来源的定义不正确：'%s'"},
    {"err_url_userinfo_blank",
     "URL %s 的用户名或密码中\n"
     "含有空格或控制字符，因此无法获取。\n"
     "请将这些字符写成百分号编码形式。"},
    {"err_url_scheme",
     "URL %s 的协议是 '%s'，因此无法获取：\n"
     "只能下载 http、https 和 ftp 的 URL。\n"
     "请指定这样的 URL 或本地路径。"},
    {"err_src_priority", "您使用 --add-source 选项指定了错误的其他来源：\n"
     "您需要在从 1 到 999 的范围内指定优先级。"},
    {"err_src_xmlblist", "您不能同时使用选项 --enable-xml-output 和 --show-os-list。"},
    {"err_md5_pre", "计算文件 %s 的 MD5 校验和失败。"},
    {"err_rpmdb_open", "打开 RPM 数据库失败。"},
    {"err_pkgopen", "因打开程序包文件失败，导致无法安装程序包 %s。"},
    {"err_pkgread_rpmts", "因读取程序包头失败，导致无法安装程序包 %s。"},
    {"err_pkg_instadd", "因将程序包添加到 RPM 事务失败，导致无法安装程序包 %s。"},
    {"err_rpmtrans_check", "安装程序包失败：\n"
     "Holvantis产品安装程序无法解析程序包依赖项。"},
    {"err_rpmtrans_err", "安装程序包期间出错。"},
    {"err_pkgread", "读取 %s 程序包文件失败。"},
    {"err_ungzip_repodata_primary", "无法解压文件 %s："},
    {"err_repodata_badnumber", "文件 %s 中的数字格式无效，%s。"},
    {"err_ungzip_repodata_filelist", "无法解压文件 %s："},
    {"err_repodata_sync", "repodata 配置文件 %s 和 %s 包含的程序包列表不匹配。"},
    {"err_repodata_sync2", "repodata 配置文件 %s 和 %s 包含的程序包列表不匹配。"},
    {"err_repodata_depname", "错误位于 repodata 库的“%s”中。\n"
     "缺少依赖项名称。"},
    {"err_repodata_badcond", "错误位于 repodata 库的“%s”中：依赖项描述中的未知条件“%s”。"},
    {"err_repodata_checksum", "%s 校验和（文件 %s）与 repodata 库“%s”提供的校验和不匹配。"},
    {"err_repodata_cksumtype", "repodata 库“%s”为文件 %s 提供了不受支持的校验和类型“%s”。"},
    {"err_repodata_nodata", "repodata 库“%s”的文件 repodata/repomd.xml 未指定 %s 文件。"},
    {"err_syscache_open", "打开文件 %s 失败。"},
    {"err_syscache_read", "从文件 %s 读取程序包描述失败。"},
    {"err_no_cm", "SourceSysStd 中出现内部错误，第 36 行：缺少 ComponentManager 对象。"},
    {"err_bad_prodverfile", "产品描述文件 %s 中有错误。"},
    {"err_user_lost", "您刚已按下Ctrl + D结束会话。"},
    {"err_bad_keypackages", "文件 %s 中指定的关键程序包列表不正确。"},
    {"err_holdpkgs_list", "在安装程序配置文件中指定的HOLD_PACKAGES参数值错误。"},
    {"err_pupgr_port_old", "在您的系统中找到的端口集已过时。\n"
     "它提供的 portupgrade 实用程序版本为 %s；但安装产品需要 %s 或更高版本。"},
    {"err_sysports_install", "安装系统端口集失败："},
    {"err_prodports_install", "安装产品端口失败："},
    {"err_show_pkglist", "无法显示程序包列表。"},
    {"err_mkdir", "创建目录 %s 失败：%s"},
    {"err_empty_comp", "%s 组件中没有程序包。"},
    {"err_rmfile2", "无法删除文件 %s：%s"},
    {"err_copy1", "无法复制文件 %s，因为没有此文件。"},
    {"err_copy2", "无法复制文件 %s，因为存在目录 %s，而不是文件。"},
    {"err_copy3", "无法将文件 %s 复制到 %s，因为使用此名称的文件已存在。"},
    {"err_opendir", "打开目录 %s 失败：%s。"},
    {"err_fileread1", "打开文件 %s 失败：%s。"},
    {"err_filewrite1", "打开文件 %s 进行写入失败：%s。"},
    {"err_fileread2", "读取文件 %s 失败：%s。"},
    {"err_filewrite2", "写入文件 %s 失败：%s。"},
    {"err_mu_link_refused",
     "无法更改文件 %s：未跟随符号链接 %s，因为它属于一个并不拥有其所指对象的用户。"},
    {"err_mu_second_name",
     "无法更改文件 %s：%s 有多个名称（硬链接），且不属于包含它的目录的所有者，因此不信任其所有者、权限和链接目标。"},
    {"err_deb_initobj", "内部错误：系统配置程序类型不兼容。"},
    {"err_pkginst_up2date", "up2date 实用程序安装所需程序包失败。"},
    {"err_pkginst_up2date_exec", "运行 up2date 实用程序失败。"},
    {"err_up2date_configure_failed", "配置 up2date 实用程序失败。"},
    {"err_yum_not_found", "您的系统中未安装 Yum 实用程序。"},
    {"err_yum_version_unsupported", "侦测到不受支持的Yum版本(至少需3.2.22)。\n"
     "不会继续安装。\n"
     "请在系统中安装最新更新，并重试。"},
    {"err_pkginst_yum", "Yum 实用程序安装所需程序包失败。"},
    {"err_pkginst_yum_exec", "运行 Yum 实用程序失败。"},
    {"err_zypper_not_found", "您的系统中未安装 Zypper 实用程序。"},
    {"err_zypper_version_unsupported", "侦测到不受支持的Zypper版本(至少需0.11.6)。\n"
     "不会继续安装"},
    {"err_addrepo_zypper", "无法将库添加到 zypper"},
    {"err_pkginst_zypper", "Zypper 实用程序安装所需程序包失败。"},
    {"err_pkginst_zypper_exec", "运行 Zypper 实用程序失败。"},
    {"err_installation_stopped", "安装不会继续"},
    {"err_noquote_closed", "带引号的值未闭合：缺少右引号。"},
    {"err_open_missingdir", "未找到目录 %s。"},
    {"err_prodpkg_read", "读取产品程序包列表失败。"},
    {"err_sysconf_init", "内部错误：调用函数的顺序不正确。"},
    {"err_zbag_emptydta", "来自 ZBAgent 的响应不正确。"},
    {"err_zbag_error", "ZBAgent 处理请求失败。"},
    {"err_zbag_emptysys", "来自 ZBAgent 的响应不正确。"},
    {"err_zbag_sendrq", "向 ZBAgent 提交请求失败：%s。"},
    {"err_zbag_recvans", "从 ZBAgent 接收响应失败：%s。"},
    {"err_zbag_parseans", "来自 ZBAgent 的响应不正确。"},
    {"err_zbag_badans", "来自 ZBAgent 的响应不正确。"},
    {"err_zbag_unknans", "来自 ZBAgent 的响应不正确。"},
    {"err_ports_no_template", "找不到配置文件模板 %s。"},
    {"err_download_mkdir", "无法创建目录 %s。"},
    {"err_download_dir_unsafe", "下载文件的目录 %s 被拒绝：%s（所有者：%s）%s。能修改它的人也能修改下载的文件。"},
    {"err_download_dir_other_owner", "既不属于root，也不属于运行安装程序的用户"},
    {"err_download_dir_group_writable", "可被组 %s 写入"},
    {"err_download_dir_others_writable", "可被所有用户写入"},
    {"err_chk_exclusive", "无法检查Holvantis产品安装程序的另一副本是否正在运行。"},
    {"err_not_root", "必须以root身份运行Holvantis产品安装程序才能安装或升级产品。\n"
     "请以root身份重新运行此安装程序。"},
    {"err_std_fn_not_match_re", "程序包文件名 %s 不正确。"},
    {"err_no_pkg_local_src", "不支持从本地来源安装 FreeBSD 程序包。"},
    {"err_timezone_not_configured", "系统中没有/etc/localtime文件。\n"
     "使用root身份运行tzsetup设置时区"},
    {"err_file_create", "无法创建文件 %s"},
    {"err_param_file_exists", "参数文件 %s 已存在 (%s)，且不是本次运行创建的: 保持原样，不导出任何内容 (如果是中断的运行留下的，请将其删除)"},
    {"err_param_file_exists_reason", "已存在 (%s)，且不是本次运行创建的: 保持原样，不导出任何内容 (如果是中断的运行留下的，请将其删除)"},
    {"err_export_symlink", "符号链接"},
    {"err_export_regular", "文件"},
    {"err_export_other", "不是普通文件"},
    {"err_param_file_create", "无法创建参数文件 %s: %s"},
    {"err_ssl_strong_recomended", "警告：建议您通过安全连接来连接 Web 安装向导，以防止第三方\n"
     "截获管理员密码。为此，请运行命令\n"
     "installer_file_name --web-interface --ssl-cert /root/my_server_cert.pem，\n"
     "其中 /root/my_server_cert.pem 是用于与面板进行安全连接的\n"
     "SSL 证书文件的路径。此证书必须是由证书颁发机构颁发的有效 SSL 证书，\n"
     "或自签名的 SSL 证书。\n"
     "如果您了解安全风险，并且不想使用安全连接，\n"
     "请运行命令 installer_file_name --web-interface --without-ssl。\n"},
    {"err_not_float_number", "您指定的值不是数字。只能使用数字和小数点。"},
    {"err_not_email", "请指定电子邮件地址，格式 name@domain，如: admin@example.com"},
    {"err_not_domain", "请指定带子域的域名，如: mail.example.com"},
    {"err_not_hostname", "请指定域名或IP地址，如: example.com"},
    {"err_not_url", "请指定URL，格式protocol://path"},
    {"err_passwds_missmatch", "指定的密码不匹配"},
    {"param_path_not_valid", "指定的路径无效。"},
    {"param_path_not_full", "指定的路径不完整。请指定完整路径。"},
    {"param_path_not_directory", "指定的路径不是目录。"},
    {"param_path_contains_invalid_characters", "指定的路径包含不受支持的字符。仅支持拉丁字母字符。"},
    {"param_path_not_exists", "指定的路径不存在。"},
    {"param_password_too_short", "指定的密码太短。密码最少应有%s个字符。"},
    {"param_password_too_long", "指定的密码太长。密码最多应有%s个字符。"},
    {"param_password_contains_invalid_characters", "指定的密码包含不受支持的符号。"},
    {"param_password_validation_failed", "由于未知原因，无法验证指定的密码。"},
    {"param_number_out_of_range",
     "该值必须是介于 %s 和 %s 之间的数字。"},
    {"param_number_too_small",
     "该值必须是不小于 %s 的数字。"},
    {"param_number_too_large",
     "该值必须是不大于 %s 的数字。"},
    {"err_prep_actions_failed", "执行安装 PREP 操作期间出错(查看日志了解详情)。安装已回滚。"},
    {"err_post_actions_failed", "执行安装 POST 操作期间出错(查看日志了解详情)。"},
    {"err_start_remote_monitor_server", "无法启动报告安装状态的服务器。"},
    {"err_webui_not_started", "Web界面未能启动。"},
    {"err_webui_start_late", "未在 %s 秒内收到其Web服务器已开始监听的报告。"},
    {"err_webui_start_ended", "Web界面在其Web服务器开始监听之前已结束(查看日志了解详情)。"},
    {"err_webui_launcher_gone", "启动Web界面的 --service-mode 运行在其Web服务器开始监听之前已停止等待；Web界面将结束。"},
    {"err_webui_secret_not_written", "无法完整输出密钥；为其启动的Web界面已停止。"},
    {"err_set_option_refused",
     "通过 --set-option 为设置 %s（产品 %s）指定的值已被拒绝：%s"},
};

}  // namespace

// A const object at namespace scope has internal linkage by default; the extern declaration in
// tables.h, included above, is what makes this definition visible to other source units. Dropping
// that include, or changing the name here without changing it there, would leave the declared
// table undefined at link time. The array has static storage duration, as do its string literals,
// so a table that refers to them stays valid for the whole run and nothing has to be freed. The
// macro is handed the array itself, whose size the compiler takes from the initializer, so adding
// or removing an entry needs no count to be updated in this file.
const MessageTable zh_CN_errors_texts = ZIRADIZI_MESSAGE_TABLE(entries);
